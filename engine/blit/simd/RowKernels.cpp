/*
 * Supplies the 32-bit pixel row kernels that blitters call through an SRowKernels table. The
 * kernels cover masked copies, colour-keyed copies, blends by a rate, blends by the source alpha
 * times the rate, gathers of pixels by byte offset, and gathers that halve or double a row. The
 * portable loops are compiled on every target. On x86 the same operations also exist as SSE2, AVX2
 * and AVX-512 code, and each level's functions fill one table with the same slot order. The vector
 * blends widen bytes to 16-bit words, weigh them with Div255, pack them back, and pass the result
 * through Choose. GetRowKernels() picks the highest level the processor reports, once, and returns
 * that table from then on.
 */
#include "engine/blit/simd/RowKernels.h"

#include <cstring>

#include "engine/graphics/CpuFeature.h"
#include "engine/graphics/PixelWeighted.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
// Defined only on x86 targets. Without it, only kPortable and the portable HasLevel are compiled,
// so GetRowKernels(level) yields nullptr for every level but Portable.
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

// Row and rectangle forms of one kernel, each made from the other: a rectangle as its rows
// one by one, a row as a rectangle of one row.
template <class... A> struct FormsOf {
    // Calls RowFn once per row and steps each pointer by its own pitch. The pitches are signed and
    // need not match; m = 0 does nothing.
    template <void (*RowFn)(const BYTE*, BYTE*, std::size_t, A...)>
    static void Rect(const BYTE* s, std::ptrdiff_t sPitch, BYTE* d, std::ptrdiff_t dPitch,
                     std::size_t n, std::size_t m, A... a) {
        for (; m > 0; --m, s += sPitch, d += dPitch) RowFn(s, d, n, a...);
    }
    // A row is a rectangle of one row. The zero pitches are never applied, because the rectangle
    // loop steps the pointers only after its single row.
    template <void (*RectFn)(const BYTE*, std::ptrdiff_t, BYTE*, std::ptrdiff_t, std::size_t,
                             std::size_t, A...)>
    static void Row(const BYTE* s, BYTE* d, std::size_t n, A... a) {
        RectFn(s, 0, d, 0, n, 1, a...);
    }
};
using CopyForms = FormsOf<DWORD, DWORD>;
using CopyKeyForms = FormsOf<DWORD, DWORD, DWORD, DWORD>;
using RateForms = FormsOf<BYTE>;

// Whole pixels moved row by row; rows that follow each other without a gap on both sides
// are one block.
void CopyWholeRect(const BYTE* s, std::ptrdiff_t sPitch, BYTE* d, std::ptrdiff_t dPitch,
                   std::size_t n, std::size_t m) {
    // When both pitches equal the row's byte width, the rows lie back to back on both sides and
    // the rectangle is one block. For example, n = 100, m = 3 with pitches of 400 moves 1200 bytes
    // in one memmove.
    const std::ptrdiff_t row = std::ptrdiff_t(n * 4);
    if (sPitch == row && dPitch == row) {
        std::memmove(d, s, n * m * 4);
        return;
    }
    // The per-row move uses memmove, which allows the source and destination of one row to
    // overlap.
    for (; m > 0; --m, s += sPitch, d += dPitch) std::memmove(d, s, n * 4);
}

void CopyPortable(const BYTE* s, BYTE* d, std::size_t n, DWORD andMask, DWORD orMask) {
    // Masks 0xFFFFFFFF and 0 leave each pixel as it is, so the row becomes a plain byte move. Any
    // other pair is applied per pixel as (v & andMask) | orMask. For example, 0x00FFFFFF and
    // 0xFF000000 turn 0x12345678 into 0xFF345678.
    if (andMask == 0xFFFFFFFFu && orMask == 0) {
        std::memmove(d, s, n * 4);
        return;
    }
    for (std::size_t i = 0; i < n; ++i) Store(d + i * 4, (Load(s + i * 4) & andMask) | orMask);
}

