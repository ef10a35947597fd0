/*
 * Checks how CCpuFeature turns a probe result into one feature value, that an object probes the
 * processor once however often it is asked, and that the shared instance from CreateInstance
 * survives repeated creation, release and first use from several threads. A probe result is an
 * SProbe of three fields: whether CPUID is present, the feature bits, and a third flag that these
 * tests leave false. Tests pass their own probe function to count how often it runs.
 */
#include "engine/graphics/CpuFeature.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace Tamberlo;

namespace {
// Bit positions of CMOV, MMX, SSE and SSE2 in the EDX word that CPUID leaf 1 returns.
constexpr DWORD kCmov = 1u << 15, kMmx = 1u << 23, kSse = 1u << 25, kSse2 = 1u << 26;

std::atomic<int> g_probes{0};
// Fake probe: counts each call in g_probes, which is atomic because threads share it, and reports
// MMX and SSE2, which FeatureValue turns into 20.
CCpuFeature::SProbe CountingProbe() {
    ++g_probes;
    return {true, kMmx | kSse2, false};
}
} // namespace

TEST(CpuFeature, ValueOfEachProcessor) {
    struct Case {
        bool cpuid;
        DWORD flags;
        int value;
    } cases[] = {
        {false, kMmx | kSse | kSse2, 1},
        {true, 0, 2},
        {true, kCmov, 3},
        {true, kMmx, 4},
        {true, kMmx | kSse, 12},
        {true, kMmx | kSse2, 20},
        {true, kMmx | kSse | kSse2 | kCmov, 28},
        {true, kSse, 2},
        {true, kSse | kSse2 | kCmov, 3},
    };
    // The table gives 1 without CPUID whatever the flags. Without MMX the value is 2, or 3 with
    // CMOV, and SSE or SSE2 add nothing. With MMX it is 4, plus 8 for SSE and 16 for SSE2, and
    // CMOV then adds nothing: MMX with SSE2 gives 4 + 16 = 20.
    for (const Case& c : cases)
        EXPECT_EQ(CCpuFeature::FeatureValue({c.cpuid, c.flags, false}), c.value)
            << c.cpuid << " " << std::hex << c.flags;
}

TEST(CpuFeature, ProbesOnce) {
    g_probes = 0;
    CCpuFeature feature(&CountingProbe);
    EXPECT_EQ(feature.Get(), 20);
    EXPECT_EQ(feature.Get(), 20);
    EXPECT_FALSE(feature.HasAvx2());
    // Two Gets and a HasAvx2 together cost a single probe, so the first result is kept.
    EXPECT_EQ(g_probes.load(), 1);
}

TEST(CpuFeature, ThisProcessor) {
    CCpuFeature feature;
    const int value = feature.Get();
#if defined(__x86_64__)
    // 20 is the MMX value 4 plus the SSE2 value 16 from the table above.
    EXPECT_EQ(value & 20, 20); // every x86-64 processor has MMX and SSE2
    EXPECT_TRUE(CCpuFeature::IsSse2Available());
    EXPECT_EQ(CCpuFeature::IsAvx2Available(), bool(__builtin_cpu_supports("avx2")));
#endif
    EXPECT_NE(value, 0);
}

TEST(CpuFeatureSingleton, CreatedOnceAndReleased) {
    CCpuFeature::ReleaseInstance(); // no record yet (or an earlier one): nothing breaks
    CCpuFeature::ReleaseInstance();
    EXPECT_EQ(CCpuFeature::GetInstance(), nullptr);
    CCpuFeature::CreateInstance();
    CCpuFeature* first = CCpuFeature::GetInstance();
    ASSERT_NE(first, nullptr);
    // A second CreateInstance keeps the existing record rather than replacing it.
    CCpuFeature::CreateInstance();
    EXPECT_EQ(CCpuFeature::GetInstance(), first);
    const int value = first->Get();
    EXPECT_EQ(first->Get(), value);
    CCpuFeature::ReleaseInstance();
    EXPECT_EQ(CCpuFeature::GetInstance(), nullptr);
}

TEST(CpuFeatureSingleton, ConcurrentFirstUse) {
    CCpuFeature::ReleaseInstance();
    std::vector<std::thread> threads;
    std::vector<int> answers(8);
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&answers, i] {
            CCpuFeature::CreateInstance();
            answers[i] = CCpuFeature::GetInstance()->Get();
        });
    for (std::thread& t : threads) t.join();
    // Eight threads race to create and read the shared instance, and every one must see the same
    // value.
    for (int a : answers) EXPECT_EQ(a, answers[0]);
    g_probes = 0;
    CCpuFeature shared(&CountingProbe);
    threads.clear();
    for (int i = 0; i < 8; ++i) threads.emplace_back([&shared] { EXPECT_EQ(shared.Get(), 20); });
    for (std::thread& t : threads) t.join();
    // More than one probe is allowed when threads call Get together; the test only requires each
    // answer to be 20.
    EXPECT_GE(g_probes.load(), 1);
}
