// The pixels a quad-mapped blit visits and the source pixels they sample: the worked cases,
// random convex polygons against the model in tests/support, and broken input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "MorphTestCanvas.h"
#include "engine/blit/morph/MorphScanConvert.h"

namespace {

using namespace MorphTest;

// Reads row y from x0 to x1, checking each pixel was drawn and sampled source row 0, and returns
// the source columns. As the two helpers read them, the high half of a pixel is the source row and
// the low half the source column.
std::vector<int> RowSamples(const Result& r, int y, int x0, int x1) {
    std::vector<int> u;
    for (int x = x0; x <= x1; ++x) {
        EXPECT_NE(r.At(x, y) >> 16, 0xFFFFu) << x << "," << y;
        EXPECT_EQ(r.At(x, y) >> 16, 0u) << "row sampled at " << x;
        u.push_back(int(r.At(x, y) & 0xFFFF));
    }
    return u;
}

// The column counterpart: each pixel must sample source column 0, and the source rows are
// returned.
std::vector<int> ColumnSamples(const Result& r, int x, int y0, int y1) {
    std::vector<int> v;
    for (int y = y0; y <= y1; ++y) {
        EXPECT_EQ(r.At(x, y) & 0xFFFF, 0u) << "column sampled at " << y;
        v.push_back(int(r.At(x, y) >> 16));
    }
    return v;
}

// Destination x 2..12 by y 3..11, which is 11 x 9 = 99 pixels, mapped from source corners 0..7 by
// 0..5.
Quad Rectangle99(bool exclusiveEnd) {
    Quad q;
    q.dst = {{2, 3}, {12, 3}, {12, 11}, {2, 11}};
    q.src = {{0, 0}, {7, 0}, {7, 5}, {0, 5}};
    q.exclusiveEnd = exclusiveEnd;
    return q;
}

// With inclusive ends, the top row's samples run from 0 to 7 over 11 pixels and the left column's
// from 0 to 5 over 9 pixels. Both last source pixels are reached.
TEST(MorphScanConvert, AxisAlignedQuadSamplesBothEndsInclusive) {
    const Result r = Draw(Rectangle99(false), 8, 6, 20, 16);
    EXPECT_EQ(r.answer, 0);
    EXPECT_EQ(r.Count(), 99);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 20; ++x)
            EXPECT_EQ(r.At(x, y) != kEmpty, x >= 2 && x <= 12 && y >= 3 && y <= 11)
                << x << "," << y;
    EXPECT_EQ(RowSamples(r, 3, 2, 12), (std::vector<int>{0, 1, 1, 2, 3, 3, 4, 5, 6, 6, 7}));
    EXPECT_EQ(ColumnSamples(r, 2, 3, 11), (std::vector<int>{0, 1, 1, 2, 3, 3, 4, 4, 5}));
}

// The exclusive end flag draws the same 99 pixels, but the samples stop a step short. The row ends
// at 6 instead of 7, and the column at 4 instead of 5.
TEST(MorphScanConvert, ExclusiveEndStopsOneStepShortOnTheSamePixels) {
    const Result r = Draw(Rectangle99(true), 8, 6, 20, 16);
    EXPECT_EQ(r.Count(), 99);
    EXPECT_EQ(r.At(2, 3) != kEmpty && r.At(12, 11) != kEmpty, true);
    EXPECT_EQ(RowSamples(r, 3, 2, 12), (std::vector<int>{0, 1, 1, 2, 3, 3, 4, 4, 5, 6, 6}));
    EXPECT_EQ(ColumnSamples(r, 2, 3, 11), (std::vector<int>{0, 1, 1, 2, 2, 3, 3, 4, 4}));
}

