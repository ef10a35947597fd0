/*
 * Implements the PixelRef model one pixel at a time. ReadFields splits a pixel's bytes into Fields
 * at the channels' own widths, and WriteFields packs them back while leaving any part given as -1
 * untouched. ReadColour and WriteColour widen those fields to 8-bit channels and narrow them
 * again. Conversion and copy go through those two. The weighted operations compute on 8-bit
 * channels in Weigh and store through WriteColourOnly. The saturating operations and colour
 * effects bring the source to the destination's widths and clamp in Saturate. No state is kept
 * between calls.
 */
#include "PixelReference.h"

#include <algorithm>

namespace PixelRef {

namespace {

// Little-endian 16-bit word: bytes 0x34, 0x12 give 0x1234.
int Word(const Byte* p) {
    return p[0] | p[1] << 8;
}
void SetWord(Byte* p, int w) {
    p[0] = Byte(w);
    p[1] = Byte(w >> 8);
}

// Byte positions of red, green and blue in a 24/32-bit pixel.
int RedAt(int type) {
    // Little-endian storage of 0x..RRGGBB puts blue in byte 0 and red in byte 2 for the RGB-order
    // types; the other types store them the other way round.
    return IsRgbOrder(type) ? 2 : 0;
}
int BlueAt(int type) {
    return IsRgbOrder(type) ? 0 : 2;
}

int Clamp(int v, int top) {
    return std::clamp(v, 0, top);
}

// A field widened to 8 bits and back.
int Widen(int f, int bits) {
    // Fills the low bits with zeros, so 5-bit 31 widens to 248, not 255.
    return (f << (8 - bits)) & 0xFF;
}
int Narrow(int c, int bits) {
    // Drops low bits: 8-bit 200 at 5 bits gives 25, and widening that gives 200 back only because
    // its dropped bits were zero.
    return (c & 0xFF) >> (8 - bits);
}

// A colour's fields scaled by a function of the field and its width.
template <class F> Fields MapColour(int type, Fields f, F fn) {
    f.r = fn(f.r, RedBits(type));
    f.g = fn(f.g, GreenBits(type));
    f.b = fn(f.b, BlueBits(type));
    return f;
}

// Source channels at the destination's widths (both 16-bit of one layout, or both bytes).
Fields SourceAt(int srcType, const Byte* s, int dstType) {
    // With equal widths the raw fields pass through unchanged. Otherwise they are widened and
    // renarrowed: RGB888 red 200 onto RGB565 becomes 25.
    Fields f = ReadFields(srcType, s);
    if (Is16(dstType) != Is16(srcType)) {
        const Colour c = ReadColour(srcType, s);
        f.r = Narrow(c.r, RedBits(dstType));
        f.g = Narrow(c.g, GreenBits(dstType));
        f.b = Narrow(c.b, BlueBits(dstType));
    }
    return f;
}

// Compares only colour fields; alpha, the top byte and bit 15 play no part.
bool SameColour(const Fields& a, const Fields& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

// Writes a packed colour, keeping the destination's other parts; Opaque sets the top byte as an
// opaque result does (alpha 255, X byte 0).
enum class Top { Keep, Opaque };

void WriteColourOnly(int type, Byte* p, Fields f, Top top) {
    // Starting from the destination's own fields keeps its alpha, top byte and, where present, bit
    // 15, unless overwritten below.
    Fields out = ReadFields(type, p);
    out.r = f.r;
    out.g = f.g;
    out.b = f.b;
    // Plain RGB555 and RGB555A4 always get bit 15 cleared here, so the unused bit never survives a
    // weighted write.
    if (type == T_RGB555 || type == T_RGB555A4) out.bit15 = 0; // a packed word
    if (top == Top::Opaque) {
        if (IsA8(type)) out.a = 255;
        if (IsX(type)) out.top = 0;
    }
    WriteFields(type, p, out);
}

// Each channel: (mul(ws, s8) + weightD(d8)) with 8-bit channels; used by blend and mix.
template <class F> Fields Weigh(int srcType, const Byte* s, int dstType, const Byte* d, F channel) {
    // Both pixels are widened to 8 bits, the channel function runs there, and only the result is
    // narrowed back to the destination's widths.
    const Colour sc = ReadColour(srcType, s), dc = ReadColour(dstType, d);
    Fields f = ReadFields(dstType, d);
    f.r = Narrow(channel(sc.r, dc.r), RedBits(dstType));
    f.g = Narrow(channel(sc.g, dc.g), GreenBits(dstType));
    f.b = Narrow(channel(sc.b, dc.b), BlueBits(dstType));
    return f;
}

// Uses only the low nibble, so the highest 4-bit alpha weighs 240, never 255: 0x1F gives 15*16 =
// 240.
int Weight4(int a) {
    return (a & 15) * 16;
}

} // namespace

// A4 types take 4 bytes: the colour word, the alpha byte and a spare byte. Unknown types give 0,
// and Load then returns 0 and Store writes nothing.
int BytesPerPixel(int type) {
    switch (type) {
    case T_PAL8:
        return 1;
    case T_RGB565:
    case T_RGB555:
        return 2;
    case T_RGB888:
    case T_BGR888:
        return 3;
    case T_XRGB8888:
    case T_XBGR8888:
    case T_RGB565A4:
    case T_RGB555A4:
    case T_ARGB8888:
    case T_ABGR8888:
        return 4;
    default:
        return 0;
    }
}
bool Is16(int t) {
    return t == T_RGB565 || t == T_RGB555 || t == T_RGB565A4 || t == T_RGB555A4;
}
bool Is565(int t) {
    return t == T_RGB565 || t == T_RGB565A4;
}
bool IsA4(int t) {
    return t == T_RGB565A4 || t == T_RGB555A4;
}
bool IsA8(int t) {
    return t == T_ARGB8888 || t == T_ABGR8888;
}
bool IsX(int t) {
    return t == T_XRGB8888 || t == T_XBGR8888;
}
bool IsRgbOrder(int t) {
    return t == T_RGB888 || t == T_XRGB8888 || t == T_ARGB8888;
}
int RedBits(int t) {
    return Is16(t) ? 5 : 8;
}
int GreenBits(int t) {
    return Is565(t) ? 6 : Is16(t) ? 5 : 8;
}
int BlueBits(int t) {
    return Is16(t) ? 5 : 8;
}

Fields ReadFields(int type, const Byte* p) {
    // Starting a, top and bit15 at -1 means they stay -1 for types without them, so WriteFields
    // skips them.
    Fields f{0, 0, 0, -1, -1, -1};
    if (Is16(type)) {
        const int w = Word(p);
        if (Is565(type)) {
            // RGB565 has red in bits 15-11, green in 10-5 and blue in 4-0. RGB555 uses bits 14-10
            // for red and keeps bit 15 apart.
            f.r = w >> 11;
            f.g = (w >> 5) & 63;
        } else {
            f.r = (w >> 10) & 31;
            f.g = (w >> 5) & 31;
            f.bit15 = w >> 15;
        }
        f.b = w & 31;
        if (IsA4(type)) {
            // The A4 alpha byte is taken whole, not masked to its nibble. Users mask it themselves
            // with & 15 or via << 4.
            f.a = p[2];
            f.top = p[3];
        }
        return f;
    }
    f.r = p[RedAt(type)];
    f.g = p[1];
    f.b = p[BlueAt(type)];
    if (IsX(type)) f.top = p[3];
    if (IsA8(type)) f.a = p[3];
    return f;
}

void WriteFields(int type, Byte* p, const Fields& f) {
    if (Is16(type)) {
        int w;
        if (Is565(type)) {
            w = (f.r & 31) << 11 | (f.g & 63) << 5 | (f.b & 31);
        } else {
            // A bit15 of -1 re-reads the word already in memory, so the stored top bit survives.
            const int bit15 = f.bit15 >= 0 ? f.bit15 : Word(p) >> 15;
            w = (bit15 & 1) << 15 | (f.r & 31) << 10 | (f.g & 31) << 5 | (f.b & 31);
        }
        SetWord(p, w);
        if (IsA4(type)) {
            if (f.a >= 0) p[2] = Byte(f.a);
            if (f.top >= 0) p[3] = Byte(f.top);
        }
        return;
    }
    p[RedAt(type)] = Byte(f.r);
    p[1] = Byte(f.g);
    p[BlueAt(type)] = Byte(f.b);
    if (IsX(type) && f.top >= 0) p[3] = Byte(f.top);
    if (IsA8(type) && f.a >= 0) p[3] = Byte(f.a);
}

Colour ReadColour(int type, const Byte* p) {
    const Fields f = ReadFields(type, p);
    Colour c{Widen(f.r, RedBits(type)), Widen(f.g, GreenBits(type)), Widen(f.b, BlueBits(type)),
             255};
    // Only the low nibble survives the shift: raw byte 0x1F reads as alpha 0xF0.
    if (IsA4(type)) c.a = (f.a << 4) & 0xFF;
    if (IsA8(type)) c.a = f.a;
    return c;
}

void WriteColour(int type, Byte* p, const Colour& c) {
    Fields f{Narrow(c.r, RedBits(type)),
             Narrow(c.g, GreenBits(type)),
             Narrow(c.b, BlueBits(type)),
             -1,
             -1,
             -1};
    if (type == T_RGB555 || type == T_RGB555A4) f.bit15 = 0;
    if (IsX(type)) f.top = 0;
    if (IsA4(type)) f.a = (c.a & 0xFF) >> 4;
    if (IsA8(type)) f.a = c.a & 0xFF;
    WriteFields(type, p, f);
}

std::uint32_t Load(int type, const Byte* p) {
    std::uint32_t v = 0;
    // Builds the value from the highest byte down, so RGB888 bytes 0x11, 0x22, 0x33 load as
    // 0x332211.
    for (int i = BytesPerPixel(type) - 1; i >= 0; --i) v = v << 8 | p[i];
    return v;
}

void Store(int type, Byte* p, std::uint32_t v) {
    for (int i = 0; i < BytesPerPixel(type); ++i) p[i] = Byte(v >> (8 * i));
}

// Truncating: Mul(128, 255) is 128, and Mul(255, x) is x. Mul(w, s) + Inv(w, d) can fall one short
// of a true blend.
int Mul(int w, int x) {
    return x * w / 255;
}
int Inv(int w, int x) {
    return x * (255 - w) / 255;
}
int Level(int f, int k) {
    return f * k / 15;
}

// ---- Conversion.

namespace {
// Sources RGB565, BGR888, the X types and the A4 types convert only to RGB888 and ARGB8888.
// RGB555, RGB888 and ARGB8888 convert to all ten non-palette types. PAL8 and unknown types convert
// to nothing.
bool ConvertSupported(int s, int d) {
    switch (s) {
    case T_RGB565:
        return d == T_RGB888 || d == T_ARGB8888;
    case T_RGB555:
        return d == T_RGB565 || d == T_RGB555 || d == T_RGB888 || d == T_BGR888 ||
               d == T_XRGB8888 || d == T_XBGR8888 || d == T_RGB565A4 || d == T_RGB555A4 ||
               d == T_ARGB8888 || d == T_ABGR8888;
    case T_RGB888:
        return d == T_RGB565 || d == T_RGB555 || d == T_RGB888 || d == T_BGR888 ||
               d == T_XRGB8888 || d == T_XBGR8888 || d == T_RGB565A4 || d == T_RGB555A4 ||
               d == T_ARGB8888 || d == T_ABGR8888;
    case T_BGR888:
    case T_XRGB8888:
    case T_XBGR8888:
    case T_RGB565A4:
    case T_RGB555A4:
        return d == T_RGB888 || d == T_ARGB8888;
    case T_ARGB8888:
        return d == T_RGB565 || d == T_RGB555 || d == T_RGB888 || d == T_BGR888 ||
               d == T_XRGB8888 || d == T_XBGR8888 || d == T_RGB565A4 || d == T_RGB555A4 ||
               d == T_ARGB8888 || d == T_ABGR8888;
    default:
        return false;
    }
}
} // namespace

int Convert(int srcType, const Byte* s, int dstType, Byte* d) {
    if (!ConvertSupported(srcType, dstType)) return 1;
    // Unlike WriteColour, this path keeps bit 15. Onto RGB555A4 the alpha byte becomes 15 and the
    // spare byte is not touched.
    if (srcType == T_RGB555 && (dstType == T_RGB555 || dstType == T_RGB555A4)) {
        // The word is copied whole, its unused top bit included.
        SetWord(d, Word(s));
        if (dstType == T_RGB555A4) d[2] = 15;
        return 0;
    }
    // A4 destinations keep their spare byte here, because WriteColour leaves top at -1.
    WriteColour(dstType, d, ReadColour(srcType, s));
    return 0;
}

void Copy(int srcType, const Byte* s, int dstType, Byte* d) {
    if (srcType == dstType) {
        // For A4 types only the word and alpha byte are copied, so the destination's spare byte
        // stays. Bit 15 travels with the word.
        const int n = IsA4(dstType) ? 3 : BytesPerPixel(dstType);
        for (int i = 0; i < n; ++i) d[i] = s[i];
        return;
    }
    // Here the word is kept bit for bit instead of being widened and narrowed.
    if ((srcType == T_RGB565 && dstType == T_RGB565A4) ||
        (srcType == T_RGB555 && dstType == T_RGB555A4)) {
        SetWord(d, Word(s));
        d[2] = 15;
        return;
    }
    WriteColour(dstType, d, ReadColour(srcType, s));
}

// ---- Weighted operations.

void Blend(int srcType, const Byte* s, int dstType, Byte* d, int rate) {
    // The rate is masked, so 256 acts as 0, not as full strength.
    rate &= 0xFF;
    if (Is16(dstType)) {
        // Onto a 16-bit destination only an A4 source's alpha enters the weight. A full A4 alpha
        // with rate 255 weighs Mul(240, 255) = 240.
        const int w = IsA4(srcType) ? Mul(Weight4(s[2]), rate) : rate;
        const Fields f =
            Weigh(srcType, s, dstType, d, [w](int sc, int dc) { return Mul(w, sc) + Inv(w, dc); });
        WriteColourOnly(dstType, d, f, Top::Keep);
        return;
    }
    // When the source colour equals the destination's, nothing is written at all. An A8 or X
    // destination then keeps its alpha or X byte rather than being made opaque.
    if (SameColour(SourceAt(srcType, s, dstType), ReadFields(dstType, d))) return;
    // Only an A8 source's alpha scales the rate here. Any other source, A4 included, weighs the
    // rate alone.
    const int w = IsA8(srcType) ? Mul(s[3], rate) : rate;
    const Fields f =
        Weigh(srcType, s, dstType, d, [w](int sc, int dc) { return Mul(w, sc) + Inv(w, dc); });
    WriteColourOnly(dstType, d, f, Top::Opaque);
}

void Alpha(int srcType, const Byte* s, int dstType, Byte* d) {
    if (Is16(dstType)) {
        // A non-A4 source weighs 255, which gives Mul(255, s) + Inv(255, d) = s, a plain colour
        // copy.
        const int w = IsA4(srcType) ? Weight4(s[2]) : 255;
        const Fields f =
            Weigh(srcType, s, dstType, d, [w](int sc, int dc) { return Mul(w, sc) + Inv(w, dc); });
        WriteColourOnly(dstType, d, f, Top::Keep);
        return;
    }
    Blend(srcType, s, dstType, d, 255);
    // Blend's weight is Mul(A, 255) = A, the alpha itself; opaque sources weigh 255.
}

// Same type on both sides. The A8 path is "over": sa = 128 onto da = 255 gives shown = 127, ra =
// 255, ws = 128 and wd = 127.
void AlphaOver(int type, const Byte* s, Byte* d) {
    if (IsA8(type)) {
        const int sa = s[3], da = d[3];
        const int shown = da * (255 - sa) / 255;
        const int ra = sa + shown;
        // ra is 0 only when both alphas are 0. The colour is then left as it was.
        if (ra == 0) {
            d[3] = 0;
            return;
        }
        const int ws = sa * 255 / ra, wd = shown * 255 / ra;
        const Fields sf = ReadFields(type, s);
        Fields f = ReadFields(type, d);
        f.r = (Mul(ws, sf.r) + Mul(wd, f.r)) & 0xFF;
        f.g = (Mul(ws, sf.g) + Mul(wd, f.g)) & 0xFF;
        f.b = (Mul(ws, sf.b) + Mul(wd, f.b)) & 0xFF;
        f.a = ra;
        WriteFields(type, d, f);
        return;
    }
    // Any non-A8 type is taken as A4 here, with 240 as the full weight. Source nibble 8 (sa = 128)
    // onto nibble 15 (da = 240) gives shown = 105, ra = 233 and stored alpha 14.
    const int sa = Weight4(s[2]), da = Weight4(d[2]);
    const int shown = da * (240 - sa) / 255;
    const int ra = sa + shown;
    // The whole alpha byte is rewritten, so its high nibble is dropped. This happens before the
    // zero check, so ra = 0 still stores 0.
    d[2] = Byte(ra >> 4);
    if (ra == 0) return;
    // Continuing the example, ks = 8 and kd = 6. Since ks + kd never exceeds 15, each summed field
    // stays within its width.
    const int ks = sa * 15 / ra, kd = shown * 15 / ra;
    const Fields sf = ReadFields(type, s);
    Fields f = ReadFields(type, d);
    // The two scaled colours are added as whole words, so the sum is per field.
    f.r = Level(sf.r, ks) + Level(f.r, kd);
    f.g = Level(sf.g, ks) + Level(f.g, kd);
    f.b = Level(sf.b, ks) + Level(f.b, kd);
    if (type == T_RGB555A4) f.bit15 = 0;
    WriteFields(type, d, f);
}

void Mix(int srcType, const Byte* s, int dstType, Byte* d, int rateS, int rateD) {
    rateS &= 0xFF;
    rateD &= 0xFF;
    int ws = rateS, wd = rateD;
    // Each side is weighted by its own rate times its own alpha. With no Inv term, the sum is
    // masked, not clamped: ws = wd = 255 with channels 200 and 200 gives 400 & 255 = 144.
    if (IsA4(srcType)) ws = Mul(Weight4(s[2]), rateS);
    if (IsA8(srcType)) ws = Mul(s[3], rateS);
    if (IsA4(dstType)) wd = Mul(Weight4(d[2]), rateD);
    if (IsA8(dstType)) wd = Mul(d[3], rateD);
    const Fields f = Weigh(srcType, s, dstType, d,
                           [ws, wd](int sc, int dc) { return (Mul(ws, sc) + Mul(wd, dc)) & 0xFF; });
    // 16-bit destinations keep their A4 bytes. Other destinations become opaque as in Blend.
    WriteColourOnly(dstType, d, f, Is16(dstType) ? Top::Keep : Top::Opaque);
}

// ---- Saturating operations.

namespace {

enum class Sat { Add, Sub };

// Adds or subtracts the (already scaled) source fields into the destination.
void Saturate(Sat op, const Fields& src, int dstType, Byte* d, Top top) {
    Fields f = ReadFields(dstType, d);
    // The clamp tops follow the destination's widths, so RGB565 clamps at 31, 63 and 31.
    // Subtraction clamps at 0.
    const int rt = (1 << RedBits(dstType)) - 1, gt = (1 << GreenBits(dstType)) - 1,
              bt = (1 << BlueBits(dstType)) - 1;
    const int sign = op == Sat::Add ? 1 : -1;
    f.r = Clamp(f.r + sign * src.r, rt);
    f.g = Clamp(f.g + sign * src.g, gt);
    f.b = Clamp(f.b + sign * src.b, bt);
    // Plain RGB555 keeps its bit 15, because it is read and written back. RGB555A4 has it cleared.
    if (dstType == T_RGB555A4) f.bit15 = 0;
    // Only A8 alpha is forced. The X byte and A4 bytes always stay.
    if (top == Top::Opaque && IsA8(dstType)) f.a = 255;
    WriteFields(dstType, d, f);
}

// Plain add or subtract: A8 destinations become opaque; otherwise the destination's other
// parts stay.
void Plain(Sat op, int srcType, const Byte* s, int dstType, Byte* d) {
    // A4 and X destinations keep their extra bytes, while A8 destinations become fully opaque.
    const Top top = IsA8(dstType) ? Top::Opaque : Top::Keep;
    Saturate(op, SourceAt(srcType, s, dstType), dstType, d, top);
}

// The source scaled by its own alpha: 32-bit by Mul(A), RGB565A4 by the level (a & 15).
void ByAlpha(Sat op, int srcType, const Byte* s, int dstType, Byte* d) {
    Fields f = SourceAt(srcType, s, dstType);
    // An A4 nibble of 15 leaves the source at full strength, because Level(v, 15) is v. Every
    // other source is scaled by byte 3. Unlike Plain, an A8 destination keeps its alpha.
    if (IsA4(srcType)) {
        const int k = s[2] & 15;
        f = MapColour(srcType, f, [k](int v, int) { return Level(v, k); });
    } else {
        const int a = s[3];
        f = MapColour(srcType, f, [a](int v, int) { return Mul(a, v); });
    }
    Saturate(op, f, dstType, d, Top::Keep);
}

void ByRate(Sat op, int srcType, const Byte* s, int dstType, Byte* d, int rate) {
    rate &= 0xFF;
    Fields f = SourceAt(srcType, s, dstType);
    if (Is16(srcType)) {
        int k;
        // A 16-bit source works at 4-bit levels: rate 255 gives 15 and 128 gives 8. Only RGB555A4
        // folds in its alpha, and full alpha with rate 255 gives Mul(255, 240) >> 4 = 15. An
        // RGB565A4 source's alpha is not used.
        if (srcType == T_RGB555A4)
            k = Mul(rate, Weight4(s[2])) >> 4;
        else
            k = rate >> 4;
        f = MapColour(srcType, f, [k](int v, int) { return Level(v, k); });
    } else {
        // 8-bit sources are scaled by the rate alone, whatever their alpha.
        f = MapColour(srcType, f, [rate](int v, int) { return Mul(rate, v); });
    }
    Saturate(op, f, dstType, d, IsA8(dstType) ? Top::Opaque : Top::Keep);
}

} // namespace

void Add(int st, const Byte* s, int dt, Byte* d) {
    Plain(Sat::Add, st, s, dt, d);
}
void Sub(int st, const Byte* s, int dt, Byte* d) {
    Plain(Sat::Sub, st, s, dt, d);
}
void AddAlpha(int st, const Byte* s, int dt, Byte* d) {
    ByAlpha(Sat::Add, st, s, dt, d);
}
void SubAlpha(int st, const Byte* s, int dt, Byte* d) {
    ByAlpha(Sat::Sub, st, s, dt, d);
}
void AddRate(int st, const Byte* s, int dt, Byte* d, int rate) {
    ByRate(Sat::Add, st, s, dt, d, rate);
}
void SubRate(int st, const Byte* s, int dt, Byte* d, int rate) {
    ByRate(Sat::Sub, st, s, dt, d, rate);
}

bool IsKey(int srcType, const Byte* s, std::uint32_t key) {
    const int bits = 8 * BytesPerPixel(srcType);
    // Masks the key to the pixel's width: a 3-byte pixel compares against 0x345678 of key
    // 0x12345678. The 32-bit case avoids shifting by 32. A4 pixels compare all four bytes, alpha
    // and spare included.
    const std::uint32_t mask = bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
    return Load(srcType, s) == (key & mask);
}

void AddRateKey(int st, const Byte* s, int dt, Byte* d, int rate, std::uint32_t key) {
    if (!IsKey(st, s, key)) AddRate(st, s, dt, d, rate);
}
void SubRateKey(int st, const Byte* s, int dt, Byte* d, int rate, std::uint32_t key) {
    if (!IsKey(st, s, key)) SubRate(st, s, dt, d, rate);
}

namespace {
// Each field is cut out of a and b, summed or differenced, clamped to 0..top and put back, so bits
// outside the three fields come from a. For 565, red 20 plus 15 gives 31.
std::uint32_t ClampFields(std::uint32_t a, std::uint32_t b, int sign, const int (&shift)[3],
                          const int (&bits)[3]) {
    std::uint32_t out = a;
    for (int i = 0; i < 3; ++i) {
        const std::uint32_t top = (1u << bits[i]) - 1;
        const int x = int((a >> shift[i]) & top), y = int((b >> shift[i]) & top);
        out = (out & ~(top << shift[i])) | std::uint32_t(Clamp(x + sign * y, int(top))) << shift[i];
    }
    return out;
}
constexpr int k565Shift[3] = {11, 5, 0}, k565Bits[3] = {5, 6, 5};
constexpr int k555Shift[3] = {10, 5, 0}, k555Bits[3] = {5, 5, 5};
constexpr int k24Shift[3] = {16, 8, 0}, k24Bits[3] = {8, 8, 8};
} // namespace

std::uint32_t ClampAdd565(std::uint32_t a, std::uint32_t b) {
    return ClampFields(a, b, 1, k565Shift, k565Bits);
}
std::uint32_t ClampSub565(std::uint32_t a, std::uint32_t b) {
    return ClampFields(a, b, -1, k565Shift, k565Bits);
}
std::uint32_t ClampAdd555(std::uint32_t a, std::uint32_t b) {
    return ClampFields(a, b, 1, k555Shift, k555Bits);
}
std::uint32_t ClampSub555(std::uint32_t a, std::uint32_t b) {
    return ClampFields(a, b, -1, k555Shift, k555Bits);
}
std::uint32_t ClampAdd24(std::uint32_t a, std::uint32_t b) {
    return ClampFields(a, b, 1, k24Shift, k24Bits);
}
std::uint32_t ClampSub24(std::uint32_t a, std::uint32_t b) {
    return ClampFields(a, b, -1, k24Shift, k24Bits);
}

// ---- Effects.

namespace {
Fields PackedColour(int type, std::uint32_t colour) {
    // Narrows a 0x00RRGGBB colour to the type's widths. The other parts stay -1, so any write
    // through them leaves alpha and top untouched.
    const int r = (colour >> 16) & 0xFF, g = (colour >> 8) & 0xFF, b = colour & 0xFF;
    return Fields{Narrow(r, RedBits(type)),
                  Narrow(g, GreenBits(type)),
                  Narrow(b, BlueBits(type)),
                  -1,
                  -1,
                  -1};
}
} // namespace

void Fill(int type, Byte* p, std::uint32_t fill) {
    Fields f = PackedColour(type, fill);
    if (type == T_RGB555 || type == T_RGB555A4) f.bit15 = 0;
    if (IsX(type)) f.top = 0;
    // An A4 alpha is the fill's top byte reduced to a nibble, 0xF0 giving 15. The spare byte is
    // left alone.
    if (IsA4(type)) f.a = int(fill >> 24) >> 4;
    if (IsA8(type)) f.a = int(fill >> 24);
    WriteFields(type, p, f);
}

void Fade(int type, Byte* p, int level) {
    level &= 0xFF;
    Fields f = ReadFields(type, p);
    if (IsA4(type)) {
        // For alpha types only the alpha fades and the colour stays. A4 alpha 15 at level 128
        // gives 240*128/255 = 120, stored as 7.
        f.a = Mul(level, (f.a << 4) & 0xFF) >> 4;
    } else if (IsA8(type)) {
        f.a = Mul(level, f.a);
    } else if (Is16(type)) {
        // RGB565 fades in even steps: level 255 gives k = 14, so even full level dims it. RGB555
        // uses level >> 4, so 255 gives 15.
        const int k = type == T_RGB565 ? 2 * (level >> 5) : level >> 4;
        f = MapColour(type, f, [k](int v, int) { return Level(v, k); });
        if (type == T_RGB555) f.bit15 = 0;
    } else {
        f = MapColour(type, f, [level](int v, int) { return Mul(level, v); });
        // X types get their X byte cleared whatever it held.
        if (IsX(type)) f.top = 0;
    }
    WriteFields(type, p, f);
}

void AddColour(int type, Byte* p, std::uint32_t colour) {
    // As in Plain, only A8 pixels become opaque.
    Saturate(Sat::Add, PackedColour(type, colour), type, p, IsA8(type) ? Top::Opaque : Top::Keep);
}

void SubColour(int type, Byte* p, std::uint32_t colour) {
    Saturate(Sat::Sub, PackedColour(type, colour), type, p, IsA8(type) ? Top::Opaque : Top::Keep);
}

void Invert(int type, Byte* p) {
    Fields f = ReadFields(type, p);
    // Each field is XORed with its all-ones value: 565 red 5 becomes 26.
    f = MapColour(type, f, [](int v, int bits) { return v ^ ((1 << bits) - 1); });
    // Plain RGB555 keeps its bit 15 unflipped.
    if (type == T_RGB555A4) f.bit15 ^= 1; // the whole word is inverted
    if (IsA4(type)) f.a = 15;
    if (IsA8(type)) f.a = 0;
    WriteFields(type, p, f);
}

} // namespace PixelRef
