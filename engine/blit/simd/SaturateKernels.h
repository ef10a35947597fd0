// Row kernels of the saturating add onto XRGB8888 (the light effects of a frame): whole
// rectangles of 32-bit pixels, with SSE2, AVX2 and AVX-512 forms chosen at run time at the level of
// the other row kernels. Every form gives exactly the result of the portable per-pixel operations;
// pointers need no alignment. Source and destination must not overlap.
#pragma once

#include <cstddef>

#include "engine/blit/simd/RowKernels.h"
#include "platform/WinTypes.h"

namespace Tamberlo {

struct SSaturateKernels {
    // XRGB8888 onto XRGB8888: every colour byte min(d + s, 255); the X bytes added modulo 256.
    void (*addRect)(const BYTE* s, std::ptrdiff_t sPitch, BYTE* d, std::ptrdiff_t dPitch,
                    std::size_t n, std::size_t m);
    // XRGB8888 onto XRGB8888 by a rate: every colour byte min(d + Mul(rate, s), 255); the
    // destination's X byte kept.
    void (*addRateRect)(const BYTE* s, std::ptrdiff_t sPitch, BYTE* d, std::ptrdiff_t dPitch,
                        std::size_t n, std::size_t m, BYTE rate);
    // ARGB8888 onto XRGB8888: with w = Mul(rate, source alpha), every colour byte
    // min(d + Mul(w, s), 255); the destination's X byte kept. Rate 255 scales by the alpha
    // alone.
    void (*addAlphaRect)(const BYTE* s, std::ptrdiff_t sPitch, BYTE* d, std::ptrdiff_t dPitch,
                         std::size_t n, std::size_t m, BYTE rate);
};

// The kernels of a level; null when the processor lacks it.
const SSaturateKernels* GetSaturateKernels(ERowKernelLevel level);

// The kernels of the best level (GetBestRowKernelLevel).
const SSaturateKernels& GetSaturateKernels();

} // namespace Tamberlo
