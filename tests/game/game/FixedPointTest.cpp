/*
 * Checks the conversions between fixed-point values of 1024 units per pixel and whole pixels or
 * doubles, at the rounding edges and at the 32-bit limits.
 */
#include "game/game/FixedPoint.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

using namespace ArcBolt::Game;

namespace {

constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// Half a pixel is 512 units, so 1535 gives 1 and 1536 gives 2; kMax is 2097151.999 px and rounds
// up.
TEST(FixedPointTest, ToPixelRoundsHalvesAwayFromZero) {
    const struct {
        std::int64_t v;
        std::int32_t pixels;
    } cases[] = {
        {0, 0},    {511, 0},  {512, 1},    {-511, 0}, {-512, -1},      {-1536, -2},
        {1535, 1}, {1536, 2}, {-1535, -1}, {1024, 1}, {kMax, 2097152}, {kMin, -2097152},
    };
    for (const auto& c : cases) EXPECT_EQ(ToPixel(c.v), c.pixels) << c.v;
}

// -512 rounds to -1 px and scales back to -1024; results past the 32-bit range clamp to its ends.
TEST(FixedPointTest, SnapAndWholePixelsSaturateInsteadOfWrapping) {
    EXPECT_EQ(SnapToPixel(1535), 1024);
    EXPECT_EQ(SnapToPixel(-512), -1024);
    EXPECT_EQ(SnapToPixel(std::int64_t{kMax} + kMax), kMax);
    EXPECT_EQ(SnapToPixel(kMax), kMax); // 2097152 x 1024 is one past the range
    EXPECT_EQ(PixelToFixed(3), 3072);
    EXPECT_EQ(PixelToFixed(3000000), kMax);
    EXPECT_EQ(PixelToFixed(-3000000), kMin);
}

// 0.3 px is 307.2 units and truncates to 307.
TEST(FixedPointTest, FloatToFixedTruncatesSaturatesAndZeroesNaN) {
    const struct {
        double f;
        std::int32_t v;
    } cases[] = {
        {-1.5, -1536},
        {0.0009, 0},
        {-0.0009, 0},
        {0.3, 307},
        {1e30, kMax},
        {-1e30, kMin},
        {std::numeric_limits<double>::quiet_NaN(), 0},
        {std::numeric_limits<double>::infinity(), kMax},
    };
    for (const auto& c : cases) EXPECT_EQ(FloatToFixed(c.f), c.v) << c.f;
}

} // namespace
