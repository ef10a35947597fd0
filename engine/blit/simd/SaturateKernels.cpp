#include "engine/blit/simd/SaturateKernels.h"

#include "engine/graphics/BlendTable.h"
#include "engine/graphics/PixelSaturate.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define ARCBOLT_X86 1
#endif

namespace Tamberlo {

namespace {

// ---- Portable forms: the per-pixel operations, one pixel at a time. The accelerated forms
// use them for a row's last pixels (fewer than one vector step).

struct AddPixel {
    void operator()(const BYTE* s, BYTE* d) const {
        PixelDetail::Store32(d, SatAdd24(PixelDetail::Load32(d), PixelDetail::Load32(s)));
    }
};

struct AddRatePixel {
    BYTE rate;
    void operator()(const BYTE* s, BYTE* d) const {
        PixAddRate_XRGB8888_XRGB8888(*reinterpret_cast<Pixel_XRGB8888*>(d),
                                     *reinterpret_cast<const Pixel_XRGB8888*>(s), rate);
    }
};

struct AddAlphaPixel {
    BYTE rate;
    void operator()(const BYTE* s, BYTE* d) const {
        const Pixel_ARGB8888& p = *reinterpret_cast<const Pixel_ARGB8888*>(s);
        Pixel_ARGB8888 weighted = p;
        weighted.a = Mul(rate, p.a);
        PixAddAlpha_ARGB8888_XRGB8888(*reinterpret_cast<Pixel_XRGB8888*>(d), weighted);
    }
};

template <class Pixel>
void PixelsFrom(std::size_t i, const BYTE* s, BYTE* d, std::size_t n, const Pixel& pixel) {
    for (; i < n; ++i) pixel(s + i * 4, d + i * 4);
}

template <class Pixel>
void PortableRect(const BYTE* s, std::ptrdiff_t sPitch, BYTE* d, std::ptrdiff_t dPitch,
                  std::size_t n, std::size_t m, const Pixel& pixel) {
    for (; m > 0; --m, s += sPitch, d += dPitch) PixelsFrom(0, s, d, n, pixel);
}

void AddRectPortable(const BYTE* s, std::ptrdiff_t sPitch, BYTE* d, std::ptrdiff_t dPitch,
                     std::size_t n, std::size_t m) {
    PortableRect(s, sPitch, d, dPitch, n, m, AddPixel{});
}
void AddRateRectPortable(const BYTE* s, std::ptrdiff_t sPitch, BYTE* d, std::ptrdiff_t dPitch,
                         std::size_t n, std::size_t m, BYTE rate) {
    PortableRect(s, sPitch, d, dPitch, n, m, AddRatePixel{rate});
}
void AddAlphaRectPortable(const BYTE* s, std::ptrdiff_t sPitch, BYTE* d, std::ptrdiff_t dPitch,
                          std::size_t n, std::size_t m, BYTE rate) {
    PortableRect(s, sPitch, d, dPitch, n, m, AddAlphaPixel{rate});
}

const SSaturateKernels kPortable = {AddRectPortable, AddRateRectPortable, AddAlphaRectPortable};

#ifdef ARCBOLT_X86

// Saturating byte add is one instruction; scaling widens the bytes to 16-bit lanes, multiplies
// and divides by 255 as (v * 0x8081) >> 23, exact for v <= 65535, which is the table's
// floor(x * w / 255). Each step combines one vector of source pixels S with the destination
// pixels D; a row's last pixels (fewer than one step) go through the per-pixel operation.
#define ARCBOLT_INLINE __attribute__((always_inline)) inline
#define ARCBOLT_AVX2 __attribute__((target("avx2")))

// ---- SSE2: four pixels per step.

ARCBOLT_INLINE __m128i Div255(__m128i v) {
    return _mm_srli_epi16(_mm_mulhi_epu16(v, _mm_set1_epi16(short(0x8081))), 7);
}

// Colour bytes added with saturation, X bytes with wrap-around.
ARCBOLT_INLINE __m128i AddStep(__m128i S, __m128i D, __m128i colour) {
    return _mm_or_si128(_mm_and_si128(colour, _mm_adds_epu8(S, D)),
                        _mm_andnot_si128(colour, _mm_add_epi8(S, D)));
}

// Colour bytes scaled by the one weight w (in every 16-bit lane), the source's X bytes dropped.
ARCBOLT_INLINE __m128i AddRateStep(__m128i S, __m128i D, __m128i colour, __m128i w) {
    const __m128i z = _mm_setzero_si128();
    const __m128i lo = Div255(_mm_mullo_epi16(_mm_unpacklo_epi8(S, z), w));
    const __m128i hi = Div255(_mm_mullo_epi16(_mm_unpackhi_epi8(S, z), w));
    return _mm_adds_epu8(D, _mm_and_si128(colour, _mm_packus_epi16(lo, hi)));
}

// Two widened ARGB8888 pixels scaled by Mul(rate, own alpha).
ARCBOLT_INLINE __m128i ScaleByAlpha(__m128i s, __m128i rate) {
    const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, 0xFF), 0xFF);
    return Div255(_mm_mullo_epi16(s, Div255(_mm_mullo_epi16(a, rate))));
}

