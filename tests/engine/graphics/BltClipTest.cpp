/*
 * Tests ClipBltRect. It takes the destination and source sizes plus a BltInfo (position, requested
 * size, source rectangle, clip, base point) and fills a BltClip with cut source and destination
 * rectangles, the clip clamped to the destination, a sameSize flag and, for stretches, a per-axis
 * step, remainder, extent and starting error. A return of 0 means something is drawn and 1 means
 * nothing. The helpers replay the row bodies' stepping to list the source column or row read at
 * each destination column. The tests compare that list with a closed nearest-pixel formula and
 * with the unclipped blit, which shows that clipping cuts a sub-rectangle without shifting any
 * sample.
 */
#include "engine/graphics/BltClip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>
#include <vector>

using namespace Tamberlo;

namespace {

bool RectEq(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

::testing::AssertionResult SameRect(const RECT& got, const RECT& want) {
    if (RectEq(got, want)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "(" << got.left << ", " << got.top << ", " << got.right << ", " << got.bottom
           << ") != (" << want.left << ", " << want.top << ", " << want.right << ", " << want.bottom
           << ")";
}

// Source column read by every destination column of the clipped rectangle, by the stepping
// the row bodies perform (accumulator with remainder, sign test, whole step).
std::vector<int> StepColumns(const BltClip& c) {
    std::vector<int> cols;
    // A 1:1 blit reads consecutive columns starting at the cut source's left edge.
    if (c.sameSize) {
        for (int i = 0; i < c.dst.right - c.dst.left; ++i) cols.push_back(c.src.left + i);
        return cols;
    }
    int s = c.src.left;
    int e = c.xError;
    // Each destination column adds xRemainder to the error. When the error reaches zero, the
    // column moves one further and the error drops by xExtent. The whole step is added after
    // recording. For 3 to 5 (step 0, remainder 3, extent 5, error -6), the errors run -3, 0, -2,
    // 1, -1 and the columns come out 0, 1, 1, 2, 2.
    for (int i = 0; i < c.dst.right - c.dst.left; ++i) {
        e += c.xRemainder;
        if (e >= 0) {
            ++s;
            e -= c.xExtent;
        }
        cols.push_back(s);
        s += c.xStep;
    }
    return cols;
}

// Moves the vertical fields into the horizontal slots so the same loop walks rows.
std::vector<int> StepRows(const BltClip& c) {
    BltClip t = c;
    t.src.left = c.src.top;
    t.dst.left = c.dst.top;
    t.dst.right = c.dst.bottom;
    t.xError = c.yError;
    t.xRemainder = c.yRemainder;
    t.xExtent = c.yExtent;
    t.xStep = c.yStep;
    return StepColumns(t);
}

// Nearest-pixel column of an unclipped stretch from sw to w, from the closed formula.
int FormulaColumn(long long j, long long sw, long long w) {
    const long long r = sw % w;
    if (r == 0) return static_cast<int>(j * (sw / w));
    return static_cast<int>((j * sw + r - 1) / w);
}

int Clip(LONG dw, LONG dh, LONG sw, LONG sh, const BltInfo& info, BltClip& c) {
    return ClipBltRect(dw, dh, sw, sh, info, c);
}

} // namespace

// An all-null BltInfo draws the whole source 1:1 at the origin, and the clip becomes the whole
// destination.
TEST(BltClip, AllZeroInfoIsOneToOneAtOrigin) {
    BltClip c{};
    ASSERT_EQ(0, Clip(20, 20, 10, 10, BltInfo{}, c));
    EXPECT_TRUE(c.sameSize);
    EXPECT_TRUE(SameRect(c.src, {0, 0, 10, 10}));
    EXPECT_TRUE(SameRect(c.dst, {0, 0, 10, 10}));
    EXPECT_TRUE(SameRect(c.dstClip, {0, 0, 20, 20}));
}

// The cases show the base point picking which spot of the drawn rectangle lands on (10,10). 0 is
// top-left, 1 top-middle, 2 top-right, 3 middle-left, 4 centre, 5 middle-right, 6 bottom-left, 7
// bottom-middle and 8 bottom-right. Values 9 and -1 act as 0. Halves truncate: a 5x3 source
// centred on (10,10) starts at (8,9).
TEST(BltClip, BasePoints) {
    struct Case {
        LONG base, sw, sh;
        RECT dst;
    } cases[] = {
        {4, 5, 3, {8, 9, 13, 12}},   {8, 4, 4, {6, 6, 10, 10}},    {0, 4, 4, {10, 10, 14, 14}},
        {9, 4, 4, {10, 10, 14, 14}}, {-1, 4, 4, {10, 10, 14, 14}}, {1, 5, 4, {8, 10, 13, 14}},
        {2, 4, 4, {6, 10, 10, 14}},  {3, 4, 5, {10, 8, 14, 13}},   {5, 4, 4, {6, 8, 10, 12}},
        {6, 4, 4, {10, 6, 14, 10}},  {7, 5, 4, {8, 6, 13, 10}},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.base);
        POINT pos{10, 10};
        BltInfo info{&pos, nullptr, nullptr, nullptr, t.base};
        BltClip c{};
        ASSERT_EQ(0, Clip(100, 100, t.sw, t.sh, info, c));
        EXPECT_TRUE(c.sameSize);
        EXPECT_TRUE(SameRect(c.dst, t.dst));
    }
}

// With base 8, the last drawn column and row sit one before the given point, which itself is not
// drawn.
TEST(BltClip, RightBottomBasePointIsExclusive) {
    POINT pos{100, 50};
    BltInfo info{&pos, nullptr, nullptr, nullptr, 8};
    BltClip c{};
    ASSERT_EQ(0, Clip(200, 200, 10, 10, info, c));
    EXPECT_EQ(99, c.dst.right - 1);
    EXPECT_EQ(49, c.dst.bottom - 1);
}

TEST(BltClip, SourceRectangleIsCutToTheSource) {
    RECT sr{-5, -5, 5, 5};
    BltInfo info{nullptr, nullptr, &sr, nullptr, 0};
    BltClip c{};
    ASSERT_EQ(0, Clip(20, 20, 10, 10, info, c));
    EXPECT_TRUE(c.sameSize);
    EXPECT_TRUE(SameRect(c.src, {0, 0, 5, 5}));
    EXPECT_TRUE(SameRect(c.dst, {0, 0, 5, 5}));
}

// The cut leaves 90 source columns stretched to 100: step 0, remainder 90, extent 100. Rows stay
// 100 to 100, so the y step is 1 with no remainder, yet sameSize is false.
TEST(BltClip, CutSourceWithRequestedSizeStretches) {
    RECT sr{-10, 0, 90, 100};
    SIZE size{100, 100};
    BltInfo info{nullptr, &size, &sr, nullptr, 0};
    BltClip c{};
    ASSERT_EQ(0, Clip(200, 200, 100, 100, info, c));
    EXPECT_FALSE(c.sameSize);
    EXPECT_EQ(0, c.xStep);
    EXPECT_EQ(90, c.xRemainder);
    EXPECT_EQ(100, c.xExtent);
    EXPECT_EQ(1, c.yStep);
    EXPECT_EQ(0, c.yRemainder);
}

// Every request must return 1, including INT_MIN and INT_MAX positions and INT_MAX sizes, whose
// edge sums do not fit in 32 bits.
TEST(BltClip, NothingToDraw) {
    RECT outside{20, 20, 30, 30};
    RECT inverted{5, 5, 2, 8};
    RECT clipOutside{100, 0, 200, 50};
    RECT clipInverted{10, 10, 5, 20};
    SIZE zeroW{0, 5}, zeroH{5, 0}, negW{-3, 5}, negH{5, -3};
    POINT far{1000, 0}, farLeft{-1000, 0};
    POINT extreme{INT_MIN, INT_MIN}, extremeMax{INT_MAX, INT_MAX};
    SIZE huge{INT_MAX, INT_MAX};
    struct Case {
        const char* name;
        BltInfo info;
        LONG sw, sh;
    } cases[] = {
        {"source rectangle outside", {nullptr, nullptr, &outside, nullptr, 0}, 10, 10},
        {"inverted source rectangle", {nullptr, nullptr, &inverted, nullptr, 0}, 10, 10},
        {"zero width", {nullptr, &zeroW, nullptr, nullptr, 0}, 10, 10},
        {"zero height", {nullptr, &zeroH, nullptr, nullptr, 0}, 10, 10},
        {"negative width", {nullptr, &negW, nullptr, nullptr, 0}, 10, 10},
        {"negative height", {nullptr, &negH, nullptr, nullptr, 0}, 10, 10},
        {"clip outside", {nullptr, nullptr, nullptr, &clipOutside, 0}, 10, 10},
        {"clip inverted", {nullptr, nullptr, nullptr, &clipInverted, 0}, 10, 10},
        {"far right", {&far, nullptr, nullptr, nullptr, 0}, 10, 10},
        {"far left", {&farLeft, nullptr, nullptr, nullptr, 0}, 10, 10},
        {"far left stretched", {&farLeft, &zeroW, nullptr, nullptr, 0}, 10, 10},
        {"empty source surface", {}, 0, 0},
        {"extreme position", {&extreme, nullptr, nullptr, nullptr, 8}, 10, 10},
        {"extreme position stretched", {&extreme, &huge, nullptr, nullptr, 0}, 10, 10},
        {"extreme max stretched", {&extremeMax, &huge, nullptr, nullptr, 0}, 10, 10},
        {"extreme far left", {&extreme, &huge, nullptr, nullptr, 8}, 10, 10},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        BltClip c{};
        EXPECT_EQ(1, Clip(50, 50, t.sw, t.sh, t.info, c));
    }
}

// Destination column 0 is unclipped column 2e9. The test traces its source column by the 64-bit
// formula and checks that none of the 100 visible columns passes the 1000-wide source.
TEST(BltClip, HugeStretchFromFarAwayKeepsItsColumns) {
    // Products of position and size would wrap in 32 bits.
    POINT pos{-2000000000, 0};
    SIZE size{2100000000, 4};
    BltInfo info{&pos, &size, nullptr, nullptr, 0};
    BltClip c{};
    ASSERT_EQ(0, Clip(100, 4, 1000, 4, info, c));
    EXPECT_FALSE(c.sameSize);
    EXPECT_TRUE(SameRect(c.dst, {0, 0, 100, 4}));
    std::vector<int> cols = StepColumns(c);
    for (int j = 0; j < 100; ++j) {
        ASSERT_EQ(FormulaColumn(2000000000LL + j, 1000, 2100000000LL), cols[j]) << j;
        ASSERT_LT(cols[j], 1000);
    }
}

// Position (-3,-2) cuts 3 source columns and 2 rows. The clip's right edge limits the width to 5,
// and its bottom of 100 is clamped to the 50-high destination.
TEST(BltClip, OneToOneClippedOnTwoEdges) {
    POINT pos{-3, -2};
    RECT clip{0, 0, 5, 100};
    BltInfo info{&pos, nullptr, nullptr, &clip, 0};
    BltClip c{};
    ASSERT_EQ(0, Clip(50, 50, 10, 10, info, c));
    EXPECT_TRUE(c.sameSize);
    EXPECT_TRUE(SameRect(c.src, {3, 2, 8, 10}));
    EXPECT_TRUE(SameRect(c.dst, {0, 0, 5, 8}));
    EXPECT_TRUE(SameRect(c.dstClip, {0, 0, 5, 50}));
}

TEST(BltClip, ClipIsClampedToTheDestination) {
    RECT clip{-10, -10, 500, 500};
    BltInfo info{nullptr, nullptr, nullptr, &clip, 0};
    BltClip c{};
    ASSERT_EQ(0, Clip(50, 50, 10, 10, info, c));
    EXPECT_TRUE(SameRect(c.dstClip, {0, 0, 50, 50}));
}

// In the unclipped cases the starting error is -(destination size + 1): -6 for 3 to 5 and -5 for 4
// to 4. A cut on the left replays the skipped columns. For 2 to 4 at x = -1, one step takes the
// error from -5 to -3 with the column still 0. For 7 to 3 at x = -2, two steps of 2 plus one carry
// reach column 4 with error -2.
TEST(BltClip, StretchWorkedValues) {
    {
        SIZE size{5, 5};
        BltInfo info{nullptr, &size, nullptr, nullptr, 0};
        BltClip c{};
        ASSERT_EQ(0, Clip(50, 50, 3, 3, info, c));
        EXPECT_FALSE(c.sameSize);
        EXPECT_EQ(0, c.xStep);
        EXPECT_EQ(3, c.xRemainder);
        EXPECT_EQ(5, c.xExtent);
        EXPECT_EQ(-6, c.xError);
        EXPECT_EQ(0, c.yStep);
        EXPECT_EQ(3, c.yRemainder);
        EXPECT_EQ(5, c.yExtent);
        EXPECT_EQ(-6, c.yError);
    }
    {
        POINT pos{-1, 0};
        SIZE size{4, 1};
        BltInfo info{&pos, &size, nullptr, nullptr, 0};
        BltClip c{};
        ASSERT_EQ(0, Clip(50, 50, 2, 1, info, c));
        EXPECT_EQ(0, c.src.left);
        EXPECT_EQ(-3, c.xError);
        EXPECT_EQ(0, c.dst.left);
        EXPECT_EQ(3, c.dst.right);
        EXPECT_EQ((std::vector<int>{0, 1, 1}), StepColumns(c));
    }
    {
        POINT pos{-2, 0};
        SIZE size{3, 1};
        BltInfo info{&pos, &size, nullptr, nullptr, 0};
        BltClip c{};
        ASSERT_EQ(0, Clip(50, 50, 7, 1, info, c));
        EXPECT_EQ(4, c.src.left);
        EXPECT_EQ(-2, c.xError);
        EXPECT_EQ(1, c.dst.right - c.dst.left);
        EXPECT_EQ((std::vector<int>{4}), StepColumns(c));
    }
    {
        // Equal widths, different heights: stretched, stepping 1:1 across.
        SIZE size{4, 8};
        BltInfo info{nullptr, &size, nullptr, nullptr, 0};
        BltClip c{};
        ASSERT_EQ(0, Clip(50, 50, 4, 4, info, c));
        EXPECT_FALSE(c.sameSize);
        EXPECT_EQ(1, c.xStep);
        EXPECT_EQ(0, c.xRemainder);
        EXPECT_EQ(-5, c.xError);
    }
}

// Each case stretches an sw x sw source to w x w, so the column and row lists must match.
TEST(BltClip, StretchSamplesNearestColumns) {
    struct Case {
        LONG sw, w;
        std::vector<int> cols;
    } cases[] = {
        {2, 4, {0, 0, 1, 1}},
        {3, 5, {0, 1, 1, 2, 2}},
        {1, 3, {0, 0, 0}},
        {4, 2, {0, 2}},
        {10, 3, {0, 3, 6}},
        {6, 4, {0, 1, 3, 4}},
        {3, 7, {0, 0, 1, 1, 2, 2, 2}},
        {7, 3, {0, 2, 4}},
        {5, 3, {0, 2, 3}},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(::testing::Message() << t.sw << " -> " << t.w);
        SIZE size{t.w, t.w};
        BltInfo info{nullptr, &size, nullptr, nullptr, 0};
        BltClip c{};
        ASSERT_EQ(0, Clip(50, 50, t.sw, t.sw, info, c));
        EXPECT_EQ(t.cols, StepColumns(c));
        EXPECT_EQ(t.cols, StepRows(c));
    }
}

// The 8 rows from 4 would read 0,0,1,1,2,2,3,3. The cut at y = -1 drops only the first row, and
// the cut at x = -1 drops column 0 of the 1:1 width.
TEST(BltClip, ClipOfExactlyOneColumnKeepsTheUnclippedColumns) {
    // A 4-wide source drawn 4 wide and 8 high at x = -1 shows source columns 1, 2, 3.
    POINT pos{-1, -1};
    SIZE size{4, 8};
    BltInfo info{&pos, &size, nullptr, nullptr, 0};
    BltClip c{};
    ASSERT_EQ(0, Clip(50, 50, 4, 4, info, c));
    EXPECT_EQ((std::vector<int>{1, 2, 3}), StepColumns(c));
    EXPECT_EQ((std::vector<int>{0, 1, 1, 2, 2, 3, 3}), StepRows(c));
}

// A clipped stretch draws a sub-rectangle of the unclipped one: every surviving destination
// pixel reads the source pixel the unclipped blit reads there.
namespace {

// Builds seeded random requests whose source rectangle may reach 3 pixels past either edge. Each
// one is clipped with and without a clip, and the test checks that the clipped rectangle and its
// samples are a window of the unclipped ones.
void CheckClippedStretches(unsigned seed, int count, int maxSide) {
    std::mt19937 rng(seed);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int n = 0; n < count; ++n) {
        const LONG srcW = pick(1, maxSide), srcH = pick(1, maxSide);
        RECT sr{pick(-3, srcW - 1), pick(-3, srcH - 1), 0, 0};
        sr.right = pick(std::max<LONG>(sr.left + 1, 1), srcW + 3);
        sr.bottom = pick(std::max<LONG>(sr.top + 1, 1), srcH + 3);
        SIZE size{pick(1, 2 * maxSide + 10), pick(1, 2 * maxSide + 10)};
        // Equal sizes on one axis make the exact-zero accumulator after a cut common.
        const LONG cutW = std::min(sr.right, srcW) - std::max<LONG>(sr.left, 0);
        const LONG cutH = std::min(sr.bottom, srcH) - std::max<LONG>(sr.top, 0);
        // One time in four, the requested size is a multiple of the cut size on that axis. This
        // makes the accumulator land exactly on zero after a cut.
        if (pick(0, 3) == 0) size.cx = cutW * pick(1, 3);
        if (pick(0, 3) == 0) size.cy = cutH * pick(1, 3);
        POINT pos{pick(-3 * maxSide, maxSide + 20), pick(-3 * maxSide, maxSide + 20)};
        RECT clip{pick(-5, maxSide), pick(-5, maxSide), 0, 0};
        clip.right = pick(clip.left, 2 * maxSide);
        clip.bottom = pick(clip.top, 2 * maxSide);
        const LONG base = pick(0, 8);

        BltInfo whole{&pos, &size, &sr, nullptr, base};
        BltInfo cut{&pos, &size, &sr, &clip, base};
        BltClip u{}, c{};
        // The destination is sized, and the position and clip are shifted together, so that the
        // unclipped blit is never cut by the destination edges.
        const LONG dw = 12 * maxSide + 1000, dh = dw;
        // Move everything well inside a large destination so the unclipped blit is whole.
        const LONG off = 5 * maxSide + 100;
        POINT farPos{pos.x + off, pos.y + off};
        RECT farClip{clip.left + off, clip.top + off, clip.right + off, clip.bottom + off};
        whole.dstPos = &farPos;
        cut.dstPos = &farPos;
        cut.dstClip = &farClip;
        ASSERT_EQ(0, ClipBltRect(dw, dh, srcW, srcH, whole, u));
        const int r = ClipBltRect(dw, dh, srcW, srcH, cut, c);
        const bool visible =
            std::max(u.dst.left, farClip.left) < std::min(u.dst.right, farClip.right) &&
            std::max(u.dst.top, farClip.top) < std::min(u.dst.bottom, farClip.bottom);
        // The clipped call must draw exactly when the unclipped rectangle overlaps the shifted
        // clip.
        ASSERT_EQ(visible ? 0 : 1, r) << n;
        if (!visible) continue;
        ASSERT_EQ(u.sameSize, c.sameSize);
        ASSERT_EQ(std::max(u.dst.left, farClip.left), c.dst.left);
        ASSERT_EQ(std::min(u.dst.right, farClip.right), c.dst.right);
        ASSERT_EQ(std::max(u.dst.top, farClip.top), c.dst.top);
        ASSERT_EQ(std::min(u.dst.bottom, farClip.bottom), c.dst.bottom);
        std::vector<int> uc = StepColumns(u), cc = StepColumns(c);
        std::vector<int> ur = StepRows(u), cr = StepRows(c);
        // Offset c.dst.left - u.dst.left lines the clipped list up with the unclipped one at the
        // same destination column.
        for (size_t i = 0; i < cc.size(); ++i)
            ASSERT_EQ(uc[c.dst.left - u.dst.left + i], cc[i]) << n << " column " << i;
        for (size_t i = 0; i < cr.size(); ++i)
            ASSERT_EQ(ur[c.dst.top - u.dst.top + i], cr[i]) << n << " row " << i;
        // The unclipped stretch matches the closed nearest-pixel formula and stays inside.
        if (!u.sameSize) {
            const LONG sw = u.src.right - u.src.left, sh = u.src.bottom - u.src.top;
            for (size_t j = 0; j < uc.size(); ++j)
                ASSERT_EQ(u.src.left + FormulaColumn(j, sw, size.cx), uc[j]) << n;
            for (size_t j = 0; j < ur.size(); ++j)
                ASSERT_EQ(u.src.top + FormulaColumn(j, sh, size.cy), ur[j]) << n;
        }
        // Every sampled column and row stays inside the source as cut by the requested rectangle.
        for (int col : cc) ASSERT_TRUE(col >= c.src.left && col < std::min(srcW, sr.right));
        for (int row : cr) ASSERT_TRUE(row >= c.src.top && row < std::min(srcH, sr.bottom));
    }
}

} // namespace

