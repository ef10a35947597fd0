/*
 * Checks CSurfaceInfo::Effect (fill, add colour, subtract colour, fade, invert and mosaic) on
 * every listed pixel type against the PixelRef reference. It also checks stated byte values,
 * mosaic blocks at the edges, and refusals. Surfaces are random bytes with odd row padding. The
 * expected buffer is a copy changed by the reference, pixel by pixel, only inside the rectangle
 * clipped to the surface, so a write outside it or into the padding shows as a mismatch.
 * InitBlendTables runs once before the suite.
 */
#include "engine/graphics/Effect.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <random>
#include <vector>

#include "engine/graphics/BlendTable.h"
#include "support/PixelReference.h"

using namespace Tamberlo;

namespace {

const ESurfaceType kPixelTypes[] = {
    SURFACE_RGB565,   SURFACE_RGB555,   SURFACE_RGB888,   SURFACE_BGR888,   SURFACE_XRGB8888,
    SURFACE_XBGR8888, SURFACE_RGB565A4, SURFACE_RGB555A4, SURFACE_ARGB8888, SURFACE_ABGR8888};

// A surface with padded rows over random bytes.
struct Surface {
    LONG w, h, pitch;
    int bpp;
    std::vector<BYTE> bytes;
    CSurfaceInfo info;
    Surface(LONG width, LONG height, ESurfaceType type, std::mt19937& rng) : w(width), h(height) {
        bpp = GetSurfaceBytesPerPixel(type);
        // Rows are w*bpp plus 5 bytes, so they are not 4-byte aligned and their padding holds
        // random bytes an effect must leave. A type with 0 bytes per pixel still gets 1 byte per
        // pixel.
        pitch = w * (bpp ? bpp : 1) + 5;
        bytes.resize(size_t(pitch) * h);
        for (BYTE& b : bytes) b = BYTE(rng());
        info.Set(bytes.data(), pitch, SIZE{w, h}, type);
    }
    // Address of pixel (x, y) in buf, which must have this surface's layout: its own bytes or a
    // copy of them.
    BYTE* At(std::vector<BYTE>& buf, LONG x, LONG y) const {
        return buf.data() + size_t(y) * pitch + size_t(x) * bpp;
    }
};

class Effect : public ::testing::Test {
protected:
    static void SetUpTestSuite() { InitBlendTables(); }
};

// The expected buffer: every pixel inside the clipped rectangle changed by the reference.
template <class F> std::vector<BYTE> Expect(const Surface& s, const RECT* rect, F pixelFn) {
    std::vector<BYTE> out = s.bytes;
    // A null rectangle means the whole surface. The rectangle is cut to the surface, so one that
    // is empty or outside leaves the copy unchanged. pixelFn gets the pixel, its offset from the
    // clipped top-left, and the clipped rectangle.
    RECT r = rect ? *rect : RECT{0, 0, s.w, s.h};
    r.left = std::max<LONG>(r.left, 0);
    r.top = std::max<LONG>(r.top, 0);
    r.right = std::min(r.right, s.w);
    r.bottom = std::min(r.bottom, s.h);
    for (LONG y = r.top; y < r.bottom; ++y)
        for (LONG x = r.left; x < r.right; ++x) pixelFn(s.At(out, x, y), x - r.left, y - r.top, r);
    return out;
}

// The rectangles are: inside; partly above and left; exactly the 13x7 surface; zero width; wholly
// right of it; overhanging right and bottom.
const RECT kRects[] = {{2, 1, 11, 6}, {-3, -2, 4, 3}, {0, 0, 13, 7},
                       {5, 5, 5, 6},  {20, 0, 30, 4}, {7, 3, 100, 100}};

} // namespace