// With the clip's left edge at 5, the row starts at x 5 with samples 2, 2, 3. The unclipped row
// reads 2, 3, 3 at the same pixels. A left-clipped span is therefore stepped from the clip edge,
// not cut from the unclipped span.
TEST(MorphScanConvert, LeftClippedSpanStartsWithoutTheHalfStep) {
    Quad q = Rectangle99(false);
    q.hasClip = true;
    q.clip = {5, 0, 20, 16};
    const Result r = Draw(q, 8, 6, 20, 16);
    for (int x = 0; x < 5; ++x) EXPECT_EQ(r.At(x, 3), kEmpty);
    EXPECT_EQ(RowSamples(r, 3, 5, 12), (std::vector<int>{2, 2, 3, 4, 4, 5, 6, 6}));
}

// Unlike the left clip, a top clip at any row 1..13 leaves every row at or below it exactly as in
// the unclipped drawing, and empties the rows above. This holds for both the rectangle and a
// tilted quad.
TEST(MorphScanConvert, TopClipKeepsTheRowsBelowSampleForSample) {
    const Quad quads[] = {Rectangle99(false),
                          {{{0, 0}, {9, 0}, {9, 7}, {0, 7}}, {{7, 1}, {15, 6}, {10, 14}, {2, 8}}}};
    for (const Quad& base : quads) {
        const Result whole = Draw(base, 10, 8, 20, 16);
        for (int cut = 1; cut < 14; ++cut) {
            Quad q = base;
            q.hasClip = true;
            q.clip = {0, cut, 20, 16};
            const Result r = Draw(q, 10, 8, 20, 16);
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 20; ++x)
                    EXPECT_EQ(r.At(x, y), y < cut ? kEmpty : whole.At(x, y))
                        << "cut " << cut << " at " << x << "," << y;
        }
    }
}

// Unclipped, the tilted quad reaches x 3 on rows 6 and 9. With the clip's right edge at 4, those
// pixels are dropped even though x 3 lies inside the clip. Nothing at x 4 or beyond is drawn.
TEST(MorphScanConvert, SliverPixelsAtTheClipEdgeAreDropped) {
    Quad q;
    q.dst = {{7, 1}, {15, 6}, {10, 14}, {2, 8}};
    q.src = {{0, 0}, {9, 0}, {9, 7}, {0, 7}};
    const Result whole = Draw(q, 10, 8, 20, 16);
    EXPECT_NE(whole.At(3, 6), kEmpty);
    EXPECT_NE(whole.At(3, 9), kEmpty);
    q.hasClip = true;
    q.clip = {0, 0, 4, 16};
    const Result r = Draw(q, 10, 8, 20, 16);
    EXPECT_EQ(r.At(3, 6), kEmpty);
    EXPECT_EQ(r.At(3, 9), kEmpty);
    for (int y = 0; y < 16; ++y)
        for (int x = 4; x < 20; ++x) EXPECT_EQ(r.At(x, y), kEmpty);
}

// Reversing both point lists, which flips the winding, must give the same pixels and samples under
// either end flag.
TEST(MorphScanConvert, ReversedPointsDrawTheSame) {
    Quad q;
    q.dst = {{7, 1}, {15, 6}, {10, 14}, {2, 8}};
    q.src = {{0, 0}, {9, 0}, {9, 7}, {0, 7}};
    Quad rev = q;
    std::reverse(rev.dst.begin(), rev.dst.end());
    std::reverse(rev.src.begin(), rev.src.end());
    for (bool e : {false, true}) {
        q.exclusiveEnd = rev.exclusiveEnd = e;
        EXPECT_EQ(Draw(q, 10, 8, 20, 16).pixels, Draw(rev, 10, 8, 20, 16).pixels);
    }
}