// A clipped stretch draws a sub-rectangle of the unclipped one: every surviving destination
// pixel reads the source pixel the unclipped blit reads there.
TEST(BltClip, ClippedStretchIsSubRectangleOfUnclipped) {
    CheckClippedStretches(7, 4000, 40);
}

// The same over many more and larger requests (opt-in: slow).
TEST(BltClip, DISABLED_ClippedStretchIsSubRectangleOfUnclippedLong) {
    CheckClippedStretches(99, 200000, 300);
}

// Requests whose source rectangle or clip reach far outside (cut back to the surfaces) are
// clipped in 64 bits; the same requests with near values take the 32-bit path for 1:1 blits.
// Both must give the same rectangles.
TEST(BltClip, FarAndNearFormsOfOneRequestAgree) {
    // Each edge of the near request that already reaches or passes a surface edge is moved out to
    // 2^29. Cutting the far request back to the surfaces must then give the same rectangles the
    // near request gets.
    constexpr LONG kFar = LONG(1) << 29;
    std::mt19937 rng(11);
    auto in = [&rng](int lo, int hi) { return LONG(lo + int(rng() % unsigned(hi - lo + 1))); };
    for (int i = 0; i < 4000; ++i) {
        const LONG sw = in(1, 40), sh = in(1, 40), dw = in(1, 60), dh = in(1, 60);
        RECT src{in(-6, sw), in(-6, sh), 0, 0};
        src.right = in(src.left, sw + 6);
        src.bottom = in(src.top, sh + 6);
        RECT clip{in(-6, dw), in(-6, dh), in(-6, dw + 6), in(-6, dh + 6)};
        POINT pos{in(-60, 80), in(-60, 80)};
        const bool withSrc = rng() % 2, withClip = rng() % 2;
        BltInfo near{&pos, nullptr, withSrc ? &src : nullptr, withClip ? &clip : nullptr, in(0, 8)};
        // Missing rectangles become whole-surface ones with the left and top at -1, so every edge
        // of the far form is pushed out.
        RECT farSrc = withSrc ? src : RECT{-1, -1, sw, sh};
        if (farSrc.left <= 0) farSrc.left = -kFar;
        if (farSrc.top <= 0) farSrc.top = -kFar;
        if (farSrc.right >= sw) farSrc.right = kFar;
        if (farSrc.bottom >= sh) farSrc.bottom = kFar;
        RECT farClip = withClip ? clip : RECT{-1, -1, dw, dh};
        if (farClip.left <= 0) farClip.left = -kFar;
        if (farClip.top <= 0) farClip.top = -kFar;
        if (farClip.right >= dw) farClip.right = kFar;
        if (farClip.bottom >= dh) farClip.bottom = kFar;
        // The requested size equal to the source's keeps the blit 1:1.
        const SIZE size{std::min(farSrc.right, sw) - std::max(farSrc.left, LONG(0)),
                        std::min(farSrc.bottom, sh) - std::max(farSrc.top, LONG(0))};
        BltInfo far{&pos, rng() % 2 ? &size : nullptr, &farSrc, &farClip, near.basePoint};
        BltClip a{}, b{};
        const int ra = Clip(dw, dh, sw, sh, near, a);
        const int rb = Clip(dw, dh, sw, sh, far, b);
        ASSERT_EQ(ra, rb) << i;
        if (ra != 0) continue;
        ASSERT_TRUE(a.sameSize && b.sameSize) << i;
        ASSERT_TRUE(SameRect(a.src, b.src)) << i;
        ASSERT_TRUE(SameRect(a.dst, b.dst)) << i;
        ASSERT_TRUE(SameRect(a.dstClip, b.dstClip)) << i;
    }
}
