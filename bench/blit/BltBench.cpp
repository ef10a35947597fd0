// The software blitter on XRGB8888 destinations against memcpy, pixman and SDL2 on the same
// work. Every case draws a destination of size x size pixels: 1:1 from a source of that size,
// "x2" from a source half as large, "x0.5" from one twice as large. Counters: pix/s is
// destination pixels per second, x_memcpy the ratio to memcpy of the same destination area.
#include <benchmark/benchmark.h>

#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <pixman.h>

#include <cstring>
#include <ctime>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "engine/blit/simd/RowKernels.h"
#include "engine/graphics/BlendTable.h"
#include "engine/graphics/Blt.h"
#include "engine/graphics/SurfaceInfo.h"

using namespace Tamberlo;

namespace {

constexpr DWORD kKey = 0x00FF00FF;

struct SizeCase {
    const char* name;
    int w, h;
};
constexpr SizeCase kSizes[] = {
    {"16", 16, 16}, {"64", 64, 64}, {"256", 256, 256}, {"800x600", 800, 600}};

struct ScaleCase {
    const char* name;
    int num, den; // source side = destination side * den / num
};
constexpr ScaleCase kScales[] = {{"1:1", 1, 1}, {"x2", 2, 1}, {"x0.5", 1, 2}};

// Source contents: random colours; key pixels placed at random at a density in percent;
// alpha all 0, all 255 or random.
enum class Alpha { Zero, Opaque, Random };

struct Image {
    int w = 0, h = 0;
    std::vector<DWORD> pixels;
};

Image MakeImage(int w, int h, int keyPercent, Alpha alpha, unsigned seed) {
    std::mt19937 rng(seed);
    Image img{w, h, std::vector<DWORD>(std::size_t(w) * h)};
    for (DWORD& p : img.pixels) {
        DWORD c = rng() & 0xFFFFFF;
        if (c == kKey) c ^= 1;
        if (int(rng() % 100) < keyPercent) c = kKey;
        DWORD a = 0;
        if (alpha == Alpha::Opaque) a = 255;
        if (alpha == Alpha::Random) a = rng() & 0xFF;
        p = c | a << 24;
    }
    return img;
}

double Seconds() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + t.tv_nsec * 1e-9;
}

// Destination pixels per second of memcpy over the same area, measured once per size.
double MemcpyRate(int w, int h) {
    static std::map<long, double> rates;
    const long key = long(w) * 100000 + h;
    auto it = rates.find(key);
    if (it != rates.end()) return it->second;
    const std::size_t bytes = std::size_t(w) * h * 4;
    std::vector<BYTE> a(bytes, 1), b(bytes, 2);
    const long reps = std::max<long>(1, long(200000000 / bytes));
    double best = 0;
    for (int round = 0; round < 3; ++round) {
        const double t0 = Seconds();
        for (long i = 0; i < reps; ++i) {
            std::memcpy(b.data(), a.data(), bytes);
            benchmark::ClobberMemory();
        }
        const double s = Seconds() - t0;
        best = std::max(best, double(reps) * w * h / s);
    }
    rates[key] = best;
    return best;
}

// Mpix/s: destination pixels per second; x_memcpy: the ratio to memcpy of the same area.
void SetCounters(benchmark::State& state, int w, int h, double seconds) {
    const double rate = double(state.iterations()) * w * h / seconds;
    state.counters["Mpix/s"] = rate / 1e6;
    state.counters["x_memcpy"] = rate / MemcpyRate(w, h);
}

// ---- The engine.

struct EngineCase {
    EBltKind kind;
    ESurfaceType srcType;
    int keyPercent;
    Alpha alpha;
    LONG rate;
};

void EngineBlt(benchmark::State& state, EngineCase c, SizeCase size, ScaleCase scale) {
    EnsureBlendTables();
    const int sw = size.w * scale.den / scale.num, sh = size.h * scale.den / scale.num;
    Image src = MakeImage(sw, sh, c.keyPercent, c.alpha, 1);
    Image dst = MakeImage(size.w, size.h, 0, Alpha::Zero, 2);
    CSurfaceInfo s, d;
    s.Set(reinterpret_cast<BYTE*>(src.pixels.data()), sw * 4, SIZE{sw, sh}, c.srcType);
    d.Set(reinterpret_cast<BYTE*>(dst.pixels.data()), size.w * 4, SIZE{size.w, size.h},
          SURFACE_XRGB8888);
    s.SetColorKey(kKey);
    const SIZE dstSize{size.w, size.h};
    BltInfo info;
    if (scale.num != scale.den) info.dstSize = &dstSize;
    BltParam param[2] = {c.rate, c.rate};
    const double t0 = Seconds();
    for (auto _ : state) {
        d.Blt(c.kind, &s, &info, param);
        benchmark::ClobberMemory();
    }
    SetCounters(state, size.w, size.h, Seconds() - t0);
}

