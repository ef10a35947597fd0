// A quad-mapped copy between two XRGB8888 surfaces in exactly sized buffers: every source
// pixel holds its own coordinates, so each written destination pixel tells which source pixel
// it sampled; unwritten destination pixels keep kEmpty.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/blit/morph/MorphInfo.h"
#include "engine/graphics/SurfaceInfo.h"
#include "support/MorphReference.h"

namespace MorphTest {

using namespace Tamberlo;

constexpr DWORD kEmpty = 0xFFFFFFFF;

inline DWORD Encode(int u, int v) {
    return DWORD(v) << 16 | DWORD(u);
}

struct Quad {
    std::vector<POINT> src, dst;
    bool hasClip = false;
    RECT clip{};
    bool exclusiveEnd = false;
};

struct Result {
    int answer = 0;
    int width = 0, height = 0;
    std::vector<DWORD> pixels;
    DWORD At(int x, int y) const { return pixels[std::size_t(y) * width + x]; }
    int Count() const {
        int n = 0;
        for (DWORD p : pixels) n += p != kEmpty;
        return n;
    }
};

// Draws q with kind 0 from a sw x sh source onto a dw x dh destination.
inline Result Draw(const Quad& q, int sw, int sh, int dw, int dh) {
    std::vector<DWORD> sPixels(std::size_t(sw) * sh);
    for (int v = 0; v < sh; ++v)
        for (int u = 0; u < sw; ++u) sPixels[std::size_t(v) * sw + u] = Encode(u, v);
    Result r;
    r.width = dw;
    r.height = dh;
    r.pixels.assign(std::size_t(dw) * dh, kEmpty);
    CSurfaceInfo src, dst;
    src.Set(reinterpret_cast<BYTE*>(sPixels.data()), sw * 4, SIZE{sw, sh}, SURFACE_XRGB8888);
    dst.Set(reinterpret_cast<BYTE*>(r.pixels.data()), dw * 4, SIZE{dw, dh}, SURFACE_XRGB8888);
    MorphInfo info;
    info.srcPoints = q.src.data();
    info.dstPoints = q.dst.data();
    info.dstClip = q.hasClip ? &q.clip : nullptr;
    info.exclusiveEnd = q.exclusiveEnd;
    info.pointCount = LONG(q.dst.size());
    r.answer = dst.Morph(BLT_COPY, &src, &info, nullptr);
    return r;
}

// What the model says the same drawing holds.
inline Result Model(const Quad& q, int dw, int dh) {
    MorphReference::Request req;
    req.src = q.src;
    req.dst = q.dst;
    req.hasClip = q.hasClip;
    req.clip = q.clip;
    req.exclusiveEnd = q.exclusiveEnd;
    req.dstWidth = dw;
    req.dstHeight = dh;
    Result r;
    r.width = dw;
    r.height = dh;
    r.pixels.assign(std::size_t(dw) * dh, kEmpty);
    for (const auto& v : MorphReference::Walk(req))
        r.pixels[std::size_t(v.y) * dw + v.x] = Encode(v.u, v.v);
    return r;
}

} // namespace MorphTest
