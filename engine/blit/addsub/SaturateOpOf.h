// Which operation each saturating kind applies for each pair of pixel types.
#pragma once

#include "engine/blit/addsub/SaturateOp.h"
#include "engine/blit/simd/SaturateKernelOp.h"

namespace Tamberlo {

// Kinds 2 and 3.
template <ESurfaceType S, ESurfaceType D, ESat Op> struct SaturateOpOf {
    using type = SaturateOp<S, D, Op>;
};
// Same-type RGB565, add or subtract, takes the pair form: a 5-pixel row whose destination sits 2
// bytes past a 32-bit boundary gets one single pixel, then two pairs.
template <ESat Op> struct SaturateOpOf<SURFACE_RGB565, SURFACE_RGB565, Op> {
    using type = SaturatePairOp<SURFACE_RGB565, Op>;
};
// RGB555 pairs also drop bit 15 of both source words before combining, as single pixels do.
template <ESat Op> struct SaturateOpOf<SURFACE_RGB555, SURFACE_RGB555, Op> {
    using type = SaturatePairOp<SURFACE_RGB555, Op>;
};
// The adds onto XRGB8888 run on the row kernels.
template <> struct SaturateOpOf<SURFACE_XRGB8888, SURFACE_XRGB8888, ESat::Add> {
    using type = SaturateKernelOp<SaturateOp<SURFACE_XRGB8888, SURFACE_XRGB8888, ESat::Add>,
                                  ESaturateRow::Add>;
};
// The wrapped SaturateOp scales each source by its 8-bit alpha, since kByAlpha holds for ARGB8888
// onto XRGB8888.
template <> struct SaturateOpOf<SURFACE_ARGB8888, SURFACE_XRGB8888, ESat::Add> {
    using type = SaturateKernelOp<SaturateOp<SURFACE_ARGB8888, SURFACE_XRGB8888, ESat::Add>,
                                  ESaturateRow::AddAlpha>;
};

// Kinds 6 and 7.
template <ESurfaceType S, ESurfaceType D, ESat Op> struct SaturateRateOpOf {
    using type = SaturateRateOp<S, D, Op>;
};
// Both words of a pair use the level rate >> 4 that single pixels get, for example 12 for rate
// 200.
template <ESat Op> struct SaturateRateOpOf<SURFACE_RGB565, SURFACE_RGB565, Op> {
    using type = SaturateRatePairOp<SURFACE_RGB565, Op>;
};
template <ESat Op> struct SaturateRateOpOf<SURFACE_RGB555, SURFACE_RGB555, Op> {
    using type = SaturateRatePairOp<SURFACE_RGB555, Op>;
};
template <> struct SaturateRateOpOf<SURFACE_XRGB8888, SURFACE_XRGB8888, ESat::Add> {
    using type = SaturateKernelOp<SaturateRateOp<SURFACE_XRGB8888, SURFACE_XRGB8888, ESat::Add>,
                                  ESaturateRow::AddRate>;
};
// The wrapped SaturateRateOp weights each source by Mul(rate, alpha); subtracts onto XRGB8888 have
// no kernel choice.
template <> struct SaturateRateOpOf<SURFACE_ARGB8888, SURFACE_XRGB8888, ESat::Add> {
    using type = SaturateKernelOp<SaturateRateOp<SURFACE_ARGB8888, SURFACE_XRGB8888, ESat::Add>,
                                  ESaturateRow::AddAlphaRate>;
};

} // namespace Tamberlo
