// What each quad-mapped kind writes into one pixel, for every family of bodies: a uniform
// source drawn over a uniform destination through the whole-destination quad.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/blit/morph/MorphInfo.h"
#include "engine/graphics/BlendTable.h"

namespace {

using namespace Tamberlo;
using Bytes = std::vector<BYTE>;

// One pixel expectation. It holds the kind, the two types, one source pixel and one destination
// pixel as raw bytes, the rate handed to the blend, and the destination pixel after the draw.
struct Case {
    const char* name;
    EBltKind kind;
    ESurfaceType src, dst;
    Bytes s, d; // one source pixel, one destination pixel before
    LONG rate;
    Bytes want; // the destination pixel after
};

// Draws a 3 x 3 source of pixel s over a 4 x 4 destination of pixel d, covering it whole,
// and returns every destination pixel (all must agree).
Bytes DrawCase(const Case& c) {
    const int sb = GetSurfaceBytesPerPixel(c.src), db = GetSurfaceBytesPerPixel(c.dst);
    Bytes sp, dp;
    // Nine copies of the source pixel and sixteen of the destination pixel. Whichever source pixel
    // a destination pixel samples, it sees the same value.
    for (int i = 0; i < 9; ++i) sp.insert(sp.end(), c.s.begin(), c.s.end());
    for (int i = 0; i < 16; ++i) dp.insert(dp.end(), c.d.begin(), c.d.end());
    CSurfaceInfo src, dst;
    src.Set(sp.data(), 3 * sb, SIZE{3, 3}, c.src);
    dst.Set(dp.data(), 4 * db, SIZE{4, 4}, c.dst);
    const POINT spts[] = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};
    const POINT dpts[] = {{0, 0}, {3, 0}, {3, 3}, {0, 3}};
    // Only the points and their count are set; the clip and end flag keep MorphInfo's defaults.
    MorphInfo info;
    info.srcPoints = spts;
    info.dstPoints = dpts;
    info.pointCount = 4;
    LONG rate = c.rate;
    EXPECT_EQ(dst.Morph(c.kind, &src, &info, &rate), 0) << c.name;
    // All 16 destination pixels must equal the first one, which is then returned.
    for (int i = 1; i < 16; ++i)
        EXPECT_TRUE(std::equal(dp.begin(), dp.begin() + db, dp.begin() + i * db)) << c.name;
    return Bytes(dp.begin(), dp.begin() + db);
}

// Formats each byte as two hex digits and a space, so a mismatch prints byte by byte. buf holds
// the two digits, the space and the terminator.
std::string Hex(const Bytes& b) {
    std::string s;
    char buf[4];
    for (BYTE v : b) std::snprintf(buf, sizeof buf, "%02X ", v), s += buf;
    return s;
}

// A 16-bit word as its two bytes, low byte first: W(0xAD6B) is {0x6B, 0xAD}.
Bytes W(unsigned w) {
    return {BYTE(w), BYTE(w >> 8)};
}
// The 4-byte A4 pixel as the cases lay it out: the colour word low byte first, then the alpha
// byte, then a spare byte.
Bytes WA(unsigned w, BYTE a, BYTE spare) {
    return {BYTE(w), BYTE(w >> 8), a, spare};
}

// Several rows below give source and destination the same colour. For XRGB and ARGB sources, an
// equal colour leaves the whole destination pixel untouched, top byte included. For BGR888 onto
// ARGB, equality is judged after reordering: source {0x10, 0x20, 0x30} equals destination {0x30,
// 0x20, 0x10} and is skipped, while the same raw bytes are rewritten with alpha 0xFF. Equal 565A4
// colours, and 565 onto 565A4, are still blended.
constexpr auto C = BLT_COPY, A = BLT_ALPHA, B = BLT_BLEND;
constexpr auto k565 = SURFACE_RGB565, k555 = SURFACE_RGB555, k888 = SURFACE_RGB888,
               kBGR = SURFACE_BGR888, kX = SURFACE_XRGB8888, kXB = SURFACE_XBGR8888,
               k565A4 = SURFACE_RGB565A4, k555A4 = SURFACE_RGB555A4, kA = SURFACE_ARGB8888,
               kAB = SURFACE_ABGR8888;

