// The software blitter on XRGB8888 destinations against memcpy, pixman and SDL2 on the same
// work. Every case draws a destination of size x size pixels: 1:1 from a source of that size,
// "x2" from a source half as large, "x0.5" from one twice as large; sprites come from a sheet
// onto a wider 800 x 600 target. Counters: Mpix/s is destination pixels per second, ns/call the
// time of one call, x_memcpy the ratio to memcpy of the same area timed in alternating batches.
#include <benchmark/benchmark.h>

#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <pixman.h>

#include <algorithm>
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
        DWORD a = 0;
        if (alpha == Alpha::Opaque) a = 255;
        if (alpha == Alpha::Random) a = rng() & 0xFF;
        p = c | a << 24;
        // A key pixel is the key itself, X byte included, as a keyed XRGB8888 copy compares it.
        if (int(rng() % 100) < keyPercent) p = kKey;
    }
    return img;
}

// The same pixels as valid premultiplied ARGB (no channel above its alpha), as pixman reads
// them: a transparent pixel is 0.
void Premultiply(Image& img) {
    for (DWORD& p : img.pixels) {
        const DWORD a = p >> 24;
        DWORD out = a << 24;
        for (int shift = 0; shift < 24; shift += 8)
            out |= (((p >> shift) & 0xFF) * a / 255) << shift;
        p = out;
    }
}

// The thread's own processor time: other work on the machine does not count.
double Seconds() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + t.tv_nsec * 1e-9;
}

// Runs work in batches, each followed by as many memcpy calls of the same destination area,
// so that both see the same load; work's own time gives Mpix/s and ns per call, the ratio of
// the two times x_memcpy.
template <class Work> void Alternate(benchmark::State& state, int w, int h, Work&& work) {
    const std::size_t bytes = std::size_t(w) * h * 4;
    std::vector<BYTE> a(bytes, 1), b(bytes, 2);
    const benchmark::IterationCount batch =
        std::max<benchmark::IterationCount>(1, benchmark::IterationCount(65536 / (w * h)));
    double workTime = 0, copyTime = 0;
    while (state.KeepRunningBatch(batch)) {
        const double t0 = Seconds();
        for (benchmark::IterationCount i = 0; i < batch; ++i) {
            work(i);
            benchmark::ClobberMemory();
        }
        const double t1 = Seconds();
        for (benchmark::IterationCount i = 0; i < batch; ++i) {
            std::memcpy(b.data(), a.data(), bytes);
            benchmark::ClobberMemory();
        }
        copyTime += Seconds() - t1;
        workTime += t1 - t0;
    }
    const double calls = double(state.iterations());
    state.counters["Mpix/s"] = calls * w * h / workTime / 1e6;
    state.counters["ns/call"] = workTime / calls * 1e9;
    state.counters["x_memcpy"] = copyTime / workTime;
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
    Alternate(state, size.w, size.h,
              [&](benchmark::IterationCount) { d.Blt(c.kind, &s, &info, param); });
}

// Sprites of side x side from a sheet of sheetSide² onto an 800 x 600 target whose rows are
// 832 pixels apart, at 1024 places drawn in turn: a 256² sheet stays in the caches, a 4096²
// one (64 MiB) does not.
void EngineSprite(benchmark::State& state, EngineCase c, int side, int sheetSide) {
    EnsureBlendTables();
    constexpr int kW = 800, kH = 600, kPitch = 832;
    Image sheet = MakeImage(sheetSide, sheetSide, c.keyPercent, c.alpha, 1);
    std::vector<DWORD> target(std::size_t(kPitch) * kH, 0x00102030);
    CSurfaceInfo s, d;
    s.Set(reinterpret_cast<BYTE*>(sheet.pixels.data()), sheetSide * 4, SIZE{sheetSide, sheetSide},
          c.srcType);
    d.Set(reinterpret_cast<BYTE*>(target.data()), kPitch * 4, SIZE{kW, kH}, SURFACE_XRGB8888);
    s.SetColorKey(kKey);
    struct Place {
        RECT from;
        POINT to;
    };
    std::vector<Place> places(1024);
    std::mt19937 rng(3);
    for (Place& p : places) {
        const LONG sx = LONG(rng() % unsigned(sheetSide - side + 1));
        const LONG sy = LONG(rng() % unsigned(sheetSide - side + 1));
        p.from = RECT{sx, sy, sx + side, sy + side};
        p.to = POINT{LONG(rng() % unsigned(kW - side)), LONG(rng() % unsigned(kH - side))};
    }
    BltParam param[2] = {c.rate, c.rate};
    std::size_t next = 0;
    Alternate(state, side, side, [&](benchmark::IterationCount) {
        const Place& p = places[next++ & 1023];
        BltInfo info;
        info.srcRect = &p.from;
        info.dstPos = &p.to;
        d.Blt(c.kind, &s, &info, param);
    });
}

