// The pixel operations of the alpha, blend and mix kinds as row-loop operations: adaptors
// around the per-pixel operations, the level forms of the 16-bit opaque destinations, and the
// colour-key test in front of any of them.
#pragma once

#include "engine/blit/colorkey/CopyKeyOp.h"
#include "engine/graphics/BlendTable.h"
#include "engine/graphics/Blt.h"
#include "engine/graphics/PixelWeighted.h"
#include "engine/graphics/SurfaceInfo.h"

namespace Tamberlo {

namespace WeightedDetail {

template <ESurfaceType T> inline PixelOf<T>& At(BYTE* p) {
    return *reinterpret_cast<PixelOf<T>*>(p);
}
template <ESurfaceType T> inline const PixelOf<T>& At(const BYTE* p) {
    return *reinterpret_cast<const PixelOf<T>*>(p);
}

template <ESurfaceType S, ESurfaceType D> struct Sizes {
    static constexpr int kSrcBytes = GetSurfaceBytesPerPixel(S);
    static constexpr int kDstBytes = GetSurfaceBytesPerPixel(D);
};

using LevelFn = WORD (*)(unsigned, unsigned);

} // namespace WeightedDetail

// Fn(d, s): blend by the source's own alpha.
template <ESurfaceType S, ESurfaceType D, auto Fn> struct PixAlphaOp : WeightedDetail::Sizes<S, D> {
    explicit PixAlphaOp(const BltOpParam&) {}
    void operator()(const BYTE* s, BYTE* d) const {
        Fn(WeightedDetail::At<D>(d), WeightedDetail::At<S>(s));
    }
};

// Fn(d, s, rate).
template <ESurfaceType S, ESurfaceType D, auto Fn> struct PixRateOp : WeightedDetail::Sizes<S, D> {
    explicit PixRateOp(const BltOpParam& op) : rate(op.rate) {}
    void operator()(const BYTE* s, BYTE* d) const {
        Fn(WeightedDetail::At<D>(d), WeightedDetail::At<S>(s), rate);
    }
    BYTE rate;
};

// Fn(d, s, source rate, destination rate).
template <ESurfaceType S, ESurfaceType D, auto Fn>
struct PixTwoRateOp : WeightedDetail::Sizes<S, D> {
    explicit PixTwoRateOp(const BltOpParam& op) : srcRate(op.srcRate), dstRate(op.dstRate) {}
    void operator()(const BYTE* s, BYTE* d) const {
        Fn(WeightedDetail::At<D>(d), WeightedDetail::At<S>(s), srcRate, dstRate);
    }
    BYTE srcRate, dstRate;
};

// A 4-bit alpha source onto its opaque 16-bit twin, weighed in fifteenths by its alpha:
// d = L(a, c) + L(15 - a, d).
template <ESurfaceType S, ESurfaceType D, WeightedDetail::LevelFn L>
struct AlphaLevelOp : WeightedDetail::Sizes<S, D> {
    explicit AlphaLevelOp(const BltOpParam&) {}
    void operator()(const BYTE* s, BYTE* d) const {
        const unsigned a = s[2] & 15u;
        const WORD c = PixelDetail::Load16(s);
        PixelDetail::Store16(d, WORD(L(a, c) + L(15 - a, PixelDetail::Load16(d))));
    }
};

// Same-type 16-bit blend by a rate, in fifteenths: a destination equal to its source stays;
// otherwise d = L(15 - l, d) + L(l, s) with l = rate >> 4.
template <ESurfaceType T, WeightedDetail::LevelFn L>
struct BlendLevelOp : WeightedDetail::Sizes<T, T> {
    explicit BlendLevelOp(const BltOpParam& op) : level(op.rate >> 4) {}
    void operator()(const BYTE* s, BYTE* d) const {
        const WORD sw = PixelDetail::Load16(s), dw = PixelDetail::Load16(d);
        if (sw == dw) return;
        PixelDetail::Store16(d, WORD(L(15 - level, dw) + L(level, sw)));
    }
    unsigned level;
};

// A 4-bit alpha source onto its opaque twin by a rate: l = Mul(rate, 16a) >> 4,
// d = L(l, c) + L(15 - l, d).
template <ESurfaceType S, ESurfaceType D, WeightedDetail::LevelFn L>
struct BlendAlphaLevelOp : WeightedDetail::Sizes<S, D> {
    explicit BlendAlphaLevelOp(const BltOpParam& op) : rate(op.rate) {}
    void operator()(const BYTE* s, BYTE* d) const {
        const unsigned l = Mul(rate, (s[2] & 15u) * 16) >> 4;
        const WORD c = PixelDetail::Load16(s);
        PixelDetail::Store16(d, WORD(L(l, c) + L(15 - l, PixelDetail::Load16(d))));
    }
    BYTE rate;
};

// Same-type 16-bit mix: d = L(rateS >> 4, s) + L(rateD >> 4, d), added whole.
template <ESurfaceType T, WeightedDetail::LevelFn L>
struct MixLevelOp : WeightedDetail::Sizes<T, T> {
    explicit MixLevelOp(const BltOpParam& op)
        : srcLevel(op.srcRate >> 4), dstLevel(op.dstRate >> 4) {}
    void operator()(const BYTE* s, BYTE* d) const {
        PixelDetail::Store16(
            d, WORD(L(srcLevel, PixelDetail::Load16(s)) + L(dstLevel, PixelDetail::Load16(d))));
    }
    unsigned srcLevel, dstLevel;
};

// A 4-bit alpha source onto its opaque twin mixed: ls = Mul(rateS, 16a) >> 4, the destination
// counting as opaque, ld = Mul(rateD, 240) >> 4.
template <ESurfaceType S, ESurfaceType D, WeightedDetail::LevelFn L>
struct MixAlphaLevelOp : WeightedDetail::Sizes<S, D> {
    explicit MixAlphaLevelOp(const BltOpParam& op)
        : srcRate(op.srcRate), dstLevel(Mul(op.dstRate, 240) >> 4) {}
    void operator()(const BYTE* s, BYTE* d) const {
        const unsigned ls = Mul(srcRate, (s[2] & 15u) * 16) >> 4;
        PixelDetail::Store16(
            d, WORD(L(ls, PixelDetail::Load16(s)) + L(dstLevel, PixelDetail::Load16(d))));
    }
    BYTE srcRate;
    unsigned dstLevel;
};

// Op applied only where the source pixel is not the colour key of the source type. It holds
// Op rather than deriving from it, so that no whole-row form of Op can skip the key test.
template <ESurfaceType S, class Op> struct KeyedOp {
    static constexpr int kSrcBytes = Op::kSrcBytes;
    static constexpr int kDstBytes = Op::kDstBytes;

    explicit KeyedOp(const BltOpParam& op) : inner(op), key(op.key & KeyBits<S>::kMask) {}
    void operator()(const BYTE* s, BYTE* d) const {
        if (KeyBits<S>::Pixel(s) != key) inner(s, d);
    }

    Op inner;
    DWORD key;
};

} // namespace Tamberlo