// The expected bytes follow from the rows themselves. 0xAD6B becomes 0x2D6B because only bit 15
// (0x8000) is cleared. An A4 alpha byte counts by its low four bits, so 0x17 acts as 7, 0x1F as 15
// and 0x10 as 0. 565 white at alpha 7 over black gives red 14, green 29, blue 14, packed as
// 0x73AE. The copy onto an A4 destination sets alpha 15 and keeps the destination's spare byte.
// Blends onto A4 destinations keep both of its bytes.
const Case kCases[] = {
    // Copy onto opaque destinations.
    {"555 word kept whole", C, k555, k555, W(0xAD6B), W(0), 0, W(0xAD6B)},
    {"555A4 bit 15 cleared", C, k555A4, k555, WA(0xAD6B, 15, 0xEE), W(0), 0, W(0x2D6B)},
    {"565A4 word whatever the alpha", C, k565A4, k565, WA(0xD6B5, 3, 0), W(0), 0, W(0xD6B5)},
    {"XRGB whole", C, kX, kX, {0x7C, 0x6B, 0x5A, 0xEE}, {0, 0, 0, 0}, 0, {0x7C, 0x6B, 0x5A, 0xEE}},
    {"ARGB alpha kept",
     C,
     kA,
     kA,
     {0x7C, 0x6B, 0x5A, 0xA1},
     {0, 0, 0, 0},
     0,
     {0x7C, 0x6B, 0x5A, 0xA1}},
    {"ARGB onto XRGB", C, kA, kX, {0x7C, 0x6B, 0x5A, 0xA1}, {1, 1, 1, 1}, 0, {0x7C, 0x6B, 0x5A, 0}},
    {"ABGR onto BGR", C, kAB, kBGR, {0x5A, 0x6B, 0x7C, 0xA1}, {0, 0, 0}, 0, {0x5A, 0x6B, 0x7C}},
    // Copy onto alpha destinations.
    {"565 onto 565A4", C, k565, k565A4, W(0xF81F), WA(0, 0, 0x77), 0, WA(0xF81F, 15, 0x77)},
    {"555A4 alpha copied", C, k555A4, k555A4, WA(0x7FFF, 7, 0x5A), WA(0, 0, 0), 0,
     WA(0x7FFF, 7, 0)},
    {"XBGR onto ABGR", C, kXB, kAB, {10, 20, 30, 99}, {0, 0, 0, 0}, 0, {10, 20, 30, 255}},
    {"XBGR onto ARGB", C, kXB, kA, {10, 20, 30, 99}, {0, 0, 0, 0}, 0, {30, 20, 10, 255}},
    {"RGB888 onto ARGB", C, k888, kA, {10, 20, 30}, {0, 0, 0, 0}, 0, {10, 20, 30, 255}},
    {"RGB888 onto ABGR", C, k888, kAB, {10, 20, 30}, {0, 0, 0, 0}, 0, {30, 20, 10, 255}},
    {"BGR888 onto ARGB", C, kBGR, kA, {10, 20, 30}, {0, 0, 0, 0}, 0, {30, 20, 10, 255}},
    {"BGR888 onto ABGR", C, kBGR, kAB, {10, 20, 30}, {0, 0, 0, 0}, 0, {10, 20, 30, 255}},
    {"ARGB alpha 0 copied", C, kA, kA, {1, 2, 3, 0}, {9, 9, 9, 9}, 0, {1, 2, 3, 0}},
    {"555 bit 15 onto 555A4", C, k555, k555A4, W(0x8000), WA(0, 0, 3), 0, WA(0x8000, 15, 3)},
    // Alpha blend onto opaque destinations.
    {"565A4 alpha 7 over black", A, k565A4, k565, WA(0xFFFF, 7, 0), W(0), 0, W(0x73AE)},
    {"565A4 alpha 7 over white", A, k565A4, k565, WA(0xFFFF, 7, 0), W(0xFFFF), 0, W(0xF7DE)},
    {"565A4 alpha 0x17 counts 7", A, k565A4, k565, WA(0xFFFF, 0x17, 0), W(0), 0, W(0x73AE)},
    {"555A4 alpha 0 clears bit 15", A, k555A4, k555, WA(0x1234, 0, 0), W(0x8123), 0, W(0x0123)},
    {"555A4 alpha 15", A, k555A4, k555, WA(0xFFFF, 15, 0), W(0), 0, W(0x7FFF)},
    {"ARGB alpha 0 sets X 0", A, kA, kX, {9, 9, 9, 0}, {1, 2, 3, 0x55}, 0, {1, 2, 3, 0}},
    {"ARGB equal colour untouched", A, kA, kX, {1, 2, 3, 0}, {1, 2, 3, 0x55}, 0, {1, 2, 3, 0x55}},
    {"ARGB alpha 128 over RGB888",
     A,
     kA,
     k888,
     {100, 100, 100, 128},
     {100, 100, 101},
     0,
     {99, 99, 100}},
    {"ABGR alpha 255 over BGR888", A, kAB, kBGR, {1, 2, 3, 255}, {200, 100, 50}, 0, {1, 2, 3}},
    {"opaque 565 pass", A, k565, k565, W(0xD6B5), W(0x1234), 0, W(0xD6B5)},
    {"opaque 555 pass", A, k555, k555, W(0x8001), W(0x1234), 0, W(0x0001)},
    {"opaque XRGB pass", A, kX, kX, {1, 2, 3, 0x77}, {9, 9, 9, 0x55}, 0, {1, 2, 3, 0}},
    {"opaque XRGB equal", A, kX, kX, {1, 2, 3, 0x77}, {1, 2, 3, 0x55}, 0, {1, 2, 3, 0x55}},
    {"opaque BGR888 pass", A, kBGR, kBGR, {1, 2, 3}, {9, 9, 9}, 0, {1, 2, 3}},
    // Alpha blend onto alpha destinations.
    {"565A4 white a15 over black", A, k565A4, k565A4, WA(0xFFFF, 15, 0), WA(0, 3, 9), 0,
     WA(0xEF7D, 3, 9)},
    {"565A4 white a15 over white", A, k565A4, k565A4, WA(0xFFFF, 15, 0), WA(0xFFFF, 3, 9), 0,
     WA(0xF7DE, 3, 9)},
    {"565A4 white a8 over black", A, k565A4, k565A4, WA(0xFFFF, 8, 0), WA(0, 3, 9), 0,
     WA(0x7BEF, 3, 9)},
    {"565A4 black a15 over white", A, k565A4, k565A4, WA(0, 15, 0), WA(0xFFFF, 3, 9), 0,
     WA(0x0861, 3, 9)},
    {"565A4 alpha 0x1F counts 15", A, k565A4, k565A4, WA(0xFFFF, 0x1F, 0), WA(0, 3, 9), 0,
     WA(0xEF7D, 3, 9)},
    {"565A4 alpha 0x10 counts 0", A, k565A4, k565A4, WA(0xFFFF, 0x10, 0), WA(0x1234, 3, 9), 0,
     WA(0x1234, 3, 9)},
    {"555A4 white a15 over black", A, k555A4, k555A4, WA(0x7FFF, 15, 0), WA(0, 1, 2), 0,
     WA(0x77BD, 1, 2)},
    {"555A4 a0 over 0x8000", A, k555A4, k555A4, WA(0x7FFF, 0, 0), WA(0x8000, 1, 2), 0, WA(0, 1, 2)},
    {"555A4 a0 over 0xFFFF", A, k555A4, k555A4, WA(0, 0, 0), WA(0xFFFF, 1, 2), 0, WA(0x7FFF, 1, 2)},
    {"565 onto 565A4 keeps alpha", A, k565, k565A4, W(0xD6B5), WA(0, 3, 4), 0, WA(0xD6B5, 3, 4)},
    {"555 onto 555A4 bit 15", A, k555, k555A4, W(0xFFFF), WA(0, 3, 4), 0, WA(0x7FFF, 3, 4)},
    {"BGR888 equal by name",
     A,
     kBGR,
     kA,
     {0x10, 0x20, 0x30},
     {0x30, 0x20, 0x10, 0x40},
     0,
     {0x30, 0x20, 0x10, 0x40}},
    {"BGR888 swapped",
     A,
     kBGR,
     kA,
     {0x10, 0x20, 0x30},
     {0x10, 0x20, 0x30, 0x40},
     0,
     {0x30, 0x20, 0x10, 0xFF}},
    {"XRGB onto ABGR", A, kX, kAB, {1, 2, 3, 9}, {0, 0, 0, 0}, 0, {3, 2, 1, 255}},
    {"ARGB a0 onto ARGB", A, kA, kA, {9, 9, 9, 0}, {1, 2, 3, 4}, 0, {1, 2, 3, 255}},
    {"ARGB a128 onto ARGB",
     A,
     kA,
     kA,
     {255, 0, 100, 128},
     {0, 255, 100, 7},
     0,
     {128, 127, 99, 255}},
    {"ABGR a255 onto ABGR", A, kAB, kAB, {1, 2, 3, 255}, {9, 9, 9, 7}, 0, {1, 2, 3, 255}},
    // Rate blend onto opaque destinations.
    {"565 r128 white over black", B, k565, k565, W(0xFFFF), W(0), 128, W(0x8430)},
    {"565 r128 black over white", B, k565, k565, W(0), W(0xFFFF), 128, W(0x73AE)},
    {"565 r128 equal words stay", B, k565, k565, W(0xFFFF), W(0xFFFF), 128, W(0xFFFF)},
    {"565 r239", B, k565, k565, W(0xFFFF), W(0), 239, W(0xE75C)},
    {"565 r15 keeps", B, k565, k565, W(0xFFFF), W(0x1234), 15, W(0x1234)},
    {"565 r240 source", B, k565, k565, W(0xFFFF), W(0x1234), 240, W(0xFFFF)},
    {"555 r0 clears bit 15", B, k555, k555, W(0x7FFF), W(0x8123), 0, W(0x0123)},
    {"555 r255", B, k555, k555, W(0xFFFF), W(0), 255, W(0x7FFF)},
    {"565A4 a15 r254", B, k565A4, k565, WA(0xFFFF, 15, 0), W(0), 254, W(0xE75C)},
    {"565A4 a15 r128", B, k565A4, k565, WA(0xFFFF, 15, 0), W(0), 128, W(0x73AE)},
    {"565A4 alpha 0x1F counts 15", B, k565A4, k565, WA(0xD6B5, 0x1F, 0), W(0), 255, W(0xD6B5)},
    {"565A4 equal colour blended", B, k565A4, k565, WA(0x1234, 8, 0), W(0x1234), 128, W(0x0A13)},
    {"XRGB r0 sets X 0", B, kX, kX, {9, 9, 9, 0}, {1, 2, 3, 0x55}, 0, {1, 2, 3, 0}},
    {"XRGB r0 equal untouched", B, kX, kX, {1, 2, 3, 0}, {1, 2, 3, 0x55}, 0, {1, 2, 3, 0x55}},
    {"RGB888 r128 drift", B, k888, k888, {100, 100, 100}, {100, 100, 101}, 128, {99, 99, 100}},
    {"ARGB a200 r200", B, kA, kX, {255, 255, 255, 200}, {0, 0, 0, 0}, 200, {156, 156, 156, 0}},
    {"ABGR a128 r128 onto BGR", B, kAB, kBGR, {255, 255, 255, 128}, {0, 0, 0}, 128, {64, 64, 64}},
    // Rate blend onto alpha destinations.
    {"RGB888 r0 onto ARGB", B, k888, kA, {9, 9, 9}, {1, 2, 3, 4}, 0, {1, 2, 3, 255}},
    {"XRGB r128 white over black",
     B,
     kX,
     kA,
     {255, 255, 255, 0},
     {0, 0, 0, 0},
     128,
     {128, 128, 128, 255}},
    {"XRGB r128 black over white",
     B,
     kX,
     kA,
     {0, 0, 0, 0},
     {255, 255, 255, 0},
     128,
     {127, 127, 127, 255}},
    {"XBGR equal by name", B, kXB, kA, {1, 2, 3, 0}, {3, 2, 1, 7}, 128, {3, 2, 1, 7}},
    {"ARGB a0 onto ARGB", B, kA, kA, {9, 9, 9, 0}, {1, 2, 3, 4}, 200, {1, 2, 3, 255}},
    {"565A4 a15 r255 onto 565A4", B, k565A4, k565A4, WA(0xFFFF, 15, 0), WA(0, 5, 6), 255,
     WA(0xEF7D, 5, 6)},
    {"565A4 a16 counts 0", B, k565A4, k565A4, WA(0xFFFF, 16, 0), WA(0x1234, 5, 6), 255,
     WA(0x1234, 5, 6)},
    {"565 onto 565A4 never skips", B, k565, k565A4, W(0x8000), WA(0x8000, 5, 6), 128,
     WA(0x7800, 5, 6)},
    {"555 onto 555A4 bit 15", B, k555, k555A4, W(0xFFFF), WA(0x8000, 5, 6), 255, WA(0x7FFF, 5, 6)},
    {"rate from the low byte",
     B,
     kX,
     kX,
     {255, 255, 255, 0},
     {0, 0, 0, 0},
     0x1234,
     {0x34, 0x34, 0x34, 0}},
};