// ---- memcpy of the destination area.

void Memcpy(benchmark::State& state, SizeCase size) {
    const std::size_t bytes = std::size_t(size.w) * size.h * 4;
    std::vector<BYTE> a(bytes, 1), b(bytes, 2);
    Alternate(state, size.w, size.h,
              [&](benchmark::IterationCount) { std::memcpy(b.data(), a.data(), bytes); });
}

// ---- pixman.

// OverSolidMaskX888: OVER of an x8r8g8b8 source through a solid mask (pixman's
// over_x888_n_8888), the peer of the blend by a rate from XRGB8888.
enum class PixmanCase { Src, Over, OverSolidMask, OverSolidMaskX888, Add };

void Pixman(benchmark::State& state, PixmanCase c, Alpha alpha, SizeCase size) {
    Image src = MakeImage(size.w, size.h, 0, alpha, 1);
    Image dst = MakeImage(size.w, size.h, 0, Alpha::Zero, 2);
    const bool opaqueSrc = c == PixmanCase::Src || c == PixmanCase::OverSolidMaskX888;
    if (!opaqueSrc) Premultiply(src);
    pixman_image_t* s =
        pixman_image_create_bits(opaqueSrc ? PIXMAN_x8r8g8b8 : PIXMAN_a8r8g8b8, size.w, size.h,
                                 reinterpret_cast<uint32_t*>(src.pixels.data()), size.w * 4);
    pixman_image_t* d =
        pixman_image_create_bits(PIXMAN_x8r8g8b8, size.w, size.h,
                                 reinterpret_cast<uint32_t*>(dst.pixels.data()), size.w * 4);
    pixman_image_t* mask = nullptr;
    if (c == PixmanCase::OverSolidMask || c == PixmanCase::OverSolidMaskX888) {
        const pixman_color_t half{0, 0, 0, 0x8080};
        mask = pixman_image_create_solid_fill(&half);
    }
    const pixman_op_t op = c == PixmanCase::Src   ? PIXMAN_OP_SRC
                           : c == PixmanCase::Add ? PIXMAN_OP_ADD
                                                  : PIXMAN_OP_OVER;
    Alternate(state, size.w, size.h, [&](benchmark::IterationCount) {
        pixman_image_composite32(op, s, mask, d, 0, 0, 0, 0, 0, 0, size.w, size.h);
    });
    if (mask) pixman_image_unref(mask);
    pixman_image_unref(s);
    pixman_image_unref(d);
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
    Alternate(state, size.w, size.h, [&](benchmark::IterationCount) {
        SDL_Rect r = to;
        if (c == SdlCase::Scaled)
            SDL_BlitScaled(s, nullptr, d, &r);
        else
            SDL_BlitSurface(s, nullptr, d, &r);
    });
    SDL_FreeSurface(s);
    SDL_FreeSurface(d);
}

// ---- Registration.

const char* AlphaName(Alpha a) {
    return a == Alpha::Zero ? "alpha0" : a == Alpha::Opaque ? "alpha255" : "alphaRandom";
}

void Register() {
    static const char* const kLevels[] = {"portable", "sse2", "avx2", "avx512"};
    const char* level = kLevels[int(GetBestRowKernelLevel())];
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
        benchmark::RegisterBenchmark(("pixman/over_x888_solidmask" + at).c_str(), Pixman,
                                     PixmanCase::OverSolidMaskX888, Alpha::Opaque, size);
        benchmark::RegisterBenchmark(("pixman/add" + at).c_str(), Pixman, PixmanCase::Add,
                                     Alpha::Random, size);
    }

    const std::pair<const char*, EngineCase> sprites[] = {
        {"copy", {BLT_COPY, SURFACE_XRGB8888, 0, Alpha::Opaque, 0}},
        {"copykey_50%", {BLT_COPY_KEY, SURFACE_XRGB8888, 50, Alpha::Opaque, 0}},
        {"alpha_alphaRandom", {BLT_ALPHA, SURFACE_ARGB8888, 0, Alpha::Random, 0}},
        {"blend_argb_rate128_alphaRandom", {BLT_BLEND, SURFACE_ARGB8888, 0, Alpha::Random, 128}},
    };
    for (int sheet : {256, 4096})
        for (int side : {16, 64})
            for (const auto& [name, c] : sprites)
                benchmark::RegisterBenchmark((std::string(sheet == 256 ? "sprite/" : "cold/") +
                                              name + "/" + std::to_string(side))
                                                 .c_str(),
                                             EngineSprite, c, side, sheet);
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
