// A 20-character Japanese line rendered into a text plane in each mode: cold (fonts, faces and
// glyphs dropped before every render) against cached (everything loaded once).
#include <benchmark/benchmark.h>

#include "engine/graphics/FastDraw.h"
#include "engine/graphics/TextPlane.h"
#include "platform/DisplayDevice.h"
#include "platform/FontCache.h"

using namespace Tamberlo;

namespace {

// Twenty characters: hiragana, katakana, kanji and punctuation.
const char* const kLine = "今日は晴れ、明日の天気はくもりのちアメ。";

CFastDraw& Screen() {
    static CFastDraw* screen = [] {
        auto* s = new CFastDraw;
        Platform::SetFakeDisplayPixelType(SURFACE_XRGB8888);
        s->ChangeDisplay(false, 800, 600, 32);
        return s;
    }();
    return *screen;
}

int Update(CTextPlane& plane, int mode) {
    switch (mode) {
    case CTextPlane::RENDER_PLAIN:
        return plane.UpdateText();
    case CTextPlane::RENDER_AA2:
        return plane.UpdateTextAA2();
    default:
        return plane.UpdateTextAA4();
    }
}

void BM_TextPlaneLine(benchmark::State& state) {
    const int mode = int(state.range(0));
    const bool cold = state.range(1) != 0;
    CTextPlane plane(&Screen());
    plane.GetGdiText()->SetText(kLine);
    plane.GetGdiText()->SetSize(24);
    Update(plane, mode); // warm: the cached runs start with everything loaded
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            CFontCache::GetInstance().Clear();
            state.ResumeTiming();
        }
        if (Update(plane, mode) != 0) state.SkipWithError("render failed");
        benchmark::DoNotOptimize(plane.GetSurfaceInfo()->GetPixels());
    }
    state.SetLabel(std::string(mode == 1   ? "plain"
                               : mode == 2 ? "aa2x2"
                                           : "aa4x4") +
                   (cold ? " cold" : " cached"));
}
BENCHMARK(BM_TextPlaneLine)
    ->ArgsProduct({{CTextPlane::RENDER_PLAIN, CTextPlane::RENDER_AA2, CTextPlane::RENDER_AA4},
                   {1, 0}})
    ->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