// The blend tables are built before any case runs. In the 565 rate rows, white over black gives
// 16, 33, 16 (0x8430) at rate 128 and 28, 58, 28 (0xE75C) at 239. Rate 15 leaves the destination
// and 240 gives the source. The 8-bit rows scale by the whole low byte, so 255 at 0x1234 becomes
// 0x34. ARGB alpha 200 at rate 200 gives 255 * 200 * 200 / 255 / 255 = 156, rounded down.
TEST(MorphPixel, EveryFamily) {
    EnsureBlendTables();
    for (const Case& c : kCases) EXPECT_EQ(Hex(DrawCase(c)), Hex(c.want)) << c.name;
}

// The keyed copy: a source pixel equal to the packed key leaves the destination alone; the
// bits outside the compared ones do not count.
TEST(MorphPixel, KeyedCopySkipsTheKeyColour) {
    // A keyed-copy expectation. keyPixel is the source pixel that matches the key; other is one
    // that does not. d is the destination before the draw, and want is the destination after other
    // is drawn.
    struct KeyCase {
        const char* name;
        ESurfaceType src, dst;
        DWORD key;
        Bytes keyPixel, other; // a source pixel that matches, one that does not
        Bytes d, want;         // destination before, and after the pixel that does not match
    };
    // keyPixel is the key in the pair's own format. From 0xA1B2C3D4, red 0xB2 >> 3 = 22, green
    // 0xC3 >> 2 = 48 and blue 0xD4 >> 3 = 26 pack to 0xB61A for 565. With green 0xC3 >> 3 = 24
    // they pack to 0x5B1A for 555. In the 555 row, other differs from the key only in bit 15; in
    // the XRGB row, only in byte 3. Both are still copied.
    const KeyCase cases[] = {
        {"565", k565, k565, 0xA1B2C3D4, W(0xB61A), W(0xB61B), W(0x1111), W(0xB61B)},
        {"555", k555, k555, 0xA1B2C3D4, W(0x5B1A), W(0xDB1A), W(0x1111), W(0xDB1A)},
        {"565A4 any alpha", k565A4, k565A4, 0xA1B2C3D4, WA(0xB61A, 3, 0), WA(0xB61B, 0, 7),
         WA(0, 9, 8), WA(0xB61B, 0, 8)},
        {"555A4 onto 555", k555A4, k555, 0x00FF0000, WA(0x7C00, 15, 0), WA(0xFC00, 15, 0),
         W(0x1111), W(0x7C00)},
        {"XRGB",
         kX,
         kX,
         0xA1B2C3D4,
         {0xD4, 0xC3, 0xB2, 0},
         {0xD4, 0xC3, 0xB2, 1},
         {0, 0, 0, 0},
         {0xD4, 0xC3, 0xB2, 1}},
        {"XBGR",
         kXB,
         kXB,
         0xA1B2C3D4,
         {0xB2, 0xC3, 0xD4, 0},
         {0xB2, 0xC3, 0xD5, 0},
         {0, 0, 0, 0},
         {0xB2, 0xC3, 0xD5, 0}},
        {"ARGB any alpha",
         kA,
         kA,
         0xA1B2C3D4,
         {0xD4, 0xC3, 0xB2, 0x05},
         {0xD4, 0xC3, 0xB3, 0},
         {1, 1, 1, 1},
         {0xD4, 0xC3, 0xB3, 0}},
        {"ABGR onto XBGR",
         kAB,
         kXB,
         0xA1B2C3D4,
         {0xB2, 0xC3, 0xD4, 0x99},
         {0xB2, 0xC3, 0xD3, 0x99},
         {1, 1, 1, 1},
         {0xB2, 0xC3, 0xD3, 0}},
        {"RGB888 onto ABGR",
         k888,
         kAB,
         0x00102030,
         {0x30, 0x20, 0x10},
         {0x30, 0x20, 0x11},
         {1, 1, 1, 1},
         {0x11, 0x20, 0x30, 255}},
        {"BGR888",
         kBGR,
         kBGR,
         0x00102030,
         {0x10, 0x20, 0x30},
         {0x10, 0x20, 0x31},
         {1, 1, 1},
         {0x10, 0x20, 0x31}},
        {"XRGB spare byte onto ARGB",
         kX,
         kA,
         0x00102030,
         {0x30, 0x20, 0x10, 0},
         {0x30, 0x20, 0x10, 5},
         {1, 1, 1, 1},
         {0x30, 0x20, 0x10, 255}},
    };
    // Each case runs twice on 2 x 2 surfaces with identity points. If every source pixel is
    // keyPixel, the destination must keep d everywhere. Otherwise every pixel must become want.
    for (const KeyCase& k : cases) {
        for (int matching = 0; matching < 2; ++matching) {
            const int sb = GetSurfaceBytesPerPixel(k.src), db = GetSurfaceBytesPerPixel(k.dst);
            Bytes sp, dp;
            for (int i = 0; i < 4; ++i) {
                const Bytes& p = matching ? k.keyPixel : k.other;
                sp.insert(sp.end(), p.begin(), p.end());
                dp.insert(dp.end(), k.d.begin(), k.d.end());
            }
            CSurfaceInfo src, dst;
            src.Set(sp.data(), 2 * sb, SIZE{2, 2}, k.src);
            dst.Set(dp.data(), 2 * db, SIZE{2, 2}, k.dst);
            // The key is set on the source surface, not the destination.
            src.SetColorKey(k.key);
            const POINT pts[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
            MorphInfo info{pts, pts, nullptr, 0, 4};
            ASSERT_EQ(dst.Morph(BLT_COPY_KEY, &src, &info, nullptr), 0) << k.name;
            const Bytes& want = matching ? k.d : k.want;
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(Hex(Bytes(dp.begin() + i * db, dp.begin() + (i + 1) * db)), Hex(want))
                    << k.name << (matching ? " (key)" : " (other)");
        }
    }
}

} // namespace
