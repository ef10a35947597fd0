#include "engine/blit/simd/RowKernels.h"

#include <cstring>

#include "engine/graphics/PixelWeighted.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define ARCBOLT_X86 1
#endif

namespace Tamberlo {

namespace {

// ---- Portable forms: the per-pixel operations themselves.

DWORD Load(const BYTE* p) {
    return PixelDetail::Load32(p);
}
void Store(BYTE* p, DWORD v) {
    PixelDetail::Store32(p, v);
}

void CopyPortable(const BYTE* s, BYTE* d, std::size_t n, DWORD andMask, DWORD orMask) {
    if (andMask == 0xFFFFFFFFu && orMask == 0) {
        std::memcpy(d, s, n * 4);
        return;
    }
    for (std::size_t i = 0; i < n; ++i) Store(d + i * 4, (Load(s + i * 4) & andMask) | orMask);
}

void CopyKeyPortable(const BYTE* s, BYTE* d, std::size_t n, DWORD keyMask, DWORD key, DWORD andMask,
                     DWORD orMask) {
    for (std::size_t i = 0; i < n; ++i) {
        const DWORD v = Load(s + i * 4);
        if ((v & keyMask) != key) Store(d + i * 4, (v & andMask) | orMask);
    }
}

void BlendRatePortable(const BYTE* s, BYTE* d, std::size_t n, BYTE rate) {
    for (std::size_t i = 0; i < n; ++i)
        PixBlend_XRGB8888_XRGB8888(*reinterpret_cast<Pixel_XRGB8888*>(d + i * 4),
                                   *reinterpret_cast<const Pixel_XRGB8888*>(s + i * 4), rate);
}

void BlendAlphaPortable(const BYTE* s, BYTE* d, std::size_t n, BYTE rate) {
    for (std::size_t i = 0; i < n; ++i)
        PixBlend_ARGB8888_XRGB8888(*reinterpret_cast<Pixel_XRGB8888*>(d + i * 4),
                                   *reinterpret_cast<const Pixel_ARGB8888*>(s + i * 4), rate);
}

const SRowKernels kPortable = {CopyPortable, CopyKeyPortable, BlendRatePortable,
                               BlendAlphaPortable};

#ifdef ARCBOLT_X86

// floor(v / 255) for 16-bit lanes v <= 65535: (v * 0x8081) >> 23, exact over that range.
// The weighted channel is then floor(x * w / 255), as the multiply table holds it.

// ---- SSE2: four pixels per step.

inline __m128i Div255(__m128i v) {
    return _mm_srli_epi16(_mm_mulhi_epu16(v, _mm_set1_epi16(short(0x8081))), 7);
}

// Mul(ws, s) + Mul(wd, d) for the widened lanes of two pixels.
inline __m128i Weigh(__m128i s, __m128i d, __m128i ws, __m128i wd) {
    return _mm_add_epi16(Div255(_mm_mullo_epi16(s, ws)), Div255(_mm_mullo_epi16(d, wd)));
}

// Where the colours of S and D differ: the blended colour R with the X byte 0; else D.
inline __m128i Choose(__m128i S, __m128i D, __m128i R) {
    const __m128i colour = _mm_set1_epi32(0x00FFFFFF);
    const __m128i same =
        _mm_cmpeq_epi32(_mm_and_si128(_mm_xor_si128(S, D), colour), _mm_setzero_si128());
    return _mm_or_si128(_mm_and_si128(same, D), _mm_andnot_si128(same, _mm_and_si128(R, colour)));
}

void CopySse2(const BYTE* s, BYTE* d, std::size_t n, DWORD andMask, DWORD orMask) {
    if (andMask == 0xFFFFFFFFu && orMask == 0) {
        std::memcpy(d, s, n * 4);
        return;
    }
    const __m128i am = _mm_set1_epi32(int(andMask)), om = _mm_set1_epi32(int(orMask));
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i * 4));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i * 4),
                         _mm_or_si128(_mm_and_si128(v, am), om));
    }
    CopyPortable(s + i * 4, d + i * 4, n - i, andMask, orMask);
}

void CopyKeySse2(const BYTE* s, BYTE* d, std::size_t n, DWORD keyMask, DWORD key, DWORD andMask,
                 DWORD orMask) {
    const __m128i km = _mm_set1_epi32(int(keyMask)), k = _mm_set1_epi32(int(key));
    const __m128i am = _mm_set1_epi32(int(andMask)), om = _mm_set1_epi32(int(orMask));
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i * 4));
        __m128i* dp = reinterpret_cast<__m128i*>(d + i * 4);
        const __m128i old = _mm_loadu_si128(dp);
        const __m128i hit = _mm_cmpeq_epi32(_mm_and_si128(v, km), k);
        const __m128i put = _mm_or_si128(_mm_and_si128(v, am), om);
        _mm_storeu_si128(dp, _mm_or_si128(_mm_and_si128(hit, old), _mm_andnot_si128(hit, put)));
    }
    CopyKeyPortable(s + i * 4, d + i * 4, n - i, keyMask, key, andMask, orMask);
}