void CopyKeyPortable(const BYTE* s, BYTE* d, std::size_t n, DWORD keyMask, DWORD key, DWORD andMask,
                     DWORD orMask) {
    // A pixel whose masked value equals the key is skipped, so the destination keeps its old
    // pixel. With keyMask 0x00FFFFFF and key 0x00FF00FF, 0x80FF00FF is skipped and 0x80FF00FE is
    // written.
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

void GatherPortable(const BYTE* row, const std::int32_t* columns, BYTE* out, std::size_t n) {
    // columns holds byte offsets from row, not pixel indices, so columns[i] = 4 * x fetches pixel
    // x. memcpy makes the four-byte read independent of alignment.
    for (std::size_t i = 0; i < n; ++i) std::memcpy(out + i * 4, row + columns[i], 4);
}

void GatherHalveRowPortable(const BYTE* s, BYTE* out, std::size_t n) {
    // Output pixel i is source pixel 2i (byte 8i), so n outputs read source pixels 0 to 2n - 2.
    for (std::size_t i = 0; i < n; ++i) std::memcpy(out + i * 4, s + i * 8, 4);
}

void GatherDoubleRowPortable(const BYTE* s, BYTE* out, std::size_t n) {
    // Output pixel i is source pixel i / 2. For n = 5 the outputs are source pixels 0, 0, 1, 1, 2.
    for (std::size_t i = 0; i < n; ++i) std::memcpy(out + i * 4, s + (i / 2) * 4, 4);
}

// The row form over the rows of a stretch.
template <void (*RowFn)(const BYTE*, BYTE*, std::size_t)>
void GatherRows(const BYTE* s, const std::ptrdiff_t* rows, std::size_t m, BYTE* out,
                std::ptrdiff_t outPitch, std::size_t n) {
    // rows[r] is the byte offset from s of the source row for output row r. Every row uses the
    // same n, and out advances by outPitch.
    for (std::size_t r = 0; r < m; ++r, out += outPitch) RowFn(s + rows[r], out, n);
}

// Tables are filled by position: the four row kernels, the same four as rectangles, the gather,
// then the halving and doubling gathers over rows. The order is the same in all four tables. Here
// the row loops are primary and the rectangles are built from them; the vector tables go the other
// way.
const SRowKernels kPortable = {CopyPortable,
                               CopyKeyPortable,
                               BlendRatePortable,
                               BlendAlphaPortable,
                               CopyForms::Rect<CopyPortable>,
                               CopyKeyForms::Rect<CopyKeyPortable>,
                               RateForms::Rect<BlendRatePortable>,
                               RateForms::Rect<BlendAlphaPortable>,
                               GatherPortable,
                               GatherRows<GatherHalveRowPortable>,
                               GatherRows<GatherDoubleRowPortable>};

#ifdef ARCBOLT_X86

// Each kernel is a step over four pixels in 128-bit lanes (and eight in 256-bit lanes for
// AVX2). The steps are forced inline, so that inside the AVX2 functions they are encoded as
// AVX too: legacy SSE code run with the upper halves of the AVX registers in use stalls.
// A row's last pixels (fewer than one step) go through a small buffer, never through a call.
#define ARCBOLT_INLINE __attribute__((always_inline)) inline

// floor(v / 255) for 16-bit lanes v <= 65535: (v * 0x8081) >> 23, exact over that range.
// The weighted channel is then floor(x * w / 255), as the multiply table holds it.
ARCBOLT_INLINE __m128i Div255(__m128i v) {
    // mulhi keeps the high 16 bits of v * 0x8081, and the shift by 7 completes the shift by 23.
    // For v = 32640 (128 * 255) the result is 128; for v = 509 it is 1.
    return _mm_srli_epi16(_mm_mulhi_epu16(v, _mm_set1_epi16(short(0x8081))), 7);
}

// Mul(ws, s) + Mul(wd, d) for the widened lanes of two pixels.
ARCBOLT_INLINE __m128i Weigh(__m128i s, __m128i d, __m128i ws, __m128i wd) {
    // The lanes hold bytes widened to words and the weights are at most 255, so each product is at
    // most 65025 and fits mullo's unsigned 16 bits. When ws + wd = 255, the two floored terms sum
    // to at most 255, so the later pack never saturates.
    return _mm_add_epi16(Div255(_mm_mullo_epi16(s, ws)), Div255(_mm_mullo_epi16(d, wd)));
}

// Where the colours of S and D differ: the blended colour R with the X byte 0; else D.
ARCBOLT_INLINE __m128i Choose(__m128i S, __m128i D, __m128i R) {
    const __m128i colour = _mm_set1_epi32(0x00FFFFFF);
    // same is all ones in a lane whose low 24 bits match. For S = 0x12AABBCC and D = 0x34AABBCC
    // the lane keeps D whole, X byte included. With D = 0x34AABBCD it takes R's colour with a top
    // byte of 0.
    const __m128i same =
        _mm_cmpeq_epi32(_mm_and_si128(_mm_xor_si128(S, D), colour), _mm_setzero_si128());
    return _mm_or_si128(_mm_and_si128(same, D), _mm_andnot_si128(same, _mm_and_si128(R, colour)));
}

// The weights of two widened ARGB8888 pixels: Mul(alpha, rate) in all four lanes of each.
ARCBOLT_INLINE void AlphaWeights(__m128i s, __m128i rate, __m128i& ws, __m128i& wd) {
    // Word 3 of each four-word half is that pixel's alpha. The shuffles copy it into all four
    // words, so the alpha channel is weighed like the colour channels.
    const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, 0xFF), 0xFF);
    ws = Div255(_mm_mullo_epi16(a, rate));
    wd = _mm_sub_epi16(_mm_set1_epi16(255), ws);
}

// The destination argument is unused; a copy depends on the source alone, although RunSteps still
// loads D.
struct CopyStep {
    __m128i am, om;
    ARCBOLT_INLINE CopyStep(DWORD andMask, DWORD orMask)
        : am(_mm_set1_epi32(int(andMask))), om(_mm_set1_epi32(int(orMask))) {}
    ARCBOLT_INLINE __m128i operator()(__m128i S, __m128i) const {
        return _mm_or_si128(_mm_and_si128(S, am), om);
    }
};

struct CopyKeyStep {
    __m128i km, k, am, om;
    ARCBOLT_INLINE CopyKeyStep(DWORD keyMask, DWORD key, DWORD andMask, DWORD orMask)
        : km(_mm_set1_epi32(int(keyMask))), k(_mm_set1_epi32(int(key))),
          am(_mm_set1_epi32(int(andMask))), om(_mm_set1_epi32(int(orMask))) {}
    ARCBOLT_INLINE __m128i operator()(__m128i S, __m128i D) const {
        // hit is all ones where the masked source equals the key. Those lanes take back the loaded
        // destination, so that pixel is rewritten unchanged, and the other lanes take the masked
        // copy.
        const __m128i hit = _mm_cmpeq_epi32(_mm_and_si128(S, km), k);
        const __m128i put = _mm_or_si128(_mm_and_si128(S, am), om);
        return _mm_or_si128(_mm_and_si128(hit, D), _mm_andnot_si128(hit, put));
    }
};

// ws and wd always sum to 255. At rate 0 the result has the destination's colour, and at rate 255
// it has the source's colour.
struct BlendRateStep {
    __m128i ws, wd;
    ARCBOLT_INLINE explicit BlendRateStep(BYTE rate)
        : ws(_mm_set1_epi16(rate)), wd(_mm_set1_epi16(short(255 - rate))) {}
    ARCBOLT_INLINE __m128i operator()(__m128i S, __m128i D) const {
        const __m128i z = _mm_setzero_si128();
        // unpacklo and unpackhi widen pixels 0-1 and 2-3 into words. packus narrows them back in
        // the same order.
        const __m128i lo = Weigh(_mm_unpacklo_epi8(S, z), _mm_unpacklo_epi8(D, z), ws, wd);
        const __m128i hi = Weigh(_mm_unpackhi_epi8(S, z), _mm_unpackhi_epi8(D, z), ws, wd);
        return Choose(S, D, _mm_packus_epi16(lo, hi));
    }
};

