/*
 * Checks the lookup tables that InitBlendTables builds. These are the byte weight pairs read
 * through Mul and Inv, checked against truncated x*a/255 and x*(255-a)/255; the sixteen-level
 * RGB565 and RGB555 tables, checked against per-channel k/15 scaling; and the RGB555-to-palette
 * index table. The fixture builds the tables once per suite. The palette test changes the system
 * palette and rebuilds the index table several times, ending on the standard palette.
 */
#include "engine/graphics/BlendTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/SystemPalette.h"

using namespace Tamberlo;

namespace {
class BlendTable : public ::testing::Test {
protected:
    static void SetUpTestSuite() { InitBlendTables(); }
};

// Drops each 8-bit channel to 5 bits and indexes the 32768-entry table as r*1024 + g*32 + b. For
// example, (248,0,0) reads entry 31*1024 = 31744.
int PaletteIndex(int r8, int g8, int b8) {
    return Rgb555ToPaletteTable[(r8 >> 3) * 1024 + (g8 >> 3) * 32 + (b8 >> 3)];
}
} // namespace

// Symmetry holds because x*a equals a*x before the division.
TEST_F(BlendTable, WeightTablesFollowTheFormula) {
    for (unsigned a = 0; a < 256; ++a)
        for (unsigned x = 0; x < 256; ++x) {
            ASSERT_EQ(BlendMulTable[a * 256 + x], x * a / 255);
            ASSERT_EQ(BlendInvMulTable[a * 256 + x], x * (255 - a) / 255);
            ASSERT_EQ(BlendMulTable[a * 256 + x], BlendMulTable[x * 256 + a]);
            // Two-term blends never overflow a byte, and lose at most 1.
            ASSERT_LE(Mul(a, x) + Inv(a, 255), 255);
            // The two exact quotients add up to 255x/255 = x, so their fractional parts sum to 0
            // or 1. Truncating both can therefore lose at most one.
            ASSERT_GE(Mul(a, x) + Inv(a, x), x == 0 ? 0 : x - 1);
            ASSERT_LE(Mul(a, x) + Inv(a, x), x);
        }
    EXPECT_EQ(Mul(128, 255), 128);
    EXPECT_EQ(Inv(128, 255), 127);
    EXPECT_EQ(Mul(128, 1), 0);
    struct Self {
        int x, result;
    } selves[] = {{1, 0}, {2, 1}, {100, 99}, {255, 255}};
    for (const Self& s : selves) EXPECT_EQ(Mul(128, s.x) + Inv(128, s.x), s.result);
    // 7700/255 truncates to 30 and 11935/255 truncates to 46, giving 76, one below 77.
    EXPECT_EQ(Mul(100, 77) + Inv(100, 77), 76);
}

// L565(k, p) scales each field of p by k/15 with truncation: 5-bit red, 6-bit green, 5-bit blue.
// L555 reads 5-bit fields at bits 10, 5 and 0.
TEST_F(BlendTable, LevelTablesFollowTheFormula) {
    for (unsigned k = 0; k < 16; ++k)
        for (unsigned p = 0; p < 65536; ++p) {
            const unsigned r = p >> 11, g = (p >> 5) & 63, b = p & 31;
            ASSERT_EQ(L565(k, p), (r * k / 15) << 11 | (g * k / 15) << 5 | (b * k / 15));
            const unsigned r5 = (p >> 10) & 31, g5 = (p >> 5) & 31;
            ASSERT_EQ(L555(k, p), (r5 * k / 15) << 10 | (g5 * k / 15) << 5 | (b * k / 15));
            // Bit 15 lies outside the three 555 fields, so setting it must not change the result.
            ASSERT_EQ(L555(k, p | 0x8000), L555(k, p));
        }
    for (unsigned p = 0; p < 65536; ++p) {
        ASSERT_EQ(L565(15, p), p);
        ASSERT_EQ(L565(0, p), 0);
    }
    // Red 31*14/15 gives 28, green 63*14/15 gives 58 and blue gives 28, so the value is 28<<11 |
    // 58<<5 | 28 = 0xE75C.
    EXPECT_EQ(L565(14, 0xFFFF), 0xE75C);
    EXPECT_EQ(L565(7, 0xFFFF), 0x73AE);
    EXPECT_EQ(L565(8, 0xFFFF), 0x8430);
    // Levels 7 and 8 give red 14 + 16 = 30, not 31, so the two halves of a cross-fade do not add
    // back to full white.
    EXPECT_EQ(L565(7, 0xFFFF) + L565(8, 0xFFFF), 0xF7DE);
}

// Compares the whole 16 x 65536 table byte for byte; WORD entries are 2 bytes each.
TEST_F(BlendTable, SecondInitWritesTheSameValues) {
    std::vector<WORD> before(Level565Table, Level565Table + 16 * 65536);
    InitBlendTables();
    EXPECT_EQ(std::memcmp(before.data(), Level565Table, before.size() * 2), 0);
}

// With only black and white, 5-bit grey 15 (120) goes to black and grey 16 (128) goes to white.
TEST_F(BlendTable, PaletteTableFindsTheNearestEntry) {
    const PALETTEENTRY blackWhite[] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    SetSystemPaletteEntries(blackWhite, 2);
    UpdatePaletteTable();
    EXPECT_EQ(PaletteIndex(120, 120, 120), 0); // 360 against 405
    EXPECT_EQ(PaletteIndex(128, 128, 128), 1); // 384 against 381
    EXPECT_EQ(PaletteIndex(248, 248, 248), 1);

    // Equally near entries: the lowest index wins.
    std::vector<PALETTEENTRY> twins(10, PALETTEENTRY{0, 0, 0, 0});
    twins[5] = twins[9] = PALETTEENTRY{200, 100, 50, 0};
    SetSystemPaletteEntries(twins.data(), UINT(twins.size()));
    UpdatePaletteTable();
    // Entries 5 and 9 are equally near (200,100,48), and the lookup returns 5.
    EXPECT_EQ(PaletteIndex(200, 100, 48), 5);
    EXPECT_EQ(PaletteIndex(0, 0, 0), 0);

    // A display without a palette leaves the table as it is.
    std::vector<BYTE> before(Rgb555ToPaletteTable, Rgb555ToPaletteTable + 32768);
    SetSystemPaletteEntries(nullptr, 0);
    UpdatePaletteTable();
    EXPECT_EQ(std::memcmp(before.data(), Rgb555ToPaletteTable, 32768), 0);

    // The standard palette: a colour cube, then a grey ramp.
    ResetSystemPalette();
    // Restoring the standard palette before rebuilding leaves a table that later tests in the
    // suite can rely on.
    UpdatePaletteTable();
    EXPECT_EQ(PaletteIndex(0, 0, 0), 0);
    EXPECT_EQ(PaletteIndex(248, 248, 248), 254); // grey 248 of the ramp
    EXPECT_EQ(PaletteIndex(248, 0, 0), 180);
    EXPECT_EQ(PaletteIndex(0, 0, 248), 5);
}
