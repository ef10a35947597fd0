// The reference model itself, on values worked out by hand from the formulas, so that the
// comparisons against it stand on checked ground.
#include "support/PixelReference.h"

#include <gtest/gtest.h>

#include <vector>

namespace R = PixelRef;

namespace {
using Bytes = std::vector<R::Byte>;
}

// Each case copies one pixel from format s into a destination prefilled with before. For example,
// 0x7FFF in RGB555 becomes 0xFFDF in RGB565: bit 5, the new low green bit, is the only one left
// clear.
TEST(PixelReference, CopyByTheChannelRules) {
    // In the A4 formats alpha sits in byte 2 and byte 3 is kept. A nibble becomes 8-bit alpha by
    // its low four bits times 16 (15 → 240, 0x1F → 0xF0). 8-bit alpha becomes a nibble as 255 →
    // 15, 0x10 → 1 and 0x0F → 0. Sources with no alpha give 15 or 255.
    struct Case {
        int s, d;
        Bytes src, before, after;
    } cases[] = {
        {R::T_RGB555, R::T_RGB565, {0xFF, 0x7F}, {0, 0}, {0xDF, 0xFF}},
        {R::T_RGB565A4,
         R::T_RGB555A4,
         {0xE0, 0x07, 0x1F, 0},
         {0, 0, 0, 0x66},
         {0xE0, 0x03, 0x0F, 0x66}},
        {R::T_RGB555A4, R::T_RGB565A4, {0xFF, 0x7F, 3, 0}, {0, 0, 0, 0x66}, {0xDF, 0xFF, 3, 0x66}},
        {R::T_RGB565A4, R::T_ARGB8888, {0, 0, 15, 0}, {1, 1, 1, 1}, {0, 0, 0, 240}},
        {R::T_RGB565A4, R::T_ARGB8888, {0, 0, 0x1F, 0}, {1, 1, 1, 1}, {0, 0, 0, 0xF0}},
        {R::T_ARGB8888, R::T_RGB565A4, {0, 0, 0, 255}, {1, 1, 1, 0x77}, {0, 0, 15, 0x77}},
        {R::T_ARGB8888, R::T_RGB565A4, {0, 0, 0, 0x10}, {1, 1, 1, 0x77}, {0, 0, 1, 0x77}},
        {R::T_ARGB8888, R::T_RGB565A4, {0, 0, 0, 0x0F}, {1, 1, 1, 0x77}, {0, 0, 0, 0x77}},
        {R::T_RGB565, R::T_RGB565A4, {0x34, 0x12}, {0, 0, 0, 0x77}, {0x34, 0x12, 15, 0x77}},
        {R::T_RGB555, R::T_RGB555A4, {0x34, 0x92}, {0, 0, 0, 0x77}, {0x34, 0x92, 15, 0x77}},
        {R::T_XRGB8888, R::T_XRGB8888, {1, 2, 3, 4}, {0, 0, 0, 0}, {1, 2, 3, 4}},
        {R::T_ARGB8888, R::T_ABGR8888, {1, 2, 3, 4}, {0, 0, 0, 0}, {3, 2, 1, 4}},
        {R::T_ARGB8888, R::T_XRGB8888, {1, 2, 3, 4}, {9, 9, 9, 9}, {1, 2, 3, 0}},
        {R::T_RGB888, R::T_ABGR8888, {1, 2, 3}, {9, 9, 9, 9}, {3, 2, 1, 255}},
        {R::T_RGB565A4, R::T_RGB565A4, {1, 2, 3, 4}, {9, 9, 9, 9}, {1, 2, 3, 9}},
    };
    for (Case& c : cases) {
        // Starting from before rather than zeros shows which bytes Copy must not touch, such as
        // byte 3 of the A4 formats.
        Bytes d = c.before;
        R::Copy(c.s, c.src.data(), c.d, d.data());
        // The format pair is printed so a failing row can be told apart.
        EXPECT_EQ(d, c.after) << c.s << " -> " << c.d;
    }
}

TEST(PixelReference, ArithmeticByHand) {
    // 128 scaled by 255/255 stays 128, and Inv gives 255 − 128.
    EXPECT_EQ(R::Mul(128, 255), 128);
    EXPECT_EQ(R::Inv(128, 255), 127);
    EXPECT_EQ(R::Level(31, 14), 28);
    // The red field at 31 plus 1 saturates at 31 instead of carrying out of the word.
    EXPECT_EQ(R::ClampAdd565(0xF800, 0x0800), 0xF800u);
    // The blue field, 1 minus 2, stops at 0.
    EXPECT_EQ(R::ClampSub565(0x0001, 0x0002), 0u);
    EXPECT_EQ(R::ClampAdd555(0xFFFF, 0x0001), 0xFFFFu); // bit 15 passes through
    // Each of the low three bytes stops at 0xFF, while the top byte 0x12 is carried through.
    EXPECT_EQ(R::ClampAdd24(0x12F0F0F0, 0x202020), 0x12FFFFFFu);

    // Blend, 16-bit: A4 alpha 15 at rate 255 weighs 240; red field 31 over black gives 29.
    Bytes d = {0, 0, 5, 6};
    const Bytes s = {0x00, 0xF8, 15, 0};
    R::Blend(R::T_RGB565A4, s.data(), R::T_RGB565A4, d.data(), 255);
    // Bytes 2 and 3 stay 5 and 6, so Blend does not write the destination's alpha. The high byte
    // 0xE8 holds red field 29.
    EXPECT_EQ(d, (Bytes{0x00, 29 << 3, 5, 6}));

    // Alpha over, 8-bit: 200 at 128 over 50 at 128 gives 149 at 191.
    Bytes over = {50, 50, 50, 128};
    const Bytes top = {200, 200, 200, 128};
    R::AlphaOver(R::T_ARGB8888, top.data(), over.data());
    EXPECT_EQ(over, (Bytes{149, 149, 149, 191}));

    // Fade and invert.
    Bytes px = {0xFF, 0xFF};
    R::Fade(R::T_RGB565, px.data(), 255);
    EXPECT_EQ(px, (Bytes{0x5C, 0xE7}));
    Bytes inv = {0x20, 0x40, 0x80, 0x80};
    R::Invert(R::T_ARGB8888, inv.data());
    // The alpha byte goes from 0x80 to 0 rather than to 0x7F: Invert clears alpha while it
    // complements the colour bytes.
    EXPECT_EQ(inv, (Bytes{0xDF, 0xBF, 0x7F, 0}));
}