// Weight Mul(alpha, rate) per pixel. Four transparent pixels keep their colours (weight 0);
// four opaque ones weigh the rate itself (at rate 255 they take the source's colours); only
// mixed alphas are weighed one by one.
struct BlendAlphaStep {
    // r holds the rate in every word for the mixed case. rate and full select the all-opaque
    // shortcuts.
    __m128i r;
    unsigned rate;
    bool full;
    ARCBOLT_INLINE explicit BlendAlphaStep(BYTE rate_)
        : r(_mm_set1_epi16(rate_)), rate(rate_), full(rate_ == 255) {}
    ARCBOLT_INLINE __m128i operator()(__m128i S, __m128i D) const {
        // Moves each lane's alpha into its low byte, with zeros above, for the two whole-group
        // tests.
        const __m128i alpha = _mm_srli_epi32(S, 24);
        const __m128i z = _mm_setzero_si128();
        // movemask is 0xFFFF only when all four lanes compared equal. With weight 0 the blend
        // equals D, so Choose(S, D, D) skips the arithmetic but still clears the X byte where the
        // colours differ.
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(alpha, z)) == 0xFFFF) return Choose(S, D, D);
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(alpha, _mm_set1_epi32(255))) == 0xFFFF) {
            // Mul(255, rate) is the rate itself, so four opaque pixels make a plain rate blend. At
            // rate 255 that blend is the source colour, which goes straight through Choose.
            if (full) return Choose(S, D, S);
            return BlendRateStep(BYTE(rate))(S, D);
        }
        // Mixed alphas: each pixel gets its own weight, worked out separately for the low pair and
        // the high pair.
        const __m128i slo = _mm_unpacklo_epi8(S, z), shi = _mm_unpackhi_epi8(S, z);
        __m128i ws, wd;
        AlphaWeights(slo, r, ws, wd);
        const __m128i lo = Weigh(slo, _mm_unpacklo_epi8(D, z), ws, wd);
        AlphaWeights(shi, r, ws, wd);
        const __m128i hi = Weigh(shi, _mm_unpackhi_epi8(D, z), ws, wd);
        return Choose(S, D, _mm_packus_epi16(lo, hi));
    }
};

// Whole steps of four pixels from i on, then the last 0 to 3 pixels through a buffer.
template <class Step>
ARCBOLT_INLINE void RunSteps(const BYTE* s, BYTE* d, std::size_t i, std::size_t n,
                             const Step& step) {
    // Loads and stores are unaligned, so rows need no particular alignment. D is read before the
    // store, so a step may run in place.
    for (; i + 4 <= n; i += 4) {
        __m128i* dp = reinterpret_cast<__m128i*>(d + i * 4);
        const __m128i S = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i * 4));
        _mm_storeu_si128(dp, step(S, _mm_loadu_si128(dp)));
    }
    // rest is 0 to 3. For n = 10, two steps cover pixels 0 to 7 and pixels 8 and 9 go through the
    // buffer.
    const std::size_t rest = n - i;
    if (rest == 0) return;
    // The buffers start at zero, so the unused lanes hold defined values. Their results are
    // dropped.
    DWORD ts[4] = {}, td[4] = {};
    for (std::size_t k = 0; k < rest; ++k) {
        ts[k] = Load(s + (i + k) * 4);
        td[k] = Load(d + (i + k) * 4);
    }
    // The step runs once on the buffered pixels. Only the first rest lanes are written back, so
    // nothing past the row is read or written.
    const __m128i r = step(_mm_loadu_si128(reinterpret_cast<const __m128i*>(ts)),
                           _mm_loadu_si128(reinterpret_cast<const __m128i*>(td)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(td), r);
    for (std::size_t k = 0; k < rest; ++k) Store(d + (i + k) * 4, td[k]);
}

// ---- SSE2: four pixels per step.

void CopyRectSse2(const BYTE* s, std::ptrdiff_t sPitch, BYTE* d, std::ptrdiff_t dPitch,
                  std::size_t n, std::size_t m, DWORD andMask, DWORD orMask) {
    // Masks 0xFFFFFFFF and 0 mean an unchanged copy, which goes through the memmove path. This is
    // what KernelRowOp's CopyWhole form passes.
    if (andMask == 0xFFFFFFFFu && orMask == 0) {
        CopyWholeRect(s, sPitch, d, dPitch, n, m);
        return;
    }
    // The mask vectors are built once per call, outside the row loop.
    const CopyStep step(andMask, orMask);
    for (; m > 0; --m, s += sPitch, d += dPitch) RunSteps(s, d, 0, n, step);
}

void CopyKeyRectSse2(const BYTE* s, std::ptrdiff_t sPitch, BYTE* d, std::ptrdiff_t dPitch,
                     std::size_t n, std::size_t m, DWORD keyMask, DWORD key, DWORD andMask,
                     DWORD orMask) {
    const CopyKeyStep step(keyMask, key, andMask, orMask);
    for (; m > 0; --m, s += sPitch, d += dPitch) RunSteps(s, d, 0, n, step);
}

void BlendRateRectSse2(const BYTE* s, std::ptrdiff_t sPitch, BYTE* d, std::ptrdiff_t dPitch,
                       std::size_t n, std::size_t m, BYTE rate) {
    const BlendRateStep step(rate);
    for (; m > 0; --m, s += sPitch, d += dPitch) RunSteps(s, d, 0, n, step);
}

void BlendAlphaRectSse2(const BYTE* s, std::ptrdiff_t sPitch, BYTE* d, std::ptrdiff_t dPitch,
                        std::size_t n, std::size_t m, BYTE rate) {
    const BlendAlphaStep step(rate);
    for (; m > 0; --m, s += sPitch, d += dPitch) RunSteps(s, d, 0, n, step);
}

// Four pixels at a time, stored as one vector, so that the kernels' vector loads of the
// gathered pixels are forwarded from whole stores.
void GatherSse2(const BYTE* row, const std::int32_t* columns, BYTE* out, std::size_t n) {
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        // _mm_set_epi32 takes its lanes from high to low, so columns[i] lands in the lowest lane
        // and is stored first.
        const __m128i v =
            _mm_set_epi32(int(Load(row + columns[i + 3])), int(Load(row + columns[i + 2])),
                          int(Load(row + columns[i + 1])), int(Load(row + columns[i])));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i * 4), v);
    }
    for (; i < n; ++i) std::memcpy(out + i * 4, row + columns[i], 4);
}