TEST_F(Effect, EveryKindAndTypeAgainstTheReference) {
    std::mt19937 rng(11);
    const BYTE levels[] = {0, 1, 31, 32, 63, 64, 128, 224, 239, 240, 254, 255};
    const DWORD colours[] = {0x00302010, 0xFFFFFFFF, 0x00000000,
                             0x12345678, 0x80C08040, 0x00FF00FF};
    for (ESurfaceType t : kPixelTypes) {
        // Index -1 gives a null rectangle, meaning the whole surface.
        for (int ri = -1; ri < int(std::size(kRects)); ++ri) {
            const RECT* rect = ri < 0 ? nullptr : &kRects[ri];
            for (DWORD colour : colours) {
                {
                    // Each effect gets a new Surface, so its random bytes differ from case to
                    // case.
                    Surface s(13, 7, t, rng);
                    s.info.SetFillColor(colour);
                    auto want = Expect(s, rect, [&](BYTE* p, LONG, LONG, const RECT&) {
                        PixelRef::Fill(t, p, colour);
                    });
                    // Fill takes its colour from SetFillColor and needs no parameter.
                    EXPECT_EQ(s.info.Effect(EFFECT_FILL, rect, nullptr), 0);
                    EXPECT_EQ(s.bytes, want) << "fill " << t << " " << std::hex << colour;
                }
                {
                    Surface s(13, 7, t, rng);
                    auto want = Expect(s, rect, [&](BYTE* p, LONG, LONG, const RECT&) {
                        PixelRef::AddColour(t, p, colour);
                    });
                    EXPECT_EQ(s.info.Effect(EFFECT_ADD_COLOR, rect, &colour), 0);
                    EXPECT_EQ(s.bytes, want) << "add " << t << " " << std::hex << colour;
                }
                {
                    Surface s(13, 7, t, rng);
                    auto want = Expect(s, rect, [&](BYTE* p, LONG, LONG, const RECT&) {
                        PixelRef::SubColour(t, p, colour);
                    });
                    EXPECT_EQ(s.info.Effect(EFFECT_SUB_COLOR, rect, &colour), 0);
                    EXPECT_EQ(s.bytes, want) << "sub " << t << " " << std::hex << colour;
                }
            }
            for (BYTE level : levels) {
                Surface s(13, 7, t, rng);
                const DWORD wide = level; // the plane passes the level widened to 32 bits
                auto want = Expect(s, rect, [&](BYTE* p, LONG, LONG, const RECT&) {
                    PixelRef::Fade(t, p, level);
                });
                EXPECT_EQ(s.info.Effect(EFFECT_FADE, rect, &wide), 0);
                EXPECT_EQ(s.bytes, want) << "fade " << t << " " << int(level);
            }
            {
                Surface s(13, 7, t, rng);
                auto want = Expect(
                    s, rect, [&](BYTE* p, LONG, LONG, const RECT&) { PixelRef::Invert(t, p); });
                EXPECT_EQ(s.info.Effect(EFFECT_INVERT, rect, nullptr), 0);
                EXPECT_EQ(s.bytes, want) << "invert " << t;
            }
            for (std::int32_t n : {INT_MIN, -1, 0, 1, 2, 3, 4, 100, INT_MAX}) {
                Surface s(13, 7, t, rng);
                const std::vector<BYTE> original = s.bytes;
                auto want = Expect(s, rect, [&](BYTE* p, LONG dx, LONG dy, const RECT& r) {
                    // Block sizes of 1 or less leave the surface as it was. Otherwise each pixel
                    // takes the original pixel at the top-left of its n x n block, with blocks
                    // counted from the clipped rectangle's corner: with n = 3, offset 4 copies
                    // from offset 3.
                    if (n <= 1) return;
                    const LONG sx = r.left + dx / n * n, sy = r.top + dy / n * n;
                    std::memcpy(p, original.data() + size_t(sy) * s.pitch + size_t(sx) * s.bpp,
                                s.bpp);
                });
                EXPECT_EQ(s.info.Effect(EFFECT_MOSAIC, rect, &n), 0);
                EXPECT_EQ(s.bytes, want) << "mosaic " << t << " " << n;
            }
            EXPECT_FALSE(Surface(1, 1, t, rng).info.IsLocked());
        }
    }
}

