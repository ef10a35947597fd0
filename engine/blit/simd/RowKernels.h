// Row kernels for the hot 32-bit pairs: whole rows of n pixels at a time, with SSE2, AVX2 and
// AVX-512 forms chosen at run time. Every form gives exactly the result of the portable per-pixel
// operations; pointers need no alignment. Source and destination rows must not overlap.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/WinTypes.h"

namespace Tamberlo {

enum class ERowKernelLevel {
    Portable = 0,
    SSE2 = 1,
    AVX2 = 2,
    AVX512 = 3, // AVX-512 F and BW
};

struct SRowKernels {
    // d = (s & andMask) | orMask per 32-bit pixel: 0xFFFFFFFF, 0 copies whole pixels;
    // 0x00FFFFFF, 0 clears the X byte; 0x00FFFFFF, 0xFF000000 makes the alpha opaque.
    void (*copy)(const BYTE* s, BYTE* d, std::size_t n, DWORD andMask, DWORD orMask);
    // As copy, but a pixel with (s & keyMask) == key leaves d untouched. Branch-free.
    void (*copyKey)(const BYTE* s, BYTE* d, std::size_t n, DWORD keyMask, DWORD key, DWORD andMask,
                    DWORD orMask);
    // XRGB8888 onto XRGB8888 with one weight: where the colours differ, each channel becomes
    // Mul(rate, s) + Inv(rate, d) and the X byte 0; pixels of equal colour stay as they are.
    void (*blendRate)(const BYTE* s, BYTE* d, std::size_t n, BYTE rate);
    // ARGB8888 onto XRGB8888: as blendRate with the weight Mul(source alpha, rate) per pixel;
    // rate 255 is the alpha blend.
    void (*blendAlpha)(const BYTE* s, BYTE* d, std::size_t n, BYTE rate);

    // The same four over m rows of n pixels: source rows sPitch bytes apart, destination rows
    // dPitch bytes apart. The masks, key and rate are set up once for the whole rectangle.
    void (*copyRect)(const BYTE* s, std::ptrdiff_t sPitch, BYTE* d, std::ptrdiff_t dPitch,
                     std::size_t n, std::size_t m, DWORD andMask, DWORD orMask);
    void (*copyKeyRect)(const BYTE* s, std::ptrdiff_t sPitch, BYTE* d, std::ptrdiff_t dPitch,
                        std::size_t n, std::size_t m, DWORD keyMask, DWORD key, DWORD andMask,
                        DWORD orMask);
    void (*blendRateRect)(const BYTE* s, std::ptrdiff_t sPitch, BYTE* d, std::ptrdiff_t dPitch,
                          std::size_t n, std::size_t m, BYTE rate);
    void (*blendAlphaRect)(const BYTE* s, std::ptrdiff_t sPitch, BYTE* d, std::ptrdiff_t dPitch,
                           std::size_t n, std::size_t m, BYTE rate);

    // out[i] = the 32-bit pixel at byte offset columns[i] of row, for n pixels: the sampled
    // source pixels of a stretched row, gathered for the kernels above.
    void (*gather)(const BYTE* row, const std::int32_t* columns, BYTE* out, std::size_t n);
    // Rows of a halved stretch: for each r < m, out + r * outPitch receives pixel 2i of the row
    // at s + rows[r] as its pixel i, for n pixels; no pixel past 2n - 2 of a row is read.
    void (*gatherHalve)(const BYTE* s, const std::ptrdiff_t* rows, std::size_t m, BYTE* out,
                        std::ptrdiff_t outPitch, std::size_t n);
    // The same for a doubled stretch: pixel i / 2 of the row; none past (n - 1) / 2 is read.
    void (*gatherDouble)(const BYTE* s, const std::ptrdiff_t* rows, std::size_t m, BYTE* out,
                         std::ptrdiff_t outPitch, std::size_t n);
};

// The kernels of a level; null when the processor lacks it.
const SRowKernels* GetRowKernels(ERowKernelLevel level);

// The best level the processor has, probed once.
ERowKernelLevel GetBestRowKernelLevel();

// The kernels of the best level.
const SRowKernels& GetRowKernels();

} // namespace Tamberlo
