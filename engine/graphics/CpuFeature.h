// The processor's features, probed once and cached for the life of the process.
#pragma once

#include <atomic>

#include "platform/WinTypes.h"

namespace Tamberlo {

class CCpuFeature {
public:
    // What a probe found: whether the identification instruction exists, the standard
    // feature-flags word (MMX bit 23, SSE bit 25, SSE2 bit 26, conditional move bit 15), and
    // whether AVX2 is usable.
    struct SProbe {
        bool hasCpuid;
        DWORD flags;
        bool avx2;
    };
    using ProbeFn = SProbe (*)();

    // The value of a probe: 1 no identification instruction; 2 or 3 (with conditional move)
    // without MMX; with MMX 4, plus 8 for SSE, plus 16 for SSE2.
    static int FeatureValue(const SProbe& probe);
    // Asks the processor.
    static SProbe ProbeProcessor();

    explicit CCpuFeature(ProbeFn probe = &ProbeProcessor) : m_probe(probe) {}

    // The feature value, probing the processor the first time.
    int Get();
    bool HasAvx2();

    // The process-wide record: made on first use, destroyed at exit.
    static void CreateInstance();
    static CCpuFeature* GetInstance();
    static void ReleaseInstance();

    // Through the process-wide record; false when it could not be made, so that callers take
    // the portable routine.
    static bool IsMmxAvailable();
    static bool IsSse2Available();
    static bool IsAvx2Available();
    // AVX-512 F and BW usable (with AVX2), asked of the processor once.
    static bool IsAvx512Available();

private:
    void Probe();

    ProbeFn m_probe;
    std::atomic<int> m_value{0};
    std::atomic<bool> m_avx2{false};
};

} // namespace Tamberlo
