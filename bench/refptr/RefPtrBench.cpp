// Holder copies and checked access are on every path of the engine: they must stay a few
// instructions each.
#include "engine/base/CriticalSection.h"
#include "engine/base/RefPtr.h"

#include <benchmark/benchmark.h>

#include <cstdint>

using Tamberlo::DTL::CRefPtr;

namespace {

struct Payload {
    int value = 1;
};

// Each iteration builds a copy of holder and destroys it at the end of the loop body, so both
// costs are timed.
void BM_CopyAndRelease(benchmark::State& state) {
    CRefPtr<Payload> holder(new Payload);
    for (auto _ : state) {
        CRefPtr<Payload> copy(holder);
        benchmark::DoNotOptimize(copy.GetPointer());
    }
}
BENCHMARK(BM_CopyAndRelease);

void BM_CheckedGet(benchmark::State& state) {
    CRefPtr<std::uint8_t> bytes;
    bytes.AllocArray(4096);
    int index = 0;
    for (auto _ : state) {
        bytes.SetIndex(index);
        benchmark::DoNotOptimize(bytes.Get());
        // The mask keeps the index in 0..4095, inside the 4096-element array: 4095 wraps to 0.
        index = (index + 1) & 4095;
    }
}
BENCHMARK(BM_CheckedGet);

void BM_ScopedLockUncontended(benchmark::State& state) {
    Tamberlo::CCriticalSection lock;
    for (auto _ : state) {
        // The guard is taken and released on each iteration, with no other thread ever touching
        // the lock.
        Tamberlo::CScopedLock guard(lock);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ScopedLockUncontended);

} // namespace

BENCHMARK_MAIN();