// Four pixels from eight; the eighth is read only while a later one is sampled.
void GatherHalveRowSse2(const BYTE* s, BYTE* out, std::size_t n) {
    std::size_t i = 0;
    // A step reads source pixels 2i to 2i + 7 but samples only up to 2i + 6. While i + 4 < n,
    // output i + 4 samples 2i + 8, so pixel 2i + 7 lies inside the sampled span. For n = 4 no step
    // runs and all four pixels go through memcpy.
    for (; i + 4 < n; i += 4) {
        const __m128 a = _mm_loadu_ps(reinterpret_cast<const float*>(s + 8 * i));
        // _MM_SHUFFLE(2, 0, 2, 0) keeps lanes 0 and 2 of a, then lanes 0 and 2 of b, which are
        // source pixels 2i, 2i + 2, 2i + 4 and 2i + 6.
        const __m128 b = _mm_loadu_ps(reinterpret_cast<const float*>(s + 8 * i + 16));
        _mm_storeu_ps(reinterpret_cast<float*>(out + 4 * i),
                      _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
    }
    // The last one to four outputs are copied singly, reading only the source pixels they sample.
    for (; i < n; ++i) std::memcpy(out + 4 * i, s + 8 * i, 4);
}

// Eight pixels from four.
void GatherDoubleRowSse2(const BYTE* s, BYTE* out, std::size_t n) {
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        // The sixteen bytes at s + 2i are source pixels i / 2 to i / 2 + 3. All four are sampled,
        // since i + 8 <= n.
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 2 * i));
        // The unpacklo pairs give source pixels 0, 0, 1, 1 and the unpackhi pairs give 2, 2, 3, 3.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * i), _mm_unpacklo_epi32(v, v));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * i + 16), _mm_unpackhi_epi32(v, v));
    }
    // An odd or short remainder is copied singly. For n = 11, outputs 8 to 10 take source pixels
    // 4, 4, 5.
    for (; i < n; ++i) std::memcpy(out + 4 * i, s + 4 * (i / 2), 4);
}

// The rectangle kernels are primary here. The row slots are one-row rectangles built through the
// FormsOf Row forms.
const SRowKernels kSse2 = {CopyForms::Row<CopyRectSse2>,
                           CopyKeyForms::Row<CopyKeyRectSse2>,
                           RateForms::Row<BlendRateRectSse2>,
                           RateForms::Row<BlendAlphaRectSse2>,
                           CopyRectSse2,
                           CopyKeyRectSse2,
                           BlendRateRectSse2,
                           BlendAlphaRectSse2,
                           GatherSse2,
                           GatherRows<GatherHalveRowSse2>,
                           GatherRows<GatherDoubleRowSse2>};

// ---- AVX2: eight pixels per step; the rest by the four-pixel steps, AVX-encoded here.

#define ARCBOLT_AVX2 __attribute__((target("avx2")))

// This is the same Div255 as the 128-bit form, on sixteen words per register. The 256-bit unpacks
// and packs work within each 128-bit half, so pixel order is kept within each half.
ARCBOLT_AVX2 ARCBOLT_INLINE __m256i Div255x(__m256i v) {
    return _mm256_srli_epi16(_mm256_mulhi_epu16(v, _mm256_set1_epi16(short(0x8081))), 7);
}

ARCBOLT_AVX2 ARCBOLT_INLINE __m256i Weighx(__m256i s, __m256i d, __m256i ws, __m256i wd) {
    return _mm256_add_epi16(Div255x(_mm256_mullo_epi16(s, ws)), Div255x(_mm256_mullo_epi16(d, wd)));
}

ARCBOLT_AVX2 ARCBOLT_INLINE __m256i Choosex(__m256i S, __m256i D, __m256i R) {
    const __m256i colour = _mm256_set1_epi32(0x00FFFFFF);
    const __m256i same = _mm256_cmpeq_epi32(_mm256_and_si256(_mm256_xor_si256(S, D), colour),
                                            _mm256_setzero_si256());
    // blendv takes D where same is all ones, and R's colour with a zero X byte elsewhere.
    return _mm256_blendv_epi8(_mm256_and_si256(R, colour), D, same);
}

// Mul(alpha, rate) in all four lanes of each widened pixel; at rate 255 the alpha itself.
template <bool Full>
ARCBOLT_AVX2 ARCBOLT_INLINE void AlphaWeightsx(__m256i s, __m256i rate, __m256i& ws, __m256i& wd) {
    const __m256i a = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(s, 0xFF), 0xFF);
    // At rate 255, Div255(alpha * 255) equals alpha, so Full skips the multiply and gets the same
    // weight.
    ws = Full ? a : Div255x(_mm256_mullo_epi16(a, rate));
    wd = _mm256_sub_epi16(_mm256_set1_epi16(255), ws);
}

ARCBOLT_AVX2 void CopyRectAvx2(const BYTE* s, std::ptrdiff_t sPitch, BYTE* d, std::ptrdiff_t dPitch,
                               std::size_t n, std::size_t m, DWORD andMask, DWORD orMask) {
    if (andMask == 0xFFFFFFFFu && orMask == 0) {
        CopyWholeRect(s, sPitch, d, dPitch, n, m);
        return;
    }
    // The 256-bit masks serve the eight-pixel steps. The 128-bit step finishes the 0 to 7 pixels
    // that are left, as one step of four and then the buffer.
    const __m256i am = _mm256_set1_epi32(int(andMask)), om = _mm256_set1_epi32(int(orMask));
    const CopyStep step(andMask, orMask);
    for (; m > 0; --m, s += sPitch, d += dPitch) {
        std::size_t i = 0;
        for (; i + 8 <= n; i += 8) {
            const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i * 4));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i * 4),
                                _mm256_or_si256(_mm256_and_si256(v, am), om));
        }
        // RunSteps starts at i, after the last whole group of eight.
        RunSteps(s, d, i, n, step);
    }
}

ARCBOLT_AVX2 void CopyKeyRectAvx2(const BYTE* s, std::ptrdiff_t sPitch, BYTE* d,
                                  std::ptrdiff_t dPitch, std::size_t n, std::size_t m,
                                  DWORD keyMask, DWORD key, DWORD andMask, DWORD orMask) {
    const __m256i km = _mm256_set1_epi32(int(keyMask)), k = _mm256_set1_epi32(int(key));
    const __m256i am = _mm256_set1_epi32(int(andMask)), om = _mm256_set1_epi32(int(orMask));
    const CopyKeyStep step(keyMask, key, andMask, orMask);
    for (; m > 0; --m, s += sPitch, d += dPitch) {
        std::size_t i = 0;
        for (; i + 8 <= n; i += 8) {
            const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i * 4));
            __m256i* dp = reinterpret_cast<__m256i*>(d + i * 4);
            const __m256i hit = _mm256_cmpeq_epi32(_mm256_and_si256(v, km), k);
            const __m256i put = _mm256_or_si256(_mm256_and_si256(v, am), om);
            // blendv keeps the loaded destination in lanes where the masked source equals the key,
            // and stores the masked copy elsewhere.
            _mm256_storeu_si256(dp, _mm256_blendv_epi8(put, _mm256_loadu_si256(dp), hit));
        }
        RunSteps(s, d, i, n, step);
    }
}

