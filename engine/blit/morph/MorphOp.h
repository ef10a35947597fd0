// Which pixel operation each quad-mapped kind applies for each pair of pixel types. The copy,
// keyed copy and rate blend take the blitter's own operations; the blend by alpha differs
// from the blitter's: a 4-bit alpha destination keeps its alpha byte, and an opaque source
// counts as alpha 255.
#pragma once

#include "engine/blit/blend/WeightedOp.h"
#include "engine/blit/blend/WeightedOpOf.h"
#include "engine/blit/colorkey/CopyKeyOp.h"
#include "engine/blit/copy/CopyOp.h"

namespace Tamberlo {

// Fn(d, s, 255): an opaque source blended at full weight.
template <ESurfaceType S, ESurfaceType D, auto Fn>
struct PixFullWeightOp : WeightedDetail::Sizes<S, D> {
    explicit PixFullWeightOp(const BltOpParam&) {}
    void operator()(const BYTE* s, BYTE* d) const {
        Fn(WeightedDetail::At<D>(d), WeightedDetail::At<S>(s), BYTE(255));
    }
};

template <ESurfaceType S, ESurfaceType D> struct MorphAlphaOpOf;

#define ARCBOLT_MORPH_ALPHA(S, D, ...)                                                             \
    template <> struct MorphAlphaOpOf<SURFACE_##S, SURFACE_##D> { using type = __VA_ARGS__; };
#define ARCBOLT_MORPH_PIX(Form, S, D, Fn)                                                          \
    ARCBOLT_MORPH_ALPHA(S, D, Form<SURFACE_##S, SURFACE_##D, Fn>)

// Onto opaque destinations.
ARCBOLT_MORPH_ALPHA(RGB565A4, RGB565, AlphaLevelOp<SURFACE_RGB565A4, SURFACE_RGB565, L565>)
ARCBOLT_MORPH_ALPHA(RGB555A4, RGB555, AlphaLevelOp<SURFACE_RGB555A4, SURFACE_RGB555, L555>)
ARCBOLT_MORPH_ALPHA(ARGB8888, RGB888, AlphaOpOf<SURFACE_ARGB8888, SURFACE_RGB888>::type)
ARCBOLT_MORPH_ALPHA(ABGR8888, BGR888, AlphaOpOf<SURFACE_ABGR8888, SURFACE_BGR888>::type)
ARCBOLT_MORPH_ALPHA(ARGB8888, XRGB8888, AlphaOpOf<SURFACE_ARGB8888, SURFACE_XRGB8888>::type)
ARCBOLT_MORPH_ALPHA(ABGR8888, XBGR8888, AlphaOpOf<SURFACE_ABGR8888, SURFACE_XBGR8888>::type)
ARCBOLT_MORPH_PIX(PixAlphaOp, RGB565, RGB565, PixAlpha_RGB565_RGB565A4<Pixel_RGB565>)
ARCBOLT_MORPH_PIX(PixAlphaOp, RGB555, RGB555, PixAlpha_RGB555_RGB555A4<Pixel_RGB555>)
ARCBOLT_MORPH_PIX(PixFullWeightOp, RGB888, RGB888, PixBlend_RGB888_RGB888)
ARCBOLT_MORPH_PIX(PixFullWeightOp, BGR888, BGR888, PixBlend_BGR888_BGR888)
ARCBOLT_MORPH_PIX(PixFullWeightOp, XRGB8888, XRGB8888, PixBlend_XRGB8888_XRGB8888)
ARCBOLT_MORPH_PIX(PixFullWeightOp, XBGR8888, XBGR8888, PixBlend_XBGR8888_XBGR8888)

// Onto alpha destinations.
ARCBOLT_MORPH_PIX(PixAlphaOp, RGB565, RGB565A4, PixAlpha_RGB565_RGB565A4<Pixel_RGB565A4>)
ARCBOLT_MORPH_PIX(PixAlphaOp, RGB555, RGB555A4, PixAlpha_RGB555_RGB555A4<Pixel_RGB555A4>)
ARCBOLT_MORPH_PIX(PixAlphaOp, RGB565A4, RGB565A4, PixAlpha_RGB565A4_RGB565A4)
ARCBOLT_MORPH_PIX(PixAlphaOp, RGB555A4, RGB555A4, PixAlpha_RGB555A4_RGB555A4)
ARCBOLT_MORPH_PIX(PixFullWeightOp, RGB888, ARGB8888, PixBlend_RGB888_ARGB8888)
ARCBOLT_MORPH_PIX(PixFullWeightOp, BGR888, ARGB8888, PixBlend_BGR888_ARGB8888<Pixel_BGR888>)
ARCBOLT_MORPH_PIX(PixFullWeightOp, XRGB8888, ARGB8888, PixBlend_XRGB8888_ARGB8888)
ARCBOLT_MORPH_PIX(PixFullWeightOp, XBGR8888, ARGB8888, PixBlend_BGR888_ARGB8888<Pixel_XBGR8888>)
ARCBOLT_MORPH_PIX(PixFullWeightOp, RGB888, ABGR8888, PixBlend_RGB888_ABGR8888)
ARCBOLT_MORPH_PIX(PixFullWeightOp, BGR888, ABGR8888, PixBlend_BGR888_ABGR8888<Pixel_BGR888>)
ARCBOLT_MORPH_PIX(PixFullWeightOp, XRGB8888, ABGR8888, PixBlend_XRGB8888_ABGR8888)
ARCBOLT_MORPH_PIX(PixFullWeightOp, XBGR8888, ABGR8888, PixBlend_BGR888_ABGR8888<Pixel_XBGR8888>)
// The source's alpha as the weight: the rate blend at rate 255.
ARCBOLT_MORPH_PIX(PixFullWeightOp, ARGB8888, ARGB8888, PixBlend_ARGB8888_ARGB8888)
ARCBOLT_MORPH_PIX(PixFullWeightOp, ABGR8888, ABGR8888, PixBlend_ABGR8888_ABGR8888)

#undef ARCBOLT_MORPH_PIX
#undef ARCBOLT_MORPH_ALPHA

} // namespace Tamberlo
