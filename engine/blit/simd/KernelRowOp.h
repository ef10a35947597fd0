// A row-loop operation whose one-to-one rows go through the row kernels of the processor's
// best level; the stretched path keeps the per-pixel operation.
#pragma once

#include <cstddef>

#include "engine/blit/simd/RowKernels.h"
#include "engine/graphics/Blt.h"

namespace Tamberlo {

// Which kernel a whole 32-bit row uses, and how.
enum class EKernelRow {
    CopyClearTop,   // colour copied, top byte 0 (ARGB8888 onto XRGB8888)
    CopySetTop,     // colour copied, top byte 255 (XRGB8888 onto ARGB8888)
    CopyKeyWhole,   // whole pixel compared with the key, copied whole
    CopyKeyColour,  // colour compared with the key, copied with top byte 0
    CopyKeySetTop,  // whole pixel compared with the key, copied with top byte 255
    BlendRate,      // XRGB8888 onto XRGB8888 by the rate
    BlendAlphaRate, // ARGB8888 onto XRGB8888 by the rate times the source's alpha
    BlendAlpha,     // ARGB8888 onto XRGB8888 by the source's alpha
};

template <class Base, EKernelRow Form> struct KernelRowOp : Base {
    explicit KernelRowOp(const BltOpParam& op)
        : Base(op), kernels(&GetRowKernels()), key(op.key), rate(op.rate) {}

    void RowSpan(const BYTE* s, BYTE* d, LONG n) const {
        const std::size_t count = std::size_t(n);
        switch (Form) {
        case EKernelRow::CopyClearTop:
            kernels->copy(s, d, count, 0x00FFFFFF, 0);
            break;
        case EKernelRow::CopySetTop:
            kernels->copy(s, d, count, 0x00FFFFFF, 0xFF000000);
            break;
        case EKernelRow::CopyKeyWhole:
            kernels->copyKey(s, d, count, 0xFFFFFFFF, key, 0xFFFFFFFF, 0);
            break;
        case EKernelRow::CopyKeyColour:
            kernels->copyKey(s, d, count, 0x00FFFFFF, key & 0x00FFFFFF, 0x00FFFFFF, 0);
            break;
        case EKernelRow::CopyKeySetTop:
            kernels->copyKey(s, d, count, 0xFFFFFFFF, key, 0x00FFFFFF, 0xFF000000);
            break;
        case EKernelRow::BlendRate:
            kernels->blendRate(s, d, count, rate);
            break;
        case EKernelRow::BlendAlphaRate:
            kernels->blendAlpha(s, d, count, rate);
            break;
        case EKernelRow::BlendAlpha:
            kernels->blendAlpha(s, d, count, 255);
            break;
        }
    }

    const SRowKernels* kernels;
    DWORD key;
    BYTE rate;
};

} // namespace Tamberlo
