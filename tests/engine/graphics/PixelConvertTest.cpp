/*
 * Checks the engine's row conversion between surface types against a per-pixel reference in three
 * ways: every ordered pair of types, a table of hand-worked single pixels, and counts of zero or
 * less. When the reference knows the byte size of both types, the engine must return the
 * reference's answer for the last pixel and write the same bytes. Otherwise it must return 1 and
 * leave the destination as it was. Whole buffers are compared, so a write past the row fails too.
 */
#include "engine/graphics/PixelConvert.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "support/PixelReference.h"

using namespace Tamberlo;

namespace {
// Fourteen values, among them the error and unknown types and one cast from a bare integer, so the
// pair test runs 196 combinations.
const ESurfaceType kAllTypes[] = {
    SURFACE_ERROR,    SURFACE_UNKNOWN,  SURFACE_PAL8,     SURFACE_RGB565,   SURFACE_RGB555,
    SURFACE_RGB888,   SURFACE_BGR888,   SURFACE_XRGB8888, SURFACE_XBGR8888, ESurfaceType(9),
    SURFACE_RGB565A4, SURFACE_RGB555A4, SURFACE_ARGB8888, SURFACE_ABGR8888};

// Narrows each int to a byte, so test cases can be written as inline literals.
std::vector<BYTE> Bytes(std::initializer_list<int> v) {
    return std::vector<BYTE>(v.begin(), v.end());
}
} // namespace

// Every pair: supported ones equal the reference pixel by pixel (spare bytes included);
// the others answer 1 and write nothing.
TEST(PixelConvert, EveryPairAgainstTheReference) {
    // A fixed seed makes every run draw the same pixels, so a failing pair reproduces.
    std::mt19937 rng(5);
    const int n = 517;
    int supported = 0;
    for (ESurfaceType s : kAllTypes) {
        for (ESurfaceType d : kAllTypes) {
            // The destination has 8 random bytes past the widest row (4 bytes a pixel), and ref
            // starts as a copy of it, so bytes written beyond count pixels show up as a mismatch.
            std::vector<BYTE> src(n * 4), dst(n * 4 + 8), ref;
            for (BYTE& b : src) b = BYTE(rng());
            for (BYTE& b : dst) b = BYTE(rng());
            ref = dst;
            // A size of 0 means the reference does not handle the type; refResult then stays 1 and
            // ref stays untouched.
            const int sb = PixelRef::BytesPerPixel(s), db = PixelRef::BytesPerPixel(d);
            int refResult = 1;
            if (sb && db) {
                // Each pixel overwrites refResult, so the expected answer is the last pixel's.
                for (int i = 0; i < n; ++i)
                    refResult = PixelRef::Convert(s, src.data() + i * sb, d, ref.data() + i * db);
            }
            const int result = ConvertPixelRow(src.data(), s, dst.data(), d, n);
            EXPECT_EQ(result, refResult) << s << " -> " << d;
            EXPECT_EQ(dst, ref) << s << " -> " << d;
            // Counts only the pairs the engine answered with 0.
            supported += result == 0;
        }
    }
    // The number of supported pairs is fixed, so adding or losing a conversion fails here even
    // when its pixels match.
    EXPECT_EQ(supported, 42);
}