ARCBOLT_AVX2 void BlendRateRectAvx2(const BYTE* s, std::ptrdiff_t sPitch, BYTE* d,
                                    std::ptrdiff_t dPitch, std::size_t n, std::size_t m,
                                    BYTE rate) {
    // ws and wd serve the eight-pixel groups, and step serves the remainder with the same weights.
    const __m256i ws = _mm256_set1_epi16(rate), wd = _mm256_set1_epi16(short(255 - rate));
    const __m256i z = _mm256_setzero_si256();
    const BlendRateStep step(rate);
    for (; m > 0; --m, s += sPitch, d += dPitch) {
        std::size_t i = 0;
        for (; i + 8 <= n; i += 8) {
            const __m256i S = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i * 4));
            __m256i* dp = reinterpret_cast<__m256i*>(d + i * 4);
            const __m256i D = _mm256_loadu_si256(dp);
            const __m256i lo =
                Weighx(_mm256_unpacklo_epi8(S, z), _mm256_unpacklo_epi8(D, z), ws, wd);
            const __m256i hi =
                Weighx(_mm256_unpackhi_epi8(S, z), _mm256_unpackhi_epi8(D, z), ws, wd);
            _mm256_storeu_si256(dp, Choosex(S, D, _mm256_packus_epi16(lo, hi)));
        }
        RunSteps(s, d, i, n, step);
    }
}

// Full is fixed per call, so the all-opaque and mixed cases choose their arithmetic at compile
// time.
template <bool Full>
ARCBOLT_AVX2 ARCBOLT_INLINE void BlendAlphaRowAvx2(const BYTE* s, BYTE* d, std::size_t n, BYTE rate,
                                                   const BlendAlphaStep& step) {
    const __m256i r = _mm256_set1_epi16(rate);
    const __m256i z = _mm256_setzero_si256();
    // testz is true when S & alphaBits is zero, meaning every alpha is 0. testc is true when
    // alphaBits & ~S is zero, meaning every alpha is 255.
    const __m256i alphaBits = _mm256_set1_epi32(int(0xFF000000u));
    const __m256i rInv = _mm256_set1_epi16(short(255 - rate));
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i S = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i * 4));
        __m256i* dp = reinterpret_cast<__m256i*>(d + i * 4);
        const __m256i D = _mm256_loadu_si256(dp);
        __m256i R;
        if (_mm256_testz_si256(S, alphaBits)) { // every alpha 0
            R = D;
        } else if (_mm256_testc_si256(S, alphaBits)) { // every alpha 255
            // With all pixels opaque, weight 255 takes the source colour; otherwise the weight is
            // the rate in every word.
            if (Full) {
                R = S;
            } else {
                R = _mm256_packus_epi16(
                    Weighx(_mm256_unpacklo_epi8(S, z), _mm256_unpacklo_epi8(D, z), r, rInv),
                    Weighx(_mm256_unpackhi_epi8(S, z), _mm256_unpackhi_epi8(D, z), r, rInv));
            }
        } else if constexpr (!Full) {
            // One weight per pixel, Mul(alpha, rate), worked out once in the low word of its
            // 32-bit lane and then spread over the four words of the widened pixel.
            const __m256i w = Div255x(_mm256_mullo_epi16(_mm256_srli_epi32(S, 24), r));
            // srli_epi32 left the alpha in the low word with a zero high word, so w holds the
            // weight in its low word. OR-ing in a copy shifted up by 16 fills both words of the
            // lane.
            const __m256i w2 = _mm256_or_si256(w, _mm256_slli_epi32(w, 16));
            // unpacklo_epi32 repeats dwords 0 and 1 of each 128-bit half. This gives four weight
            // words per pixel, laid out as unpacklo_epi8 lays out pixels 0 and 1; unpackhi does
            // the same for pixels 2 and 3.
            const __m256i wsLo = _mm256_unpacklo_epi32(w2, w2),
                          wsHi = _mm256_unpackhi_epi32(w2, w2);
            const __m256i all = _mm256_set1_epi16(255);
            const __m256i lo = Weighx(_mm256_unpacklo_epi8(S, z), _mm256_unpacklo_epi8(D, z), wsLo,
                                      _mm256_sub_epi16(all, wsLo));
            const __m256i hi = Weighx(_mm256_unpackhi_epi8(S, z), _mm256_unpackhi_epi8(D, z), wsHi,
                                      _mm256_sub_epi16(all, wsHi));
            R = _mm256_packus_epi16(lo, hi);
        } else {
            // Full with mixed alphas: the weight is the alpha itself, spread by the word shuffles
            // as in the 128-bit form.
            const __m256i slo = _mm256_unpacklo_epi8(S, z), shi = _mm256_unpackhi_epi8(S, z);
            __m256i ws, wd;
            AlphaWeightsx<Full>(slo, r, ws, wd);
            const __m256i lo = Weighx(slo, _mm256_unpacklo_epi8(D, z), ws, wd);
            AlphaWeightsx<Full>(shi, r, ws, wd);
            const __m256i hi = Weighx(shi, _mm256_unpackhi_epi8(D, z), ws, wd);
            R = _mm256_packus_epi16(lo, hi);
        }
        // Every case ends in Choosex, so the shortcuts clear the X byte of differing colours
        // exactly as the blend does.
        _mm256_storeu_si256(dp, Choosex(S, D, R));
    }
    RunSteps(s, d, i, n, step);
}

ARCBOLT_AVX2 void BlendAlphaRectAvx2(const BYTE* s, std::ptrdiff_t sPitch, BYTE* d,
                                     std::ptrdiff_t dPitch, std::size_t n, std::size_t m,
                                     BYTE rate) {
    // The rate is tested once per call, and the template argument chooses the row loop. The
    // 128-bit step still checks the rate for itself on the remainder.
    const BlendAlphaStep step(rate);
    if (rate == 255)
        for (; m > 0; --m, s += sPitch, d += dPitch) BlendAlphaRowAvx2<true>(s, d, n, rate, step);
    else
        for (; m > 0; --m, s += sPitch, d += dPitch) BlendAlphaRowAvx2<false>(s, d, n, rate, step);
}

