// Whole-buffer blit checks shared by the blitter's tests: one source and one destination of
// random bytes (padding included), a set of requests (1:1, stretched, clipped, base points),
// the engine's blit compared byte for byte with a per-pixel model.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "engine/graphics/Blt.h"
#include "engine/graphics/SurfaceInfo.h"
#include "support/BlitReference.h"

namespace BlitHarness {

using namespace Tamberlo;
namespace Ref = BlitReference;

inline const char* TypeName(int t) {
    static const char* const names[] = {"ERROR",    "UNKNOWN",  "PAL8",     "RGB565",   "RGB555",
                                        "RGB888",   "BGR888",   "XRGB8888", "XBGR8888", "9",
                                        "RGB565A4", "RGB555A4", "ARGB8888", "ABGR8888"};
    return t >= 0 && t < 14 ? names[t] : "?";
}

struct Pair {
    ESurfaceType src, dst;
};

constexpr ESurfaceType k565 = SURFACE_RGB565, k555 = SURFACE_RGB555, k888 = SURFACE_RGB888,
                       kBGR = SURFACE_BGR888, kX = SURFACE_XRGB8888, kXB = SURFACE_XBGR8888,
                       k565A4 = SURFACE_RGB565A4, k555A4 = SURFACE_RGB555A4, kA = SURFACE_ARGB8888,
                       kAB = SURFACE_ABGR8888;

// Each type onto itself, the alpha types onto their opaque twins, the opaque types onto the
// alpha types of their family.
inline std::vector<Pair> StandardPairs() {
    return {{k565, k565},   {k555, k555},     {k888, k888},     {kBGR, kBGR}, {kX, kX},
            {kXB, kXB},     {k565A4, k565A4}, {k555A4, k555A4}, {kA, kA},     {kAB, kAB},
            {k565A4, k565}, {k555A4, k555},   {kA, k888},       {kA, kX},     {kAB, kBGR},
            {kAB, kXB},     {k565, k565A4},   {k555, k555A4},   {k888, kA},   {k888, kAB},
            {kBGR, kA},     {kBGR, kAB},      {kX, kA},         {kX, kAB},    {kXB, kA},
            {kXB, kAB}};
}

struct Scenario {
    const char* name;
    bool hasPos;
    POINT pos;
    bool hasSize;
    SIZE size;
    bool hasSrcRect;
    RECT srcRect;
    bool hasClip;
    RECT clip;
    int basePoint;
};

// Source 21 x 13 (two groups of eight and five more per row), destination 37 x 23.
inline const std::vector<Scenario>& Scenarios() {
    static const std::vector<Scenario> all = {
        {"all zero", false, {}, false, {}, false, {}, false, {}, 0},
        {"odd x", true, {3, 2}, false, {}, false, {}, false, {}, 0},
        {"clipped by the surface", true, {25, 15}, false, {}, false, {}, false, {}, 0},
        {"clipped on every edge", true, {-3, -2}, false, {}, false, {}, true, {1, 1, 15, 9}, 0},
        {"source part", true, {5, 3}, false, {}, true, {2, 1, 19, 12}, false, {}, 0},
        {"row of one at odd x", true, {7, 3}, false, {}, true, {4, 4, 5, 6}, false, {}, 0},
        {"row of eight", true, {1, 0}, false, {}, true, {3, 0, 11, 4}, false, {}, 0},
        {"row of nine", true, {0, 1}, false, {}, true, {3, 0, 12, 4}, false, {}, 0},
        {"row of sixteen", true, {5, 1}, false, {}, true, {0, 2, 16, 5}, false, {}, 0},
        {"base point 8", true, {30, 20}, false, {}, false, {}, false, {}, 8},
        {"stretched up", true, {-4, -3}, true, {45, 29}, false, {}, false, {}, 0},
        {"stretched down", true, {1, 1}, true, {9, 5}, false, {}, false, {}, 0},
        {"stretched one axis", false, {}, true, {21, 30}, false, {}, false, {}, 0},
        {"stretched one axis, one column and row cut",
         true,
         {-1, -1},
         true,
         {21, 26},
         false,
         {},
         false,
         {},
         0},
        {"stretched by two, one column and row cut",
         true,
         {-1, -1},
         true,
         {42, 26},
         false,
         {},
         false,
         {},
         0},
        {"stretched clipped on every edge",
         true,
         {-5, -4},
         true,
         {40, 27},
         false,
         {},
         true,
         {2, 3, 30, 20},
         0},
        {"stretched part, base point 4",
         true,
         {18, 11},
         true,
         {31, 17},
         true,
         {1, 2, 20, 11},
         false,
         {},
         4},
        {"shrunk and clipped", true, {-7, -5}, true, {12, 6}, false, {}, true, {1, 1, 36, 22}, 0},
        {"nothing visible", true, {100, 100}, false, {}, false, {}, false, {}, 0},
    };
    return all;
}

inline Ref::Surface MakeSurface(int w, int h, int type, int padding, std::mt19937& rng) {
    Ref::Surface s;
    s.width = w;
    s.height = h;
    s.type = type;
    s.pitch = w * Ref::Surface::BytesPerPixel(type) + padding;
    s.bytes.resize(std::size_t(s.pitch) * h);
    for (auto& b : s.bytes) b = std::uint8_t(rng());
    return s;
}

// Plants the packed key into about two in five source pixels (or keyPercent of them, when
// given); the bytes outside the key test (alpha, spare) stay random, and some XRGB8888/XBGR8888
// keys get a non-zero X byte, which makes them ordinary pixels.
inline void PlantKey(Ref::Surface& s, std::uint32_t packed, std::mt19937& rng,
                     int keyPercent = -1) {
    const int bpp = Ref::Surface::BytesPerPixel(s.type);
    const int keyBytes = (s.type == k565 || s.type == k555 || s.type == k565A4 || s.type == k555A4)
                             ? 2
                         : (s.type == kX || s.type == kXB) ? 4
                                                           : 3;
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) {
            if (keyPercent < 0 ? rng() % 5 >= 2 : int(rng() % 100) >= keyPercent) continue;
            std::uint8_t* p = s.Pixel(x, y);
            for (int i = 0; i < keyBytes && i < bpp; ++i) p[i] = std::uint8_t(packed >> (8 * i));
            if (keyBytes == 4 && rng() % 4 == 0) p[3] = std::uint8_t(1 + rng() % 255);
        }
}