// Colour bytes scaled by Mul(rate, alpha) of their own pixel; a step of transparent pixels
// leaves the destination as it is.
ARCBOLT_INLINE __m128i AddAlphaStep(__m128i S, __m128i D, __m128i colour, __m128i rate) {
    const __m128i z = _mm_setzero_si128();
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_srli_epi32(S, 24), z)) == 0xFFFF) return D;
    const __m128i lo = ScaleByAlpha(_mm_unpacklo_epi8(S, z), rate);
    const __m128i hi = ScaleByAlpha(_mm_unpackhi_epi8(S, z), rate);
    return _mm_adds_epu8(D, _mm_and_si128(colour, _mm_packus_epi16(lo, hi)));
}

// Steps of four pixels over each row, then the rest pixel by pixel.
template <class Step, class Pixel>
ARCBOLT_INLINE void RunRectSse2(const BYTE* s, std::ptrdiff_t sPitch, BYTE* d,
                                std::ptrdiff_t dPitch, std::size_t n, std::size_t m,
                                const Step& step, const Pixel& pixel) {
    for (; m > 0; --m, s += sPitch, d += dPitch) {
        std::size_t i = 0;
        for (; i + 4 <= n; i += 4) {
            __m128i* dp = reinterpret_cast<__m128i*>(d + i * 4);
            const __m128i S = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i * 4));
            _mm_storeu_si128(dp, step(S, _mm_loadu_si128(dp)));
        }
        PixelsFrom(i, s, d, n, pixel);
    }
}

void AddRectSse2(const BYTE* s, std::ptrdiff_t sPitch, BYTE* d, std::ptrdiff_t dPitch,
                 std::size_t n, std::size_t m) {
    const __m128i colour = _mm_set1_epi32(0x00FFFFFF);
    RunRectSse2(
        s, sPitch, d, dPitch, n, m,
        [colour](__m128i S, __m128i D) { return AddStep(S, D, colour); }, AddPixel{});
}
void AddRateRectSse2(const BYTE* s, std::ptrdiff_t sPitch, BYTE* d, std::ptrdiff_t dPitch,
                     std::size_t n, std::size_t m, BYTE rate) {
    const __m128i colour = _mm_set1_epi32(0x00FFFFFF), w = _mm_set1_epi16(rate);
    RunRectSse2(
        s, sPitch, d, dPitch, n, m,
        [colour, w](__m128i S, __m128i D) { return AddRateStep(S, D, colour, w); },
        AddRatePixel{rate});
}
void AddAlphaRectSse2(const BYTE* s, std::ptrdiff_t sPitch, BYTE* d, std::ptrdiff_t dPitch,
                      std::size_t n, std::size_t m, BYTE rate) {
    const __m128i colour = _mm_set1_epi32(0x00FFFFFF), r = _mm_set1_epi16(rate);
    RunRectSse2(
        s, sPitch, d, dPitch, n, m,
        [colour, r](__m128i S, __m128i D) { return AddAlphaStep(S, D, colour, r); },
        AddAlphaPixel{rate});
}

