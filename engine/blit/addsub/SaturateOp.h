// The pixel operations of the saturating add and subtract kinds as row-loop operations: the
// source scaled (by its own alpha, by a rate, or both), then added into or subtracted from the
// destination channel by channel, each channel clamped at its top or at 0.
#pragma once

#include <cstdint>

#include "engine/graphics/BlendTable.h"
#include "engine/graphics/Blt.h"
#include "engine/graphics/PixelSaturate.h"
#include "engine/graphics/SurfaceInfo.h"

namespace Tamberlo {

enum class ESat { Add, Sub };

namespace SaturateDetail {

template <ESurfaceType T> inline PixelOf<T>& At(BYTE* p) {
    return *reinterpret_cast<PixelOf<T>*>(p);
}
template <ESurfaceType T> inline const PixelOf<T>& At(const BYTE* p) {
    return *reinterpret_cast<const PixelOf<T>*>(p);
}

constexpr bool Is565(ESurfaceType t) {
    return t == SURFACE_RGB565 || t == SURFACE_RGB565A4;
}
constexpr bool Is555(ESurfaceType t) {
    return t == SURFACE_RGB555 || t == SURFACE_RGB555A4;
}
constexpr bool Is16(ESurfaceType t) {
    return Is565(t) || Is555(t);
}
constexpr bool IsA4(ESurfaceType t) {
    return t == SURFACE_RGB565A4 || t == SURFACE_RGB555A4;
}
constexpr bool IsA8(ESurfaceType t) {
    return t == SURFACE_ARGB8888 || t == SURFACE_ABGR8888;
}
constexpr bool IsX(ESurfaceType t) {
    return t == SURFACE_XRGB8888 || t == SURFACE_XBGR8888;
}
constexpr bool Is24(ESurfaceType t) {
    return t == SURFACE_RGB888 || t == SURFACE_BGR888;
}
// Blue in byte 0: RGB888, XRGB8888, ARGB8888.
constexpr bool IsBlueFirst(ESurfaceType t) {
    return t == SURFACE_RGB888 || t == SURFACE_XRGB8888 || t == SURFACE_ARGB8888;
}

inline WORD Level(ESurfaceType t, unsigned k, unsigned word) {
    return Is565(t) ? L565(k, word) : L555(k, word);
}

// A copy of source pixel s with its colour scaled: 16-bit words by level k, byte channels by
// weight w (Mul(w, c)). The copy's alpha or X byte is 0.
template <ESurfaceType S> inline PixelOf<S> ScaledByLevel(const PixelOf<S>& s, unsigned k) {
    PixelOf<S> t{};
    t.SetWord(Level(S, k, s.Word()));
    return t;
}
template <ESurfaceType S> inline PixelOf<S> ScaledByWeight(const PixelOf<S>& s, unsigned w) {
    PixelOf<S> t{};
    t.r = Mul(w, s.r);
    t.g = Mul(w, s.g);
    t.b = Mul(w, s.b);
    return t;
}

// The source scaled by its own alpha (the 4-bit alpha taken & 15).
template <ESurfaceType S> inline PixelOf<S> ScaledByAlpha(const PixelOf<S>& s) {
    if constexpr (IsA4(S))
        return ScaledByLevel<S>(s, s.a & 15u);
    else
        return ScaledByWeight<S>(s, s.a);
}

// The source scaled by a rate: 16-bit opaque words at level rate >> 4, opaque bytes by the
// rate, alpha sources by the weight Mul(rate, alpha) (4-bit alphas as 16 * alpha, the level
// being the weight >> 4).
template <ESurfaceType S> inline PixelOf<S> ScaledByRate(const PixelOf<S>& s, BYTE rate) {
    if constexpr (IsA4(S))
        return ScaledByLevel<S>(s, Mul(rate, (s.a & 15u) * 16) >> 4);
    else if constexpr (Is16(S))
        return ScaledByLevel<S>(s, rate >> 4u);
    else if constexpr (IsA8(S))
        return ScaledByWeight<S>(s, Mul(rate, s.a));
    else
        return ScaledByWeight<S>(s, rate);
}

// Adds or subtracts the colour of (an already scaled) source pixel s into d. Pairs of one
// layout use the bit-parallel forms: the same-type XRGB8888 and XBGR8888 form takes the whole
// word, so an X byte of the source is combined modulo 256 (a scaled copy has 0 there and the
// destination keeps its own). A destination with 8-bit alpha becomes opaque; one with 4-bit
// alpha keeps its alpha and spare bytes; the X byte of an opaque-twin destination is kept.
template <ESurfaceType S, ESurfaceType D, ESat Op>
inline void Combine(const PixelOf<S>& s, PixelOf<D>& d) {
    constexpr bool add = Op == ESat::Add;
    if constexpr (D == SURFACE_RGB565) {
        d.SetWord(add ? SatAdd565(d.Word(), s.Word()) : SatSub565(d.Word(), s.Word()));
    } else if constexpr (D == SURFACE_RGB555) {
        // A source's bit 15 carries nothing and is dropped; the destination's passes through.
        const WORD b = WORD(s.Word() & 0x7FFF);
        d.SetWord(add ? SatAdd555(d.Word(), b) : SatSub555(d.Word(), b));
    } else if constexpr (D == SURFACE_RGB565A4) {
        if constexpr (add)
            PixAdd_RGB565_RGB565A4(d, s);
        else
            PixSub_RGB565_RGB565A4(d, s);
    } else if constexpr (D == SURFACE_RGB555A4) {
        if constexpr (add)
            PixAdd_RGB555_RGB555A4(d, s);
        else
            PixSub_RGB555_RGB555A4(d, s);
    } else if constexpr (Is24(D)) {
        const DWORD a = d.Value24(), b = s.Value24();
        d.SetValue24(add ? SatAdd24(a, b) : SatSub24(a, b));
    } else if constexpr (IsX(D)) {
        const DWORD a = d.Value(), b = S == D ? s.Value() : s.Value24();
        d.SetValue(add ? SatAdd24(a, b) : SatSub24(a, b));
    } else if constexpr (D == SURFACE_ARGB8888) {
        if constexpr (IsBlueFirst(S)) {
            if constexpr (add)
                PixAdd_RGB888_ARGB8888(d, s);
            else
                PixSub_RGB888_ARGB8888(d, s);
        } else {
            if constexpr (add)
                PixAdd_BGR888_ARGB8888(d, s);
            else
                PixSub_BGR888_ARGB8888(d, s);
        }
    } else {
        static_assert(D == SURFACE_ABGR8888);
        if constexpr (IsBlueFirst(S)) {
            if constexpr (add)
                PixAdd_RGB888_ABGR8888(d, s);
            else
                PixSub_RGB888_ABGR8888(d, s);
        } else {
            if constexpr (add)
                PixAdd_BGR888_ABGR8888(d, s);
            else
                PixSub_BGR888_ABGR8888(d, s);
        }
    }
}

// Two 16-bit pixels of one opaque type in one 32-bit value, the first in the low half.
template <ESurfaceType T, ESat Op> inline DWORD CombinePair(DWORD a, DWORD b) {
    if constexpr (T == SURFACE_RGB565) {
        return Op == ESat::Add ? SatAdd565x2(a, b) : SatSub565x2(a, b);
    } else {
        b &= 0x7FFF7FFFu;
        return Op == ESat::Add ? SatAdd555x2(a, b) : SatSub555x2(a, b);
    }
}

template <ESurfaceType S, ESurfaceType D> struct Sizes {
    static constexpr int kSrcBytes = GetSurfaceBytesPerPixel(S);
    static constexpr int kDstBytes = GetSurfaceBytesPerPixel(D);
};

// A whole 1:1 row of a same-type RGB565 or RGB555 operation in pixel pairs: a leading single
// pixel where the destination is not 32-bit aligned, then two pixels per 32-bit word, then a
// trailing single pixel. scalePair turns two source words into their scaled pair.
template <ESurfaceType T, ESat Op, class Single, class ScalePair>
inline void PairRow(const BYTE* s, BYTE* d, LONG n, const Single& single,
                    const ScalePair& scalePair) {
    LONG i = 0;
    if (n > 0 && (reinterpret_cast<std::uintptr_t>(d) & 2) != 0) {
        single(s, d);
        i = 1;
    }
    for (; i + 2 <= n; i += 2) {
        BYTE* dp = d + i * 2;
        PixelDetail::Store32(dp, CombinePair<T, Op>(PixelDetail::Load32(dp),
                                                    scalePair(PixelDetail::Load32(s + i * 2))));
    }
    if (i < n) single(s + i * 2, d + i * 2);
}

} // namespace SaturateDetail

// Kinds 2 and 3: the source as it is, except that an alpha source onto its opaque twin is
// first scaled by its own alpha.
template <ESurfaceType S, ESurfaceType D, ESat Op> struct SaturateOp : SaturateDetail::Sizes<S, D> {
    static constexpr bool kByAlpha = (SaturateDetail::IsA4(S) && !SaturateDetail::IsA4(D)) ||
                                     (SaturateDetail::IsA8(S) && !SaturateDetail::IsA8(D));

    explicit SaturateOp(const BltOpParam&) {}
    void operator()(const BYTE* s, BYTE* d) const {
        using namespace SaturateDetail;
        if constexpr (kByAlpha)
            Combine<S, D, Op>(ScaledByAlpha<S>(At<S>(s)), At<D>(d));
        else
            Combine<S, D, Op>(At<S>(s), At<D>(d));
    }
};

// Same-type RGB565 and RGB555 of kinds 2 and 3, two pixels per 32-bit word in 1:1 rows.
template <ESurfaceType T, ESat Op> struct SaturatePairOp : SaturateOp<T, T, Op> {
    using SaturateOp<T, T, Op>::SaturateOp;
    void RowSpan(const BYTE* s, BYTE* d, LONG n) const {
        SaturateDetail::PairRow<T, Op>(s, d, n, *this, [](DWORD v) { return v; });
    }
};

// Kinds 6 and 7: the source scaled by the rate (alpha sources by the rate times their alpha).
template <ESurfaceType S, ESurfaceType D, ESat Op>
struct SaturateRateOp : SaturateDetail::Sizes<S, D> {
    explicit SaturateRateOp(const BltOpParam& op) : rate(op.rate) {}
    void operator()(const BYTE* s, BYTE* d) const {
        using namespace SaturateDetail;
        Combine<S, D, Op>(ScaledByRate<S>(At<S>(s), rate), At<D>(d));
    }
    BYTE rate;
};

// Same-type RGB565 and RGB555 of kinds 6 and 7: both words of a pair scaled at the one level
// rate >> 4 that single pixels get, so a row's result does not depend on its alignment.
template <ESurfaceType T, ESat Op> struct SaturateRatePairOp : SaturateRateOp<T, T, Op> {
    using SaturateRateOp<T, T, Op>::SaturateRateOp;
    void RowSpan(const BYTE* s, BYTE* d, LONG n) const {
        const unsigned k = this->rate >> 4u;
        SaturateDetail::PairRow<T, Op>(s, d, n, *this, [k](DWORD v) {
            return DWORD(SaturateDetail::Level(T, k, v & 0xFFFF)) |
                   DWORD(SaturateDetail::Level(T, k, v >> 16)) << 16;
        });
    }
};

} // namespace Tamberlo
