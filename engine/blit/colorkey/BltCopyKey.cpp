/*
 * Defines the keyed copy bodies of ARCBOLT_COPY_KEY_BODIES. Each gives BltRows a CopyKeyOp, and
 * three 32-bit pairs wrap theirs in KernelRowOp with a row tag.
 */
#include "engine/blit/colorkey/BltCopyKey.h"

#include "engine/blit/RowLoop.h"
#include "engine/blit/colorkey/CopyKeyOp.h"
#include "engine/blit/simd/KernelRowOp.h"

namespace Tamberlo {

namespace {

// Every other pair uses the per-pixel keyed copy alone.
template <ESurfaceType S, ESurfaceType D> struct CopyKeyBodyOp { using type = CopyKeyOp<S, D>; };
// The wrapped op compares all four source bytes and moves all four unchanged.
template <> struct CopyKeyBodyOp<SURFACE_XRGB8888, SURFACE_XRGB8888> {
    using type =
        KernelRowOp<CopyKeyOp<SURFACE_XRGB8888, SURFACE_XRGB8888>, EKernelRow::CopyKeyWhole>;
};
// The wrapped op compares only the source's colour bytes and writes the destination with a top
// byte of 0.
template <> struct CopyKeyBodyOp<SURFACE_ARGB8888, SURFACE_XRGB8888> {
    using type =
        KernelRowOp<CopyKeyOp<SURFACE_ARGB8888, SURFACE_XRGB8888>, EKernelRow::CopyKeyColour>;
};
// Here the whole source pixel, X byte included, is compared, and the copy writes alpha 255.
template <> struct CopyKeyBodyOp<SURFACE_XRGB8888, SURFACE_ARGB8888> {
    using type =
        KernelRowOp<CopyKeyOp<SURFACE_XRGB8888, SURFACE_ARGB8888>, EKernelRow::CopyKeySetTop>;
};

} // namespace

// op.key is masked to the source type's key bits when the operation is built.
#define ARCBOLT_DEFINE_COPY_KEY_BODY(S, D)                                                         \
    int BltCopyKey_##S##_##D(CSurfaceInfo* src, CSurfaceInfo* dst, const BltInfo* info,            \
                             const BltOpParam& op) {                                               \
        return BltRows(src, dst, info, CopyKeyBodyOp<SURFACE_##S, SURFACE_##D>::type(op));         \
    }
ARCBOLT_COPY_KEY_BODIES(ARCBOLT_DEFINE_COPY_KEY_BODY)
#undef ARCBOLT_DEFINE_COPY_KEY_BODY

} // namespace Tamberlo