const SSaturateKernels kSse2 = {AddRectSse2, AddRateRectSse2, AddAlphaRectSse2};

// ---- AVX2: eight pixels per step, the same arithmetic on 256-bit vectors.

ARCBOLT_AVX2 ARCBOLT_INLINE __m256i Div255x(__m256i v) {
    return _mm256_srli_epi16(_mm256_mulhi_epu16(v, _mm256_set1_epi16(short(0x8081))), 7);
}

ARCBOLT_AVX2 ARCBOLT_INLINE __m256i ScaleByAlphax(__m256i s, __m256i rate) {
    const __m256i a = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(s, 0xFF), 0xFF);
    return Div255x(_mm256_mullo_epi16(s, Div255x(_mm256_mullo_epi16(a, rate))));
}

ARCBOLT_AVX2 void AddRectAvx2(const BYTE* s, std::ptrdiff_t sPitch, BYTE* d, std::ptrdiff_t dPitch,
                              std::size_t n, std::size_t m) {
    const __m256i colour = _mm256_set1_epi32(0x00FFFFFF);
    for (; m > 0; --m, s += sPitch, d += dPitch) {
        std::size_t i = 0;
        for (; i + 8 <= n; i += 8) {
            __m256i* dp = reinterpret_cast<__m256i*>(d + i * 4);
            const __m256i S = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i * 4));
            const __m256i D = _mm256_loadu_si256(dp);
            _mm256_storeu_si256(
                dp, _mm256_blendv_epi8(_mm256_add_epi8(S, D), _mm256_adds_epu8(S, D), colour));
        }
        PixelsFrom(i, s, d, n, AddPixel{});
    }
}

ARCBOLT_AVX2 void AddRateRectAvx2(const BYTE* s, std::ptrdiff_t sPitch, BYTE* d,
                                  std::ptrdiff_t dPitch, std::size_t n, std::size_t m, BYTE rate) {
    const __m256i colour = _mm256_set1_epi32(0x00FFFFFF), w = _mm256_set1_epi16(rate);
    const __m256i z = _mm256_setzero_si256();
    for (; m > 0; --m, s += sPitch, d += dPitch) {
        std::size_t i = 0;
        for (; i + 8 <= n; i += 8) {
            __m256i* dp = reinterpret_cast<__m256i*>(d + i * 4);
            const __m256i S = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i * 4));
            const __m256i lo = Div255x(_mm256_mullo_epi16(_mm256_unpacklo_epi8(S, z), w));
            const __m256i hi = Div255x(_mm256_mullo_epi16(_mm256_unpackhi_epi8(S, z), w));
            const __m256i add = _mm256_and_si256(colour, _mm256_packus_epi16(lo, hi));
            _mm256_storeu_si256(dp, _mm256_adds_epu8(_mm256_loadu_si256(dp), add));
        }
        PixelsFrom(i, s, d, n, AddRatePixel{rate});
    }
}