// ---- memcpy of the destination area.

void Memcpy(benchmark::State& state, SizeCase size) {
    const std::size_t bytes = std::size_t(size.w) * size.h * 4;
    std::vector<BYTE> a(bytes, 1), b(bytes, 2);
    const double t0 = Seconds();
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), bytes);
        benchmark::ClobberMemory();
    }
    SetCounters(state, size.w, size.h, Seconds() - t0);
}

// ---- pixman.

enum class PixmanCase { Src, Over, OverSolidMask, Add };

void Pixman(benchmark::State& state, PixmanCase c, Alpha alpha, SizeCase size) {
    Image src = MakeImage(size.w, size.h, 0, alpha, 1);
    Image dst = MakeImage(size.w, size.h, 0, Alpha::Zero, 2);
    const bool opaqueSrc = c == PixmanCase::Src;
    pixman_image_t* s =
        pixman_image_create_bits(opaqueSrc ? PIXMAN_x8r8g8b8 : PIXMAN_a8r8g8b8, size.w, size.h,
                                 reinterpret_cast<uint32_t*>(src.pixels.data()), size.w * 4);
    pixman_image_t* d =
        pixman_image_create_bits(PIXMAN_x8r8g8b8, size.w, size.h,
                                 reinterpret_cast<uint32_t*>(dst.pixels.data()), size.w * 4);
    pixman_image_t* mask = nullptr;
    if (c == PixmanCase::OverSolidMask) {
        const pixman_color_t half{0, 0, 0, 0x8080};
        mask = pixman_image_create_solid_fill(&half);
    }
    const pixman_op_t op = c == PixmanCase::Src   ? PIXMAN_OP_SRC
                           : c == PixmanCase::Add ? PIXMAN_OP_ADD
                                                  : PIXMAN_OP_OVER;
    const double t0 = Seconds();
    for (auto _ : state) {
        pixman_image_composite32(op, s, mask, d, 0, 0, 0, 0, 0, 0, size.w, size.h);
        benchmark::ClobberMemory();
    }
    if (mask) pixman_image_unref(mask);
    pixman_image_unref(s);
    pixman_image_unref(d);
    SetCounters(state, size.w, size.h, Seconds() - t0);
}

// ---- SDL2.

enum class SdlCase { ColorKey, BlendAlphaMod, Scaled, Add, AddAlpha };

void Sdl(benchmark::State& state, SdlCase c, int keyPercent, SizeCase size, ScaleCase scale) {
    const int sw = size.w * scale.den / scale.num, sh = size.h * scale.den / scale.num;
    Image src = MakeImage(sw, sh, keyPercent, Alpha::Random, 1);
    Image dst = MakeImage(size.w, size.h, 0, Alpha::Zero, 2);
    const bool alphaSrc = c == SdlCase::BlendAlphaMod || c == SdlCase::AddAlpha;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(src.pixels.data(), sw, sh, 32, sw * 4,
                                                        alphaSrc ? SDL_PIXELFORMAT_ARGB8888
                                                                 : SDL_PIXELFORMAT_RGB888);
    SDL_Surface* d = SDL_CreateRGBSurfaceWithFormatFrom(dst.pixels.data(), size.w, size.h, 32,
                                                        size.w * 4, SDL_PIXELFORMAT_RGB888);
    if (!s || !d) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    if (c == SdlCase::ColorKey) {
        SDL_SetColorKey(s, SDL_TRUE, kKey);
    } else if (c == SdlCase::BlendAlphaMod) {
        SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_BLEND);
        SDL_SetSurfaceAlphaMod(s, 128);
    } else if (c == SdlCase::Add || c == SdlCase::AddAlpha) {
        // Additive: each colour channel min(d + s * source alpha / 255, 255); an RGB888
        // source counts as opaque.
        SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_ADD);
    } else {
        SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_NONE);
    }
    SDL_Rect to{0, 0, size.w, size.h};
    const double t0 = Seconds();
    for (auto _ : state) {
        if (c == SdlCase::Scaled) {
            SDL_Rect r = to;
            SDL_BlitScaled(s, nullptr, d, &r);
        } else {
            SDL_Rect r = to;
            SDL_BlitSurface(s, nullptr, d, &r);
        }
        benchmark::ClobberMemory();
    }
    SDL_FreeSurface(s);
    SDL_FreeSurface(d);
    SetCounters(state, size.w, size.h, Seconds() - t0);
}

// ---- Registration.