ARCBOLT_AVX2 void GatherAvx2(const BYTE* row, const std::int32_t* columns, BYTE* out,
                             std::size_t n) {
    const int* base = reinterpret_cast<const int*>(row);
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        // Eight signed 32-bit byte offsets. Scale 1 makes each gather lane read four bytes at row
        // + columns[i].
        const __m256i at = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(columns + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i * 4),
                            _mm256_i32gather_epi32(base, at, 1));
    }
    // The last 0 to 7 pixels are copied singly.
    for (; i < n; ++i) std::memcpy(out + i * 4, row + columns[i], 4);
}

#undef ARCBOLT_AVX2

// ---- AVX-512 (F and BW): sixteen pixels per step; a row's last pixels through masked loads
// and stores, with no branch on the pixels' contents.

#define ARCBOLT_AVX512 __attribute__((target("avx512f,avx512bw")))

// Sets the low rest bits: rest 5 gives 0x1F and rest 16 gives 0xFFFF. The shift is done in
// unsigned int, so rest = 16 stays within range.
ARCBOLT_AVX512 ARCBOLT_INLINE __mmask16 TailMask(std::size_t rest) {
    return __mmask16((1u << rest) - 1u);
}

ARCBOLT_AVX512 ARCBOLT_INLINE __m512i Div255z(__m512i v) {
    return _mm512_srli_epi16(_mm512_mulhi_epu16(v, _mm512_set1_epi16(short(0x8081))), 7);
}

ARCBOLT_AVX512 ARCBOLT_INLINE __m512i Weighz(__m512i s, __m512i d, __m512i ws, __m512i wd) {
    return _mm512_add_epi16(Div255z(_mm512_mullo_epi16(s, ws)), Div255z(_mm512_mullo_epi16(d, wd)));
}

// Where the colours of S and D differ: R's colour with the X byte 0; else D.
ARCBOLT_AVX512 ARCBOLT_INLINE __m512i Choosez(__m512i S, __m512i D, __m512i R) {
    const __m512i colour = _mm512_set1_epi32(0x00FFFFFF);
    // A bit is set where (S ^ D) has any colour bit, that is, where the colours differ. Those
    // lanes take R & colour and the rest keep D.
    const __mmask16 differ = _mm512_test_epi32_mask(_mm512_xor_si512(S, D), colour);
    return _mm512_mask_and_epi32(D, differ, R, colour);
}

// Runs step over whole rows: full vectors, then the last 1 to 15 pixels masked.
template <class Step>
ARCBOLT_AVX512 ARCBOLT_INLINE void RunRectz(const BYTE* s, std::ptrdiff_t sPitch, BYTE* d,
                                            std::ptrdiff_t dPitch, std::size_t n, std::size_t m,
                                            const Step& step) {
    // whole is n rounded down to a multiple of 16. For n = 37, two full steps run and tail has
    // five bits set. When n is a multiple of 16, tail is 0 and no masked step runs.
    const std::size_t whole = n & ~std::size_t(15);
    const __mmask16 tail = TailMask(n - whole);
    for (; m > 0; --m, s += sPitch, d += dPitch) {
        std::size_t i = 0;
        for (; i < whole; i += 16) step(s + i * 4, d + i * 4, __mmask16(0xFFFF));
        if (tail) step(s + i * 4, d + i * 4, tail);
    }
}

struct CopyStepz {
    __m512i am, om;
    ARCBOLT_AVX512 ARCBOLT_INLINE void operator()(const BYTE* s, BYTE* d, __mmask16 k) const {
        // Masked-off lanes load as zero without faulting and are not stored, so bytes past the row
        // are not touched.
        const __m512i S = _mm512_maskz_loadu_epi32(k, s);
        _mm512_mask_storeu_epi32(d, k, _mm512_or_si512(_mm512_and_si512(S, am), om));
    }
};

// A pixel on the key is masked out of the store: the destination is not even read.
struct CopyKeyStepz {
    __m512i km, key, am, om;
    ARCBOLT_AVX512 ARCBOLT_INLINE void operator()(const BYTE* s, BYTE* d, __mmask16 k) const {
        const __m512i S = _mm512_maskz_loadu_epi32(k, s);
        // put is k with the key hits cleared. A lane on the key is neither stored nor needs the
        // destination.
        const __mmask16 put = _mm512_mask_cmpneq_epi32_mask(k, _mm512_and_si512(S, km), key);
        _mm512_mask_storeu_epi32(d, put, _mm512_or_si512(_mm512_and_si512(S, am), om));
    }
};

struct BlendRateStepz {
    __m512i ws, wd;
    ARCBOLT_AVX512 ARCBOLT_INLINE void operator()(const BYTE* s, BYTE* d, __mmask16 k) const {
        const __m512i z = _mm512_setzero_si512();
        // Both inputs are masked loads. The zero lanes past the row still go through the
        // arithmetic, and the store mask drops them.
        const __m512i S = _mm512_maskz_loadu_epi32(k, s);
        const __m512i D = _mm512_maskz_loadu_epi32(k, d);
        const __m512i lo = Weighz(_mm512_unpacklo_epi8(S, z), _mm512_unpacklo_epi8(D, z), ws, wd);
        const __m512i hi = Weighz(_mm512_unpackhi_epi8(S, z), _mm512_unpackhi_epi8(D, z), ws, wd);
        _mm512_mask_storeu_epi32(d, k, Choosez(S, D, _mm512_packus_epi16(lo, hi)));
    }
};

