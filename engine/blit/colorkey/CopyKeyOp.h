// The pixel operation of the colour-keyed copy: a source pixel equal to the key leaves the
// destination untouched; any other is copied as the copy kind copies it.
#pragma once

#include "engine/blit/copy/CopyOp.h"
#include "engine/graphics/SurfaceInfo.h"

namespace Tamberlo {

// The bits of a stored source pixel that the key test compares, and the same bits of the
// packed key: the 16-bit colour word; the three bytes of the 24-bit types and the colour of
// ARGB8888 and ABGR8888 (alpha takes no part); the whole XRGB8888 and XBGR8888 pixel, X byte
// included, so a pixel with a non-zero X byte never matches.
template <ESurfaceType S> struct KeyBits {
    static constexpr bool k16 = S == SURFACE_RGB565 || S == SURFACE_RGB555 ||
                                S == SURFACE_RGB565A4 || S == SURFACE_RGB555A4;
    static constexpr bool k24 = S == SURFACE_RGB888 || S == SURFACE_BGR888;
    static constexpr bool kWhole = S == SURFACE_XRGB8888 || S == SURFACE_XBGR8888;
    static constexpr DWORD kMask = k16 ? 0xFFFFu : kWhole ? 0xFFFFFFFFu : 0xFFFFFFu;

    static DWORD Pixel(const BYTE* p) {
        if constexpr (k16)
            return PixelDetail::Load16(p);
        else if constexpr (k24)
            return p[0] | DWORD(p[1]) << 8 | DWORD(p[2]) << 16;
        else
            return PixelDetail::Load32(p) & kMask;
    }
};

template <ESurfaceType S, ESurfaceType D> struct CopyKeyOp {
    static constexpr int kSrcBytes = CopyOp<S, D>::kSrcBytes;
    static constexpr int kDstBytes = CopyOp<S, D>::kDstBytes;

    explicit CopyKeyOp(DWORD packedKey) : key(packedKey & KeyBits<S>::kMask) {}
    explicit CopyKeyOp(const BltOpParam& op) : CopyKeyOp(op.key) {}
    void operator()(const BYTE* s, BYTE* d) const {
        if (KeyBits<S>::Pixel(s) != key) CopyOp<S, D>::Apply(s, d);
    }

    DWORD key;
};

} // namespace Tamberlo