TEST(PixelConvert, StatedValues) {
    struct Case {
        ESurfaceType s, d;
        std::vector<BYTE> src, before, after;
    } cases[] = {
        // RGB565 white widens with zero low bits.
        {SURFACE_RGB565, SURFACE_RGB888, Bytes({0xFF, 0xFF}), Bytes({0, 0, 0}),
         Bytes({0xF8, 0xFC, 0xF8})},
        // ARGB 0x80FF8040 to RGB565A4: word 0xFC08, alpha 8, spare kept.
        {SURFACE_ARGB8888, SURFACE_RGB565A4, Bytes({0x40, 0x80, 0xFF, 0x80}),
         Bytes({0, 0, 0, 0x77}), Bytes({0x08, 0xFC, 8, 0x77})},
        // Only the low four bits of a 4-bit alpha count.
        {SURFACE_RGB565A4, SURFACE_ARGB8888, Bytes({0, 0, 15, 0}), Bytes({1, 1, 1, 1}),
         Bytes({0, 0, 0, 240})},
        {SURFACE_RGB565A4, SURFACE_ARGB8888, Bytes({0, 0, 0x1F, 0}), Bytes({1, 1, 1, 1}),
         Bytes({0, 0, 0, 240})},
        // RGB555 to RGB555A4 keeps the top bit; RGB888 to RGB555 clears it.
        {SURFACE_RGB555, SURFACE_RGB555A4, Bytes({0x34, 0x92}), Bytes({0, 0, 0, 0x55}),
         Bytes({0x34, 0x92, 15, 0x55})},
        {SURFACE_RGB888, SURFACE_RGB555, Bytes({0xFF, 0xFF, 0xFF}), Bytes({0, 0}),
         Bytes({0xFF, 0x7F})},
        // RGB555 to RGB565 shifts green; XRGB onto RGB888 drops byte 3.
        {SURFACE_RGB555, SURFACE_RGB565, Bytes({0xFF, 0xFF}), Bytes({0, 0}), Bytes({0xDF, 0xFF})},
        {SURFACE_XRGB8888, SURFACE_ARGB8888, Bytes({1, 2, 3, 4}), Bytes({0, 0, 0, 0}),
         Bytes({1, 2, 3, 255})},
        {SURFACE_ARGB8888, SURFACE_ABGR8888, Bytes({1, 2, 3, 4}), Bytes({0, 0, 0, 0}),
         Bytes({3, 2, 1, 4})},
        {SURFACE_RGB888, SURFACE_XBGR8888, Bytes({1, 2, 3}), Bytes({9, 9, 9, 9}),
         Bytes({3, 2, 1, 0})},
    };
    // Second case traced: bytes b 0x40, g 0x80, r 0xFF give fields 31, 32 and 8, so the word is
    // 0xF800|0x400|8 = 0xFC08, stored low byte first, and alpha 0x80 >> 4 = 8.
    for (Case& c : cases) {
        std::vector<BYTE> dst = c.before;
        // One pixel per case. RGB555 0xFFFF has green 31, which widens to 62, giving 0xFFDF,
        // stored as DF FF.
        EXPECT_EQ(ConvertPixelRow(c.src.data(), c.s, dst.data(), c.d, 1), 0);
        EXPECT_EQ(dst, c.after) << c.s << " -> " << c.d;
    }
}

TEST(PixelConvert, EmptyCountAndUnsupportedPairs) {
    BYTE src[4] = {1, 2, 3, 4}, dst[4] = {9, 9, 9, 9};
    // With no pixels the type check still decides the answer: a supported pair gives 0 and an
    // unsupported one gives 1, even for negative counts.
    for (int count : {0, -1, -100}) {
        EXPECT_EQ(ConvertPixelRow(src, SURFACE_RGB888, dst, SURFACE_RGB565, count), 0);
        EXPECT_EQ(ConvertPixelRow(src, SURFACE_RGB565, dst, SURFACE_RGB565, count), 1);
    }
    // A type converted to itself is not supported.
    EXPECT_EQ(ConvertPixelRow(src, SURFACE_RGB565, dst, SURFACE_RGB565, 1), 1);
    EXPECT_EQ(ConvertPixelRow(src, SURFACE_ABGR8888, dst, SURFACE_ARGB8888, 1), 1);
    EXPECT_EQ(ConvertPixelRow(src, SURFACE_PAL8, dst, SURFACE_RGB888, 1), 1);
    EXPECT_EQ(ConvertPixelRow(src, SURFACE_RGB555, dst, SURFACE_PAL8, 1), 1);
    // None of the calls above may touch the destination, not even those with a count of zero or
    // less.
    for (BYTE b : dst) EXPECT_EQ(b, 9);
}