TEST_F(Effect, StatedValues) {
    // An RGB565 fill of 0x80C08040 keeps the top 5, 6 and 5 bits of red 0xC0, green 0x80 and blue
    // 0x40: 24<<11 | 32<<5 | 8 = 0xC408, stored as 08 C4. Adding 0x00302010 to pixel 0x8204 raises
    // red 16 to 22, green 16 to 24 and blue 4 to 6, giving 0xB306. Pixel 0xF7DF saturates to
    // 0xFFFF. The A4 types keep alpha in the third byte (0x80 gives 8, and fading by 128 takes 8
    // to 4) and leave the fourth byte alone.
    struct Case {
        ESurfaceType type;
        EEffectKind kind;
        DWORD param;
        std::vector<BYTE> before, after;
    } cases[] = {
        {SURFACE_RGB565, EFFECT_FILL, 0x80C08040, {0, 0}, {0x08, 0xC4}},
        {SURFACE_RGB555, EFFECT_FILL, 0x80C08040, {0, 0}, {0x08, 0x62}},
        {SURFACE_XRGB8888, EFFECT_FILL, 0x80C08040, {9, 9, 9, 9}, {0x40, 0x80, 0xC0, 0}},
        {SURFACE_ARGB8888, EFFECT_FILL, 0x80C08040, {9, 9, 9, 9}, {0x40, 0x80, 0xC0, 0x80}},
        {SURFACE_ABGR8888, EFFECT_FILL, 0x80C08040, {9, 9, 9, 9}, {0xC0, 0x80, 0x40, 0x80}},
        {SURFACE_RGB565A4, EFFECT_FILL, 0x80C08040, {9, 9, 9, 9}, {0x08, 0xC4, 8, 9}},
        {SURFACE_RGB565, EFFECT_ADD_COLOR, 0x00302010, {0x04, 0x82}, {0x06, 0xB3}},
        {SURFACE_RGB565, EFFECT_ADD_COLOR, 0x00302010, {0xDF, 0xF7}, {0xFF, 0xFF}},
        {SURFACE_ARGB8888, EFFECT_SUB_COLOR, 0x00302010, {0x08, 0x10, 0x18, 0x10}, {0, 0, 0, 0xFF}},
        {SURFACE_RGB565, EFFECT_FADE, 255, {0xFF, 0xFF}, {0x5C, 0xE7}},
        {SURFACE_RGB555, EFFECT_FADE, 255, {0xFF, 0x7F}, {0xFF, 0x7F}},
        {SURFACE_XRGB8888, EFFECT_FADE, 255, {0xFF, 0xFF, 0xFF, 0xCD}, {0xFF, 0xFF, 0xFF, 0}},
        {SURFACE_RGB565A4, EFFECT_FADE, 128, {0x34, 0x12, 8, 7}, {0x34, 0x12, 4, 7}},
        {SURFACE_ARGB8888, EFFECT_FADE, 128, {0x20, 0x40, 0x80, 0x80}, {0x20, 0x40, 0x80, 0x40}},
        {SURFACE_ARGB8888, EFFECT_INVERT, 0, {0x20, 0x40, 0x80, 0x80}, {0xDF, 0xBF, 0x7F, 0}},
        {SURFACE_XRGB8888, EFFECT_INVERT, 0, {0x20, 0x40, 0x80, 0xCD}, {0xDF, 0xBF, 0x7F, 0xCD}},
        {SURFACE_RGB555, EFFECT_INVERT, 0, {0x00, 0x80}, {0xFF, 0xFF}},
        {SURFACE_RGB555A4, EFFECT_INVERT, 0, {0x00, 0x80, 3, 6}, {0xFF, 0x7F, 15, 6}},
    };
    for (Case& c : cases) {
        CSurfaceInfo info;
        // A single pixel whose pitch is the byte count of before. Effect writes over before in
        // place, and before is then compared with after.
        info.Set(c.before.data(), LONG(c.before.size()), SIZE{1, 1}, c.type);
        info.SetFillColor(c.param);
        // Fill and invert take no parameter; the other kinds read param as a DWORD.
        const void* param = c.kind == EFFECT_FILL || c.kind == EFFECT_INVERT ? nullptr : &c.param;
        EXPECT_EQ(info.Effect(c.kind, nullptr, param), 0);
        EXPECT_EQ(c.before, c.after) << "type " << c.type << " kind " << c.kind;
    }
}

