// A per-pixel model of the blitter's arithmetic, written straight from the formulas: every
// channel on its own, products and quotients computed directly, no lookup tables and nothing
// shared with the engine. Pixel types are the numeric surface-type values (3 RGB565 ...
// 13 ABGR8888); every function reads and writes raw pixel bytes.
#pragma once

#include <cstdint>

namespace PixelRef {

using Byte = std::uint8_t;

enum : int {
    T_PAL8 = 2,
    T_RGB565 = 3,
    T_RGB555 = 4,
    T_RGB888 = 5,
    T_BGR888 = 6,
    T_XRGB8888 = 7,
    T_XBGR8888 = 8,
    T_RGB565A4 = 10,
    T_RGB555A4 = 11,
    T_ARGB8888 = 12,
    T_ABGR8888 = 13,
};

int BytesPerPixel(int type); // 0 for types without a layout
bool Is16(int type);         // RGB565, RGB555 and their A4 forms
bool Is565(int type);        // RGB565, RGB565A4
bool IsA4(int type);         // RGB565A4, RGB555A4
bool IsA8(int type);         // ARGB8888, ABGR8888
bool IsX(int type);          // XRGB8888, XBGR8888
bool IsRgbOrder(int type);   // blue in byte 0 (RGB888, XRGB8888, ARGB8888)

// One pixel's parts at their own widths: colour fields of 5, 6 or 8 bits; a the alpha as
// stored (the raw A4 byte, 0..255) or -1 on opaque types; top the X byte or the A4 spare byte,
// or -1.
struct Fields {
    int r, g, b;
    int a;
    int top;
    int bit15; // bit 15 of an RGB555 or RGB555A4 word, else -1
};
Fields ReadFields(int type, const Byte* p);
// Writes every part; a part given as -1 is left as it is in memory.
void WriteFields(int type, Byte* p, const Fields& f);
int RedBits(int type);
int GreenBits(int type);
int BlueBits(int type);

// A pixel widened to 8-bit channels by the conversion rules: fields shifted up with zero low
// bits, a 4-bit alpha as (a << 4) & 255, an opaque type's alpha 255.
struct Colour {
    int r, g, b, a;
};
Colour ReadColour(int type, const Byte* p);
// Packs by dropping low bits: RGB555 bit 15 and the X byte written 0, a 4-bit alpha as a >> 4,
// the A4 spare byte left as it is.
void WriteColour(int type, Byte* p, const Colour& c);

// The packed value of a pixel (its bytes little-endian) and the reverse.
std::uint32_t Load(int type, const Byte* p);
void Store(int type, Byte* p, std::uint32_t v);

// x * w / 255 and field f * k / 15, truncating.
int Mul(int w, int x);
int Inv(int w, int x);
int Level(int f, int k);

// ---- Row conversion: 0 and the converted pixel for a supported pair, 1 and nothing written
// for any other.
int Convert(int srcType, const Byte* s, int dstType, Byte* d);

// ---- The blitter's copy (kind 0) by the channel rules: the same type copied whole (the A4
// spare byte never written); RGB565 and RGB555 onto their A4 forms the word unchanged with
// alpha 15; every other pair widened and packed by ReadColour and WriteColour. Not for PAL8.
void Copy(int srcType, const Byte* s, int dstType, Byte* d);

// ---- Weighted operations (any pair the engine serves).
void Blend(int srcType, const Byte* s, int dstType, Byte* d, int rate);
void Alpha(int srcType, const Byte* s, int dstType, Byte* d);
void AlphaOver(int type, const Byte* s, Byte* d);
void Mix(int srcType, const Byte* s, int dstType, Byte* d, int rateS, int rateD);

// ---- Saturating operations: every channel clamped at its field's top or at 0.
void Add(int srcType, const Byte* s, int dstType, Byte* d);
void Sub(int srcType, const Byte* s, int dstType, Byte* d);
void AddAlpha(int srcType, const Byte* s, int dstType, Byte* d);
void SubAlpha(int srcType, const Byte* s, int dstType, Byte* d);
void AddRate(int srcType, const Byte* s, int dstType, Byte* d, int rate);
void SubRate(int srcType, const Byte* s, int dstType, Byte* d, int rate);
// The key is the source's colour key in the source's own format; a source whose stored bytes
// equal it leaves the destination alone.
void AddRateKey(int srcType, const Byte* s, int dstType, Byte* d, int rate, std::uint32_t key);
void SubRateKey(int srcType, const Byte* s, int dstType, Byte* d, int rate, std::uint32_t key);
bool IsKey(int srcType, const Byte* s, std::uint32_t key);

// Plain per-channel clamps of packed 16- and 24-bit values (a's bits outside the colour pass
// through).
std::uint32_t ClampAdd565(std::uint32_t a, std::uint32_t b);
std::uint32_t ClampSub565(std::uint32_t a, std::uint32_t b);
std::uint32_t ClampAdd555(std::uint32_t a, std::uint32_t b);
std::uint32_t ClampSub555(std::uint32_t a, std::uint32_t b);
std::uint32_t ClampAdd24(std::uint32_t a, std::uint32_t b);
std::uint32_t ClampSub24(std::uint32_t a, std::uint32_t b);

// ---- In-place effects on one pixel. Colours are 0xAARRGGBB (fill) or 0x00RRGGBB.
void Fill(int type, Byte* p, std::uint32_t fillColour);
void Fade(int type, Byte* p, int level);
void AddColour(int type, Byte* p, std::uint32_t colour);
void SubColour(int type, Byte* p, std::uint32_t colour);
void Invert(int type, Byte* p);

} // namespace PixelRef