// The counts can be read from the rows. The two-point line spans rows 2 to 13, one pixel each, so
// 12 pixels. The trapezoid is 13 pixels wide on row 2 and 9 wide on row 12. Each result must also
// equal the model's.
TEST(MorphScanConvert, ShapesCoverTheirPixels) {
    struct Case {
        const char* name;
        std::vector<POINT> dst, src;
        int count;
    };
    const Case cases[] = {
        {"two points", {{2, 2}, {12, 13}}, {{1, 1}, {8, 6}}, 12},
        {"triangle", {{3, 2}, {17, 7}, {6, 14}}, {{0, 0}, {7, 0}, {0, 5}}, 88},
        {"trapezoid", {{3, 2}, {15, 2}, {13, 12}, {5, 12}}, {{0, 0}, {7, 0}, {7, 5}, {0, 5}}, 121},
    };
    for (const Case& c : cases) {
        Quad q;
        q.dst = c.dst;
        q.src = c.src;
        const Result r = Draw(q, 10, 8, 20, 16);
        EXPECT_EQ(r.Count(), c.count) << c.name;
        EXPECT_EQ(r.pixels, Model(q, 20, 16).pixels) << c.name;
    }
    // The two-point line: one pixel per row.
    Quad line;
    line.dst = {{2, 2}, {12, 13}};
    line.src = {{1, 1}, {8, 6}};
    const Result r = Draw(line, 10, 8, 20, 16);
    for (int y = 2; y <= 13; ++y) {
        int n = 0;
        for (int x = 0; x < 20; ++x) n += r.At(x, y) != kEmpty;
        EXPECT_EQ(n, 1) << "row " << y;
    }
    // The trapezoid's rows.
    Quad trap;
    trap.dst = {{3, 2}, {15, 2}, {13, 12}, {5, 12}};
    trap.src = {{0, 0}, {7, 0}, {7, 5}, {0, 5}};
    const Result t = Draw(trap, 10, 8, 20, 16);
    // Lowest and highest drawn x on row y, or (99, -1) for an empty row.
    auto span = [&](int y) {
        int lo = 99, hi = -1;
        for (int x = 0; x < 20; ++x)
            if (t.At(x, y) != kEmpty) lo = std::min(lo, x), hi = std::max(hi, x);
        return std::pair{lo, hi};
    };
    EXPECT_EQ(span(2), std::pair(3, 15));
    for (int y = 5; y <= 9; ++y) EXPECT_EQ(span(y), std::pair(4, 14)) << y;
    EXPECT_EQ(span(12), std::pair(5, 13));
}

// Polygons of five and six corners, one of them concave but still y-monotone, must match the model
// under both end flags.
TEST(MorphScanConvert, PolygonsWithMoreCornersMatchTheModel) {
    const std::vector<std::vector<POINT>> shapes = {
        {{10, 1}, {18, 5}, {16, 13}, {5, 14}, {2, 6}},         // convex pentagon
        {{8, 0}, {15, 2}, {18, 9}, {13, 15}, {4, 14}, {1, 6}}, // convex hexagon
        {{2, 1}, {17, 1}, {9, 7}, {16, 14}, {3, 14}},          // y-monotone concave
    };
    for (const auto& shape : shapes) {
        Quad q;
        q.dst = shape;
        // Source points are the destination points halved, with integer division rounding toward
        // zero.
        for (const POINT& p : shape) q.src.push_back({p.x / 2, p.y / 2});
        for (bool e : {false, true}) {
            q.exclusiveEnd = e;
            const Result r = Draw(q, 10, 8, 20, 16);
            EXPECT_EQ(r.pixels, Model(q, 20, 16).pixels);
            // No gaps between rows: every row from top to bottom has pixels.
            for (int y = shape[0].y < 1 ? 0 : 1; y <= 14; ++y) {
                int n = 0;
                for (int x = 0; x < 20; ++x) n += r.At(x, y) != kEmpty;
                EXPECT_GT(n, 0) << "row " << y;
            }
        }
    }
}