inline ::testing::AssertionResult SameBytes(const Ref::Surface& got, const Ref::Surface& want) {
    for (std::size_t i = 0; i < want.bytes.size(); ++i)
        if (got.bytes[i] != want.bytes[i]) {
            const int y = int(i / want.pitch), off = int(i % want.pitch);
            return ::testing::AssertionFailure()
                   << "byte " << i << " (row " << y << ", offset " << off << "): got "
                   << int(got.bytes[i]) << ", want " << int(want.bytes[i]);
        }
    return ::testing::AssertionSuccess();
}

using PixelModel = std::function<void(const std::uint8_t* s, std::uint8_t* d)>;

// Sizes of the two surfaces and the bytes after each row.
struct Geometry {
    int srcWidth = 21, srcHeight = 13, srcPadding = 3;
    int dstWidth = 37, dstHeight = 23, dstPadding = 5;
};

// Runs kind with the two parameter ints on pair under scenario sc and compares the whole
// destination with model applied per pixel (keyed kinds: only to pixels that are not the key,
// planted into keyPercent of the source pixels when given).
inline void RunScenario(EBltKind kind, const Pair& pair, const Scenario& sc, BltParam p0,
                        BltParam p1, bool keyed, const PixelModel& model, std::mt19937& rng,
                        const Geometry& g = {}, int keyPercent = -1) {
    SCOPED_TRACE(std::string(TypeName(pair.src)) + " -> " + TypeName(pair.dst) + ", " + sc.name +
                 ", params " + std::to_string(p0) + " " + std::to_string(p1));
    Ref::Surface src = MakeSurface(g.srcWidth, g.srcHeight, pair.src, g.srcPadding, rng);
    Ref::Surface dst = MakeSurface(g.dstWidth, g.dstHeight, pair.dst, g.dstPadding, rng);
    const std::uint32_t key = std::uint32_t(rng());
    const std::uint32_t packed = Ref::PackKey(key, pair.src, pair.dst);
    if (keyed) PlantKey(src, packed, rng, keyPercent);
    // Some destination pixels already show their source's colour (as a 1:1 blit at the
    // origin maps them), so that equal-colour shortcuts are exercised.
    if (pair.dst != SURFACE_PAL8)
        for (int y = 0; y < src.height && y < dst.height; ++y)
            for (int x = 0; x < src.width && x < dst.width; ++x)
                if (rng() % 4 == 0)
                    Ref::CopyPixel(pair.src, src.Pixel(x, y), pair.dst, dst.Pixel(x, y));

    Ref::Request req;
    req.dstPos = sc.hasPos ? &sc.pos : nullptr;
    req.dstSize = sc.hasSize ? &sc.size : nullptr;
    req.srcRect = sc.hasSrcRect ? &sc.srcRect : nullptr;
    req.dstClip = sc.hasClip ? &sc.clip : nullptr;
    req.basePoint = sc.basePoint;

    Ref::Surface want = dst;
    Ref::Blit(src, want, req, [&](const std::uint8_t* s, std::uint8_t* d) {
        if (keyed && Ref::IsKey(pair.src, s, packed)) return;
        model(s, d);
    });

    CSurfaceInfo si, di;
    ASSERT_EQ(0, si.Set(src.bytes.data(), src.pitch, SIZE{src.width, src.height}, pair.src));
    ASSERT_EQ(0, di.Set(dst.bytes.data(), dst.pitch, SIZE{dst.width, dst.height}, pair.dst));
    si.SetColorKey(key);
    BltInfo info{req.dstPos, req.dstSize, req.srcRect, req.dstClip, req.basePoint};
    const Ref::Surface srcBefore = src;
    BltParam params[2] = {p0, p1};
    ASSERT_EQ(0, di.Blt(kind, &si, &info, params));
    EXPECT_TRUE(SameBytes(dst, want));
    EXPECT_TRUE(SameBytes(src, srcBefore));
    EXPECT_FALSE(si.IsLocked());
    EXPECT_FALSE(di.IsLocked());
}

} // namespace BlitHarness
