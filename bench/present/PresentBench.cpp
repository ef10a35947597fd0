// Presenting one 800 x 600 frame: texture update, copy and present through the window's
// renderer, as the screen does each frame, with the conversion a 16-bit display adds first,
// scaled into a larger (full-screen) window, and next to plain copies of the frame's bytes.
#include "engine/graphics/Blt.h"
#include "engine/graphics/BlendTable.h"
#include "engine/graphics/SurfaceInfo.h"
#include "platform/Window.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;

LRESULT Quiet(HWND, UINT, WPARAM, LPARAM) {
    return 0;
}

// A window of the given client size under the dummy video driver, and a random frame.
struct SFixture {
    SFixture(int clientWidth, int clientHeight) {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        RegisterWindowClass("PRESENT_BENCH", &Quiet);
        hwnd = CreateWindowExA(0, "PRESENT_BENCH", "bench", WS_CAPTION | WS_VISIBLE, 0, 0,
                               clientWidth, clientHeight, nullptr);
        std::mt19937 random(7);
        frame.resize(std::size_t(kWidth) * kHeight);
        for (auto& p : frame) p = random() & 0xFFFFFF;
    }
    ~SFixture() {
        if (hwnd) DestroyWindow(hwnd);
    }
    HWND hwnd = nullptr;
    std::vector<std::uint32_t> frame;
};

void Present(benchmark::State& state, int clientWidth, int clientHeight) {
    SFixture f(clientWidth, clientHeight);
    if (!f.hwnd) {
        state.SkipWithError("no window");
        return;
    }
    for (auto _ : state) {
        if (!PresentPicture(f.hwnd, f.frame.data(), kWidth, kHeight, kWidth * 4)) {
            state.SkipWithError("present failed");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_Present_Window(benchmark::State& state) {
    Present(state, kWidth, kHeight);
}

void BM_Present_FullScreen1600x1200(benchmark::State& state) {
    Present(state, 1600, 1200);
}

// A 16-bit display's frame is converted to XRGB8888 before the present.
void BM_Present_From565(benchmark::State& state) {
    Tamberlo::EnsureBlendTables();
    SFixture f(kWidth, kHeight);
    if (!f.hwnd) {
        state.SkipWithError("no window");
        return;
    }
    std::vector<WORD> frame565(std::size_t(kWidth) * kHeight);
    for (std::size_t i = 0; i < frame565.size(); ++i) frame565[i] = WORD(f.frame[i]);
    Tamberlo::CSurfaceInfo src, dst;
    src.Set(reinterpret_cast<BYTE*>(frame565.data()), kWidth * 2, SIZE{kWidth, kHeight},
            Tamberlo::SURFACE_RGB565);
    std::vector<std::uint32_t> out(f.frame.size());
    dst.Set(reinterpret_cast<BYTE*>(out.data()), kWidth * 4, SIZE{kWidth, kHeight},
            Tamberlo::SURFACE_XRGB8888);
    for (auto _ : state) {
        Tamberlo::BltInfo info;
        dst.Blt(Tamberlo::BLT_COPY, &src, &info, nullptr);
        PresentPicture(f.hwnd, out.data(), kWidth, kHeight, kWidth * 4);
    }
    state.SetItemsProcessed(state.iterations());
}

// Peer: copying the frame's bytes once, the least any present must do.
void BM_Peer_Memcpy(benchmark::State& state) {
    std::vector<std::uint32_t> a(std::size_t(kWidth) * kHeight, 1), b(a.size());
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), a.size() * 4);
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}

// Peer: SDL's own surface path (blit onto the window surface, then update it), on a window
// without a renderer.
void BM_Peer_SdlWindowSurface(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    SDL_InitSubSystem(SDL_INIT_VIDEO);
    SDL_Window* window = SDL_CreateWindow("peer", 0, 0, kWidth, kHeight, 0);
    SDL_Surface* target = window ? SDL_GetWindowSurface(window) : nullptr;
    std::vector<std::uint32_t> frame(std::size_t(kWidth) * kHeight, 0x123456);
    SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(frame.data(), kWidth, kHeight, 32,
                                                             kWidth * 4, SDL_PIXELFORMAT_RGB888);
    if (!target || !source) {
        state.SkipWithError("no window surface");
    } else {
        for (auto _ : state) {
            SDL_BlitSurface(source, nullptr, target, nullptr);
            SDL_UpdateWindowSurface(window);
        }
        state.SetItemsProcessed(state.iterations());
    }
    if (source) SDL_FreeSurface(source);
    if (window) SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

BENCHMARK(BM_Present_Window)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Present_From565)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Present_FullScreen1600x1200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Peer_Memcpy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Peer_SdlWindowSurface)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
