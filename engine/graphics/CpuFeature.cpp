/*
 * Turns the processor's feature flags into a small integer and caches it in an atomic, probing
 * only when the cached value is still 0. The static Is…Available queries first make the
 * process-wide record, then test bits of that value. AVX2 also needs the SSE2 bit, and AVX-512
 * also needs AVX2.
 */
#include "engine/graphics/CpuFeature.h"

#include "engine/base/Singleton.h"

namespace Tamberlo {

// Never answers 0, so 0 can stand for "not probed". Examples: MMX, SSE and SSE2 give 12 + 16 = 28;
// MMX alone gives 4; no MMX with conditional move gives 3.
int CCpuFeature::FeatureValue(const SProbe& probe) {
    if (!probe.hasCpuid) return 1;
    if (probe.flags & (1u << 23)) {
        int value = (probe.flags & (1u << 25)) ? 12 : 4;
        if (probe.flags & (1u << 26)) value += 16;
        return value;
    }
    return 2 + ((probe.flags & (1u << 15)) ? 1 : 0);
}

CCpuFeature::SProbe CCpuFeature::ProbeProcessor() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    DWORD flags = 0;
    if (__builtin_cpu_supports("cmov")) flags |= 1u << 15;
    if (__builtin_cpu_supports("mmx")) flags |= 1u << 23;
    if (__builtin_cpu_supports("sse")) flags |= 1u << 25;
    if (__builtin_cpu_supports("sse2")) flags |= 1u << 26;
    return SProbe{true, flags, __builtin_cpu_supports("avx2") != 0};
#else
    return SProbe{false, 0, false};
#endif
}

void CCpuFeature::Probe() {
    const SProbe probe = m_probe();
    // Stored before the release store of the value, so a reader whose acquire load sees a nonzero
    // value also sees this flag.
    m_avx2.store(probe.avx2, std::memory_order_relaxed);
    m_value.store(FeatureValue(probe), std::memory_order_release);
}

int CCpuFeature::Get() {
    const int value = m_value.load(std::memory_order_acquire);
    // Threads that call this at the same time before any probe may each probe.
    if (value != 0) return value;
    Probe();
    return m_value.load(std::memory_order_acquire);
}

bool CCpuFeature::HasAvx2() {
    Get();
    return m_avx2.load(std::memory_order_relaxed);
}

void CCpuFeature::CreateInstance() {
    CSingleton<CCpuFeature>::Ensure();
}
CCpuFeature* CCpuFeature::GetInstance() {
    return CSingleton<CCpuFeature>::Peek();
}
void CCpuFeature::ReleaseInstance() {
    CSingleton<CCpuFeature>::Release();
}

bool CCpuFeature::IsMmxAvailable() {
    CreateInstance();
    CCpuFeature* p = GetInstance();
    // Bit 4 is set in every value that has MMX (4, 12, 20, 28) and in none of 1 to 3.
    return p && (p->Get() & 4);
}

bool CCpuFeature::IsSse2Available() {
    CreateInstance();
    CCpuFeature* p = GetInstance();
    return p && (p->Get() & 16);
}

bool CCpuFeature::IsAvx2Available() {
    CreateInstance();
    CCpuFeature* p = GetInstance();
    return p && (p->Get() & 16) && p->HasAvx2();
}

bool CCpuFeature::IsAvx512Available() {
#if defined(__x86_64__) || defined(__i386__)
    // A function-local static, so the processor is asked once, on the first call.
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
    }();
    return has && IsAvx2Available();
#else
    return false;
#endif
}

} // namespace Tamberlo
