// The quad mapper against pixman and SDL2's software renderer on the same work:
//  - rotate: a 128 x 128 ARGB8888 sprite with random alpha turned about its middle onto an
//    800 x 600 XRGB8888 plane at every one of the 512 angles, zoom 0.5, 1 and 2 (engine: the
//    rotation set-up and the blend by alpha; pixman: OVER through a nearest-filter affine
//    transform over the turned sprite's bounding box; SDL: SDL_RenderCopyEx with blending);
//  - quads: 256 random convex quadrilaterals drawn from a 128 x 128 XRGB8888 image blended at
//    rate 128 (engine: the rate blend; pixman: OVER with a 50 % solid mask through the
//    affine transform of the quad's first three corners; SDL: SDL_RenderGeometry of two triangles,
//    alpha mod 128).
// One iteration draws the whole set. Counter ns_per_px: time per destination pixel that the
// engine covers for the same set (the peers' coverage differs only along the edges).
#include <benchmark/benchmark.h>

#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <pixman.h>

#include <array>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "engine/blit/morph/MorphInfo.h"
#include "engine/graphics/BlendTable.h"
#include "engine/graphics/SurfaceInfo.h"

using namespace Tamberlo;

namespace {

constexpr int kW = 800, kH = 600, kSprite = 128;

struct Plane {
    std::vector<DWORD> pixels = std::vector<DWORD>(std::size_t(kW) * kH, 0x00204060);
    CSurfaceInfo info;
    Plane() {
        info.Set(reinterpret_cast<BYTE*>(pixels.data()), kW * 4, SIZE{kW, kH}, SURFACE_XRGB8888);
    }
};

struct Sprite {
    std::vector<DWORD> pixels = std::vector<DWORD>(std::size_t(kSprite) * kSprite);
    CSurfaceInfo info;
    Sprite(ESurfaceType type, unsigned seed) {
        std::mt19937 rng(seed);
        for (DWORD& p : pixels) p = rng();
        if (type == SURFACE_XRGB8888)
            for (DWORD& p : pixels) p &= 0xFFFFFF;
        info.Set(reinterpret_cast<BYTE*>(pixels.data()), kSprite * 4, SIZE{kSprite, kSprite}, type);
    }
};

// ---- Rotation.

struct Turn {
    MorphInfo info;
    POINT corners[4], points[4];
    double cx, cy; // centre of rotation on the plane
};

std::vector<Turn> MakeTurns(const Sprite& s, LONG zoom) {
    std::vector<Turn> turns(512);
    const LONG side = LONG((std::int64_t(kSprite) * zoom) >> 16);
    for (LONG a = 0; a < 512; ++a) {
        Turn& t = turns[a];
        const LONG x = kW / 2 - side / 2, y = kH / 2 - side / 2;
        CSurfaceInfo::CalcRotateZoomPoints(&t.info, &s.info, x, y, a, zoom, 4, nullptr, nullptr,
                                           nullptr, t.corners, t.points);
        t.cx = x + (side >> 1);
        t.cy = y + (side >> 1);
    }
    return turns;
}

// Destination pixels the engine covers for a set of morphs.
double Covered(const std::vector<const MorphInfo*>& set, CSurfaceInfo* src) {
    std::vector<DWORD> count(std::size_t(kW) * kH);
    CSurfaceInfo plane;
    plane.Set(reinterpret_cast<BYTE*>(count.data()), kW * 4, SIZE{kW, kH}, SURFACE_XRGB8888);
    std::vector<DWORD> ones(std::size_t(src->GetWidth()) * src->GetHeight(), 1);
    CSurfaceInfo one;
    one.Set(reinterpret_cast<BYTE*>(ones.data()), src->GetWidth() * 4,
            SIZE{src->GetWidth(), src->GetHeight()}, SURFACE_XRGB8888);
    double total = 0;
    for (const MorphInfo* m : set) {
        std::fill(count.begin(), count.end(), 0);
        MorphInfo copy = *m;
        plane.Morph(BLT_COPY, &one, &copy, nullptr);
        for (DWORD c : count) total += c;
    }
    return total;
}

void Report(benchmark::State& state, double pixels) {
    state.counters["ns_per_px"] = benchmark::Counter(
        pixels * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void EngineRotate(benchmark::State& state, LONG zoom) {
    Plane plane;
    Sprite sprite(SURFACE_ARGB8888, 7);
    std::vector<Turn> turns = MakeTurns(sprite, zoom);
    std::vector<const MorphInfo*> set;
    for (Turn& t : turns) set.push_back(&t.info);
    for (auto _ : state) {
        for (Turn& t : turns) plane.info.Morph(BLT_ALPHA, &sprite.info, &t.info, nullptr);
        benchmark::ClobberMemory();
    }
    Report(state, Covered(set, &sprite.info));
}

pixman_fixed_t Fx(double v) {
    return pixman_double_to_fixed(v);
}

// One pixman composite: the destination-to-source transform and the destination box.
struct PixmanJob {
    pixman_transform_t m;
    int x = 0, y = 0, w = 0, h = 0;
    // The box round the points, cut to the plane.
    void SetBox(const POINT* p, int n) {
        int x0 = kW, y0 = kH, x1 = 0, y1 = 0;
        for (int i = 0; i < n; ++i) {
            x0 = std::min<int>(x0, p[i].x), y0 = std::min<int>(y0, p[i].y);
            x1 = std::max<int>(x1, p[i].x + 1), y1 = std::max<int>(y1, p[i].y + 1);
        }
        x = std::max(x0, 0), y = std::max(y0, 0);
        w = std::min(x1, kW) - x, h = std::min(y1, kH) - y;
    }
};

// The sprite and the plane as pixman images, and the composites of one iteration.
struct PixmanRun {
    pixman_image_t* src;
    pixman_image_t* dst;
    pixman_image_t* mask = nullptr;
    PixmanRun(Sprite& sprite, pixman_format_code_t format, Plane& plane) {
        src = pixman_image_create_bits(format, kSprite, kSprite,
                                       reinterpret_cast<uint32_t*>(sprite.pixels.data()),
                                       kSprite * 4);
        dst = pixman_image_create_bits(PIXMAN_x8r8g8b8, kW, kH,
                                       reinterpret_cast<uint32_t*>(plane.pixels.data()), kW * 4);
        pixman_image_set_filter(src, PIXMAN_FILTER_NEAREST, nullptr, 0);
    }
    ~PixmanRun() {
        if (mask) pixman_image_unref(mask);
        pixman_image_unref(src);
        pixman_image_unref(dst);
    }
    void Draw(std::vector<PixmanJob>& jobs) {
        for (PixmanJob& j : jobs) {
            pixman_image_set_transform(src, &j.m);
            pixman_image_composite32(PIXMAN_OP_OVER, src, mask, dst, j.x, j.y, 0, 0, j.x, j.y, j.w,
                                     j.h);
        }
    }
};

void PixmanRotate(benchmark::State& state, LONG zoom) {
    Plane plane;
    Sprite sprite(SURFACE_ARGB8888, 7);
    std::vector<Turn> turns = MakeTurns(sprite, zoom);
    std::vector<const MorphInfo*> set;
    for (Turn& t : turns) set.push_back(&t.info);
    PixmanRun run(sprite, PIXMAN_a8r8g8b8, plane);
    std::vector<PixmanJob> jobs;
    const double z = zoom / 65536.0;
    for (int a = 0; a < 512; ++a) {
        const Turn& t = turns[a];
        const double th = a * M_PI / 256, c = std::cos(th) / z, s = std::sin(th) / z;
        const double sc = kSprite / 2.0;
        // Destination to source: turned back about the centre, zoomed down.
        PixmanJob j;
        pixman_transform_t& m = j.m;
        m.matrix[0][0] = Fx(c), m.matrix[0][1] = Fx(s),
        m.matrix[0][2] = Fx(sc - c * t.cx - s * t.cy);
        m.matrix[1][0] = Fx(-s), m.matrix[1][1] = Fx(c),
        m.matrix[1][2] = Fx(sc + s * t.cx - c * t.cy);
        m.matrix[2][0] = 0, m.matrix[2][1] = 0, m.matrix[2][2] = pixman_fixed_1;
        j.SetBox(t.points, 4);
        jobs.push_back(j);
    }
    for (auto _ : state) {
        run.Draw(jobs);
        benchmark::ClobberMemory();
    }
    Report(state, Covered(set, &sprite.info));
}

struct SdlTarget {
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    SdlTarget(Plane& plane, Sprite& sprite, Uint32 spriteFormat) {
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
        surface = SDL_CreateRGBSurfaceWithFormatFrom(plane.pixels.data(), kW, kH, 32, kW * 4,
                                                     SDL_PIXELFORMAT_RGB888);
        renderer = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(sprite.pixels.data(), kSprite, kSprite,
                                                            32, kSprite * 4, spriteFormat);
        if (renderer && s) texture = SDL_CreateTextureFromSurface(renderer, s);
        if (s) SDL_FreeSurface(s);
        if (texture) SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    }
    ~SdlTarget() {
        if (texture) SDL_DestroyTexture(texture);
        if (renderer) SDL_DestroyRenderer(renderer);
        if (surface) SDL_FreeSurface(surface);
    }
};

void SdlRotate(benchmark::State& state, LONG zoom) {
    Plane plane;
    Sprite sprite(SURFACE_ARGB8888, 7);
    std::vector<Turn> turns = MakeTurns(sprite, zoom);
    std::vector<const MorphInfo*> set;
    for (Turn& t : turns) set.push_back(&t.info);
    SdlTarget sdl(plane, sprite, SDL_PIXELFORMAT_ARGB8888);
    if (!sdl.texture) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    const int side = int((std::int64_t(kSprite) * zoom) >> 16);
    const SDL_Rect to{kW / 2 - side / 2, kH / 2 - side / 2, side, side};
    const SDL_Point centre{side >> 1, side >> 1};
    for (auto _ : state) {
        for (int a = 0; a < 512; ++a)
            SDL_RenderCopyEx(sdl.renderer, sdl.texture, nullptr, &to, a * 360.0 / 512, &centre,
                             SDL_FLIP_NONE);
        SDL_RenderFlush(sdl.renderer);
        benchmark::ClobberMemory();
    }
    Report(state, Covered(set, &sprite.info));
}

// ---- Random convex quads.

struct QuadSet {
    std::vector<std::array<POINT, 4>> dst;
    std::vector<MorphInfo> infos;
    std::array<POINT, 4> src{
        {{0, 0}, {kSprite - 1, 0}, {kSprite - 1, kSprite - 1}, {0, kSprite - 1}}};
};

QuadSet MakeQuads() {
    QuadSet q;
    std::mt19937 rng(99);
    while (q.dst.size() < 256) {
        // Corners at four increasing angles round an ellipse: convex, turning clockwise.
        const double cx = 100 + rng() % 600, cy = 100 + rng() % 400;
        const double rx = 40 + rng() % 100, ry = 40 + rng() % 100;
        const double start = (rng() % 1000) * M_PI / 500;
        std::array<POINT, 4> p;
        for (int i = 0; i < 4; ++i) {
            const double a = start + i * M_PI / 2 + (int(rng() % 100) - 50) * 0.006;
            p[i] = {LONG(std::lround(cx + rx * std::cos(a))),
                    LONG(std::lround(cy + ry * std::sin(a)))};
        }
        q.dst.push_back(p);
    }
    for (auto& p : q.dst) q.infos.push_back(MorphInfo{q.src.data(), p.data(), nullptr, 0, 4});
    return q;
}

void EngineQuads(benchmark::State& state) {
    Plane plane;
    Sprite sprite(SURFACE_XRGB8888, 11);
    QuadSet q = MakeQuads();
    LONG rate = 128;
    for (auto _ : state) {
        for (MorphInfo& m : q.infos) plane.info.Morph(BLT_BLEND, &sprite.info, &m, &rate);
        benchmark::ClobberMemory();
    }
    std::vector<const MorphInfo*> set;
    for (const MorphInfo& m : q.infos) set.push_back(&m);
    Report(state, Covered(set, &sprite.info));
}

// The affine map of the unit square onto the parallelogram of a quadrilateral's corners 0, 1
// and 3, as rows of a 3 x 3 matrix taking (u, v, 1) to destination coordinates. pixman draws
// through it: a projective map of the whole quad makes pixman divide by values near zero in
// the bounding box (it asserts), and the affine one is the cheaper of the two for it.
using M3 = std::array<std::array<double, 3>, 3>;
M3 SquareToQuad(const std::array<POINT, 4>& p) {
    return M3{{{double(p[1].x - p[0].x), double(p[3].x - p[0].x), double(p[0].x)},
               {double(p[1].y - p[0].y), double(p[3].y - p[0].y), double(p[0].y)},
               {0, 0, 1}}};
}

M3 Inverse(const M3& m) {
    M3 r;
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                       m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                       m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const int a = (j + 1) % 3, b = (j + 2) % 3, c = (i + 1) % 3, d = (i + 2) % 3;
            r[i][j] = (m[a][c] * m[b][d] - m[a][d] * m[b][c]) / det;
        }
    return r;
}

void PixmanQuads(benchmark::State& state) {
    Plane plane;
    Sprite sprite(SURFACE_XRGB8888, 11);
    QuadSet q = MakeQuads();
    PixmanRun run(sprite, PIXMAN_x8r8g8b8, plane);
    const pixman_color_t half{0, 0, 0, 0x8080};
    run.mask = pixman_image_create_solid_fill(&half);
    std::vector<PixmanJob> jobs;
    for (const auto& p : q.dst) {
        // Destination to unit square, then to source pixels.
        const M3 inv = Inverse(SquareToQuad(p));
        PixmanJob j;
        for (int i = 0; i < 3; ++i)
            for (int k = 0; k < 3; ++k) {
                const double scale = i < 2 ? kSprite : 1.0;
                j.m.matrix[i][k] = Fx(inv[i][k] * scale);
            }
        j.SetBox(p.data(), 4);
        jobs.push_back(j);
    }
    for (auto _ : state) {
        run.Draw(jobs);
        benchmark::ClobberMemory();
    }
    std::vector<const MorphInfo*> set;
    for (const MorphInfo& m : q.infos) set.push_back(&m);
    Report(state, Covered(set, &sprite.info));
}

void SdlQuads(benchmark::State& state) {
    Plane plane;
    Sprite sprite(SURFACE_XRGB8888, 11);
    QuadSet q = MakeQuads();
    SdlTarget sdl(plane, sprite, SDL_PIXELFORMAT_RGB888);
    if (!sdl.texture) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    SDL_SetTextureAlphaMod(sdl.texture, 128);
    const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const int index[6] = {0, 1, 2, 0, 2, 3};
    std::vector<std::array<SDL_Vertex, 4>> verts;
    for (const auto& p : q.dst) {
        std::array<SDL_Vertex, 4> v;
        for (int i = 0; i < 4; ++i)
            v[i] = SDL_Vertex{
                {float(p[i].x), float(p[i].y)}, {255, 255, 255, 255}, {uv[i][0], uv[i][1]}};
        verts.push_back(v);
    }
    for (auto _ : state) {
        for (auto& v : verts) SDL_RenderGeometry(sdl.renderer, sdl.texture, v.data(), 4, index, 6);
        SDL_RenderFlush(sdl.renderer);
        benchmark::ClobberMemory();
    }
    std::vector<const MorphInfo*> set;
    for (const MorphInfo& m : q.infos) set.push_back(&m);
    Report(state, Covered(set, &sprite.info));
}

} // namespace

int main(int argc, char** argv) {
    SDL_SetMainReady();
    EnsureBlendTables();
    // The peers are registered beside the engine for every case, so that they alternate.
    for (const auto& [name, zoom] : {std::pair{"0.5", 32768}, {"1", 65536}, {"2", 131072}}) {
        const std::string z = std::string("/zoom") + name;
        benchmark::RegisterBenchmark(("rotate/engine" + z).c_str(), EngineRotate, zoom);
        benchmark::RegisterBenchmark(("rotate/pixman" + z).c_str(), PixmanRotate, zoom);
        benchmark::RegisterBenchmark(("rotate/sdl" + z).c_str(), SdlRotate, zoom);
    }
    benchmark::RegisterBenchmark("quads_rate128/engine", EngineQuads);
    benchmark::RegisterBenchmark("quads_rate128/pixman", PixmanQuads);
    benchmark::RegisterBenchmark("quads_rate128/sdl", SdlQuads);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