const char* AlphaName(Alpha a) {
    return a == Alpha::Zero ? "alpha0" : a == Alpha::Opaque ? "alpha255" : "alphaRandom";
}

void Register() {
    const char* level = GetBestRowKernelLevel() == ERowKernelLevel::AVX2   ? "avx2"
                        : GetBestRowKernelLevel() == ERowKernelLevel::SSE2 ? "sse2"
                                                                           : "portable";
    benchmark::AddCustomContext("row kernels", level);

    for (const SizeCase& size : kSizes) {
        const std::string at = std::string("/") + size.name;
        benchmark::RegisterBenchmark(("memcpy" + at).c_str(), Memcpy, size);

        for (const ScaleCase& scale : kScales) {
            const std::string sc = at + "/" + scale.name;
            auto engine = [&](const std::string& name, EngineCase c) {
                benchmark::RegisterBenchmark(("engine/" + name + sc).c_str(), EngineBlt, c, size,
                                             scale);
            };
            engine("copy", {BLT_COPY, SURFACE_XRGB8888, 0, Alpha::Opaque, 0});
            engine("copy_argb", {BLT_COPY, SURFACE_ARGB8888, 0, Alpha::Random, 0});
            for (int density : {0, 50, 100})
                engine("copykey_" + std::to_string(density) + "%",
                       {BLT_COPY_KEY, SURFACE_XRGB8888, density, Alpha::Opaque, 0});
            for (Alpha a : {Alpha::Zero, Alpha::Opaque, Alpha::Random})
                engine(std::string("alpha_") + AlphaName(a),
                       {BLT_ALPHA, SURFACE_ARGB8888, 0, a, 0});
            engine("blend_rate128", {BLT_BLEND, SURFACE_XRGB8888, 0, Alpha::Opaque, 128});
            for (Alpha a : {Alpha::Zero, Alpha::Opaque, Alpha::Random})
                engine(std::string("blend_argb_rate128_") + AlphaName(a),
                       {BLT_BLEND, SURFACE_ARGB8888, 0, a, 128});
            // The saturating adds: plain, by the source's alpha, and with a rate.
            engine("add", {BLT_ADD, SURFACE_XRGB8888, 0, Alpha::Opaque, 0});
            engine("add_rate128", {BLT_ADD_RATE, SURFACE_XRGB8888, 0, Alpha::Opaque, 128});
            for (Alpha a : {Alpha::Zero, Alpha::Random})
                engine(std::string("add_argb_") + AlphaName(a),
                       {BLT_ADD, SURFACE_ARGB8888, 0, a, 0});
            engine("add_argb_rate128_alphaRandom",
                   {BLT_ADD_RATE, SURFACE_ARGB8888, 0, Alpha::Random, 128});

            // SDL blits a colour key 1:1 only; scaled, it has its plain scaled blit.
            if (scale.num == scale.den) {
                for (int density : {0, 50, 100})
                    benchmark::RegisterBenchmark(
                        ("sdl/colorkey_" + std::to_string(density) + "%" + sc).c_str(), Sdl,
                        SdlCase::ColorKey, density, size, scale);
            } else {
                benchmark::RegisterBenchmark(("sdl/scaled" + sc).c_str(), Sdl, SdlCase::Scaled, 0,
                                             size, scale);
            }
        }

        benchmark::RegisterBenchmark(("sdl/blend_alphamod128" + at + "/1:1").c_str(), Sdl,
                                     SdlCase::BlendAlphaMod, 0, size, kScales[0]);
        benchmark::RegisterBenchmark(("sdl/add" + at + "/1:1").c_str(), Sdl, SdlCase::Add, 0, size,
                                     kScales[0]);
        benchmark::RegisterBenchmark(("sdl/add_alphaRandom" + at + "/1:1").c_str(), Sdl,
                                     SdlCase::AddAlpha, 0, size, kScales[0]);
        benchmark::RegisterBenchmark(("pixman/src" + at).c_str(), Pixman, PixmanCase::Src,
                                     Alpha::Opaque, size);
        for (Alpha a : {Alpha::Zero, Alpha::Opaque, Alpha::Random})
            benchmark::RegisterBenchmark(("pixman/over_" + std::string(AlphaName(a)) + at).c_str(),
                                         Pixman, PixmanCase::Over, a, size);
        benchmark::RegisterBenchmark(("pixman/over_solidmask_alphaRandom" + at).c_str(), Pixman,
                                     PixmanCase::OverSolidMask, Alpha::Random, size);
        benchmark::RegisterBenchmark(("pixman/add" + at).c_str(), Pixman, PixmanCase::Add,
                                     Alpha::Random, size);
    }
}

} // namespace

int main(int argc, char** argv) {
    Register();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
