// The saturating row kernels at every level the processor has, against the per-pixel reference
// and the portable level: all 256 rates, widths 0 to 40, every alignment, rows apart.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "engine/blit/simd/SaturateKernels.h"
#include "engine/graphics/BlendTable.h"
#include "engine/graphics/SurfaceInfo.h"
#include "support/BlitReference.h"

using namespace Tamberlo;

namespace {

constexpr int kMaxWidth = 40;
constexpr int kRows = 3;
constexpr int kPitch = (kMaxWidth + 4) * 4; // room for every offset

// Rows of random pixels with edge values mixed in: alpha 0 and 255 (and runs of transparent
// pixels, which the kernels skip as a whole), channels 0 and 255, X bytes that wrap.
struct Rect {
    std::vector<BYTE> src, dst;
};

Rect MakeRect(std::mt19937& rng) {
    Rect r{std::vector<BYTE>(kPitch * kRows), std::vector<BYTE>(kPitch * kRows)};
    for (auto& b : r.src) b = BYTE(rng());
    for (auto& b : r.dst) b = BYTE(rng());
    const bool transparentRun = rng() % 3 == 0;
    for (std::size_t i = 0; i + 4 <= r.src.size(); i += 4) {
        // Runs of 20 transparent pixels cover whole groups of 8 and of 16.
        if (transparentRun && (i / 4) % 32 < 20) {
            r.src[i + 3] = 0;
            continue;
        }
        switch (rng() % 8) {
        case 0:
            r.src[i + 3] = 0;
            break;
        case 1:
            r.src[i + 3] = 255;
            break;
        case 2:
            std::memset(&r.src[i], 0xFF, 4);
            break;
        case 3:
            std::memset(&r.dst[i], 0xFF, 4);
            break;
        case 4:
            std::memset(&r.src[i], 0, 3);
            break;
        default:
            break;
        }
    }
    return r;
}

struct Kernel {
    const char* name;
    int kind;         // as the reference names it: 2 add, 6 add with a rate
    ESurfaceType src; // the destination is XRGB8888
    bool fixedRate;   // rate 255 only (the plain add by alpha)
    std::function<void(const SSaturateKernels&, const BYTE*, BYTE*, std::size_t, std::size_t, BYTE)>
        call;
};

const std::vector<Kernel>& Kernels() {
    static const std::vector<Kernel> all = {
        {"add", 2, SURFACE_XRGB8888, true,
         [](const SSaturateKernels& k, const BYTE* s, BYTE* d, std::size_t n, std::size_t m, BYTE) {
             k.addRect(s, kPitch, d, kPitch, n, m);
         }},
        {"add by alpha", 2, SURFACE_ARGB8888, true,
         [](const SSaturateKernels& k, const BYTE* s, BYTE* d, std::size_t n, std::size_t m, BYTE) {
             k.addAlphaRect(s, kPitch, d, kPitch, n, m, 255);
         }},
        {"add by rate", 6, SURFACE_XRGB8888, false,
         [](const SSaturateKernels& k, const BYTE* s, BYTE* d, std::size_t n, std::size_t m,
            BYTE rate) { k.addRateRect(s, kPitch, d, kPitch, n, m, rate); }},
        {"add by alpha and rate", 6, SURFACE_ARGB8888, false,
         [](const SSaturateKernels& k, const BYTE* s, BYTE* d, std::size_t n, std::size_t m,
            BYTE rate) { k.addAlphaRect(s, kPitch, d, kPitch, n, m, rate); }},
    };
    return all;
}

std::vector<ERowKernelLevel> Levels() {
    std::vector<ERowKernelLevel> out;
    for (ERowKernelLevel level : {ERowKernelLevel::Portable, ERowKernelLevel::SSE2,
                                  ERowKernelLevel::AVX2, ERowKernelLevel::AVX512})
        if (GetSaturateKernels(level)) out.push_back(level);
    return out;
}

// The rectangle of n x kRows pixels at byte offsets sOff and dOff of each row, as the
// reference draws it; the bytes around it stay.
std::vector<BYTE> Reference(const Kernel& k, const Rect& r, int n, int sOff, int dOff, int rate) {
    std::vector<BYTE> want = r.dst;
    for (int y = 0; y < kRows; ++y)
        for (int x = 0; x < n; ++x)
            BlitReference::SaturatePixel(k.kind, k.src, &r.src[y * kPitch + sOff + x * 4],
                                         SURFACE_XRGB8888, &want[y * kPitch + dOff + x * 4], rate);
    return want;
}

} // namespace

TEST(SaturateKernels, PortableExistsAndTheBestIsTheRowKernelsLevel) {
    EXPECT_NE(GetSaturateKernels(ERowKernelLevel::Portable), nullptr);
    EXPECT_EQ(&GetSaturateKernels(), GetSaturateKernels(GetBestRowKernelLevel()));
}

TEST(SaturateKernels, EveryLevelMatchesTheReferenceForEveryRate) {
    EnsureBlendTables();
    std::mt19937 rng(31);
    for (const Kernel& k : Kernels())
        for (int rate = 0; rate < 256; ++rate) {
            if (k.fixedRate && rate != 255) continue;
            const Rect r = MakeRect(rng);
            const int n = 1 + int(rng() % kMaxWidth);
            const std::vector<BYTE> want = Reference(k, r, n, 4, 0, rate);
            for (ERowKernelLevel level : Levels()) {
                std::vector<BYTE> got = r.dst;
                k.call(*GetSaturateKernels(level), r.src.data() + 4, got.data(), std::size_t(n),
                       kRows, BYTE(rate));
                ASSERT_EQ(want, got)
                    << k.name << ", level " << int(level) << ", rate " << rate << ", width " << n;
            }
        }
}

TEST(SaturateKernels, EveryLevelMatchesTheReferenceForEveryWidthAndAlignment) {
    EnsureBlendTables();
    std::mt19937 rng(32);
    for (const Kernel& k : Kernels())
        for (int n = 0; n <= kMaxWidth; ++n)
            for (int sOff : {0, 1, 2, 3, 4})
                for (int dOff : {0, 1, 3, 4}) {
                    const Rect r = MakeRect(rng);
                    const int rate = k.fixedRate ? 255 : int(rng() % 256);
                    const std::vector<BYTE> want = Reference(k, r, n, sOff, dOff, rate);
                    for (ERowKernelLevel level : Levels()) {
                        std::vector<BYTE> got = r.dst;
                        k.call(*GetSaturateKernels(level), r.src.data() + sOff, got.data() + dOff,
                               std::size_t(n), kRows, BYTE(rate));
                        ASSERT_EQ(want, got) << k.name << ", level " << int(level) << ", width "
                                             << n << ", offsets " << sOff << "/" << dOff;
                    }
                }
}
