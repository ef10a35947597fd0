/*
 * Defines the copy bodies of ARCBOLT_COPY_BODIES plus RGB555 onto the palette type. Each hands
 * BltRows one pixel operation: CopyOp by default, with three 32-bit pairs wrapped in KernelRowOp.
 */
#include "engine/blit/copy/BltCopy.h"

#include "engine/blit/RowLoop.h"
#include "engine/blit/copy/CopyOp.h"
#include "engine/blit/simd/KernelRowOp.h"
#include "engine/graphics/BlendTable.h"

namespace Tamberlo {

namespace {

// Two-byte pixels become one-byte indices. The 0x7FFF mask drops bit 15, so the table index stays
// below 32768.
struct CopyToPaletteOp {
    static constexpr int kSrcBytes = 2;
    static constexpr int kDstBytes = 1;
    void operator()(const BYTE* s, BYTE* d) const {
        *d = Rgb555ToPaletteTable[PixelDetail::Load16(s) & 0x7FFF];
    }
};

// Pairs without a specialization use CopyOp directly.
template <ESurfaceType S, ESurfaceType D> struct CopyBodyOp { using type = CopyOp<S, D>; };
template <> struct CopyBodyOp<SURFACE_XRGB8888, SURFACE_XRGB8888> {
    using type = KernelRowOp<CopyOp<SURFACE_XRGB8888, SURFACE_XRGB8888>, EKernelRow::CopyWhole>;
};
// The wrapped CopyOp writes the colour with a top byte of 0, dropping alpha.
template <> struct CopyBodyOp<SURFACE_ARGB8888, SURFACE_XRGB8888> {
    using type = KernelRowOp<CopyOp<SURFACE_ARGB8888, SURFACE_XRGB8888>, EKernelRow::CopyClearTop>;
};
// The wrapped CopyOp writes 255 into the top byte, since the source has no alpha.
template <> struct CopyBodyOp<SURFACE_XRGB8888, SURFACE_ARGB8888> {
    using type = KernelRowOp<CopyOp<SURFACE_XRGB8888, SURFACE_ARGB8888>, EKernelRow::CopySetTop>;
};

} // namespace

// CopyOp's constructor ignores op.
#define ARCBOLT_DEFINE_COPY_BODY(S, D)                                                             \
    int BltCopy_##S##_##D(CSurfaceInfo* src, CSurfaceInfo* dst, const BltInfo* info,               \
                          const BltOpParam& op) {                                                  \
        return BltRows(src, dst, info, CopyBodyOp<SURFACE_##S, SURFACE_##D>::type(op));            \
    }
ARCBOLT_COPY_BODIES(ARCBOLT_DEFINE_COPY_BODY)
#undef ARCBOLT_DEFINE_COPY_BODY

int BltCopy_RGB555_PAL8(CSurfaceInfo* src, CSurfaceInfo* dst, const BltInfo* info,
                        const BltOpParam&) {
    // The palette op needs no parameters, so op goes unused.
    return BltRows(src, dst, info, CopyToPaletteOp{});
}

} // namespace Tamberlo