ARCBOLT_AVX2 void AddAlphaRectAvx2(const BYTE* s, std::ptrdiff_t sPitch, BYTE* d,
                                   std::ptrdiff_t dPitch, std::size_t n, std::size_t m, BYTE rate) {
    const __m256i colour = _mm256_set1_epi32(0x00FFFFFF), r = _mm256_set1_epi16(rate);
    const __m256i alphaBits = _mm256_set1_epi32(int(0xFF000000u));
    const __m256i z = _mm256_setzero_si256();
    for (; m > 0; --m, s += sPitch, d += dPitch) {
        std::size_t i = 0;
        for (; i + 8 <= n; i += 8) {
            const __m256i S = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i * 4));
            if (_mm256_testz_si256(S, alphaBits)) continue; // all eight transparent
            __m256i* dp = reinterpret_cast<__m256i*>(d + i * 4);
            const __m256i lo = ScaleByAlphax(_mm256_unpacklo_epi8(S, z), r);
            const __m256i hi = ScaleByAlphax(_mm256_unpackhi_epi8(S, z), r);
            const __m256i add = _mm256_and_si256(colour, _mm256_packus_epi16(lo, hi));
            _mm256_storeu_si256(dp, _mm256_adds_epu8(_mm256_loadu_si256(dp), add));
        }
        PixelsFrom(i, s, d, n, AddAlphaPixel{rate});
    }
}

const SSaturateKernels kAvx2 = {AddRectAvx2, AddRateRectAvx2, AddAlphaRectAvx2};

#undef ARCBOLT_AVX2

// ---- AVX-512 (F and BW): sixteen pixels per step, the row's last pixels masked.

#define ARCBOLT_AVX512 __attribute__((target("avx512f,avx512bw")))

ARCBOLT_AVX512 ARCBOLT_INLINE __m512i Div255z(__m512i v) {
    return _mm512_srli_epi16(_mm512_mulhi_epu16(v, _mm512_set1_epi16(short(0x8081))), 7);
}

// Steps of sixteen pixels over each row; the last 1 to 15 through masked loads and stores.
template <class Step>
ARCBOLT_AVX512 ARCBOLT_INLINE void RunRectAvx512(const BYTE* s, std::ptrdiff_t sPitch, BYTE* d,
                                                 std::ptrdiff_t dPitch, std::size_t n,
                                                 std::size_t m, const Step& step) {
    const std::size_t whole = n & ~std::size_t(15);
    const __mmask16 tail = __mmask16((1u << (n - whole)) - 1u);
    for (; m > 0; --m, s += sPitch, d += dPitch) {
        std::size_t i = 0;
        for (; i < whole; i += 16) {
            const __m512i S = _mm512_loadu_si512(s + i * 4);
            _mm512_storeu_si512(d + i * 4, step(S, _mm512_loadu_si512(d + i * 4)));
        }
        if (tail) {
            const __m512i S = _mm512_maskz_loadu_epi32(tail, s + i * 4);
            const __m512i D = _mm512_maskz_loadu_epi32(tail, d + i * 4);
            _mm512_mask_storeu_epi32(d + i * 4, tail, step(S, D));
        }
    }
}

// Colour bytes saturate, X bytes (every fourth) wrap.
struct AddStepz {
    ARCBOLT_AVX512 ARCBOLT_INLINE __m512i operator()(__m512i S, __m512i D) const {
        return _mm512_mask_adds_epu8(_mm512_add_epi8(S, D), 0x7777777777777777ull, S, D);
    }
};

struct AddRateStepz {
    __m512i colour, w;
    ARCBOLT_AVX512 ARCBOLT_INLINE __m512i operator()(__m512i S, __m512i D) const {
        const __m512i z = _mm512_setzero_si512();
        const __m512i lo = Div255z(_mm512_mullo_epi16(_mm512_unpacklo_epi8(S, z), w));
        const __m512i hi = Div255z(_mm512_mullo_epi16(_mm512_unpackhi_epi8(S, z), w));
        return _mm512_adds_epu8(D, _mm512_and_si512(colour, _mm512_packus_epi16(lo, hi)));
    }
};

