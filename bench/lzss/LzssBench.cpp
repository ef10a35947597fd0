// Encoding and decoding speed of the LZSS codec on text-like data and on a mix of text and
// pictures, the contents of a game's archives.
#include "engine/base/Lzss.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// Repeats XML-like lines until there are at least n bytes, then trims to exactly n. The id i *
// 7919 % 1000 varies from line to line: i = 2 gives 15838, so the id is 838.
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

// 32-bit pixels of a drawn picture: flat areas, gradients, outlines and some grain.
std::vector<BYTE> PictureLike(std::size_t n, unsigned seed) {
    // The fixed seed makes each picture the same from run to run.
    std::mt19937 rng(seed);
    std::vector<BYTE> v;
    const int w = 256;
    // The rows are 256 pixels wide, with 32 x 32 cells cycling through flat, gradient and grain.
    // Every 37th column is black, and each pixel is pushed low byte first.
    for (int i = 0; v.size() < n; ++i) {
        const int x = i % w, y = i / w;
        DWORD p;
        if ((x / 32 + y / 32) % 3 == 0)
            p = 0xFF203040; // flat
        else if ((x / 32 + y / 32) % 3 == 1)
            p = 0xFF000000 | DWORD(x) << 16 | DWORD(y & 0xFF) << 8 | DWORD((x + y) & 0xFF);
        else
            p = 0xFF000000 | (rng() & 0x0F0F0F) | 0x604020; // grain
        if (x % 37 == 0) p = 0xFF000000;                    // outline
        for (int k = 0; k < 4; ++k) v.push_back(BYTE(p >> (8 * k)));
    }
    v.resize(n);
    return v;
}

// Alternating 64 KiB stretches of text and pictures.
std::vector<BYTE> Mix(std::size_t n) {
    std::vector<BYTE> v;
    for (unsigned part = 0; v.size() < n; ++part) {
        // 64 << 10 is 65,536 bytes. Odd parts are pictures seeded with the part number, so no two
        // picture stretches match, while every text stretch is the same.
        const auto chunk = part % 2 ? PictureLike(64 << 10, part) : TextLike(64 << 10);
        v.insert(v.end(), chunk.begin(), chunk.end());
    }
    v.resize(n);
    return v;
}

// The caller owns the buffer that Encode returns, and frees it after every pass.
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

void DecodeBench(benchmark::State& state, const std::vector<BYTE>& in) {
    auto codec = std::make_unique<Tamberlo::CLzssCodec>();
    BYTE* packed = nullptr;
    DWORD size = 0;
    // Encodes once, outside the timed loop. If Encode returns nonzero, the benchmark is skipped.
    if (codec->Encode(in.data(), &packed, static_cast<DWORD>(in.size()), &size, true) != 0) {
        state.SkipWithError("the input does not shrink");
        return;
    }
    std::vector<BYTE> out(in.size());
    for (auto _ : state) {
        // `p` is reset to the start of `out` on every pass, and Decode writes into that buffer of
        // in.size() bytes.
        BYTE* p = out.data();
        benchmark::DoNotOptimize(
            codec->Decode(packed, size, &p, static_cast<DWORD>(in.size()), false));
    }
    delete[] packed;
    // The throughput counts decoded bytes, so it compares directly with BM_Encode's input sizes.
    state.SetBytesProcessed(state.iterations() * std::int64_t(in.size()));
}

void BM_Decode(benchmark::State& state) {
    DecodeBench(state, TextLike(static_cast<std::size_t>(state.range(0))));
}

void BM_DecodeMix(benchmark::State& state) {
    DecodeBench(state, Mix(static_cast<std::size_t>(state.range(0))));
}

} // namespace

// The sizes are 65,536 and 1,048,576 bytes.
BENCHMARK(BM_Encode)->Arg(64 << 10)->Arg(1 << 20);
BENCHMARK(BM_Decode)->Arg(64 << 10)->Arg(1 << 20);
BENCHMARK(BM_DecodeMix)->Arg(1 << 20);
BENCHMARK_MAIN();
