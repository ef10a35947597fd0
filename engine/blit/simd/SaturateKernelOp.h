// A row-loop operation whose one-to-one rectangles go through the saturating row kernels of
// the processor's best level, and whose stretched rows go through them once gathered.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/blit/simd/SaturateKernels.h"
#include "engine/graphics/Blt.h"

namespace Tamberlo {

enum class ESaturateRow {
    Add,          // XRGB8888 onto XRGB8888, X bytes combined
    AddRate,      // XRGB8888 onto XRGB8888 by the rate
    AddAlpha,     // ARGB8888 onto XRGB8888 by the source's alpha
    AddAlphaRate, // ARGB8888 onto XRGB8888 by the rate times the source's alpha
};

template <class Base, ESaturateRow Form> struct SaturateKernelOp : Base {
    explicit SaturateKernelOp(const BltOpParam& op)
        : Base(op), kernels(&GetSaturateKernels()), gather(GetRowKernels().gather),
          rate(Form == ESaturateRow::AddAlpha ? BYTE(255) : op.rate) {}

    void RowSpan(const BYTE* s, BYTE* d, LONG n) const { RowRect(s, 0, d, 0, n, 1); }

    void Gather(const BYTE* row, const std::int32_t* columns, BYTE* out, LONG n) const {
        gather(row, columns, out, std::size_t(n));
    }

    void RowRect(const BYTE* s, std::ptrdiff_t sPitch, BYTE* d, std::ptrdiff_t dPitch, LONG n,
                 LONG m) const {
        const std::size_t count = std::size_t(n), rows = std::size_t(m);
        if constexpr (Form == ESaturateRow::Add)
            kernels->addRect(s, sPitch, d, dPitch, count, rows);
        else if constexpr (Form == ESaturateRow::AddRate)
            kernels->addRateRect(s, sPitch, d, dPitch, count, rows, rate);
        else
            kernels->addAlphaRect(s, sPitch, d, dPitch, count, rows, rate);
    }

    const SSaturateKernels* kernels;
    void (*gather)(const BYTE*, const std::int32_t*, BYTE*, std::size_t);
    BYTE rate;
};

} // namespace Tamberlo