// The weight Mul(rate, alpha) spread over the four words of each widened pixel by a byte
// shuffle: the same arithmetic for every group that is not wholly transparent.
struct AddAlphaStepz {
    __m512i colour, rate, spreadLo, spreadHi;
    ARCBOLT_AVX512 ARCBOLT_INLINE __m512i operator()(__m512i S, __m512i D) const {
        // Sixteen transparent pixels add nothing.
        if (!_mm512_test_epi32_mask(S, _mm512_set1_epi32(int(0xFF000000u)))) return D;
        const __m512i z = _mm512_setzero_si512();
        const __m512i wLo = Div255z(_mm512_mullo_epi16(_mm512_shuffle_epi8(S, spreadLo), rate));
        const __m512i wHi = Div255z(_mm512_mullo_epi16(_mm512_shuffle_epi8(S, spreadHi), rate));
        const __m512i lo = Div255z(_mm512_mullo_epi16(_mm512_unpacklo_epi8(S, z), wLo));
        const __m512i hi = Div255z(_mm512_mullo_epi16(_mm512_unpackhi_epi8(S, z), wHi));
        return _mm512_adds_epu8(D, _mm512_and_si512(colour, _mm512_packus_epi16(lo, hi)));
    }
};

ARCBOLT_AVX512 void AddRectAvx512(const BYTE* s, std::ptrdiff_t sPitch, BYTE* d,
                                  std::ptrdiff_t dPitch, std::size_t n, std::size_t m) {
    RunRectAvx512(s, sPitch, d, dPitch, n, m, AddStepz{});
}

ARCBOLT_AVX512 void AddRateRectAvx512(const BYTE* s, std::ptrdiff_t sPitch, BYTE* d,
                                      std::ptrdiff_t dPitch, std::size_t n, std::size_t m,
                                      BYTE rate) {
    RunRectAvx512(s, sPitch, d, dPitch, n, m,
                  AddRateStepz{_mm512_set1_epi32(0x00FFFFFF), _mm512_set1_epi16(rate)});
}

ARCBOLT_AVX512 void AddAlphaRectAvx512(const BYTE* s, std::ptrdiff_t sPitch, BYTE* d,
                                       std::ptrdiff_t dPitch, std::size_t n, std::size_t m,
                                       BYTE rate) {
    // Within each 128-bit lane: the alpha of pixel 0 (byte 3) or 1 (byte 7) into the words of
    // the low half, of pixel 2 (byte 11) or 3 (byte 15) into those of the high half.
    const AddAlphaStepz step{
        _mm512_set1_epi32(0x00FFFFFF), _mm512_set1_epi16(rate),
        _mm512_maskz_broadcast_i32x4(
            0xFFFF, _mm_setr_epi8(3, -1, 3, -1, 3, -1, 3, -1, 7, -1, 7, -1, 7, -1, 7, -1)),
        _mm512_maskz_broadcast_i32x4(
            0xFFFF, _mm_setr_epi8(11, -1, 11, -1, 11, -1, 11, -1, 15, -1, 15, -1, 15, -1, 15, -1))};
    RunRectAvx512(s, sPitch, d, dPitch, n, m, step);
}

const SSaturateKernels kAvx512 = {AddRectAvx512, AddRateRectAvx512, AddAlphaRectAvx512};

#undef ARCBOLT_AVX512
#undef ARCBOLT_INLINE

#endif

} // namespace

const SSaturateKernels* GetSaturateKernels(ERowKernelLevel level) {
    // Indexed by level; the row kernels of a level exist exactly when the processor has it.
#ifdef ARCBOLT_X86
    static const SSaturateKernels* const byLevel[] = {&kPortable, &kSse2, &kAvx2, &kAvx512};
#else
    static const SSaturateKernels* const byLevel[] = {&kPortable, nullptr, nullptr, nullptr};
#endif
    return GetRowKernels(level) ? byLevel[int(level)] : nullptr;
}

const SSaturateKernels& GetSaturateKernels() {
    static const SSaturateKernels* const best = GetSaturateKernels(GetBestRowKernelLevel());
    return *best;
}

} // namespace Tamberlo
