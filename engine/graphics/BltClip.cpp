#include "engine/graphics/BltClip.h"

#include "engine/graphics/BltClipLean.h"

#include <algorithm>
#include <cstdint>

namespace Tamberlo {

namespace {

// Positions, sizes and their products are worked in 64 bits: a far-off position or a huge
// size must not wrap around into the visible area.
using I64 = std::int64_t;

struct Rect64 {
    I64 left, top, right, bottom;
    bool Empty() const { return left >= right || top >= bottom; }
    RECT ToRect() const {
        return RECT{static_cast<LONG>(left), static_cast<LONG>(top), static_cast<LONG>(right),
                    static_cast<LONG>(bottom)};
    }
};

// Moves the start of one stretched axis past the part clipped away in front of it. Returns
// the accumulator (before the -1 of the error start) and advances srcStart by the source
// pixels skipped, so that the visible pixels read exactly what the unclipped blit reads.
I64 SkipClipped(I64 dstStart, I64 clipStart, I64 srcSize, I64 dstSize, I64& srcStart) {
    I64 e = -dstSize;
    if (clipStart > dstStart) {
        e += (clipStart - dstStart) * srcSize;
        // At exactly zero the unclipped stepping has moved as well.
        if (e >= 0) {
            const I64 k = e / dstSize + 1;
            srcStart += k;
            e -= k * dstSize;
        }
    }
    return e;
}

} // namespace

int ClipBltRect(LONG dstWidth, LONG dstHeight, LONG srcWidth, LONG srcHeight, const BltInfo& info,
                BltClip& clip) {
    using namespace BltClipDetail;
    const int lean = ClipLean(dstWidth, dstHeight, srcWidth, srcHeight, info, clip);
    if (lean >= 0) return lean;
    Rect64 s{0, 0, srcWidth, srcHeight};
    if (!CutSource(s, info.srcRect, srcWidth, srcHeight)) return 1;
    const I64 sw = s.right - s.left;
    const I64 sh = s.bottom - s.top;

    I64 x = info.dstPos ? info.dstPos->x : 0;
    I64 y = info.dstPos ? info.dstPos->y : 0;
    const I64 w = info.dstSize ? info.dstSize->cx : sw;
    const I64 h = info.dstSize ? info.dstSize->cy : sh;

    MoveToLeftTop(info.basePoint, w, h, x, y);

    Rect64 k{0, 0, dstWidth, dstHeight};
    if (info.dstClip) {
        const RECT& c = *info.dstClip;
        k = Rect64{c.left, c.top, c.right, c.bottom};
    }
    ClampClip(k, dstWidth, dstHeight);

    Rect64 d{x, y, x + w, y + h};
    if (sw == w && sh == h) {
        clip.sameSize = true;
        CutSameSize(s, d, k, x, y, sw, sh);
        if (s.Empty()) return 1;
    } else {
        clip.sameSize = false;
        // A zero or negative size leaves nothing to draw.
        if (w <= 0 || h <= 0) return 1;
        // Nothing visible: answered before the skip so that its product stays small.
        if (std::max(d.left, k.left) >= std::min(d.right, k.right) ||
            std::max(d.top, k.top) >= std::min(d.bottom, k.bottom))
            return 1;
        const I64 ex = SkipClipped(d.left, k.left, sw, w, s.left);
        const I64 ey = SkipClipped(d.top, k.top, sh, h, s.top);
        d.left = std::max(d.left, k.left);
        d.top = std::max(d.top, k.top);
        d.right = std::min(d.right, k.right);
        d.bottom = std::min(d.bottom, k.bottom);
        if (s.Empty() || d.Empty()) return 1;

        clip.xStep = static_cast<LONG>(sw / w);
        clip.xRemainder = static_cast<LONG>(sw % w);
        clip.xExtent = static_cast<LONG>(w);
        clip.xError = static_cast<LONG>(ex - 1);
        clip.yStep = static_cast<LONG>(sh / h);
        clip.yRemainder = static_cast<LONG>(sh % h);
        clip.yExtent = static_cast<LONG>(h);
        clip.yError = static_cast<LONG>(ey - 1);
    }
    clip.src = s.ToRect();
    clip.dst = d.ToRect();
    clip.dstClip = k.ToRect();
    return 0;
}

int ClipBltRect(const CSurfaceInfo* dst, const CSurfaceInfo* src, const BltInfo* info,
                BltClip* clip) {
    if (!info) return 1;
    return ClipBltRect(dst->GetWidth(), dst->GetHeight(), src->GetWidth(), src->GetHeight(), *info,
                       *clip);
}

} // namespace Tamberlo