// One weight per pixel, Mul(alpha, rate) (at rate 255 the alpha itself), spread over the four
// words of the widened pixel by a byte shuffle: the same arithmetic for every group of pixels
// that is not wholly transparent.
template <bool Full> struct BlendAlphaStepz {
    __m512i rate;
    ARCBOLT_AVX512 ARCBOLT_INLINE __m512i Weights(__m512i S, __m512i spread) const {
        // Shuffle indices of -1 have the top bit set and yield zero bytes, so each word holds one
        // alpha, zero-extended.
        const __m512i a = _mm512_shuffle_epi8(S, spread);
        return Full ? a : Div255z(_mm512_mullo_epi16(a, rate));
    }
    ARCBOLT_AVX512 ARCBOLT_INLINE void operator()(const BYTE* s, BYTE* d, __mmask16 k) const {
        // Within each 128-bit lane: the alpha of pixel 0 (byte 3) or 1 (byte 7) into every
        // word of the low half, of pixel 2 (byte 11) or 3 (byte 15) for the high half.
        const __m512i spreadLo = _mm512_maskz_broadcast_i32x4(
            0xFFFF, _mm_setr_epi8(3, -1, 3, -1, 3, -1, 3, -1, 7, -1, 7, -1, 7, -1, 7, -1));
        // Mask 0xFFFF keeps all four 128-bit lanes, so this is a plain broadcast of the index
        // pattern to each lane.
        const __m512i spreadHi = _mm512_maskz_broadcast_i32x4(
            0xFFFF, _mm_setr_epi8(11, -1, 11, -1, 11, -1, 11, -1, 15, -1, 15, -1, 15, -1, 15, -1));
        const __m512i all = _mm512_set1_epi16(255);
        const __m512i z = _mm512_setzero_si512();
        const __m512i S = _mm512_maskz_loadu_epi32(k, s);
        const __m512i D = _mm512_maskz_loadu_epi32(k, d);
        // Sixteen transparent pixels (the edges of sprites) weigh nothing: only the X bytes
        // of differing colours change.
        if (!_mm512_test_epi32_mask(S, _mm512_set1_epi32(int(0xFF000000u)))) {
            // Masked-off lanes were loaded as zero, so they count as transparent and do not block
            // this shortcut.
            _mm512_mask_storeu_epi32(d, k, Choosez(S, D, D));
            return;
        }
        // wLo weighs pixels 0-1 and wHi weighs pixels 2-3 of each lane, matching the byte unpacks
        // below.
        const __m512i wLo = Weights(S, spreadLo), wHi = Weights(S, spreadHi);
        const __m512i lo = Weighz(_mm512_unpacklo_epi8(S, z), _mm512_unpacklo_epi8(D, z), wLo,
                                  _mm512_sub_epi16(all, wLo));
        const __m512i hi = Weighz(_mm512_unpackhi_epi8(S, z), _mm512_unpackhi_epi8(D, z), wHi,
                                  _mm512_sub_epi16(all, wHi));
        // The store mask k keeps the row's end untouched, as in the other steps.
        _mm512_mask_storeu_epi32(d, k, Choosez(S, D, _mm512_packus_epi16(lo, hi)));
    }
};

ARCBOLT_AVX512 void CopyRectAvx512(const BYTE* s, std::ptrdiff_t sPitch, BYTE* d,
                                   std::ptrdiff_t dPitch, std::size_t n, std::size_t m,
                                   DWORD andMask, DWORD orMask) {
    const std::ptrdiff_t row = std::ptrdiff_t(n * 4);
    // Whole-pixel copies go through memmove when the rows are longer than 64 pixels or form one
    // back-to-back block. Shorter separate rows take the masked steps, where masks 0xFFFFFFFF and
    // 0 copy each pixel unchanged.
    if (andMask == 0xFFFFFFFFu && orMask == 0 && (n > 64 || (sPitch == row && dPitch == row))) {
        CopyWholeRect(s, sPitch, d, dPitch, n, m);
        return;
    }
    const CopyStepz step{_mm512_set1_epi32(int(andMask)), _mm512_set1_epi32(int(orMask))};
    RunRectz(s, sPitch, d, dPitch, n, m, step);
}

ARCBOLT_AVX512 void CopyKeyRectAvx512(const BYTE* s, std::ptrdiff_t sPitch, BYTE* d,
                                      std::ptrdiff_t dPitch, std::size_t n, std::size_t m,
                                      DWORD keyMask, DWORD key, DWORD andMask, DWORD orMask) {
    const CopyKeyStepz step{_mm512_set1_epi32(int(keyMask)), _mm512_set1_epi32(int(key)),
                            _mm512_set1_epi32(int(andMask)), _mm512_set1_epi32(int(orMask))};
    RunRectz(s, sPitch, d, dPitch, n, m, step);
}

ARCBOLT_AVX512 void BlendRateRectAvx512(const BYTE* s, std::ptrdiff_t sPitch, BYTE* d,
                                        std::ptrdiff_t dPitch, std::size_t n, std::size_t m,
                                        BYTE rate) {
    const BlendRateStepz step{_mm512_set1_epi16(rate), _mm512_set1_epi16(short(255 - rate))};
    RunRectz(s, sPitch, d, dPitch, n, m, step);
}

ARCBOLT_AVX512 void BlendAlphaRectAvx512(const BYTE* s, std::ptrdiff_t sPitch, BYTE* d,
                                         std::ptrdiff_t dPitch, std::size_t n, std::size_t m,
                                         BYTE rate) {
    // The rate is tested once per call, so each row loop runs one Full variant.
    if (rate == 255)
        RunRectz(s, sPitch, d, dPitch, n, m, BlendAlphaStepz<true>{_mm512_set1_epi16(rate)});
    else
        RunRectz(s, sPitch, d, dPitch, n, m, BlendAlphaStepz<false>{_mm512_set1_epi16(rate)});
}

// Sixteen pixels from thirty-two by one two-source permute; only the end of the sampled span
// goes through masked loads and stores.
ARCBOLT_AVX512 ARCBOLT_INLINE void GatherHalveRowAvx512(const BYTE* s, BYTE* out, std::size_t n,
                                                        __m512i even) {
    std::size_t i = 0;
    for (; i + 16 < n; i += 16) { // a later pixel is sampled: all thirty-two may be read
        const __m512i a = _mm512_loadu_si512(s + 8 * i);
        const __m512i b = _mm512_loadu_si512(s + 8 * i + 64);
        // even holds 0, 2, ..., 30, and permutex2var reads indices 16 to 31 from b. The outputs
        // are therefore source pixels 2i to 2i + 30.
        _mm512_storeu_si512(out + 4 * i, _mm512_permutex2var_epi32(a, even, b));
    }
    // This returns here only for n = 0. Because the loop stops short of the last group, 1 to 16
    // outputs remain otherwise.
    if (i == n) return;
    const std::size_t rest = n - i;
    // The last output samples source pixel 2(rest - 1), so 2 * rest - 1 pixels are needed from s +
    // 8i.
    const std::size_t span = 2 * rest - 1; // source pixels read
    const __m512i a = _mm512_maskz_loadu_epi32(TailMask(span < 16 ? span : 16), s + 8 * i);
    // For rest = 10, span is 19: a loads sixteen pixels and b loads three, pixels 16 to 18. Output
    // 9 then takes pixel 18.
    const __m512i b = _mm512_maskz_loadu_epi32(TailMask(span > 16 ? span - 16 : 0), s + 8 * i + 64);
    // Only the rest outputs are stored.
    _mm512_mask_storeu_epi32(out + 4 * i, TailMask(rest), _mm512_permutex2var_epi32(a, even, b));
}

