#include "engine/graphics/BltClip.h"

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

// Moves (x, y) from the base point that names it to the left-top corner of a w x h
// rectangle. Halves round toward minus infinity, as an arithmetic shift does.
template <class T> void MoveToLeftTop(LONG basePoint, T w, T h, T& x, T& y) {
    const T halfW = w >> 1;
    const T halfH = h >> 1;
    switch (basePoint) {
    case 1:
        x -= halfW;
        break;
    case 2:
        x -= w;
        break;
    case 3:
        y -= halfH;
        break;
    case 4:
        x -= halfW, y -= halfH;
        break;
    case 5:
        x -= w, y -= halfH;
        break;
    case 6:
        y -= h;
        break;
    case 7:
        x -= halfW, y -= h;
        break;
    case 8:
        x -= w, y -= h;
        break;
    default:
        break;
    }
}

// The source part r (when given) cut to the source surface into s; false when nothing is left.
template <class R> bool CutSource(R& s, const RECT* r, LONG srcWidth, LONG srcHeight) {
    if (!r) return true;
    s.left = std::max<decltype(s.left)>(r->left, 0);
    s.top = std::max<decltype(s.top)>(r->top, 0);
    s.right = std::min<decltype(s.right)>(r->right, srcWidth);
    s.bottom = std::min<decltype(s.bottom)>(r->bottom, srcHeight);
    return s.left < s.right && s.top < s.bottom;
}

// The clip rectangle clamped to the destination.
template <class R> void ClampClip(R& k, LONG dstWidth, LONG dstHeight) {
    if (k.left < 0) k.left = 0;
    if (k.top < 0) k.top = 0;
    if (k.right > dstWidth) k.right = dstWidth;
    if (k.bottom > dstHeight) k.bottom = dstHeight;
}

// A 1:1 source rectangle s drawn at (x, y), both cut by the clip k; d receives the drawn part.
template <class R, class T> void CutSameSize(R& s, R& d, const R& k, T x, T y, T sw, T sh) {
    d = R{x, y, x + sw, y + sh};
    if (k.left > x) {
        s.left += k.left - x;
        d.left = k.left;
    }
    if (k.top > y) {
        s.top += k.top - y;
        d.top = k.top;
    }
    if (x + sw > k.right) {
        s.right -= x + sw - k.right;
        d.right = k.right;
    }
    if (y + sh > k.bottom) {
        s.bottom -= y + sh - k.bottom;
        d.bottom = k.bottom;
    }
}

// A 1:1 blit whose coordinates all lie within +-2^28 is clipped in 32 bits: no sum below can
// leave that range. The steps are those of the general form.
constexpr LONG kLeanLimit = LONG(1) << 28;

bool Lean(LONG v) {
    return v > -kLeanLimit && v < kLeanLimit;
}

bool LeanRect(const RECT* r) {
    return !r || (Lean(r->left) && Lean(r->top) && Lean(r->right) && Lean(r->bottom));
}

// 0 or 1 as ClipBltRect answers; -1 when the blit is not a lean one.
int ClipLean(LONG dstWidth, LONG dstHeight, LONG srcWidth, LONG srcHeight, const BltInfo& info,
             BltClip& clip) {
    if (!Lean(dstWidth) || !Lean(dstHeight) || !Lean(srcWidth) || !Lean(srcHeight) ||
        !LeanRect(info.srcRect) || !LeanRect(info.dstClip) ||
        (info.dstPos && (!Lean(info.dstPos->x) || !Lean(info.dstPos->y))))
        return -1;
    RECT s{0, 0, srcWidth, srcHeight};
    if (!CutSource(s, info.srcRect, srcWidth, srcHeight)) return 1;
    const LONG sw = s.right - s.left;
    const LONG sh = s.bottom - s.top;
    if (info.dstSize && (info.dstSize->cx != sw || info.dstSize->cy != sh)) return -1;

    LONG x = info.dstPos ? info.dstPos->x : 0;
    LONG y = info.dstPos ? info.dstPos->y : 0;
    MoveToLeftTop(info.basePoint, sw, sh, x, y);

    RECT k{0, 0, dstWidth, dstHeight};
    if (info.dstClip) k = *info.dstClip;
    ClampClip(k, dstWidth, dstHeight);

    RECT d;
    CutSameSize(s, d, k, x, y, sw, sh);
    if (s.left >= s.right || s.top >= s.bottom) return 1;
    clip.sameSize = true;
    clip.src = s;
    clip.dst = d;
    clip.dstClip = k;
    return 0;
}

} // namespace

int ClipBltRect(LONG dstWidth, LONG dstHeight, LONG srcWidth, LONG srcHeight, const BltInfo& info,
                BltClip& clip) {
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