void BlendRateSse2(const BYTE* s, BYTE* d, std::size_t n, BYTE rate) {
    const __m128i ws = _mm_set1_epi16(rate), wd = _mm_set1_epi16(short(255 - rate));
    const __m128i z = _mm_setzero_si128();
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i S = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i * 4));
        __m128i* dp = reinterpret_cast<__m128i*>(d + i * 4);
        const __m128i D = _mm_loadu_si128(dp);
        const __m128i lo = Weigh(_mm_unpacklo_epi8(S, z), _mm_unpacklo_epi8(D, z), ws, wd);
        const __m128i hi = Weigh(_mm_unpackhi_epi8(S, z), _mm_unpackhi_epi8(D, z), ws, wd);
        _mm_storeu_si128(dp, Choose(S, D, _mm_packus_epi16(lo, hi)));
    }
    BlendRatePortable(s + i * 4, d + i * 4, n - i, rate);
}

// The weights of two widened ARGB8888 pixels: Mul(alpha, rate) in all four lanes of each.
inline void AlphaWeights(__m128i s, __m128i rate, __m128i& ws, __m128i& wd) {
    const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, 0xFF), 0xFF);
    ws = Div255(_mm_mullo_epi16(a, rate));
    wd = _mm_sub_epi16(_mm_set1_epi16(255), ws);
}

void BlendAlphaSse2(const BYTE* s, BYTE* d, std::size_t n, BYTE rate) {
    const __m128i r = _mm_set1_epi16(rate);
    const __m128i z = _mm_setzero_si128();
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i S = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i * 4));
        __m128i* dp = reinterpret_cast<__m128i*>(d + i * 4);
        const __m128i D = _mm_loadu_si128(dp);
        const __m128i slo = _mm_unpacklo_epi8(S, z), shi = _mm_unpackhi_epi8(S, z);
        __m128i ws, wd;
        AlphaWeights(slo, r, ws, wd);
        const __m128i lo = Weigh(slo, _mm_unpacklo_epi8(D, z), ws, wd);
        AlphaWeights(shi, r, ws, wd);
        const __m128i hi = Weigh(shi, _mm_unpackhi_epi8(D, z), ws, wd);
        _mm_storeu_si128(dp, Choose(S, D, _mm_packus_epi16(lo, hi)));
    }
    BlendAlphaPortable(s + i * 4, d + i * 4, n - i, rate);
}

const SRowKernels kSse2 = {CopySse2, CopyKeySse2, BlendRateSse2, BlendAlphaSse2};

// ---- AVX2: eight pixels per step; the rest goes to the SSE2 form.

#define ARCBOLT_AVX2 __attribute__((target("avx2")))

ARCBOLT_AVX2 inline __m256i Div255x(__m256i v) {
    return _mm256_srli_epi16(_mm256_mulhi_epu16(v, _mm256_set1_epi16(short(0x8081))), 7);
}

ARCBOLT_AVX2 inline __m256i Weighx(__m256i s, __m256i d, __m256i ws, __m256i wd) {
    return _mm256_add_epi16(Div255x(_mm256_mullo_epi16(s, ws)), Div255x(_mm256_mullo_epi16(d, wd)));
}

ARCBOLT_AVX2 inline __m256i Choosex(__m256i S, __m256i D, __m256i R) {
    const __m256i colour = _mm256_set1_epi32(0x00FFFFFF);
    const __m256i same = _mm256_cmpeq_epi32(_mm256_and_si256(_mm256_xor_si256(S, D), colour),
                                            _mm256_setzero_si256());
    return _mm256_blendv_epi8(_mm256_and_si256(R, colour), D, same);
}

ARCBOLT_AVX2 void CopyAvx2(const BYTE* s, BYTE* d, std::size_t n, DWORD andMask, DWORD orMask) {
    if (andMask == 0xFFFFFFFFu && orMask == 0) {
        std::memcpy(d, s, n * 4);
        return;
    }
    const __m256i am = _mm256_set1_epi32(int(andMask)), om = _mm256_set1_epi32(int(orMask));
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i * 4));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i * 4),
                            _mm256_or_si256(_mm256_and_si256(v, am), om));
    }
    CopySse2(s + i * 4, d + i * 4, n - i, andMask, orMask);
}

