// Single pixels through the copy and keyed copy blits: the channel rules at their edges.
#include <gtest/gtest.h>

#include <vector>

#include "engine/graphics/Blt.h"
#include "engine/graphics/SurfaceInfo.h"

using namespace Tamberlo;

namespace {

// Blits one source pixel onto one destination pixel whose bytes start as dstBefore.
std::vector<BYTE> BlitOne(EBltKind kind, ESurfaceType st, std::vector<BYTE> src, ESurfaceType dt,
                          std::vector<BYTE> dst, DWORD key = 0) {
    // The vectors arrive by value, so the blit writes into this function's own dst. Each surface
    // is 1×1 with a pitch equal to its byte count.
    CSurfaceInfo s, d;
    s.Set(src.data(), LONG(src.size()), SIZE{1, 1}, st);
    d.Set(dst.data(), LONG(dst.size()), SIZE{1, 1}, dt);
    // The key is set even for BLT_COPY, where the default 0 is passed.
    s.SetColorKey(key);
    BltInfo info{};
    // EXPECT rather than ASSERT, so a failing return code still lets the caller compare the bytes
    // written.
    EXPECT_EQ(0, d.Blt(kind, &s, &info, nullptr));
    return dst;
}

using B = std::vector<BYTE>;

} // namespace