// Destination x -5..10 by y -3..8 on a 20 x 16 canvas leaves x 0..10 and y 0..8, which is 11 x 9 =
// 99 pixels. Moved to x 30..40, the quad draws nothing and the walk still answers 0.
TEST(MorphScanConvert, PartlyOutsideDrawsOnlyTheInsideAndWhollyOutsideNothing) {
    Quad q;
    q.dst = {{-5, -3}, {10, -3}, {10, 8}, {-5, 8}};
    q.src = {{0, 0}, {9, 0}, {9, 7}, {0, 7}};
    const Result r = Draw(q, 10, 8, 20, 16);
    EXPECT_EQ(r.Count(), 11 * 9);
    EXPECT_EQ(r.pixels, Model(q, 20, 16).pixels);

    q.dst = {{30, 3}, {40, 3}, {40, 9}, {30, 9}};
    const Result out = Draw(q, 10, 8, 20, 16);
    EXPECT_EQ(out.answer, 0);
    EXPECT_EQ(out.Count(), 0);
}

// A pixel operation that fails the test if it is ever called, with 4-byte pixels on both sides. It
// is passed where the walk must return before drawing.
struct NoOp {
    static constexpr int kSrcBytes = 4, kDstBytes = 4;
    void operator()(const BYTE*, BYTE*) const { ADD_FAILURE(); }
};

// A clip reaching far past all four edges of the destination must draw the same as no clip.
TEST(MorphScanConvert, ClipBeyondTheDestinationIsCutToIt) {
    Quad q;
    q.dst = {{-5, -3}, {25, 2}, {18, 20}, {-2, 14}};
    q.src = {{0, 0}, {9, 0}, {9, 7}, {0, 7}};
    const Result whole = Draw(q, 10, 8, 20, 16);
    q.hasClip = true;
    q.clip = {-100, -50, 500, 400};
    EXPECT_EQ(Draw(q, 10, 8, 20, 16).pixels, whole.pixels);
}

// Corners beyond the 14.18 range are carried in 64 bits: a quad of 18001 x 18001 pixels round
// the destination covers it and samples the middle of the source there.
TEST(MorphScanConvert, CornersBeyondTheFixedPointRangeDrawCorrectly) {
    Quad q;
    q.dst = {{-9000, -9000}, {9000, -9000}, {9000, 9000}, {-9000, 9000}};
    q.src = {{0, 0}, {7, 0}, {7, 7}, {0, 7}};
    for (bool e : {false, true}) {
        q.exclusiveEnd = e;
        const Result r = Draw(q, 8, 8, 16, 13);
        // All 16 x 13 = 208 destination pixels are drawn.
        ASSERT_EQ(r.Count(), 16 * 13);
        for (DWORD p : r.pixels) {
            EXPECT_TRUE((p & 0xFFFF) == 3 || (p & 0xFFFF) == 4) << std::hex << p;
            EXPECT_TRUE((p >> 16) == 3 || (p >> 16) == 4) << std::hex << p;
        }
    }
}

// Each null argument answers -1 without the NoOp ever being called.
TEST(MorphScanConvert, NullPointersAnswerMinusOne) {
    CSurfaceInfo a, b;
    MorphInfo info;
    EXPECT_EQ(MorphScanConvert(nullptr, &b, &info, NoOp{}), -1);
    EXPECT_EQ(MorphScanConvert(&a, nullptr, &info, NoOp{}), -1);
    EXPECT_EQ(MorphScanConvert(&a, &b, nullptr, NoOp{}), -1);
}