ARCBOLT_AVX2 void CopyKeyAvx2(const BYTE* s, BYTE* d, std::size_t n, DWORD keyMask, DWORD key,
                              DWORD andMask, DWORD orMask) {
    const __m256i km = _mm256_set1_epi32(int(keyMask)), k = _mm256_set1_epi32(int(key));
    const __m256i am = _mm256_set1_epi32(int(andMask)), om = _mm256_set1_epi32(int(orMask));
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i * 4));
        __m256i* dp = reinterpret_cast<__m256i*>(d + i * 4);
        const __m256i hit = _mm256_cmpeq_epi32(_mm256_and_si256(v, km), k);
        const __m256i put = _mm256_or_si256(_mm256_and_si256(v, am), om);
        _mm256_storeu_si256(dp, _mm256_blendv_epi8(put, _mm256_loadu_si256(dp), hit));
    }
    CopyKeySse2(s + i * 4, d + i * 4, n - i, keyMask, key, andMask, orMask);
}

ARCBOLT_AVX2 void BlendRateAvx2(const BYTE* s, BYTE* d, std::size_t n, BYTE rate) {
    const __m256i ws = _mm256_set1_epi16(rate), wd = _mm256_set1_epi16(short(255 - rate));
    const __m256i z = _mm256_setzero_si256();
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i S = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i * 4));
        __m256i* dp = reinterpret_cast<__m256i*>(d + i * 4);
        const __m256i D = _mm256_loadu_si256(dp);
        const __m256i lo = Weighx(_mm256_unpacklo_epi8(S, z), _mm256_unpacklo_epi8(D, z), ws, wd);
        const __m256i hi = Weighx(_mm256_unpackhi_epi8(S, z), _mm256_unpackhi_epi8(D, z), ws, wd);
        _mm256_storeu_si256(dp, Choosex(S, D, _mm256_packus_epi16(lo, hi)));
    }
    BlendRateSse2(s + i * 4, d + i * 4, n - i, rate);
}

ARCBOLT_AVX2 inline void AlphaWeightsx(__m256i s, __m256i rate, __m256i& ws, __m256i& wd) {
    const __m256i a = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(s, 0xFF), 0xFF);
    ws = Div255x(_mm256_mullo_epi16(a, rate));
    wd = _mm256_sub_epi16(_mm256_set1_epi16(255), ws);
}

ARCBOLT_AVX2 void BlendAlphaAvx2(const BYTE* s, BYTE* d, std::size_t n, BYTE rate) {
    const __m256i r = _mm256_set1_epi16(rate);
    const __m256i z = _mm256_setzero_si256();
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i S = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i * 4));
        __m256i* dp = reinterpret_cast<__m256i*>(d + i * 4);
        const __m256i D = _mm256_loadu_si256(dp);
        const __m256i slo = _mm256_unpacklo_epi8(S, z), shi = _mm256_unpackhi_epi8(S, z);
        __m256i ws, wd;
        AlphaWeightsx(slo, r, ws, wd);
        const __m256i lo = Weighx(slo, _mm256_unpacklo_epi8(D, z), ws, wd);
        AlphaWeightsx(shi, r, ws, wd);
        const __m256i hi = Weighx(shi, _mm256_unpackhi_epi8(D, z), ws, wd);
        _mm256_storeu_si256(dp, Choosex(S, D, _mm256_packus_epi16(lo, hi)));
    }
    BlendAlphaSse2(s + i * 4, d + i * 4, n - i, rate);
}

#undef ARCBOLT_AVX2

const SRowKernels kAvx2 = {CopyAvx2, CopyKeyAvx2, BlendRateAvx2, BlendAlphaAvx2};

bool HasLevel(ERowKernelLevel level) {
    switch (level) {
    case ERowKernelLevel::Portable:
        return true;
    case ERowKernelLevel::SSE2:
        return __builtin_cpu_supports("sse2");
    case ERowKernelLevel::AVX2:
        return __builtin_cpu_supports("avx2");
    }
    return false;
}

#else

bool HasLevel(ERowKernelLevel level) {
    return level == ERowKernelLevel::Portable;
}

#endif

} // namespace

const SRowKernels* GetRowKernels(ERowKernelLevel level) {
    if (!HasLevel(level)) return nullptr;
    switch (level) {
    case ERowKernelLevel::Portable:
        return &kPortable;
#ifdef ARCBOLT_X86
    case ERowKernelLevel::SSE2:
        return &kSse2;
    case ERowKernelLevel::AVX2:
        return &kAvx2;
#endif
    default:
        return nullptr;
    }
}

ERowKernelLevel GetBestRowKernelLevel() {
    static const ERowKernelLevel best = [] {
        for (ERowKernelLevel level : {ERowKernelLevel::AVX2, ERowKernelLevel::SSE2})
            if (HasLevel(level)) return level;
        return ERowKernelLevel::Portable;
    }();
    return best;
}

const SRowKernels& GetRowKernels() {
    static const SRowKernels* const best = GetRowKernels(GetBestRowKernelLevel());
    return *best;
}

} // namespace Tamberlo
