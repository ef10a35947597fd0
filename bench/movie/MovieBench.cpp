// A frame of a movie clip (update and draw pass) against blitting the same sprites directly,
// and the heap allocations a frame makes.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "engine/graphics/BlendTable.h"
#include "engine/graphics/FastPlane.h"
#include "framework/movie/Layer.h"
#include "framework/movie/MovieClip.h"
#include "framework/tasks/TaskContext.h"
#include "framework/widgets/Graphic.h"

// The counting replacement of the global allocation functions pairs malloc with free.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {

// Tally of every call to the replaced global operator new in the whole process, so it also counts
// allocations made by the engine. The benchmark reads it only as a before/after difference, so
// relaxed ordering is enough.
std::atomic<long> g_allocations{0};

} // namespace

// Zero-byte requests are turned into one byte so that each call still returns a distinct non-null
// block. Failure throws, as plain new must. The standard's default array new goes through this
// function, so array allocations are counted too.
void* operator new(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
// The sized form ignores the size and frees the same way, so every block from the malloc-based new
// above goes back to free.
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

using Tamberlo::DTL::CRefPtr;

constexpr int kLayers = 64;
constexpr int kSide = 32;

// The order of the members matters: target is declared before holder, so it already exists when
// holder is built from it. context.drawTarget points at holder, so the clip's passes reach this
// 800 x 600 plane.
struct SScene {
    Tamberlo::CFastPlane* target = new Tamberlo::CFastPlane;
    CRefPtr<Tamberlo::IPlane> holder{target};
    Tamberlo::CPlane sheet{new Tamberlo::CFastPlane};
    Brim::Task::CTaskContext context;
    SScene() {
        Tamberlo::InitBlendTables();
        target->CreateMemorySurface(800, 600, Tamberlo::SURFACE_XRGB8888);
        // The sheet is a 128 x 32 strip of four 32 x 32 frames. Alpha is (x*7 + y*13) & 255 over a
        // fixed low colour; for example, x=1, y=1 gives alpha 20.
        sheet->CreateMemorySurface(4 * kSide, kSide, Tamberlo::SURFACE_ARGB8888);
        auto* info = sheet->GetSurfaceInfo();
        for (LONG y = 0; y < kSide; ++y)
            for (LONG x = 0; x < 4 * kSide; ++x)
                reinterpret_cast<DWORD*>(info->GetPixels() + y * info->GetPitch())[x] =
                    DWORD((x * 7 + y * 13) & 255) << 24 | 0x406080;
        context.drawTarget = &holder;
    }
    // There are 16 sprites per row, 48 px apart from x=16, and rows are 120 px apart from y=40.
    // Layer 17 lands at (64, 160) and layer 63 at (736, 400), so its 32 px sprite ends at (768,
    // 432), inside the target.
    POINT Position(int layer) const {
        return POINT{(layer % 16) * 48 + 16, (layer / 16) * 120 + 40};
    }
    // This selects one frame of the strip: entry 2 gives {64, 0, 96, 32}.
    RECT Frame(int entry) const { return RECT{entry * kSide, 0, entry * kSide + kSide, kSide}; }
};

// 64 layers of four 32 x 32 alpha sprites, each shown 8 frames.
Brim::Movie::CMovieClip* MakeClip(SScene& scene) {
    auto* clip = new Brim::Movie::CMovieClip;
    const CRefPtr<Brim::Task::ITaskList> link(clip, false);
    for (int n = 0; n < kLayers; ++n) {
        auto* layer = new Brim::Movie::CLayer;
        Brim::Task::AddTask(clip, layer, n, true);
        for (int i = 0; i < 4; ++i) {
            auto* entry = new Brim::Movie::CSymbolInstance;
            const POINT p = scene.Position(n);
            entry->setMotionParam(Brim::Movie::SMotionParam{p.x, p.y, 255, 256, 256, 0});
            entry->setShown(new ArcBolt::GUI::CGraphic(
                                Brim::Movie::CSpriteImage(scene.sheet, scene.Frame(i), 0, 0)),
                            false);
            entry->setState(8);
            entry->setParent(link);
            entry->setTaskPriority(i);
            layer->AddEntry(entry);
        }
    }
    return clip;
}

void BM_ClipFrame(benchmark::State& state) {
    SScene scene;
    std::unique_ptr<Brim::Movie::CMovieClip> clip(MakeClip(scene));
    long frames = 0;
    long drawAllocations = 0;
    for (auto _ : state) {
        scene.context.passFlag = true;
        clip->Run(scene.context);
        // Only the second Run, the one with passFlag false, falls between the two reads, so
        // allocations made by the passFlag-true Run are left out of draw_allocs_per_frame.
        const long before = g_allocations.load(std::memory_order_relaxed);
        scene.context.passFlag = false;
        clip->Run(scene.context);
        drawAllocations += g_allocations.load(std::memory_order_relaxed) - before;
        ++frames;
    }
    // Items are counted per layer, the same as in BM_DirectBlits, so the two rates can be
    // compared.
    state.SetItemsProcessed(state.iterations() * kLayers);
    state.counters["draw_allocs_per_frame"] = double(drawAllocations) / double(frames);
}
BENCHMARK(BM_ClipFrame);

// The peer: the same sprites of one frame blitted straight onto the target.
void BM_DirectBlits(benchmark::State& state) {
    SScene scene;
    long frame = 0;
    for (auto _ : state) {
        // The frame entry advances every 8 iterations and wraps after four entries: iterations 0
        // to 7 use entry 0, 8 to 15 use entry 1, and iteration 32 is back on entry 0.
        const RECT src = scene.Frame(int(frame++ / 8) % 4);
        for (int n = 0; n < kLayers; ++n) {
            const POINT p = scene.Position(n);
            Tamberlo::BltInfo info;
            // dstPos and srcRect point at locals that outlive the Blt call made within the same
            // loop body.
            info.dstPos = &p;
            info.srcRect = &src;
            scene.target->Blt(Tamberlo::BLT_ALPHA, scene.sheet->GetSurfaceInfo(), &info, nullptr);
        }
    }
    state.SetItemsProcessed(state.iterations() * kLayers);
}
BENCHMARK(BM_DirectBlits);

} // namespace

BENCHMARK_MAIN();
