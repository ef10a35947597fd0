// The software mixer rendering one device block of 1024 frames (23.2 ms at 44100 Hz) with 16
// rings playing, against SDL's own mixing of the same 16 blocks of device-format PCM and a
// plain summing loop as the floor. Share of a core = time per block / 23.2 ms.
#include "platform/AudioMixer.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int kFrames = 1024;
constexpr int kSounds = 16;
constexpr int kRingSeconds = 1;

// The time per block over the block's 23.2 ms of sound.
void SetCoreShare(benchmark::State& state) {
    state.counters["core_share"] = benchmark::Counter(
        double(kFrames) / 44100.0,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

std::vector<std::uint8_t> RandomBytes(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<std::uint8_t> b(n);
    for (auto& v : b) v = std::uint8_t(rng());
    return b;
}

// 16 looping rings of the format at a volume that keeps the sum from clipping.
void Mixer(benchmark::State& state, Platform::SPcmFormat format, int volume) {
    Platform::CAudioMixer mixer;
    std::vector<std::shared_ptr<Platform::CAudioRing>> rings;
    const std::uint32_t bytes = std::uint32_t(format.rate * format.BlockAlign() * kRingSeconds);
    for (int i = 0; i < kSounds; ++i) {
        auto ring = mixer.CreateRing(format, bytes, {});
        void* p = nullptr;
        std::uint32_t n = 0;
        ring->Lock(0, bytes, &p, &n, nullptr, nullptr);
        const auto data = RandomBytes(n, unsigned(i));
        std::memcpy(p, data.data(), n);
        ring->Unlock();
        ring->SetVolume(volume);
        ring->Play(true);
        rings.push_back(ring);
    }
    std::vector<std::int16_t> out(kFrames * 2);
    for (auto _ : state) {
        mixer.Render(out.data(), kFrames);
        benchmark::DoNotOptimize(out.data());
    }
    SetCoreShare(state);
}

// SDL_MixAudioFormat of 16 blocks already in the device's format (no conversion, no
// resampling): what mixing costs when the sounds need nothing done to them.
void SdlMix(benchmark::State& state) {
    std::vector<std::vector<std::uint8_t>> blocks;
    for (int i = 0; i < kSounds; ++i) blocks.push_back(RandomBytes(kFrames * 4, unsigned(i)));
    std::vector<std::uint8_t> out(kFrames * 4);
    for (auto _ : state) {
        std::fill(out.begin(), out.end(), 0);
        for (const auto& b : blocks)
            SDL_MixAudioFormat(out.data(), b.data(), AUDIO_S16SYS, Uint32(b.size()), 64);
        benchmark::DoNotOptimize(out.data());
    }
    SetCoreShare(state);
}

// The floor: add 16 blocks of 16-bit stereo into integers and clamp.
void PlainSum(benchmark::State& state) {
    std::vector<std::vector<std::int16_t>> blocks;
    for (int i = 0; i < kSounds; ++i) {
        const auto b = RandomBytes(kFrames * 4, unsigned(i));
        blocks.emplace_back(kFrames * 2);
        std::memcpy(blocks.back().data(), b.data(), b.size());
    }
    std::vector<std::int32_t> acc(kFrames * 2);
    std::vector<std::int16_t> out(kFrames * 2);
    for (auto _ : state) {
        std::fill(acc.begin(), acc.end(), 0);
        for (const auto& b : blocks)
            for (int i = 0; i < kFrames * 2; ++i) acc[i] += b[i] / 4;
        for (int i = 0; i < kFrames * 2; ++i)
            out[i] = std::int16_t(std::clamp(acc[i], -32768, 32767));
        benchmark::DoNotOptimize(out.data());
    }
    SetCoreShare(state);
}

} // namespace

BENCHMARK_CAPTURE(Mixer, stereo16_44100, Platform::SPcmFormat{44100, 16, 2}, -1200);
BENCHMARK_CAPTURE(Mixer, mono16_22050_resampled, Platform::SPcmFormat{22050, 16, 1}, -1200);
BENCHMARK_CAPTURE(Mixer, mono8_11025_resampled, Platform::SPcmFormat{11025, 8, 1}, -1200);
BENCHMARK_CAPTURE(Mixer, stereo16_44100_full_volume, Platform::SPcmFormat{44100, 16, 2}, 0);
BENCHMARK(SdlMix);
BENCHMARK(PlainSum);

BENCHMARK_MAIN();