// Random convex polygons of 3 to 6 corners around the destination, partly outside at times,
// with random source points, clips, end flags and winding.
TEST(MorphScanConvert, RandomConvexPolygonsMatchTheModel) {
    // A fixed seed, so a failing round can be replayed from its number.
    std::mt19937 rng(20261214);
    constexpr int kSw = 23, kSh = 17, kDw = 41, kDh = 33;
    int drawn = 0;
    for (int round = 0; round < 3000; ++round) {
        // Between 3 and 6 corners. The centre lies in x -5..44 and y -5..36, and the radii in
        // 1..30 and 1..24, so polygons often cross the canvas edges.
        const int n = 3 + int(rng() % 4);
        const double cx = double(rng() % 50) - 5, cy = double(rng() % 42) - 5;
        const double rx = 1 + rng() % 30, ry = 1 + rng() % 24;
        std::vector<double> angles(n);
        for (double& a : angles) a = (rng() % 100000) * 2 * M_PI / 100000;
        // Sorted angles visit the ellipse in order, so the polygon is convex before its corners
        // are rounded.
        std::sort(angles.begin(), angles.end());
        Quad q;
        for (double a : angles)
            q.dst.push_back({LONG(std::lround(cx + rx * std::cos(a))),
                             LONG(std::lround(cy + ry * std::sin(a)))});
        // Rounding may break convexity or the description's guarantees: keep strictly convex
        // polygons without a repeated point or three corners on one row in a row.
        bool ok = true;
        int sign = 0;
        // For each run of three corners, the cross product of the two edges must be nonzero and
        // keep one sign around the polygon. No three successive corners may share a row.
        for (int i = 0; i < n && ok; ++i) {
            const POINT a = q.dst[i], b = q.dst[(i + 1) % n], c = q.dst[(i + 2) % n];
            const long cross = long(b.x - a.x) * (c.y - b.y) - long(b.y - a.y) * (c.x - b.x);
            if (cross == 0 || (a.y == b.y && b.y == c.y)) ok = false;
            const int s = cross > 0 ? 1 : -1;
            if (sign != 0 && s != sign) ok = false;
            sign = s;
        }
        if (!ok) continue;
        // Half the polygons are reversed, so both windings are tried.
        if (rng() % 2) std::reverse(q.dst.begin(), q.dst.end());
        for (int i = 0; i < n; ++i) q.src.push_back({LONG(rng() % kSw), LONG(rng() % kSh)});
        q.exclusiveEnd = rng() % 2;
        if (rng() % 3 == 0) {
            const LONG l = rng() % kDw, t = rng() % kDh;
            q.hasClip = true;
            // The right edge lies in l..kDw and the bottom in t..kDh, so the clip stays within the
            // destination. It may be empty when the right edge equals the left.
            q.clip = {l, t, LONG(l + rng() % (kDw - l + 1)), LONG(t + rng() % (kDh - t + 1))};
        }
        const Result r = Draw(q, kSw, kSh, kDw, kDh);
        ASSERT_EQ(r.pixels, Model(q, kDw, kDh).pixels) << "round " << round;
        drawn += r.Count() > 0;
    }
    // Skipped rounds count toward the 3000. At least 500 rounds must draw something, so the
    // comparisons are not mostly of empty canvases.
    EXPECT_GT(drawn, 500);
}