TEST(CopyValues, ChannelRules) {
    // Each case lists bytes in memory order. Multi-byte words are read little-endian, so {0xFF,
    // 0x7F} is the 555 word 0x7FFF.
    struct Case {
        const char* what;
        ESurfaceType st;
        // For the A4 types, bytes 0–1 hold the colour word, byte 2 the alpha (only its low 4 bits
        // where converted), and byte 3 a spare that the destination keeps. For example, 0x66
        // survives in every A4 destination.
        B src;
        ESurfaceType dt;
        // before is mostly 9s, so any byte the blit leaves alone shows up unchanged in after.
        // Widening only shifts: 565 white 0xFFFF becomes B 0xF8, G 0xFC, R 0xF8 with zero low
        // bits. Narrowing drops bits: 555 green 31 becomes 565 green 62, so 0x7FFF gives the word
        // 0xFFDF. 565 green 1 loses its one bit in 555.
        B before, after;
    } cases[] = {
        {"565 white widens without replication",
         SURFACE_RGB565,
         {0xFF, 0xFF},
         SURFACE_XRGB8888,
         {9, 9, 9, 9},
         {0xF8, 0xFC, 0xF8, 0x00}},
        {"555 white onto 888",
         SURFACE_RGB555,
         {0xFF, 0x7F},
         SURFACE_RGB888,
         {9, 9, 9},
         {0xF8, 0xF8, 0xF8}},
        {"555 bit 15 ignored",
         SURFACE_RGB555,
         {0xFF, 0xFF},
         SURFACE_RGB888,
         {9, 9, 9},
         {0xF8, 0xF8, 0xF8}},
        {"555 onto 565", SURFACE_RGB555, {0xFF, 0x7F}, SURFACE_RGB565, {9, 9}, {0xDF, 0xFF}},
        {"565 green 1 onto 555", SURFACE_RGB565, {0x20, 0x00}, SURFACE_RGB555, {9, 9}, {0, 0}},
        {"888 low bits dropped", SURFACE_RGB888, {7, 3, 7}, SURFACE_RGB565, {9, 9}, {0, 0}},
        {"888 white onto 565",
         SURFACE_RGB888,
         {255, 255, 255},
         SURFACE_RGB565,
         {9, 9},
         {0xFF, 0xFF}},
        {"XRGB onto XBGR",
         SURFACE_XRGB8888,
         {0x56, 0x34, 0x12, 0xFF},
         SURFACE_XBGR8888,
         {9, 9, 9, 9},
         {0x12, 0x34, 0x56, 0x00}},
        {"ARGB onto XRGB drops alpha",
         SURFACE_ARGB8888,
         {0x33, 0x22, 0x11, 0x80},
         SURFACE_XRGB8888,
         {9, 9, 9, 9},
         {0x33, 0x22, 0x11, 0x00}},
        {"ARGB onto 888",
         SURFACE_ARGB8888,
         {0x33, 0x22, 0x11, 0x80},
         SURFACE_RGB888,
         {9, 9, 9},
         {0x33, 0x22, 0x11}},
        {"888 onto ARGB is opaque",
         SURFACE_RGB888,
         {1, 2, 3},
         SURFACE_ARGB8888,
         {9, 9, 9, 9},
         {1, 2, 3, 0xFF}},
        {"565A4 alpha 15 onto ARGB",
         SURFACE_RGB565A4,
         {0, 0, 15, 0x77},
         SURFACE_ARGB8888,
         {9, 9, 9, 9},
         {0, 0, 0, 240}},
        {"565A4 alpha 0x1F onto ARGB",
         SURFACE_RGB565A4,
         {0, 0, 0x1F, 0x77},
         SURFACE_ARGB8888,
         {9, 9, 9, 9},
         {0, 0, 0, 0xF0}},
        {"565A4 alpha ignored onto 888",
         SURFACE_RGB565A4,
         {0xFF, 0xFF, 0, 0},
         SURFACE_RGB888,
         {9, 9, 9},
         {0xF8, 0xFC, 0xF8}},
        {"ARGB alpha 255 onto 565A4",
         SURFACE_ARGB8888,
         {0, 0, 0, 255},
         SURFACE_RGB565A4,
         {9, 9, 9, 0x66},
         {0, 0, 15, 0x66}},
        {"ARGB alpha 0x10 onto 565A4",
         SURFACE_ARGB8888,
         {0, 0, 0, 0x10},
         SURFACE_RGB565A4,
         {9, 9, 9, 0x66},
         {0, 0, 1, 0x66}},
        {"ARGB alpha 0x0F onto 555A4",
         SURFACE_ARGB8888,
         {0, 0, 0, 0x0F},
         SURFACE_RGB555A4,
         {9, 9, 9, 0x66},
         {0, 0, 0, 0x66}},
        {"565 onto 565A4 keeps the spare byte",
         SURFACE_RGB565,
         {0x34, 0x12},
         SURFACE_RGB565A4,
         {9, 9, 9, 0x66},
         {0x34, 0x12, 15, 0x66}},
        {"555 onto 555A4 keeps the word",
         SURFACE_RGB555,
         {0x34, 0x92},
         SURFACE_RGB555A4,
         {9, 9, 9, 0x66},
         {0x34, 0x92, 15, 0x66}},
        {"565A4 green onto 555A4",
         SURFACE_RGB565A4,
         {0xE0, 0x07, 0x1F, 0},
         SURFACE_RGB555A4,
         {9, 9, 9, 0x66},
         {0xE0, 0x03, 0x0F, 0x66}},
        {"555A4 white onto 565A4",
         SURFACE_RGB555A4,
         {0xFF, 0x7F, 7, 0},
         SURFACE_RGB565A4,
         {9, 9, 9, 0x66},
         {0xDF, 0xFF, 7, 0x66}},
        {"565A4 onto itself keeps alpha byte and spare",
         SURFACE_RGB565A4,
         {1, 2, 0x3F, 4},
         SURFACE_RGB565A4,
         {9, 9, 9, 0x66},
         {1, 2, 0x3F, 0x66}},
        {"XRGB onto itself keeps X",
         SURFACE_XRGB8888,
         {1, 2, 3, 0xAB},
         SURFACE_XRGB8888,
         {9, 9, 9, 9},
         {1, 2, 3, 0xAB}},
        {"ARGB onto ABGR",
         SURFACE_ARGB8888,
         {1, 2, 3, 0x80},
         SURFACE_ABGR8888,
         {9, 9, 9, 9},
         {3, 2, 1, 0x80}},
        {"555A4 onto 555 clears bit 15",
         SURFACE_RGB555A4,
         {0x23, 0x81, 3, 0},
         SURFACE_RGB555,
         {9, 9},
         {0x23, 0x01}},
        {"BGR onto ARGB",
         SURFACE_BGR888,
         {0x10, 0x20, 0x30},
         SURFACE_ARGB8888,
         {9, 9, 9, 9},
         {0x30, 0x20, 0x10, 0xFF}},
    };
    // Alpha rules traced by the cases: 4-bit alpha 15 widens to 15×16 = 240. A byte 0x1F reads as
    // its low nibble 15, giving 0xF0. An 8-bit alpha narrows by a 4-bit shift: 0x10 gives 1, and
    // 0x0F gives 0. A source without alpha writes 0xFF, or 15 into A4. X and alpha bytes are
    // copied only between identical types. For example, XRGB onto XBGR writes X as 0, and 555A4
    // onto 555 clears bit 15 (0x8123 → 0x0123).
    for (const Case& c : cases)
        EXPECT_EQ(c.after, BlitOne(BLT_COPY, c.st, c.src, c.dt, c.before)) << c.what;
}

