// Every body of every kind visits exactly the pixels of the walk, each from its own source
// pixel: the copies of all 26 pairs against the model, and the blends that draw through the
// accelerated row kernels against the copy.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "engine/blit/blend/BlendPairs.h"
#include "engine/blit/morph/MorphInfo.h"
#include "engine/graphics/BlendTable.h"
#include "support/MorphReference.h"

namespace {

using namespace Tamberlo;

// One source and destination type. kPairs holds one entry for each pair in the shared list, in its
// order.
struct Pair {
    ESurfaceType src, dst;
};
#define PAIR(S, D) Pair{SURFACE_##S, SURFACE_##D},
const Pair kPairs[] = {ARCBOLT_STANDARD_PAIRS(PAIR)};
#undef PAIR

// Source 13 x 11 and destination 29 x 23 pixels.
constexpr LONG kSw = 13, kSh = 11, kDw = 29, kDh = 23;

// A polygon to draw: matching source and destination points, the clip rectangle, and the end flag
// handed to the walk.
struct Shape {
    std::vector<POINT> src, dst;
    RECT clip;
    bool exclusiveEnd;
};

// Three shapes. The first is a quad wholly inside the destination, with a whole-destination clip
// and inclusive ends. The second is a triangle reaching past the left and bottom edges (x -4, y 25
// on a height of 23), under a clip of x 2..24 by y 3..20. The third is a five-point polygon with
// exclusive ends.
std::vector<Shape> Shapes() {
    return {
        {{{0, 0}, {12, 0}, {12, 10}, {0, 10}},
         {{3, 2}, {25, 6}, {20, 21}, {1, 15}},
         {0, 0, kDw, kDh},
         false},
        {{{12, 3}, {0, 0}, {5, 10}}, {{-4, 1}, {27, 9}, {9, 25}}, {2, 3, 24, 20}, true},
        {{{2, 2}, {11, 1}, {10, 9}, {1, 10}, {6, 5}},
         {{10, 0}, {26, 4}, {22, 18}, {6, 22}, {2, 8}},
         {0, 0, kDw, kDh},
         true},
    };
}

// The info points into the shape's vectors and clip, so the shape must outlive it. The point count
// comes from the destination points.
MorphInfo InfoOf(const Shape& s) {
    return MorphInfo{s.src.data(), s.dst.data(), &s.clip, BYTE(s.exclusiveEnd), LONG(s.dst.size())};
}

// For each pair and shape, every destination pixel the model walk does not visit must keep its
// 0xEE fill in every byte. Every visited pixel must carry byte 0 of the source pixel the model
// names.
TEST(MorphFamilies, EveryCopyBodyWritesExactlyTheVisitedPixels) {
    std::mt19937 rng(5);
    for (const Pair& p : kPairs) {
        const int sb = GetSurfaceBytesPerPixel(p.src), db = GetSurfaceBytesPerPixel(p.dst);
        std::vector<BYTE> sBytes(std::size_t(kSw) * kSh * sb);
        for (BYTE& b : sBytes) b = BYTE(rng() & 0x7F); // byte 0 never 0xEE
        for (const Shape& shape : Shapes()) {
            // Filled with 0xEE, which no masked source byte 0 can equal, so a visited pixel left
            // unwritten fails.
            std::vector<BYTE> dBytes(std::size_t(kDw) * kDh * db, 0xEE);
            CSurfaceInfo src, dst;
            src.Set(sBytes.data(), kSw * sb, SIZE{kSw, kSh}, p.src);
            dst.Set(dBytes.data(), kDw * db, SIZE{kDw, kDh}, p.dst);
            MorphInfo info = InfoOf(shape);
            ASSERT_EQ(dst.Morph(BLT_COPY, &src, &info, nullptr), 0);
            MorphReference::Request req{shape.src,          shape.dst, true, shape.clip,
                                        shape.exclusiveEnd, kDw,       kDh};
            // Each visited pixel holds its source index v * kSw + u, or -1 if not visited. A
            // sample at u 3, v 2 is 2 * 13 + 3 = 29. A later visit of the same pixel overwrites an
            // earlier one.
            std::vector<int> visited(std::size_t(kDw) * kDh, -1);
            for (const auto& v : MorphReference::Walk(req))
                visited[std::size_t(v.y) * kDw + v.x] = v.v * kSw + v.u;
            for (LONG i = 0; i < kDw * kDh; ++i) {
                const BYTE* d = &dBytes[std::size_t(i) * db];
                if (visited[i] < 0) {
                    for (int k = 0; k < db; ++k)
                        ASSERT_EQ(d[k], 0xEE) << p.src << "->" << p.dst << " pixel " << i;
                    continue;
                }
                // The source pixel's byte 0 lands in the destination's byte 0, or in byte 2
                // where an opaque source meets the alpha type of the other byte order.
                const BYTE* s = &sBytes[std::size_t(visited[i]) * sb];
                const bool swapped = ((p.src == SURFACE_BGR888 || p.src == SURFACE_XBGR8888) &&
                                      p.dst == SURFACE_ARGB8888) ||
                                     ((p.src == SURFACE_RGB888 || p.src == SURFACE_XRGB8888) &&
                                      p.dst == SURFACE_ABGR8888);
                ASSERT_EQ(d[0], swapped ? s[2] : s[0]) << p.src << "->" << p.dst << " pixel " << i;
            }
        }
    }
}

// The source pixels are opaque ARGB. With them, the alpha blend and the rate blend at 255 (from
// XRGB or from ARGB) must write the same colours as the copy. This shows the kernels sample the
// same source pixel for each destination pixel.
TEST(MorphFamilies, KernelBlendsSampleAsTheCopyDoes) {
    EnsureBlendTables();
    std::mt19937 rng(9);
    std::vector<DWORD> sPixels(std::size_t(kSw) * kSh);
    // The top byte forced to 0xFF, so the alpha blend passes each source colour through unchanged.
    for (DWORD& p : sPixels) p = rng() | 0xFF000000u; // opaque
    for (const Shape& shape : Shapes()) {
        std::vector<DWORD> want(std::size_t(kDw) * kDh, 0x00010203);
        auto draw = [&](EBltKind kind, ESurfaceType srcType, LONG rate) {
            // Each draw starts from the same 0x00010203 fill, so unvisited pixels also compare
            // equal.
            std::vector<DWORD> d(std::size_t(kDw) * kDh, 0x00010203);
            CSurfaceInfo src, dst;
            src.Set(reinterpret_cast<BYTE*>(sPixels.data()), kSw * 4, SIZE{kSw, kSh}, srcType);
            dst.Set(reinterpret_cast<BYTE*>(d.data()), kDw * 4, SIZE{kDw, kDh}, SURFACE_XRGB8888);
            MorphInfo info = InfoOf(shape);
            EXPECT_EQ(dst.Morph(kind, &src, &info, &rate), 0);
            // Only the three colour bytes take part in the comparison; the top byte is masked off.
            for (DWORD& p : d) p &= 0xFFFFFF;
            return d;
        };
        const std::vector<DWORD> copy = draw(BLT_COPY, SURFACE_ARGB8888, 0);
        EXPECT_EQ(draw(BLT_ALPHA, SURFACE_ARGB8888, 0), copy);
        EXPECT_EQ(draw(BLT_BLEND, SURFACE_XRGB8888, 255), copy);
        EXPECT_EQ(draw(BLT_BLEND, SURFACE_ARGB8888, 255), copy);
    }
}

} // namespace
