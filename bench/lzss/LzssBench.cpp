// Encoding and decoding speed of the LZSS codec on text-like data.
#include "engine/base/Lzss.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

std::vector<BYTE> TextLike(std::size_t n) {
    std::vector<BYTE> v;
    for (unsigned i = 0; v.size() < n; ++i) {
        const std::string line = "<sprite id=\"" + std::to_string(i * 7919 % 1000) + "\" x=\"" +
                                 std::to_string(i % 97) + "\"/>\r\n";
        v.insert(v.end(), line.begin(), line.end());
    }
    v.resize(n);
    return v;
}

void BM_Encode(benchmark::State& state) {
    const auto in = TextLike(static_cast<std::size_t>(state.range(0)));
    auto codec = std::make_unique<Tamberlo::CLzssCodec>();
    for (auto _ : state) {
        BYTE* out = nullptr;
        DWORD size = 0;
        codec->Encode(in.data(), &out, static_cast<DWORD>(in.size()), &size, true);
        benchmark::DoNotOptimize(size);
        delete[] out;
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_Decode(benchmark::State& state) {
    const auto in = TextLike(static_cast<std::size_t>(state.range(0)));
    auto codec = std::make_unique<Tamberlo::CLzssCodec>();
    BYTE* packed = nullptr;
    DWORD size = 0;
    codec->Encode(in.data(), &packed, static_cast<DWORD>(in.size()), &size, true);
    std::vector<BYTE> out(in.size());
    for (auto _ : state) {
        BYTE* p = out.data();
        benchmark::DoNotOptimize(
            codec->Decode(packed, size, &p, static_cast<DWORD>(in.size()), false));
    }
    delete[] packed;
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(BM_Encode)->Arg(64 << 10)->Arg(1 << 20);
BENCHMARK(BM_Decode)->Arg(64 << 10)->Arg(1 << 20);
BENCHMARK_MAIN();

