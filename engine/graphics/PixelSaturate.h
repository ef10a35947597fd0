// The saturating pixel operations: add and subtract, plain, scaled by the source's alpha, by
// a rate, and by a rate with a colour key. Every channel clamps at its field's top or at 0.
// Operations between pixels of one layout work bit-parallel on the packed value; the others
// work per channel.
#pragma once

#include <algorithm>

#include "engine/graphics/BlendTable.h"
#include "engine/graphics/PixelChannel.h"

namespace Tamberlo {

// ---- Bit-parallel saturation. a is the destination, b the (scaled) source value.

// Three byte channels in the low 24 bits; b's top byte is 0, a's passes through.
inline DWORD SatAdd24(DWORD a, DWORD b) {
    const DWORD c = ((((a ^ b) & 0xFEFEFE) + ((a & b) << 1)) >> 8) & 0x010101;
    const DWORD m = (c + 0x7F7F7F) ^ 0x7F7F7F;
    return ((a + b) - m) | m;
}
inline DWORD SatSub24(DWORD a, DWORD b) {
    const DWORD n = ~a;
    const DWORD c = ((((n ^ b) & 0xFEFEFE) + ((n & b) << 1)) >> 8) & 0x010101;
    const DWORD m = (c + 0x7F7F7F) ^ 0x7F7F7F;
    return (a | m) - (b | m);
}

namespace PixelOpDetail {
inline WORD Mask565(unsigned c) {
    const std::int16_t t = std::int16_t(WORD(c + 0x3DF0));
    return WORD((((t >> 5) & 0xFBFF) + 0x0200) ^ 0x03EF);
}
inline DWORD Mask565x2(DWORD c) {
    const std::int32_t t = std::int32_t(c + 0x3DF7BDF0u);
    return ((DWORD(t >> 5) & 0xFBFF7BFFu) + 0x02004200u) ^ 0x03EF7BEFu;
}
} // namespace PixelOpDetail

// One RGB565 pixel.
inline WORD SatAdd565(WORD a, WORD b) {
    const unsigned c = ((((a ^ b) >> 1) & 0x7BEF) + (a & b)) & 0x8410;
    const WORD m = PixelOpDetail::Mask565(c);
    return WORD((WORD(a + b) - m) | m);
}
inline WORD SatSub565(WORD a, WORD b) {
    const WORD n = WORD(~a);
    const unsigned c = ((((n >> 1) ^ (b >> 1)) & 0x7BEF) + (n & b)) & 0x8410;
    const WORD m = PixelOpDetail::Mask565(c);
    return WORD((a | m) - (b | m));
}
// Two RGB565 pixels in one value, the first in the low half.
inline DWORD SatAdd565x2(DWORD a, DWORD b) {
    const DWORD c = ((((a ^ b) >> 1) & 0x7BEF7BEFu) + (a & b)) & 0x84108410u;
    const DWORD m = PixelOpDetail::Mask565x2(c);
    return ((a + b) - m) | m;
}
inline DWORD SatSub565x2(DWORD a, DWORD b) {
    const DWORD n = ~a;
    const DWORD c = ((((n >> 1) ^ (b >> 1)) & 0x7BEF7BEFu) + (n & b)) & 0x84108410u;
    const DWORD m = PixelOpDetail::Mask565x2(c);
    return (a | m) - (b | m);
}
// One RGB555 pixel; b has bit 15 clear, a's bit 15 passes through.
inline WORD SatAdd555(WORD a, WORD b) {
    const unsigned c = ((((a ^ b) & 0x7BDE) + ((a & b) << 1)) >> 5) & 0x0421;
    const unsigned m = (c + 0x3DEF) ^ 0x3DEF;
    return WORD(((a + b) - m) | m);
}
inline WORD SatSub555(WORD a, WORD b) {
    const unsigned n = WORD(~a);
    const unsigned c = ((((n ^ b) & 0x7BDE) + ((n & b) << 1)) >> 5) & 0x0421;
    const unsigned m = (c + 0x3DEF) ^ 0x3DEF;
    return WORD((a | m) - (b | m));
}
// Two RGB555 pixels in one value.
inline DWORD SatAdd555x2(DWORD a, DWORD b) {
    const DWORD c = ((((a ^ b) & 0x7BDE7BDEu) + ((a & b) << 1)) >> 5) & 0x04210421u;
    const DWORD m = (c + 0x3DEF3DEFu) ^ 0x3DEF3DEFu;
    return ((a + b) - m) | m;
}
inline DWORD SatSub555x2(DWORD a, DWORD b) {
    const DWORD n = ~a;
    const DWORD c = ((((n ^ b) & 0x7BDE7BDEu) + ((n & b) << 1)) >> 5) & 0x04210421u;
    const DWORD m = (c + 0x3DEF3DEFu) ^ 0x3DEF3DEFu;
    return (a | m) - (b | m);
}

// Two RGB565 pixels taken as one value (the pixel-pair form of the rate subtract).
struct Pixel_RGB565x2 {
    BYTE bytes[4];
    DWORD Value() const { return PixelDetail::Load32(bytes); }
    void SetValue(DWORD v) { PixelDetail::Store32(bytes, v); }
};
static_assert(sizeof(Pixel_RGB565x2) == 4 && alignof(Pixel_RGB565x2) == 1);

namespace PixelOpDetail {

// Per-channel add or subtract of two RGB565 words, clamped at 31/63/31 or 0.
inline WORD Add565Fields(unsigned d, unsigned s) {
    return WORD(std::min((d >> 11) + (s >> 11), 31u) << 11 |
                std::min(((d >> 5) & 63) + ((s >> 5) & 63), 63u) << 5 |
                std::min((d & 31) + (s & 31), 31u));
}
inline WORD Sub565Fields(unsigned d, unsigned s) {
    auto sub = [](unsigned x, unsigned y) { return x > y ? x - y : 0u; };
    return WORD(sub(d >> 11, s >> 11) << 11 | sub((d >> 5) & 63, (s >> 5) & 63) << 5 |
                sub(d & 31, s & 31));
}
// The same for RGB555 words; bit 15 of both is ignored and the result's is clear.
inline WORD Add555Fields(unsigned d, unsigned s) {
    return WORD(std::min(((d >> 10) & 31) + ((s >> 10) & 31), 31u) << 10 |
                std::min(((d >> 5) & 31) + ((s >> 5) & 31), 31u) << 5 |
                std::min((d & 31) + (s & 31), 31u));
}
inline WORD Sub555Fields(unsigned d, unsigned s) {
    auto sub = [](unsigned x, unsigned y) { return x > y ? x - y : 0u; };
    return WORD(sub((d >> 10) & 31, (s >> 10) & 31) << 10 | sub((d >> 5) & 31, (s >> 5) & 31) << 5 |
                sub(d & 31, s & 31));
}

template <class D, class S> inline void AddBytes(D& d, const S& s) {
    d.r = BYTE(std::min(unsigned(d.r) + s.r, 255u));
    d.g = BYTE(std::min(unsigned(d.g) + s.g, 255u));
    d.b = BYTE(std::min(unsigned(d.b) + s.b, 255u));
}
template <class D, class S> inline void SubBytes(D& d, const S& s) {
    d.r = BYTE(d.r > s.r ? d.r - s.r : 0);
    d.g = BYTE(d.g > s.g ? d.g - s.g : 0);
    d.b = BYTE(d.b > s.b ? d.b - s.b : 0);
}

// The source's colour scaled by w into a value laid out as the destination D (low 24 bits).
template <class D, class S> inline DWORD Scaled24(const S& s, unsigned w) {
    D t{};
    t.r = Mul(w, s.r);
    t.g = Mul(w, s.g);
    t.b = Mul(w, s.b);
    return t.Value24();
}

// The whole destination value for the 24-bit forms (3 bytes, or 4 with the top byte).
template <class D> inline DWORD Load24(const D& d) {
    if constexpr (sizeof(D) == 4)
        return d.Value();
    else
        return d.Value24();
}
template <class D> inline void Store24(D& d, DWORD v) {
    if constexpr (sizeof(D) == 4)
        d.SetValue(v);
    else
        d.SetValue24(v);
}

} // namespace PixelOpDetail

// ---- Plain add.

inline void PixAdd_RGB565_RGB565(Pixel_RGB565& d, const Pixel_RGB565& s) {
    d.SetWord(SatAdd565(d.Word(), s.Word()));
}
template <class S>
requires PixelOneOf<S, Pixel_RGB565, Pixel_RGB565A4>
inline void PixAdd_RGB565_RGB565A4(Pixel_RGB565A4& d, const S& s) {
    d.SetWord(PixelOpDetail::Add565Fields(d.Word(), s.Word()));
}
template <class S>
requires PixelOneOf<S, Pixel_RGB555, Pixel_RGB555A4>
inline void PixAdd_RGB555_RGB555A4(Pixel_RGB555A4& d, const S& s) {
    d.SetWord(PixelOpDetail::Add555Fields(d.Word(), s.Word()));
}
template <class S>
requires PixelOneOf<S, Pixel_RGB888, Pixel_XRGB8888, Pixel_ARGB8888>
inline void PixAdd_RGB888_ARGB8888(Pixel_ARGB8888& d, const S& s) {
    PixelOpDetail::AddBytes(d, s);
    d.a = 255;
}
template <class S>
requires PixelOneOf<S, Pixel_BGR888, Pixel_XBGR8888, Pixel_ABGR8888>
inline void PixAdd_BGR888_ABGR8888(Pixel_ABGR8888& d, const S& s) {
    PixelOpDetail::AddBytes(d, s);
    d.a = 255;
}
template <class S>
requires PixelOneOf<S, Pixel_BGR888, Pixel_XBGR8888>
inline void PixAdd_BGR888_ARGB8888(Pixel_ARGB8888& d, const S& s) {
    PixelOpDetail::AddBytes(d, s);
    d.a = 255;
}
template <class S>
requires PixelOneOf<S, Pixel_RGB888, Pixel_XRGB8888>
inline void PixAdd_RGB888_ABGR8888(Pixel_ABGR8888& d, const S& s) {
    PixelOpDetail::AddBytes(d, s);
    d.a = 255;
}

// ---- Plain subtract.

inline void PixSub_RGB565_RGB565(Pixel_RGB565& d, const Pixel_RGB565& s) {
    d.SetWord(SatSub565(d.Word(), s.Word()));
}
inline void PixSub_RGB888_RGB888(Pixel_RGB888& d, const Pixel_RGB888& s) {
    d.SetValue24(SatSub24(d.Value24(), s.Value24()));
}
template <class S>
requires PixelOneOf<S, Pixel_RGB565, Pixel_RGB565A4>
inline void PixSub_RGB565_RGB565A4(Pixel_RGB565A4& d, const S& s) {
    d.SetWord(PixelOpDetail::Sub565Fields(d.Word(), s.Word()));
}
template <class S>
requires PixelOneOf<S, Pixel_RGB555, Pixel_RGB555A4>
inline void PixSub_RGB555_RGB555A4(Pixel_RGB555A4& d, const S& s) {
    d.SetWord(PixelOpDetail::Sub555Fields(d.Word(), s.Word()));
}
template <class S>
requires PixelOneOf<S, Pixel_RGB888, Pixel_XRGB8888, Pixel_ARGB8888>
inline void PixSub_RGB888_ARGB8888(Pixel_ARGB8888& d, const S& s) {
    PixelOpDetail::SubBytes(d, s);
    d.a = 255;
}
template <class S>
requires PixelOneOf<S, Pixel_BGR888, Pixel_XBGR8888, Pixel_ABGR8888>
inline void PixSub_BGR888_ABGR8888(Pixel_ABGR8888& d, const S& s) {
    PixelOpDetail::SubBytes(d, s);
    d.a = 255;
}
template <class S>
requires PixelOneOf<S, Pixel_BGR888, Pixel_XBGR8888>
inline void PixSub_BGR888_ARGB8888(Pixel_ARGB8888& d, const S& s) {
    PixelOpDetail::SubBytes(d, s);
    d.a = 255;
}
template <class S>
requires PixelOneOf<S, Pixel_RGB888, Pixel_XRGB8888>
inline void PixSub_RGB888_ABGR8888(Pixel_ABGR8888& d, const S& s) {
    PixelOpDetail::SubBytes(d, s);
    d.a = 255;
}
// Byte 3 of the destination keeps its value, as for the ARGB8888 onto XRGB8888 twin.
inline void PixSub_ABGR8888_XBGR8888(Pixel_XBGR8888& d, const Pixel_ABGR8888& s) {
    PixelOpDetail::SubBytes(d, s);
}

// ---- Add and subtract of the source scaled by its own alpha.

// Sixteen levels: alpha 15 adds the colour whole, alpha 0 nothing; the alpha byte is taken
// & 15, so a stray high nibble stays inside the level table.
inline void PixAddAlpha_RGB565A4_RGB565(Pixel_RGB565& d, const Pixel_RGB565A4& s) {
    d.SetWord(SatAdd565(d.Word(), L565(s.a & 15u, s.Word())));
}
inline void PixAddAlpha_ARGB8888_RGB888(Pixel_RGB888& d, const Pixel_ARGB8888& s) {
    d.SetValue24(SatAdd24(d.Value24(), PixelOpDetail::Scaled24<Pixel_RGB888>(s, s.a)));
}
inline void PixAddAlpha_ABGR8888_BGR888(Pixel_BGR888& d, const Pixel_ABGR8888& s) {
    d.SetValue24(SatAdd24(d.Value24(), PixelOpDetail::Scaled24<Pixel_BGR888>(s, s.a)));
}
inline void PixAddAlpha_ARGB8888_XRGB8888(Pixel_XRGB8888& d, const Pixel_ARGB8888& s) {
    d.SetValue(SatAdd24(d.Value(), PixelOpDetail::Scaled24<Pixel_XRGB8888>(s, s.a)));
}
inline void PixAddAlpha_ABGR8888_XBGR8888(Pixel_XBGR8888& d, const Pixel_ABGR8888& s) {
    d.SetValue(SatAdd24(d.Value(), PixelOpDetail::Scaled24<Pixel_XBGR8888>(s, s.a)));
}
inline void PixSubAlpha_ARGB8888_RGB888(Pixel_RGB888& d, const Pixel_ARGB8888& s) {
    Pixel_RGB888 t;
    t.SetValue24(PixelOpDetail::Scaled24<Pixel_RGB888>(s, s.a));
    PixSub_RGB888_RGB888(d, t);
}
inline void PixSubAlpha_ABGR8888_BGR888(Pixel_BGR888& d, const Pixel_ABGR8888& s) {
    d.SetValue24(SatSub24(d.Value24(), PixelOpDetail::Scaled24<Pixel_BGR888>(s, s.a)));
}
inline void PixSubAlpha_ARGB8888_XRGB8888(Pixel_XRGB8888& d, const Pixel_ARGB8888& s) {
    d.SetValue(SatSub24(d.Value(), PixelOpDetail::Scaled24<Pixel_XRGB8888>(s, s.a)));
}
// The scaled copy goes through the plain subtract; byte 3 keeps its value.
inline void PixSubAlpha_ABGR8888_XBGR8888(Pixel_XBGR8888& d, const Pixel_ABGR8888& s) {
    Pixel_ABGR8888 t{Mul(s.a, s.r), Mul(s.a, s.g), Mul(s.a, s.b), s.a};
    PixSub_ABGR8888_XBGR8888(d, t);
}

// ---- Add and subtract of the source scaled by a rate.

// Sixteen levels, rate >> 4, like every other 16-bit rate operation: 240..255 add the
// source whole, 0..15 nothing.
inline void PixAddRate_RGB565_RGB565(Pixel_RGB565& d, const Pixel_RGB565& s, BYTE rate) {
    d.SetWord(SatAdd565(d.Word(), L565(rate >> 4, s.Word())));
}
inline void PixAddRate_RGB555_RGB555(Pixel_RGB555& d, const Pixel_RGB555& s, BYTE rate) {
    d.SetWord(SatAdd555(d.Word(), L555(rate >> 4, s.Word())));
}
inline void PixAddRate_RGB555A4_RGB555(Pixel_RGB555& d, const Pixel_RGB555A4& s, BYTE rate) {
    const unsigned level = Mul(rate, (s.a & 15u) * 16) >> 4;
    d.SetWord(SatAdd555(d.Word(), L555(level, s.Word())));
}
template <BytePixel P> inline void PixAddRate24(P& d, const P& s, BYTE rate) {
    using namespace PixelOpDetail;
    Store24(d, SatAdd24(Load24(d), Scaled24<P>(s, rate)));
}
template <BytePixel P> inline void PixSubRate24(P& d, const P& s, BYTE rate) {
    using namespace PixelOpDetail;
    Store24(d, SatSub24(Load24(d), Scaled24<P>(s, rate)));
}
inline void PixAddRate_RGB888_RGB888(Pixel_RGB888& d, const Pixel_RGB888& s, BYTE rate) {
    PixAddRate24(d, s, rate);
}
inline void PixAddRate_BGR888_BGR888(Pixel_BGR888& d, const Pixel_BGR888& s, BYTE rate) {
    PixAddRate24(d, s, rate);
}
inline void PixAddRate_XRGB8888_XRGB8888(Pixel_XRGB8888& d, const Pixel_XRGB8888& s, BYTE rate) {
    PixAddRate24(d, s, rate);
}
inline void PixAddRate_XBGR8888_XBGR8888(Pixel_XBGR8888& d, const Pixel_XBGR8888& s, BYTE rate) {
    PixAddRate24(d, s, rate);
}
// Two pixels at once, each source word scaled by L565(rate >> 4).
inline void PixSubRate_RGB565_RGB565(Pixel_RGB565x2& d, const Pixel_RGB565x2& s, BYTE rate) {
    const DWORD sv = s.Value();
    const DWORD scaled = L565(rate >> 4, sv & 0xFFFF) | DWORD(L565(rate >> 4, sv >> 16)) << 16;
    d.SetValue(SatSub565x2(d.Value(), scaled));
}
// The same for a single pixel (a row's odd last pixel).
inline void PixSubRate_RGB565_RGB565(Pixel_RGB565& d, const Pixel_RGB565& s, BYTE rate) {
    d.SetWord(SatSub565(d.Word(), L565(rate >> 4, s.Word())));
}
inline void PixSubRate_RGB555_RGB555(Pixel_RGB555& d, const Pixel_RGB555& s, BYTE rate) {
    d.SetWord(SatSub555(d.Word(), L555(rate >> 4, s.Word())));
}
inline void PixSubRate_RGB888_RGB888(Pixel_RGB888& d, const Pixel_RGB888& s, BYTE rate) {
    PixSubRate24(d, s, rate);
}
inline void PixSubRate_BGR888_BGR888(Pixel_BGR888& d, const Pixel_BGR888& s, BYTE rate) {
    PixSubRate24(d, s, rate);
}
inline void PixSubRate_XRGB8888_XRGB8888(Pixel_XRGB8888& d, const Pixel_XRGB8888& s, BYTE rate) {
    PixSubRate24(d, s, rate);
}
inline void PixSubRate_XBGR8888_XBGR8888(Pixel_XBGR8888& d, const Pixel_XBGR8888& s, BYTE rate) {
    PixSubRate24(d, s, rate);
}

// ---- Rate operations that skip a source equal to the key (in the source's own format).

// The key against the three stored bytes.
inline void PixAddRateKey_BGR888_BGR888(Pixel_BGR888& d, const Pixel_BGR888& s, BYTE rate,
                                        DWORD key) {
    if (s.Value24() == (key & 0xFFFFFF)) return;
    PixAddRate24(d, s, rate);
}
// The key against all 32 bits, byte 3 included.
inline void PixAddRateKey_XRGB8888_XRGB8888(Pixel_XRGB8888& d, const Pixel_XRGB8888& s, BYTE rate,
                                            DWORD key) {
    if (s.Value() == key) return;
    PixAddRate24(d, s, rate);
}
inline void PixAddRateKey_XBGR8888_XBGR8888(Pixel_XBGR8888& d, const Pixel_XBGR8888& s, BYTE rate,
                                            DWORD key) {
    if (s.Value() == key) return;
    PixAddRate24(d, s, rate);
}
inline void PixSubRateKey_XRGB8888_XRGB8888(Pixel_XRGB8888& d, const Pixel_XRGB8888& s, BYTE rate,
                                            DWORD key) {
    if (s.Value() == key) return;
    PixSubRate24(d, s, rate);
}
inline void PixSubRateKey_XBGR8888_XBGR8888(Pixel_XBGR8888& d, const Pixel_XBGR8888& s, BYTE rate,
                                            DWORD key) {
    if (s.Value() == key) return;
    PixSubRate24(d, s, rate);
}

} // namespace Tamberlo