// Input outside the walk's guarantees draws nothing outside the clip, samples only inside the
// source and never divides by zero (the buffers are exactly sized for the sanitizers).
TEST(MorphScanConvert, BrokenInputStaysInsideBothSurfaces) {
    // The extremes of a 32-bit LONG. The minimum is written as -2147483647 - 1 because 2147483648
    // does not fit in an int literal.
    constexpr LONG kMin = -2147483647 - 1, kMax = 2147483647;
    struct Case {
        const char* name;
        std::vector<POINT> dst, src;
        bool exclusiveEnd;
    };
    const Case cases[] = {
        {"all on one row", {{1, 4}, {9, 4}, {5, 4}}, {{0, 0}, {5, 0}, {5, 5}}, false},
        {"one point", {{3, 3}}, {{0, 0}}, false},
        {"three corners on the top row",
         {{2, 2}, {6, 2}, {10, 2}, {10, 9}, {2, 9}},
         {{0, 0}, {3, 0}, {7, 0}, {7, 5}, {0, 5}},
         true},
        {"repeated corner",
         {{2, 2}, {10, 2}, {10, 9}, {10, 9}, {2, 9}},
         {{0, 0}, {7, 0}, {7, 5}, {7, 5}, {0, 5}},
         true},
        {"inner horizontal edge",
         {{4, 1}, {10, 6}, {14, 6}, {12, 12}, {2, 12}},
         {{0, 0}, {4, 2}, {7, 2}, {7, 7}, {0, 7}},
         true},
        {"bow tie", {{2, 2}, {10, 10}, {10, 2}, {2, 10}}, {{0, 0}, {7, 7}, {7, 0}, {0, 7}}, true},
        {"thin bow tie", {{5, 1}, {7, 8}, {6, 8}, {6, 1}}, {{0, 0}, {7, 7}, {7, 0}, {0, 7}}, true},
        {"not y-monotone",
         {{2, 1}, {12, 8}, {4, 5}, {11, 14}, {1, 12}},
         {{0, 0}, {7, 0}, {3, 3}, {7, 7}, {0, 7}},
         true},
        {"source outside",
         {{1, 1}, {15, 1}, {15, 12}, {1, 12}},
         {{-40, -9}, {900, 3}, {7, 400}, {kMin, kMax}},
         false},
        {"huge destination",
         {{kMin, kMin}, {kMax, kMin}, {kMax, kMax}, {kMin, kMax}},
         {{0, 0}, {7, 0}, {7, 7}, {0, 7}},
         true},
        {"beyond fixed range",
         {{-9000, -9000}, {9000, -9000}, {9000, 9000}, {-9000, 9000}},
         {{0, 0}, {7, 0}, {7, 7}, {0, 7}},
         true},
        {"long thin edge",
         {{-16000, 3}, {16000, 4}, {16000, 5}, {-16000, 5}},
         {{0, 0}, {7, 0}, {7, 7}, {0, 7}},
         true},
    };
    // Each broken input runs three times: with no clip, with a clip far beyond the destination,
    // and with the inner clip x 3..12 by y 2..11.
    for (const Case& c : cases) {
        for (int clipCase = 0; clipCase < 3; ++clipCase) {
            Quad q;
            q.dst = c.dst;
            q.src = c.src;
            q.exclusiveEnd = c.exclusiveEnd;
            q.hasClip = clipCase > 0;
            q.clip = clipCase == 1 ? RECT{-100, -50, 500, 400} : RECT{3, 2, 12, 11};
            const Result r = Draw(q, 8, 8, 16, 13);
            EXPECT_EQ(r.answer, 0) << c.name;
            for (int y = 0; y < 13; ++y)
                for (int x = 0; x < 16; ++x) {
                    const DWORD p = r.At(x, y);
                    if (p == kEmpty) continue;
                    // Every drawn pixel must sample inside the 8 x 8 source.
                    EXPECT_LT(p & 0xFFFF, 8u) << c.name << " at " << x << "," << y;
                    EXPECT_LT(p >> 16, 8u) << c.name << " at " << x << "," << y;
                    if (clipCase == 2) {
                        // The inner clip's right and bottom edges are exclusive, so x 12 and y 11
                        // stay empty.
                        EXPECT_TRUE(x >= 3 && x < 12 && y >= 2 && y < 11) << c.name;
                    }
                }
        }
    }
}

// Two degenerate forms of the exclusive rectangle. One repeats the third corner, giving an edge of
// zero length. The other adds a corner at (7, 3) on the top row, with source (3, 0). Both must
// draw exactly the plain quad.
TEST(MorphScanConvert, ZeroHeightEdgesAreLeftOut) {
    // A repeated corner or a third corner on the top row draws as the plain quadrilateral.
    Quad plain = Rectangle99(true);
    Quad repeated = plain;
    repeated.dst.insert(repeated.dst.begin() + 2, repeated.dst[2]);
    repeated.src.insert(repeated.src.begin() + 2, repeated.src[2]);
    EXPECT_EQ(Draw(repeated, 8, 6, 20, 16).pixels, Draw(plain, 8, 6, 20, 16).pixels);

    Quad thirdOnTop = plain;
    thirdOnTop.dst.insert(thirdOnTop.dst.begin() + 1, POINT{7, 3});
    thirdOnTop.src.insert(thirdOnTop.src.begin() + 1, POINT{3, 0});
    EXPECT_EQ(Draw(thirdOnTop, 8, 6, 20, 16).pixels, Draw(plain, 8, 6, 20, 16).pixels);
}

} // namespace