// Sixteen pixels from eight by one permute.
ARCBOLT_AVX512 ARCBOLT_INLINE void GatherDoubleRowAvx512(const BYTE* s, BYTE* out, std::size_t n,
                                                         __m512i twice) {
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m512i a =
            _mm512_castsi256_si512(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 2 * i)));
        // Only lanes 0 to 7 of a were loaded. twice indexes just those, so the undefined upper
        // half of the cast is never used.
        _mm512_storeu_si512(out + 4 * i,
                            _mm512_maskz_permutexvar_epi32(__mmask16(0xFFFF), twice, a));
    }
    if (i == n) return;
    const std::size_t rest = n - i;
    // (rest + 1) / 2 source pixels are read. For rest = 5, three are loaded and the stores get
    // source pixels 0, 0, 1, 1, 2.
    const __m512i a = _mm512_maskz_loadu_epi32(TailMask((rest + 1) / 2), s + 2 * i);
    _mm512_mask_storeu_epi32(out + 4 * i, TailMask(rest),
                             _mm512_maskz_permutexvar_epi32(__mmask16(0xFFFF), twice, a));
}

ARCBOLT_AVX512 void GatherHalveAvx512(const BYTE* s, const std::ptrdiff_t* rows, std::size_t m,
                                      BYTE* out, std::ptrdiff_t outPitch, std::size_t n) {
    // Element 0 is the last argument of _mm512_set_epi32, so lane j holds 2j.
    const __m512i even =
        _mm512_set_epi32(30, 28, 26, 24, 22, 20, 18, 16, 14, 12, 10, 8, 6, 4, 2, 0);
    for (std::size_t r = 0; r < m; ++r, out += outPitch)
        GatherHalveRowAvx512(s + rows[r], out, n, even);
}

ARCBOLT_AVX512 void GatherDoubleAvx512(const BYTE* s, const std::ptrdiff_t* rows, std::size_t m,
                                       BYTE* out, std::ptrdiff_t outPitch, std::size_t n) {
    // Lane j holds j / 2, so each of the eight loaded pixels fills two output lanes.
    const __m512i twice = _mm512_set_epi32(7, 7, 6, 6, 5, 5, 4, 4, 3, 3, 2, 2, 1, 1, 0, 0);
    for (std::size_t r = 0; r < m; ++r, out += outPitch)
        GatherDoubleRowAvx512(s + rows[r], out, n, twice);
}

#undef ARCBOLT_AVX512

// The AVX-512 rectangle kernels also serve the row slots, through the one-row forms.
const SRowKernels kAvx512 = {CopyForms::Row<CopyRectAvx512>,
                             CopyKeyForms::Row<CopyKeyRectAvx512>,
                             RateForms::Row<BlendRateRectAvx512>,
                             RateForms::Row<BlendAlphaRectAvx512>,
                             CopyRectAvx512,
                             CopyKeyRectAvx512,
                             BlendRateRectAvx512,
                             BlendAlphaRectAvx512,
                             GatherAvx2, // 512-bit gathers measured slower than two 256-bit ones
                             GatherHalveAvx512,
                             GatherDoubleAvx512};

#undef ARCBOLT_INLINE

// The AVX2 table reuses the SSE2 halving and doubling row gathers over rows.
const SRowKernels kAvx2 = {CopyForms::Row<CopyRectAvx2>,
                           CopyKeyForms::Row<CopyKeyRectAvx2>,
                           RateForms::Row<BlendRateRectAvx2>,
                           RateForms::Row<BlendAlphaRectAvx2>,
                           CopyRectAvx2,
                           CopyKeyRectAvx2,
                           BlendRateRectAvx2,
                           BlendAlphaRectAvx2,
                           GatherAvx2,
                           GatherRows<GatherHalveRowSse2>,
                           GatherRows<GatherDoubleRowSse2>};

// Reports whether the processor can run a level; Portable needs no feature.
bool HasLevel(ERowKernelLevel level) {
    switch (level) {
    case ERowKernelLevel::Portable:
        return true;
    case ERowKernelLevel::SSE2:
        return CCpuFeature::IsSse2Available();
    case ERowKernelLevel::AVX2:
        return CCpuFeature::IsAvx2Available();
    case ERowKernelLevel::AVX512:
        return CCpuFeature::IsAvx512Available();
    }
    // Reached only for a value outside the four named levels.
    return false;
}

#else

// Off x86 no vector table exists, so only Portable is reported as available.
bool HasLevel(ERowKernelLevel level) {
    return level == ERowKernelLevel::Portable;
}

#endif

} // namespace

const SRowKernels* GetRowKernels(ERowKernelLevel level) {
    // Returns nullptr when the processor lacks the level or the build has no table for it.
    // HasLevel is asked first, so a vector table is never handed out for a processor without the
    // feature.
    if (!HasLevel(level)) return nullptr;
    switch (level) {
    case ERowKernelLevel::Portable:
        return &kPortable;
#ifdef ARCBOLT_X86
    case ERowKernelLevel::SSE2:
        return &kSse2;
    case ERowKernelLevel::AVX2:
        return &kAvx2;
    case ERowKernelLevel::AVX512:
        return &kAvx512;
#endif
    default:
        return nullptr;
    }
}

ERowKernelLevel GetBestRowKernelLevel() {
    // Worked out on the first call only. Initialisation of a function-local static runs once, even
    // when several threads call at the same time.
    static const ERowKernelLevel best = [] {
        // Levels are tried from highest to lowest, so the first one the processor has is the best.
        for (ERowKernelLevel level :
             {ERowKernelLevel::AVX512, ERowKernelLevel::AVX2, ERowKernelLevel::SSE2})
            if (HasLevel(level)) return level;
        return ERowKernelLevel::Portable;
    }();
    return best;
}

const SRowKernels& GetRowKernels() {
    // Never null: the best level passed HasLevel, and each such level has a table in this build
    // (only Portable off x86).
    static const SRowKernels* const best = GetRowKernels(GetBestRowKernelLevel());
    return *best;
}

} // namespace Tamberlo
