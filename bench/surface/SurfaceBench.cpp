// Effects, row conversion and pixel operations over an 800 x 600 frame.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/graphics/BlendTable.h"
#include "engine/graphics/PixelConvert.h"
#include "engine/graphics/PixelSaturate.h"
#include "engine/graphics/PixelWeighted.h"
#include "engine/graphics/SurfaceInfo.h"

using namespace Tamberlo;

namespace {

// All frames are 800 x 600, that is 480,000 pixels.
constexpr LONG kW = 800, kH = 600;

struct Frame {
    std::vector<BYTE> bytes;
    CSurfaceInfo info;
    explicit Frame(ESurfaceType type) {
        const int bpp = GetSurfaceBytesPerPixel(type);
        // The size_t cast makes the product be computed in size_t. With 4 bytes per pixel the
        // buffer is 1,920,000 bytes, filled with a nonzero byte.
        bytes.assign(size_t(kW) * kH * bpp, 0x5A);
        // The pitch is width times bytes per pixel, so rows are packed without padding. For
        // example, RGB888 gives 2400 bytes per row.
        info.Set(bytes.data(), kW * bpp, SIZE{kW, kH}, type);
        info.SetFillColor(0x80C08040);
    }
};

void Tables() {
    // The static local is initialised once, on the first call, so InitBlendTables runs once
    // however many benchmarks call Tables.
    static const bool done = [] {
        InitBlendTables();
        return true;
    }();
    (void)done;
}

void BM_Effect(benchmark::State& state) {
    Tables();
    // The two ranges come from the ArgsProduct below: 4 surface types times 5 effect kinds gives
    // 20 runs.
    const auto type = ESurfaceType(state.range(0));
    const auto kind = EEffectKind(state.range(1));
    Frame f(type);
    const DWORD param = kind == EFFECT_MOSAIC ? 8 : kind == EFFECT_FADE ? 200 : 0x00302010;
    for (auto _ : state) {
        // Fill and invert get no parameter; the other kinds get the address of param. The frame is
        // not reset, so each iteration works on the previous result.
        f.info.Effect(kind, nullptr,
                      kind == EFFECT_FILL || kind == EFFECT_INVERT ? nullptr : &param);
        benchmark::DoNotOptimize(f.bytes.data());
    }
    // Counting pixels per iteration makes the reported rate a per-pixel rate.
    state.SetItemsProcessed(state.iterations() * kW * kH);
}
BENCHMARK(BM_Effect)->ArgsProduct(
    {{SURFACE_RGB565, SURFACE_RGB888, SURFACE_XRGB8888, SURFACE_ARGB8888},
     {EFFECT_FILL, EFFECT_FADE, EFFECT_ADD_COLOR, EFFECT_INVERT, EFFECT_MOSAIC}});

void BM_ConvertRow(benchmark::State& state) {
    // Both buffers are sized for 4 bytes per pixel. The source is read as 3-byte RGB888 rows, so
    // row y starts at y*2400 in src and y*3200 in dst.
    std::vector<BYTE> src(kW * 4 * kH, 0x33), dst(kW * 4 * kH);
    for (auto _ : state) {
        for (LONG y = 0; y < kH; ++y)
            ConvertPixelRow(src.data() + y * kW * 3, SURFACE_RGB888, dst.data() + y * kW * 4,
                            SURFACE_ARGB8888, kW);
        benchmark::DoNotOptimize(dst.data());
    }
    state.SetItemsProcessed(state.iterations() * kW * kH);
}
BENCHMARK(BM_ConvertRow);

void BM_BlendOp(benchmark::State& state) {
    Tables();
    std::vector<Pixel_ARGB8888> src(kW * kH), dst(kW * kH);
    // The index times a constant, truncated to a DWORD, gives varied pixels, set up before timing
    // starts.
    for (size_t i = 0; i < src.size(); ++i) src[i].SetValue(DWORD(i * 2654435761u));
    for (auto _ : state) {
        for (size_t i = 0; i < dst.size(); ++i) PixBlend_ARGB8888_ARGB8888(dst[i], src[i], 200);
        benchmark::DoNotOptimize(dst.data());
    }
    state.SetItemsProcessed(state.iterations() * kW * kH);
}
BENCHMARK(BM_BlendOp);

void BM_AddRate565(benchmark::State& state) {
    Tables();
    std::vector<Pixel_RGB565> src(kW * kH), dst(kW * kH);
    // The product is truncated to 16 bits per RGB565 pixel.
    for (size_t i = 0; i < src.size(); ++i) src[i].SetWord(WORD(i * 40503u));
    for (auto _ : state) {
        for (size_t i = 0; i < dst.size(); ++i) PixAddRate_RGB565_RGB565(dst[i], src[i], 200);
        benchmark::DoNotOptimize(dst.data());
    }
    state.SetItemsProcessed(state.iterations() * kW * kH);
}
BENCHMARK(BM_AddRate565);

} // namespace

// Supplies main for this benchmark program.
BENCHMARK_MAIN();
