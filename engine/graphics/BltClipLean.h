// The clipping steps shared by the general clip and the lean 1:1 form, inline so that the
// blit entry's small-copy path clips without a call.
#pragma once

#include <algorithm>
#include <cstdint>

#include "engine/graphics/BltClip.h"

namespace Tamberlo::BltClipDetail {

#if defined(__GNUC__)
#define ARCBOLT_CLIP_INLINE __attribute__((always_inline)) inline
#else
#define ARCBOLT_CLIP_INLINE inline
#endif

// Moves (x, y) from the base point that names it to the left-top corner of a w x h
// rectangle. Halves round toward minus infinity, as an arithmetic shift does.
template <class T> inline void MoveToLeftTop(LONG basePoint, T w, T h, T& x, T& y) {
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
template <class R> inline bool CutSource(R& s, const RECT* r, LONG srcWidth, LONG srcHeight) {
    if (!r) return true;
    s.left = std::max<decltype(s.left)>(r->left, 0);
    s.top = std::max<decltype(s.top)>(r->top, 0);
    s.right = std::min<decltype(s.right)>(r->right, srcWidth);
    s.bottom = std::min<decltype(s.bottom)>(r->bottom, srcHeight);
    return s.left < s.right && s.top < s.bottom;
}

// The clip rectangle clamped to the destination.
template <class R> inline void ClampClip(R& k, LONG dstWidth, LONG dstHeight) {
    if (k.left < 0) k.left = 0;
    if (k.top < 0) k.top = 0;
    if (k.right > dstWidth) k.right = dstWidth;
    if (k.bottom > dstHeight) k.bottom = dstHeight;
}

// A 1:1 source rectangle s drawn at (x, y), both cut by the clip k; d receives the drawn part.
template <class R, class T> inline void CutSameSize(R& s, R& d, const R& k, T x, T y, T sw, T sh) {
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

// -kLeanLimit < v < kLeanLimit, as one unsigned comparison.
inline bool Lean(LONG v) {
    return std::uint32_t(v) + std::uint32_t(kLeanLimit - 1) < std::uint32_t(2 * kLeanLimit - 1);
}

inline bool LeanRect(const RECT* r) {
    return !r || (Lean(r->left) && Lean(r->top) && Lean(r->right) && Lean(r->bottom));
}

// 0 or 1 as ClipBltRect answers; -1 when the blit is not a lean one.
ARCBOLT_CLIP_INLINE int ClipLean(LONG dstWidth, LONG dstHeight, LONG srcWidth, LONG srcHeight,
                                 const BltInfo& info, BltClip& clip) {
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
    if (info.basePoint != 0) MoveToLeftTop(info.basePoint, sw, sh, x, y);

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

} // namespace Tamberlo::BltClipDetail
