// The weighted pixel operations: blend with a rate, blend by the source's alpha, alpha over
// alpha, and mix with two rates. Each reads the source pixel and rewrites the destination
// pixel in place; channels are matched by colour. Weights are 0..255, 255 all source; a 4-bit
// alpha weighs (a & 15) * 16.
#pragma once

#include "engine/graphics/BlendTable.h"
#include "engine/graphics/PixelChannel.h"

namespace Tamberlo {

namespace PixelOpDetail {

// d = Mul(w, s) + Inv(w, d) per channel; skipped when the colours are equal already.
template <class D, class S> inline void Blend24(D& d, const S& s, unsigned w) {
    // Returning here also skips SetOpaqueTop, so a destination whose colour already matches keeps
    // whatever top byte it had.
    if (SameColour(d, s)) return;
    // Weight w goes to the source and its complement, through Inv, to the destination. By the
    // file's rule, w = 255 gives the source colour and w = 0 leaves the destination.
    d.r = BYTE(Mul(w, s.r) + Inv(w, d.r));
    d.g = BYTE(Mul(w, s.g) + Inv(w, d.g));
    d.b = BYTE(Mul(w, s.b) + Inv(w, d.b));
    SetOpaqueTop(d);
}

// Both words are widened to 8-bit channels, blended as in Blend24 and packed back, so the 16-bit
// forms round through 8 bits. There is no equality shortcut, so equal words are repacked too.
inline WORD Blend565(unsigned dw, unsigned sw, unsigned w) {
    const Rgb8 s = Expand565(sw), d = Expand565(dw);
    return Pack565(Mul(w, s.r) + Inv(w, d.r), Mul(w, s.g) + Inv(w, d.g), Mul(w, s.b) + Inv(w, d.b));
}

// The RGB555 counterpart of Blend565, with the same widening and repacking.
inline WORD Blend555(unsigned dw, unsigned sw, unsigned w) {
    const Rgb8 s = Expand555(sw), d = Expand555(dw);
    return Pack555(Mul(w, s.r) + Inv(w, d.r), Mul(w, s.g) + Inv(w, d.g), Mul(w, s.b) + Inv(w, d.b));
}

// d = (Mul(ws, s) + Mul(wd, d)) modulo 256 per channel, no equality test.
template <class D, class S> inline void Mix24(D& d, const S& s, unsigned ws, unsigned wd) {
    // The two weights are independent, so nothing keeps the sum within a byte: with ws = wd = 255
    // and both channels at 200 the sum is 400, and BYTE keeps 144.
    d.r = BYTE(Mul(ws, s.r) + Mul(wd, d.r));
    d.g = BYTE(Mul(ws, s.g) + Mul(wd, d.g));
    d.b = BYTE(Mul(ws, s.b) + Mul(wd, d.b));
    // Unlike Blend24, SetOpaqueTop runs on every call.
    SetOpaqueTop(d);
}

// Sums up to 510 reach Pack565 unclamped, so the packed result rests on how Pack565 treats values
// above 255.
inline WORD Mix565(unsigned dw, unsigned sw, unsigned ws, unsigned wd) {
    const Rgb8 s = Expand565(sw), d = Expand565(dw);
    return Pack565(Mul(ws, s.r) + Mul(wd, d.r), Mul(ws, s.g) + Mul(wd, d.g),
                   Mul(ws, s.b) + Mul(wd, d.b));
}

inline WORD Mix555(unsigned dw, unsigned sw, unsigned ws, unsigned wd) {
    const Rgb8 s = Expand555(sw), d = Expand555(dw);
    return Pack555(Mul(ws, s.r) + Mul(wd, d.r), Mul(ws, s.g) + Mul(wd, d.g),
                   Mul(ws, s.b) + Mul(wd, d.b));
}

// Source-over compositing of straight colour: shown is the part of the destination's alpha left
// visible under the source, and ra is the resulting alpha.
template <class P> inline void AlphaOver32(P& d, const P& s) {
    const unsigned sa = s.a;
    const unsigned shown = Mul(d.a, 255 - sa);
    const unsigned ra = sa + shown;
    // When both pixels are fully transparent, alpha becomes 0 and the colour bytes stay as they
    // were, which also keeps the divisions below from dividing by zero.
    if (ra == 0) {
        d.a = 0;
        return;
    }
    // The weights are rescaled to share 255, so the colour is an average weighted by visible
    // coverage. Example: sa = 128 over da = 255 gives ra = 128 + Mul(255, 127); if that is 255, ws
    // = 128 and wd = 127. Truncation can leave ws + wd at 254, as with sa = 100 and shown = 100.
    const unsigned ws = sa * 255 / ra, wd = shown * 255 / ra;
    d.r = BYTE(Mul(ws, s.r) + Mul(wd, d.r));
    d.g = BYTE(Mul(ws, s.g) + Mul(wd, d.g));
    d.b = BYTE(Mul(ws, s.b) + Mul(wd, d.b));
    // The alpha byte receives the composited coverage, and SetOpaqueTop is not called here.
    d.a = BYTE(ra);
}

template <class P, WORD (*Level)(unsigned, unsigned)> inline void AlphaOver16(P& d, const P& s) {
    // A nibble of 15 weighs 240, so 240 stands for full coverage in this form, not 255.
    const unsigned sa = (s.a & 15u) * 16, da = (d.a & 15u) * 16;
    const unsigned shown = Mul(da, 240 - sa);
    const unsigned ra = sa + shown;
    // The alpha nibble is written before the zero test, so two transparent pixels end with alpha 0
    // and their colour word untouched.
    d.a = BYTE(ra >> 4);
    if (ra == 0) return;
    // The weights become levels sharing 15 for Level. A fully covering source (sa = 240) makes
    // shown = Mul(da, 0), so kd comes out 0 when that Mul is 0. Truncation can lose a level: sa =
    // 112 with shown = 112 gives ks = kd = 7.
    const unsigned ks = sa * 15 / ra, kd = shown * 15 / ra;
    // The two levelled words are joined by plain addition, not SatAdd565 or SatAdd555, so no field
    // is clamped here.
    d.SetWord(WORD(Level(ks, s.Word()) + Level(kd, d.Word())));
}

} // namespace PixelOpDetail

// ---- Blend with a rate (d, s, rate).

inline void PixBlend_RGB888_RGB888(Pixel_RGB888& d, const Pixel_RGB888& s, BYTE rate) {
    PixelOpDetail::Blend24(d, s, rate);
}
inline void PixBlend_BGR888_BGR888(Pixel_BGR888& d, const Pixel_BGR888& s, BYTE rate) {
    PixelOpDetail::Blend24(d, s, rate);
}
inline void PixBlend_XRGB8888_XRGB8888(Pixel_XRGB8888& d, const Pixel_XRGB8888& s, BYTE rate) {
    PixelOpDetail::Blend24(d, s, rate);
}
inline void PixBlend_XBGR8888_XBGR8888(Pixel_XBGR8888& d, const Pixel_XBGR8888& s, BYTE rate) {
    PixelOpDetail::Blend24(d, s, rate);
}
inline void PixBlend_ARGB8888_RGB888(Pixel_RGB888& d, const Pixel_ARGB8888& s, BYTE rate) {
    // The source's alpha and the rate combine through Mul into one weight, so a low value of
    // either pulls the blend toward the destination.
    PixelOpDetail::Blend24(d, s, Mul(s.a, rate));
}
inline void PixBlend_ABGR8888_BGR888(Pixel_BGR888& d, const Pixel_ABGR8888& s, BYTE rate) {
    PixelOpDetail::Blend24(d, s, Mul(s.a, rate));
}
inline void PixBlend_ARGB8888_XRGB8888(Pixel_XRGB8888& d, const Pixel_ARGB8888& s, BYTE rate) {
    PixelOpDetail::Blend24(d, s, Mul(s.a, rate));
}
inline void PixBlend_ABGR8888_XBGR8888(Pixel_XBGR8888& d, const Pixel_ABGR8888& s, BYTE rate) {
    PixelOpDetail::Blend24(d, s, Mul(s.a, rate));
}
// The source has no alpha, so rate alone is the weight. Only the colour word is passed to SetWord,
// and the destination's alpha plays no part in the weight.
inline void PixBlend_RGB565_RGB565A4(Pixel_RGB565A4& d, const Pixel_RGB565& s, BYTE rate) {
    d.SetWord(PixelOpDetail::Blend565(d.Word(), s.Word(), rate));
}
inline void PixBlend_RGB555_RGB555A4(Pixel_RGB555A4& d, const Pixel_RGB555& s, BYTE rate) {
    d.SetWord(PixelOpDetail::Blend555(d.Word(), s.Word(), rate));
}
inline void PixBlend_RGB888_ARGB8888(Pixel_ARGB8888& d, const Pixel_RGB888& s, BYTE rate) {
    PixelOpDetail::Blend24(d, s, rate);
}
template <class S>
requires PixelOneOf<S, Pixel_BGR888, Pixel_XBGR8888>
inline void PixBlend_BGR888_ARGB8888(Pixel_ARGB8888& d, const S& s, BYTE rate) {
    PixelOpDetail::Blend24(d, s, rate);
}
inline void PixBlend_XRGB8888_ARGB8888(Pixel_ARGB8888& d, const Pixel_XRGB8888& s, BYTE rate) {
    PixelOpDetail::Blend24(d, s, rate);
}
inline void PixBlend_RGB888_ABGR8888(Pixel_ABGR8888& d, const Pixel_RGB888& s, BYTE rate) {
    PixelOpDetail::Blend24(d, s, rate);
}
template <class S>
requires PixelOneOf<S, Pixel_BGR888, Pixel_XBGR8888>
inline void PixBlend_BGR888_ABGR8888(Pixel_ABGR8888& d, const S& s, BYTE rate) {
    PixelOpDetail::Blend24(d, s, rate);
}
inline void PixBlend_XRGB8888_ABGR8888(Pixel_ABGR8888& d, const Pixel_XRGB8888& s, BYTE rate) {
    PixelOpDetail::Blend24(d, s, rate);
}
inline void PixBlend_RGB565A4_RGB565A4(Pixel_RGB565A4& d, const Pixel_RGB565A4& s, BYTE rate) {
    // The nibble is scaled to at most 240 before Mul with the rate, so a fully opaque A4 source
    // starts below the 255 that means all source.
    d.SetWord(PixelOpDetail::Blend565(d.Word(), s.Word(), Mul((s.a & 15u) * 16, rate)));
}
inline void PixBlend_RGB555A4_RGB555A4(Pixel_RGB555A4& d, const Pixel_RGB555A4& s, BYTE rate) {
    d.SetWord(PixelOpDetail::Blend555(d.Word(), s.Word(), Mul((s.a & 15u) * 16, rate)));
}
inline void PixBlend_ARGB8888_ARGB8888(Pixel_ARGB8888& d, const Pixel_ARGB8888& s, BYTE rate) {
    PixelOpDetail::Blend24(d, s, Mul(s.a, rate));
}
inline void PixBlend_ABGR8888_ABGR8888(Pixel_ABGR8888& d, const Pixel_ABGR8888& s, BYTE rate) {
    PixelOpDetail::Blend24(d, s, Mul(s.a, rate));
}

// ---- Blend by the source's alpha (d, s).

inline void PixAlpha_ARGB8888_RGB888(Pixel_RGB888& d, const Pixel_ARGB8888& s) {
    // The alpha byte itself is the weight: 255 takes the source colour and 0 keeps the
    // destination.
    PixelOpDetail::Blend24(d, s, s.a);
}
inline void PixAlpha_ABGR8888_BGR888(Pixel_BGR888& d, const Pixel_ABGR8888& s) {
    PixelOpDetail::Blend24(d, s, s.a);
}
inline void PixAlpha_ARGB8888_XRGB8888(Pixel_XRGB8888& d, const Pixel_ARGB8888& s) {
    PixelOpDetail::Blend24(d, s, s.a);
}
inline void PixAlpha_ABGR8888_XBGR8888(Pixel_XBGR8888& d, const Pixel_ABGR8888& s) {
    PixelOpDetail::Blend24(d, s, s.a);
}
// Weight 255: the destination takes the source's colour word.
template <class D>
requires PixelOneOf<D, Pixel_RGB565A4, Pixel_RGB565>
inline void PixAlpha_RGB565_RGB565A4(D& d, const Pixel_RGB565& s) {
    d.SetWord(PixelOpDetail::Blend565(d.Word(), s.Word(), 255));
}
// Weight 255: the source's colour, bit 15 cleared.
template <class D>
requires PixelOneOf<D, Pixel_RGB555A4, Pixel_RGB555>
inline void PixAlpha_RGB555_RGB555A4(D& d, const Pixel_RGB555& s) {
    d.SetWord(PixelOpDetail::Blend555(d.Word(), s.Word(), 255));
}
inline void PixAlpha_RGB565A4_RGB565A4(Pixel_RGB565A4& d, const Pixel_RGB565A4& s) {
    // The same 0..240 weighting as the rate forms, with no rate applied.
    d.SetWord(PixelOpDetail::Blend565(d.Word(), s.Word(), (s.a & 15u) * 16));
}
inline void PixAlpha_RGB555A4_RGB555A4(Pixel_RGB555A4& d, const Pixel_RGB555A4& s) {
    d.SetWord(PixelOpDetail::Blend555(d.Word(), s.Word(), (s.a & 15u) * 16));
}

// ---- Alpha over alpha (d, s): the source composited over the destination, both with alpha.

inline void PixAlphaOver_ARGB8888_ARGB8888(Pixel_ARGB8888& d, const Pixel_ARGB8888& s) {
    PixelOpDetail::AlphaOver32(d, s);
}
inline void PixAlphaOver_ABGR8888_ABGR8888(Pixel_ABGR8888& d, const Pixel_ABGR8888& s) {
    PixelOpDetail::AlphaOver32(d, s);
}
inline void PixAlphaOver_RGB565A4_RGB565A4(Pixel_RGB565A4& d, const Pixel_RGB565A4& s) {
    // L565 is the level function AlphaOver16 applies to each pixel's colour word.
    PixelOpDetail::AlphaOver16<Pixel_RGB565A4, L565>(d, s);
}
inline void PixAlphaOver_RGB555A4_RGB555A4(Pixel_RGB555A4& d, const Pixel_RGB555A4& s) {
    PixelOpDetail::AlphaOver16<Pixel_RGB555A4, L555>(d, s);
}

// ---- Mix with two rates (d, s, rateS, rateD): sums wrap modulo 256.

inline void PixMix_RGB888_RGB888(Pixel_RGB888& d, const Pixel_RGB888& s, BYTE rs, BYTE rd) {
    PixelOpDetail::Mix24(d, s, rs, rd);
}
inline void PixMix_BGR888_BGR888(Pixel_BGR888& d, const Pixel_BGR888& s, BYTE rs, BYTE rd) {
    PixelOpDetail::Mix24(d, s, rs, rd);
}
inline void PixMix_XRGB8888_XRGB8888(Pixel_XRGB8888& d, const Pixel_XRGB8888& s, BYTE rs, BYTE rd) {
    PixelOpDetail::Mix24(d, s, rs, rd);
}
inline void PixMix_XBGR8888_XBGR8888(Pixel_XBGR8888& d, const Pixel_XBGR8888& s, BYTE rs, BYTE rd) {
    PixelOpDetail::Mix24(d, s, rs, rd);
}
inline void PixMix_ARGB8888_RGB888(Pixel_RGB888& d, const Pixel_ARGB8888& s, BYTE rs, BYTE rd) {
    // The source alpha scales only the source weight, and rd is used as given, so a transparent
    // source still leaves Mul(rd, d) of the destination.
    PixelOpDetail::Mix24(d, s, Mul(s.a, rs), rd);
}
inline void PixMix_ABGR8888_BGR888(Pixel_BGR888& d, const Pixel_ABGR8888& s, BYTE rs, BYTE rd) {
    PixelOpDetail::Mix24(d, s, Mul(s.a, rs), rd);
}
inline void PixMix_ARGB8888_XRGB8888(Pixel_XRGB8888& d, const Pixel_ARGB8888& s, BYTE rs, BYTE rd) {
    PixelOpDetail::Mix24(d, s, Mul(s.a, rs), rd);
}
inline void PixMix_ABGR8888_XBGR8888(Pixel_XBGR8888& d, const Pixel_ABGR8888& s, BYTE rs, BYTE rd) {
    PixelOpDetail::Mix24(d, s, Mul(s.a, rs), rd);
}
inline void PixMix_RGB565_RGB565A4(Pixel_RGB565A4& d, const Pixel_RGB565& s, BYTE rs, BYTE rd) {
    // The source has no alpha, so rs is used raw, while the destination's own nibble times 16
    // scales rd.
    d.SetWord(PixelOpDetail::Mix565(d.Word(), s.Word(), rs, Mul((d.a & 15u) * 16, rd)));
}
inline void PixMix_RGB555_RGB555A4(Pixel_RGB555A4& d, const Pixel_RGB555& s, BYTE rs, BYTE rd) {
    d.SetWord(PixelOpDetail::Mix555(d.Word(), s.Word(), rs, Mul((d.a & 15u) * 16, rd)));
}
template <class S>
requires PixelOneOf<S, Pixel_RGB888, Pixel_XRGB8888>
inline void PixMix_RGB888_ARGB8888(Pixel_ARGB8888& d, const S& s, BYTE rs, BYTE rd) {
    // The 8-bit alpha twin: the destination's alpha scales its own weight, and the colour-only
    // source keeps rs.
    PixelOpDetail::Mix24(d, s, rs, Mul(d.a, rd));
}
template <class S>
requires PixelOneOf<S, Pixel_BGR888, Pixel_XBGR8888>
inline void PixMix_BGR888_ARGB8888(Pixel_ARGB8888& d, const S& s, BYTE rs, BYTE rd) {
    PixelOpDetail::Mix24(d, s, rs, Mul(d.a, rd));
}
template <class S>
requires PixelOneOf<S, Pixel_RGB888, Pixel_XRGB8888>
inline void PixMix_RGB888_ABGR8888(Pixel_ABGR8888& d, const S& s, BYTE rs, BYTE rd) {
    PixelOpDetail::Mix24(d, s, rs, Mul(d.a, rd));
}
template <class S>
requires PixelOneOf<S, Pixel_BGR888, Pixel_XBGR8888>
inline void PixMix_BGR888_ABGR8888(Pixel_ABGR8888& d, const S& s, BYTE rs, BYTE rd) {
    PixelOpDetail::Mix24(d, s, rs, Mul(d.a, rd));
}
inline void PixMix_RGB565A4_RGB565A4(Pixel_RGB565A4& d, const Pixel_RGB565A4& s, BYTE rs, BYTE rd) {
    d.SetWord(PixelOpDetail::Mix565(d.Word(), s.Word(), Mul((s.a & 15u) * 16, rs),
                                    Mul((d.a & 15u) * 16, rd)));
}
inline void PixMix_RGB555A4_RGB555A4(Pixel_RGB555A4& d, const Pixel_RGB555A4& s, BYTE rs, BYTE rd) {
    d.SetWord(PixelOpDetail::Mix555(d.Word(), s.Word(), Mul((s.a & 15u) * 16, rs),
                                    Mul((d.a & 15u) * 16, rd)));
}
inline void PixMix_ARGB8888_ARGB8888(Pixel_ARGB8888& d, const Pixel_ARGB8888& s, BYTE rs, BYTE rd) {
    // Each side is weighted by its own alpha times its rate before Mix24 adds them, so the sums
    // can wrap past 255.
    PixelOpDetail::Mix24(d, s, Mul(s.a, rs), Mul(d.a, rd));
}
inline void PixMix_ABGR8888_ABGR8888(Pixel_ABGR8888& d, const Pixel_ABGR8888& s, BYTE rs, BYTE rd) {
    PixelOpDetail::Mix24(d, s, Mul(s.a, rs), Mul(d.a, rd));
}

} // namespace Tamberlo
