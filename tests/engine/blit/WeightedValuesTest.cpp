// Hand-checked values of the alpha, blend and mix blits, one pixel each, through the blit
// entry. Pixels are written as their bytes in memory, byte 0 in the low bits: a 16-bit word,
// three bytes, or four (the A4 types: word, alpha byte, spare byte).
#include <gtest/gtest.h>

#include <cstring>

#include "engine/graphics/BlendTable.h"
#include "engine/graphics/Blt.h"
#include "engine/graphics/SurfaceInfo.h"

using namespace Tamberlo;

namespace {

// One hand-checked case. s and d are the pixels' bytes read as one number with byte 0 lowest, p0
// and p1 are the blit parameters, and want is compared only over the destination's bytes.
struct Value {
    const char* what;
    EBltKind kind;
    ESurfaceType src, dst;
    // For the A4 types, 0x000F1234 means the word 0x1234, alpha byte 15 and spare byte 0.
    DWORD s, d;
    // p0 is the rate, or the source rate for mix. p1 is the mix destination rate and is 0 in every
    // non-mix case.
    LONG p0, p1;
    DWORD key; // the source's colour key, 0xAARRGGBB
    DWORD want;
};

constexpr ESurfaceType k565 = SURFACE_RGB565, k555 = SURFACE_RGB555, k888 = SURFACE_RGB888,
                       kBGR = SURFACE_BGR888, kX = SURFACE_XRGB8888, k565A4 = SURFACE_RGB565A4,
                       k555A4 = SURFACE_RGB555A4, kA = SURFACE_ARGB8888;
constexpr DWORD kNoKey = 0x00ABCDEF; // a colour none of the sources below has

// The level mix of white over white at 128/127 works out as follows. Red is 31 * 8 / 15 -> 16 plus
// 31 * 7 / 15 -> 14, giving 30; green is 33 + 29 = 62; blue is 30; the word is 0xF7DE. At 128/128
// blue reaches 32 and carries into green, and red's 32 carries out past bit 15, leaving 0x0860.
// The byte mix of 255 at 200/100 is 200 + 100 = 300, kept modulo 256 as 44 (0x2C), and rates 300/5
// act as 44/5, giving 49 (0x31).
const Value kValues[] = {
    // Alpha by the source's own alpha.
    {"4-bit alpha 15 writes the source word", BLT_ALPHA, k565A4, k565, 0x000F1234, 0xFFFF, 0, 0,
     kNoKey, 0x1234},
    {"4-bit alpha 0 keeps the destination", BLT_ALPHA, k565A4, k565, 0x00001234, 0xABCD, 0, 0,
     kNoKey, 0xABCD},
    {"alpha 8: red 31 over 0 gives 16", BLT_ALPHA, k565A4, k565, 0x0008F800, 0x0000, 0, 0, kNoKey,
     0x8000},
    {"RGB555 alpha 0 clears bit 15", BLT_ALPHA, k555A4, k555, 0x00001234, 0x8ABC, 0, 0, kNoKey,
     0x0ABC},
    {"alpha byte above 15 counts its low four bits", BLT_ALPHA, k565A4, k565, 0x001F1234, 0xFFFF, 0,
     0, kNoKey, 0x1234},
    {"128 over alpha 0 takes the source", BLT_ALPHA, kA, kA, 0x80112233, 0x00445566, 0, 0, kNoKey,
     0x80112233},
    {"0 over alpha 255 changes nothing", BLT_ALPHA, kA, kA, 0x00112233, 0xFF445566, 0, 0, kNoKey,
     0xFF445566},
    {"both alphas 0 keep colour and alpha 0", BLT_ALPHA, kA, kA, 0x00112233, 0x00445566, 0, 0,
     kNoKey, 0x00445566},
    {"4-bit 0 over 15 drops the alpha to 14", BLT_ALPHA, k565A4, k565A4, 0x00001234, 0xAB0F5678, 0,
     0, kNoKey, 0xAB0E5678},
    {"4-bit 15 over anything takes the source", BLT_ALPHA, k565A4, k565A4, 0x000F1234, 0xAB075678,
     0, 0, kNoKey, 0xAB0F1234},
    {"alpha 0 onto XRGB keeps the colour, X 0", BLT_ALPHA, kA, kX, 0x00112233, 0x77445566, 0, 0,
     kNoKey, 0x00445566},
    {"alpha 255 onto XRGB copies the colour", BLT_ALPHA, kA, kX, 0xFF112233, 0x77445566, 0, 0,
     kNoKey, 0x00112233},
    {"equal colours keep the X byte", BLT_ALPHA, kA, kX, 0x80445566, 0x77445566, 0, 0, kNoKey,
     0x77445566},
    {"alpha 128: 255 over 0 is 128, 0 over 255 is 127", BLT_ALPHA, kA, kX, 0x80FF0000, 0x0000FFFF,
     0, 0, kNoKey, 0x00807F7F},

    // Blend with a rate.
    {"level form: rate 15 keeps", BLT_BLEND, k565, k565, 0xF800, 0x001F, 15, 0, kNoKey, 0x001F},
    {"level form: rate 240 copies", BLT_BLEND, k565, k565, 0x1234, 0xFFFF, 240, 0, kNoKey, 0x1234},
    {"level form: rate 128 red 31 over 0", BLT_BLEND, k565, k565, 0xF800, 0x0000, 128, 0, kNoKey,
     0x8000},
    {"RGB555 blended: bit 15 clear", BLT_BLEND, k555, k555, 0x1234, 0x8ABC, 255, 0, kNoKey, 0x1234},
    {"RGB555 equal to its source keeps bit 15", BLT_BLEND, k555, k555, 0x9234, 0x9234, 128, 0,
     kNoKey, 0x9234},
    {"alpha-level: alpha 0 keeps", BLT_BLEND, k565A4, k565, 0x00001234, 0xABCD, 255, 0, kNoKey,
     0xABCD},
    {"alpha-level: alpha 15 rate 255 copies", BLT_BLEND, k565A4, k565, 0x000F1234, 0xABCD, 255, 0,
     kNoKey, 0x1234},
    {"alpha-level: alpha 15 rate 254 is level 14", BLT_BLEND, k565A4, k565, 0x000FF800, 0x0000, 254,
     0, kNoKey, 0xE000},
    {"XRGB rate 0 keeps the colour, X 0", BLT_BLEND, kX, kX, 0x00112233, 0x77445566, 0, 0, kNoKey,
     0x00445566},
    {"XRGB equal colour keeps X", BLT_BLEND, kX, kX, 0x55445566, 0x77445566, 77, 0, kNoKey,
     0x77445566},
    {"XRGB rate 255 copies exactly", BLT_BLEND, kX, kX, 0x00FFFFFF, 0x00000000, 255, 0, kNoKey,
     0x00FFFFFF},
    {"XRGB rate 0 does not darken", BLT_BLEND, kX, kX, 0x00000000, 0x00010101, 0, 0, kNoKey,
     0x00010101},
    {"only the rate's low byte counts", BLT_BLEND, kX, kX, 0x00FFFFFF, 0x00000000, 0x3FF, 0, kNoKey,
     0x00FFFFFF},
    {"ARGB alpha 0: colour kept, alpha 255", BLT_BLEND, kA, kA, 0x00112233, 0x00445566, 255, 0,
     kNoKey, 0xFF445566},
    {"ARGB alpha 128 at rate 255 weighs 128", BLT_BLEND, kA, kX, 0x80FF0000, 0x0000FFFF, 255, 0,
     kNoKey, 0x00807F7F},
    {"BGR red over ARGB blue is blended", BLT_BLEND, kBGR, kA, 0x0000FF, 0x000000FF, 100, 0, kNoKey,
     0xFF64009B},
    {"RGB565 onto A4 at 255: word, alpha kept", BLT_BLEND, k565, k565A4, 0x1234, 0xAB075678, 255, 0,
     kNoKey, 0xAB071234},
    {"RGB565 onto A4 at 0 keeps the word", BLT_BLEND, k565, k565A4, 0x1234, 0xAB075678, 0, 0,
     kNoKey, 0xAB075678},
    {"A4 alpha 15 at 255 weighs 240", BLT_BLEND, k565A4, k565A4, 0x000FF800, 0x05070000, 255, 0,
     kNoKey, 0x0507E800},

    // Keyed blend.
    {"key pixel untouched at rate 255", BLT_BLEND_KEY, kX, kX, 0x00FF00FF, 0x77445566, 255, 0,
     0x00FF00FF, 0x77445566},
    {"XRGB key colour with X set is blended", BLT_BLEND_KEY, kX, kX, 0x01FF00FF, 0x77445566, 255, 0,
     0x00FF00FF, 0x00FF00FF},
    {"ARGB key colour whatever its alpha", BLT_BLEND_KEY, kA, kX, 0x37FF00FF, 0x77445566, 255, 0,
     0x00FF00FF, 0x77445566},
    {"A4 key by colour word whatever its alpha", BLT_BLEND_KEY, k565A4, k565, 0x000BF81F, 0x1234,
     255, 0, 0x00FF00FF, 0x1234},
    {"non-key pixel blends as kind 14", BLT_BLEND_KEY, k565, k565, 0xF800, 0x0000, 128, 0,
     0x00FF00FF, 0x8000},

    // Mix with two rates.
    {"level mix 255/0 copies", BLT_MIX, k565, k565, 0x1234, 0xFFFF, 255, 0, kNoKey, 0x1234},
    {"level mix 0/255 keeps", BLT_MIX, k565, k565, 0x1234, 0xABCD, 0, 255, kNoKey, 0xABCD},
    {"level mix 0/0 is black", BLT_MIX, k565, k565, 0x1234, 0xABCD, 0, 0, kNoKey, 0x0000},
    {"level mix 128/127 white over white", BLT_MIX, k565, k565, 0xFFFF, 0xFFFF, 128, 127, kNoKey,
     0xF7DE},
    {"level mix 128/128 carries and wraps", BLT_MIX, k565, k565, 0xFFFF, 0xFFFF, 128, 128, kNoKey,
     0x0860},
    {"byte mix 128/127 white over white", BLT_MIX, k888, k888, 0xFFFFFF, 0xFFFFFF, 128, 127, kNoKey,
     0xFFFFFF},
    {"byte mix 200/100 wraps to 44", BLT_MIX, k888, k888, 0xFFFFFF, 0xFFFFFF, 200, 100, kNoKey,
     0x2C2C2C},
    {"byte mix 255/255 of 200 and 100 is 44", BLT_MIX, k888, k888, 0xC8C8C8, 0x646464, 255, 255,
     kNoKey, 0x2C2C2C},
    {"only the rates' low bytes count", BLT_MIX, k888, k888, 0xFFFFFF, 0xFFFFFF, 300, 5, kNoKey,
     0x313131},
    {"alpha-level mix: rateD 255 keeps level 15", BLT_MIX, k565A4, k565, 0x000F1234, 0xFFFF, 0, 255,
     kNoKey, 0xFFFF},
    {"alpha-level mix: rateD 128 is level 7", BLT_MIX, k565A4, k565, 0x000F1234, 0xFFFF, 0, 128,
     kNoKey, 0x73AE},
    {"XRGB mix 0/255 writes X 0", BLT_MIX, kX, kX, 0x12000000, 0x77445566, 0, 255, kNoKey,
     0x00445566},
    {"XRGB mix 0/0 writes 0", BLT_MIX, kX, kX, 0x12345678, 0x77445566, 0, 0, kNoKey, 0x00000000},
    {"ARGB destination alpha 128 halves its share", BLT_MIX, k888, kA, 0x102030, 0x80C8C8C8, 0, 255,
     kNoKey, 0xFF646464},
    {"ARGB destination alpha 0 adds nothing", BLT_MIX, k888, kA, 0x102030, 0x00C8C8C8, 255, 255,
     kNoKey, 0xFF102030},
    {"A4 destination alpha 0 adds nothing", BLT_MIX, k565, k565A4, 0x1234, 0x0000FFFF, 255, 255,
     kNoKey, 0x00001234},

    // Keyed mix.
    {"RGB565 key (255, 0, 7) skips 0xF800", BLT_MIX_KEY, k565, k565, 0xF800, 0x1234, 255, 0,
     0x00FF0007, 0x1234},
    {"RGB565 key (255, 0, 7) mixes 0xF801", BLT_MIX_KEY, k565, k565, 0xF801, 0x1234, 255, 0,
     0x00FF0007, 0xF801},
    {"XRGB key skipped only with X 0", BLT_MIX_KEY, kX, kX, 0x01FF00FF, 0x77445566, 255, 0,
     0x00FF00FF, 0x00FF00FF},
    {"ARGB key skipped whatever its alpha", BLT_MIX_KEY, kA, kA, 0x12FF00FF, 0x77445566, 255, 0,
     0x00FF00FF, 0x77445566},
    {"A4 key skipped whatever its alpha", BLT_MIX_KEY, k555A4, k555A4, 0x00057C1F, 0x0F001234, 255,
     255, 0x00FF00FF, 0x0F001234},
};

// Reads the first `bytes` bytes in the same way the case values were copied in; bytes not read
// stay zero.
DWORD Read(const BYTE* p, int bytes) {
    DWORD v = 0;
    std::memcpy(&v, p, std::size_t(bytes));
    return v;
}

} // namespace