TEST(CopyValues, KeyedCopy) {
    // Here every listed destination byte matching before means the pixel was skipped as a key.
    struct Case {
        const char* what;
        ESurfaceType st;
        // In the first case, the 565 word 0xF81F (red and blue full, green 0) matches key
        // 0x00FF00FF while alpha 0x09 and spare 0x33 differ. The ARGB case matches 0x123456
        // despite alpha 0x01.
        B src;
        ESurfaceType dt;
        B before, after;
        // With key 0 and nonzero source colours, the last four cases are drawn and follow the same
        // conversions as the unkeyed table. The XRGB case shows that X takes part in the
        // comparison: X = 0x01 keeps the pixel from matching.
        DWORD key;
    } cases[] = {
        {"565A4 key matches whatever the alpha",
         SURFACE_RGB565A4,
         {0x1F, 0xF8, 0x09, 0x33},
         SURFACE_RGB565A4,
         {9, 9, 9, 9},
         {9, 9, 9, 9},
         0x00FF00FF},
        {"ARGB key matches whatever the alpha",
         SURFACE_ARGB8888,
         {0x56, 0x34, 0x12, 0x01},
         SURFACE_ARGB8888,
         {9, 9, 9, 9},
         {9, 9, 9, 9},
         0x00123456},
        {"XRGB with X set is drawn",
         SURFACE_XRGB8888,
         {0x56, 0x34, 0x12, 0x01},
         SURFACE_XRGB8888,
         {9, 9, 9, 9},
         {0x56, 0x34, 0x12, 0x01},
         0x00123456},
        {"888 onto ARGB is opaque",
         SURFACE_RGB888,
         {1, 2, 3},
         SURFACE_ARGB8888,
         {9, 9, 9, 9},
         {1, 2, 3, 0xFF},
         0},
        {"555A4 onto 555 clears bit 15",
         SURFACE_RGB555A4,
         {0x23, 0x81, 3, 0},
         SURFACE_RGB555,
         {9, 9},
         {0x23, 0x01},
         0},
        {"BGR onto ARGB",
         SURFACE_BGR888,
         {0x10, 0x20, 0x30},
         SURFACE_ARGB8888,
         {9, 9, 9, 9},
         {0x30, 0x20, 0x10, 0xFF},
         0},
        {"565 onto 565A4 keeps the spare byte",
         SURFACE_RGB565,
         {0x34, 0x12},
         SURFACE_RGB565A4,
         {9, 9, 9, 0x66},
         {0x34, 0x12, 15, 0x66},
         0},
    };
    // Same comparison as the unkeyed table, with each case's key passed through.
    for (const Case& c : cases)
        EXPECT_EQ(c.after, BlitOne(BLT_COPY_KEY, c.st, c.src, c.dt, c.before, c.key)) << c.what;
}
