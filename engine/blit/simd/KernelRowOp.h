// A row-loop operation whose one-to-one rectangles go through the row kernels of the
// processor's best level, and whose stretched rows go through them once gathered.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/blit/simd/RowKernels.h"
#include "engine/graphics/Blt.h"

namespace Tamberlo {

// Which kernel a whole 32-bit row uses, and how.
enum class EKernelRow {
    CopyWhole,      // the whole 32-bit pixel copied (same-type 32-bit copies)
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

    void RowSpan(const BYTE* s, BYTE* d, LONG n) const { RowRect(s, 0, d, 0, n, 1); }

    void Gather(const BYTE* row, const std::int32_t* columns, BYTE* out, LONG n) const {
        kernels->gather(row, columns, out, std::size_t(n));
    }

    void RowRect(const BYTE* s, std::ptrdiff_t sPitch, BYTE* d, std::ptrdiff_t dPitch, LONG n,
                 LONG m) const {
        const std::size_t count = std::size_t(n), rows = std::size_t(m);
        switch (Form) {
        case EKernelRow::CopyWhole:
            kernels->copyRect(s, sPitch, d, dPitch, count, rows, 0xFFFFFFFF, 0);
            break;
        case EKernelRow::CopyClearTop:
            kernels->copyRect(s, sPitch, d, dPitch, count, rows, 0x00FFFFFF, 0);
            break;
        case EKernelRow::CopySetTop:
            kernels->copyRect(s, sPitch, d, dPitch, count, rows, 0x00FFFFFF, 0xFF000000);
            break;
        case EKernelRow::CopyKeyWhole:
            kernels->copyKeyRect(s, sPitch, d, dPitch, count, rows, 0xFFFFFFFF, key, 0xFFFFFFFF, 0);
            break;
        case EKernelRow::CopyKeyColour:
            kernels->copyKeyRect(s, sPitch, d, dPitch, count, rows, 0x00FFFFFF, key & 0x00FFFFFF,
                                 0x00FFFFFF, 0);
            break;
        case EKernelRow::CopyKeySetTop:
            kernels->copyKeyRect(s, sPitch, d, dPitch, count, rows, 0xFFFFFFFF, key, 0x00FFFFFF,
                                 0xFF000000);
            break;
        case EKernelRow::BlendRate:
            kernels->blendRateRect(s, sPitch, d, dPitch, count, rows, rate);
            break;
        case EKernelRow::BlendAlphaRate:
            kernels->blendAlphaRect(s, sPitch, d, dPitch, count, rows, rate);
            break;
        case EKernelRow::BlendAlpha:
            kernels->blendAlphaRect(s, sPitch, d, dPitch, count, rows, 255);
            break;
        }
    }

    const SRowKernels* kernels;
    DWORD key;
    BYTE rate;
};

} // namespace Tamberlo