TEST_F(Effect, MosaicBlocksAreCutByTheEdges) {
    // 7 x 5 XRGB8888 with every pixel its own index: block size 3 gives columns of 3, 3, 1
    // and rows of 3, 2.
    std::vector<DWORD> px(35);
    for (DWORD i = 0; i < 35; ++i) px[i] = i;
    CSurfaceInfo info;
    // Pitch 28 is 7 pixels of 4 bytes, with no padding.
    info.Set(reinterpret_cast<BYTE*>(px.data()), 28, SIZE{7, 5}, SURFACE_XRGB8888);
    const std::int32_t n = 3;
    EXPECT_EQ(info.Effect(EFFECT_MOSAIC, nullptr, &n), 0);
    const DWORD want[35] = {0, 0, 0, 3,  3,  3,  6,  0,  0,  0,  3,  3,  3,  6,  0,  0,  0, 3,
                            3, 3, 6, 21, 21, 21, 24, 24, 24, 27, 21, 21, 21, 24, 24, 24, 27};
    for (int i = 0; i < 35; ++i) EXPECT_EQ(px[i], want[i]) << i;
}

TEST_F(Effect, RefusalsAndTypesWithoutBodies) {
    std::mt19937 rng(3);
    const DWORD colour = 0x00112233;
    // A kind above 5 and a missing parameter answer 1 without touching the surface.
    {
        Surface s(4, 4, SURFACE_RGB565, rng);
        const auto before = s.bytes;
        EXPECT_EQ(s.info.Effect(EEffectKind(6), nullptr, &colour), 1);
        EXPECT_EQ(s.info.Effect(EEffectKind(-1), nullptr, &colour), 1);
        for (EEffectKind k : {EFFECT_FADE, EFFECT_ADD_COLOR, EFFECT_SUB_COLOR, EFFECT_MOSAIC})
            EXPECT_EQ(s.info.Effect(k, nullptr, nullptr), 1) << k;
        // Neither refusal changed a byte.
        EXPECT_EQ(s.bytes, before);
        EXPECT_FALSE(s.info.IsLocked());
    }
    // Types without a body answer 0 and change nothing.
    for (ESurfaceType t : {SURFACE_PAL8, SURFACE_ERROR, SURFACE_UNKNOWN, ESurfaceType(9)}) {
        BYTE bytes[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
        CSurfaceInfo info;
        info.Set(bytes, 4, SIZE{4, 4}, t);
        const std::int32_t n = 2;
        for (int k = 0; k <= 5; ++k)
            EXPECT_EQ(info.Effect(EEffectKind(k), nullptr, k == 5 ? (const void*)&n : &colour), 0);
        for (int i = 0; i < 16; ++i) EXPECT_EQ(bytes[i], i + 1);
        EXPECT_FALSE(info.IsLocked());
    }
    // A refused lock, and a description that is not valid, answer 1.
    {
        Surface s(4, 4, SURFACE_XRGB8888, rng);
        const auto before = s.bytes;
        // The lock callback refuses, so every kind answers 1 and no byte changes.
        s.info.SetLockCallback(SurfaceLockPtr(new CRefusingSurfaceLock));
        const std::int32_t n = 2;
        for (int k = 0; k <= 5; ++k)
            EXPECT_EQ(s.info.Effect(EEffectKind(k), nullptr, k == 5 ? (const void*)&n : &colour),
                      1);
        EXPECT_EQ(s.bytes, before);
        CSurfaceInfo invalid;
        EXPECT_EQ(invalid.Effect(EFFECT_FILL, nullptr, nullptr), 1);
    }
    // An effect while the surface is locked raises the double-lock exception.
    {
        Surface s(4, 4, SURFACE_XRGB8888, rng);
        ASSERT_EQ(s.info.Lock(), 0);
        // Effect throws on a surface that is already locked, and that lock stays in place until
        // Unlock.
        EXPECT_ANY_THROW(s.info.Effect(EFFECT_INVERT, nullptr, nullptr));
        EXPECT_TRUE(s.info.IsLocked());
        s.info.Unlock();
    }
}
