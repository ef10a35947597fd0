/*
 * Tests the fixed-point trigonometry tables: sine and cosine over 512 steps per turn with a peak
 * of 65536, and an arctangent table. Atan maps a vector (x, y) to an angle in which 0x10000 is a
 * full turn. The cases cover each axis and diagonal, mirrored quadrants, wraparound just below the
 * x axis, and components at INT_MIN and INT_MAX. The origin has no angle, so Atan throws there.
 */
#include "engine/base/SinTable.h"
#include "engine/base/Exception.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

using Tamberlo::CSinTable;

// Entries 129 to 255 mirror entries 127 down to 1 around the peak at 128. Sin wraps its argument
// modulo 512, so 576 reads entry 64 and -1 reads entry 511.
TEST(SinTable, SineEntries) {
    const std::int32_t* s = CSinTable::Instance().SineTable();
    EXPECT_EQ(s[0], 0);
    EXPECT_EQ(s[1], 804);
    EXPECT_EQ(s[64], 46340);
    EXPECT_EQ(s[128], 65536);
    EXPECT_EQ(s[256], 0);
    EXPECT_EQ(s[384], -65536);
    EXPECT_EQ(s[511], -804);
    for (int i = 129; i <= 255; ++i) EXPECT_EQ(s[i], s[256 - i]) << i;
    EXPECT_EQ(CSinTable::Sin(512 + 64), 46340);
    EXPECT_EQ(CSinTable::Sin(-1), -804);
}

TEST(SinTable, CosineEntries) {
    const std::int32_t* c = CSinTable::Instance().CosineTable();
    EXPECT_EQ(c[0], 65536);
    EXPECT_EQ(c[64], 46340);
    EXPECT_EQ(c[128], 0);
    EXPECT_EQ(c[256], -65536);
    EXPECT_EQ(c[384], 0);
    // The sine of an angle is the cosine 128 steps earlier.
    for (int a = 0; a < 512; ++a) {
        // A tolerance of 1 lets the two tables differ by one unit at any step.
        EXPECT_NEAR(CSinTable::Cos((a - 128) & 511), CSinTable::Sin(a), 1) << a;
    }
}

TEST(SinTable, AtanEntries) {
    // Entries are 16-bit. Entry 255 (8171) reappears below as the offset for (INT_MAX, INT_MIN).
    const std::uint16_t* t = CSinTable::Instance().AtanTable();
    EXPECT_EQ(t[0], 0);
    EXPECT_EQ(t[1], 40);
    EXPECT_EQ(t[64], 2555);
    EXPECT_EQ(t[128], 4836);
    EXPECT_EQ(t[255], 8171);
}

struct AtanCase {
    int x, y;
    int angle;
};

class SinTableAtan : public ::testing::TestWithParam<AtanCase> {};

TEST_P(SinTableAtan, Angle) {
    EXPECT_EQ(CSinTable::Atan(GetParam().x, GetParam().y), GetParam().angle)
        << GetParam().x << "," << GetParam().y;
}

// Angles count counterclockwise from +x with y up: (0,1) is a quarter turn (0x4000), and (-1,0) is
// half a turn (0x8000).
INSTANTIATE_TEST_SUITE_P(
    Table, SinTableAtan,
    ::testing::Values(AtanCase{1, 0, 0}, AtanCase{1, 1, 0x2000}, AtanCase{0, 1, 0x4000},
                      AtanCase{-1, 1, 0x6000}, AtanCase{-1, 0, 0x8000}, AtanCase{-1, -1, 0xA000},
                      AtanCase{0, -1, 0xC000}, AtanCase{1, -1, 0xE000}, AtanCase{100, 50, 0x12E4},
                      AtanCase{3, 4, 0x25C9}, AtanCase{0, 5, 0x4000},
                      // (3, 4) and its mirror images: entry 192 = 6711 = 0x4000 - 0x25C9
                      AtanCase{4, 3, 6711}, AtanCase{-3, 4, 0x4000 + 6711},
                      AtanCase{-4, 3, 0x8000 - 6711}, AtanCase{-4, -3, 0x8000 + 6711},
                      AtanCase{3, -4, 0xC000 + 6711},
                      // just below the positive x axis: a whole turn, wrapped to 0
                      AtanCase{1000, -1, 0}, AtanCase{INT_MAX, -1, 0},
                      // extreme components do not overflow
                      AtanCase{INT_MIN, 0, 0x8000}, AtanCase{INT_MIN, INT_MIN, 0xA000},
                      AtanCase{0, INT_MIN, 0xC000}, AtanCase{INT_MAX, INT_MIN, 0xC000 + 8171}));

// The test checks both the exception type and its exact message.
TEST(SinTable, AtanOfTheOriginThrows) {
    try {
        CSinTable::Atan(0, 0);
        FAIL() << "no exception";
    } catch (const Tamberlo::DTL::CRuntimeException& e) {
        EXPECT_EQ(e.GetMessage(), std::string("CSinTable::Atanで(x,y)==(0,0)"));
    }
}