TEST(WeightedValues, OnePixelBlitsGiveTheStatedValues) {
    InitBlendTables();
    for (const Value& v : kValues) {
        // Each failure is labelled with the case's description.
        SCOPED_TRACE(v.what);
        // This gives 2 for the plain 16-bit types, 3 for RGB888 and BGR888, and 4 for the rest. It
        // is used both as the one-pixel pitch and as the width compared.
        const int sb = GetSurfaceBytesPerPixel(v.src), db = GetSurfaceBytesPerPixel(v.dst);
        BYTE s[4], d[4];
        // All four bytes of each value are copied, so a 2- or 3-byte surface just has bytes after
        // its pixel that it does not use.
        std::memcpy(s, &v.s, 4);
        std::memcpy(d, &v.d, 4);
        CSurfaceInfo si, di;
        ASSERT_EQ(0, si.Set(s, sb, SIZE{1, 1}, v.src));
        ASSERT_EQ(0, di.Set(d, db, SIZE{1, 1}, v.dst));
        // Every case sets a key; cases of unkeyed kinds pass kNoKey.
        si.SetColorKey(v.key);
        BltInfo info;
        // The first parameter holds the rate, and for mix the second holds the destination rate.
        BltParam params[2] = {v.p0, v.p1};
        // Every case must be accepted with 0; a refusal ends the test at that case.
        ASSERT_EQ(0, di.Blt(v.kind, &si, &info, params));
        // The mask keeps db bytes of want, such as 0xFFFF for RGB565 and 0xFFFFFF for RGB888.
        // Four-byte types take the full mask directly because shifting 1u by 32 is undefined.
        EXPECT_EQ(Read(d, db), v.want & (db == 4 ? 0xFFFFFFFFu : (1u << (8 * db)) - 1))
            << std::hex << "got 0x" << Read(d, db) << ", want 0x" << v.want;
    }
}
