#include "engine/graphics/Blt.h"

#include <cstring>

#include "engine/blit/simd/RowKernels.h"
#include "engine/graphics/BltClipLean.h"
#include "engine/graphics/BltDispatch.h"

namespace Tamberlo {

namespace {

// 4-byte types whose copy onto the same type moves every pixel unchanged.
inline bool IsPlainCopy32(ESurfaceType t) {
    return t == SURFACE_XRGB8888 || t == SURFACE_XBGR8888 || t == SURFACE_ARGB8888 ||
           t == SURFACE_ABGR8888;
}

// A 1:1 copy between two unlocked surfaces of one 4-byte type with the plain lock, clipped in
// 32 bits: handed to the copy kernel here, without the dispatch, the lock calls or the row
// loop, as the general path would hand it. Answers as Blt, or -1 when the blit is not such a
// copy and takes the general path.
inline int BltCopyLean(CSurfaceInfo* src, CSurfaceInfo* dst, const BltInfo& info) {
    if (!src->m_valid || !dst->m_valid || src->m_locked || dst->m_locked || !src->m_defaultLock ||
        !dst->m_defaultLock || src->m_type != dst->m_type || !IsPlainCopy32(src->m_type))
        return -1;
    BltClip c;
    const int r =
        BltClipDetail::ClipLean(dst->m_width, dst->m_height, src->m_width, src->m_height, info, c);
    if (r != 0) return r < 0 ? -1 : 0;
    const std::ptrdiff_t sPitch = src->m_pitch, dPitch = dst->m_pitch;
    const BYTE* s = src->m_pixels + c.src.top * sPitch + std::ptrdiff_t(c.src.left) * 4;
    BYTE* d = dst->m_pixels + c.dst.top * dPitch + std::ptrdiff_t(c.dst.left) * 4;
    const std::size_t n = std::size_t(c.dst.right - c.dst.left);
    const std::size_t m = std::size_t(c.dst.bottom - c.dst.top);
    // Rows without a gap on both sides are one block, as the kernel would move them.
    if (sPitch == std::ptrdiff_t(n * 4) && dPitch == sPitch)
        std::memmove(d, s, n * m * 4);
    else
        GetRowKernels().copyRect(s, sPitch, d, dPitch, n, m, 0xFFFFFFFF, 0);
    return 0;
}

// The general path: rates, then the kind's dispatch (locks, pair table, row body). Kept out
// of the entry so that the short copy path does not pay for its frame.
[[gnu::noinline]] int BltThroughDispatch(DWORD k, CSurfaceInfo* src, CSurfaceInfo* dst,
                                         const BltInfo* info, const BltParam* param) {
    BltOpParam op;
    if (!ReadBltRates(k, param, op)) return 1;

    switch (k) {
    case BLT_COPY:
        return BltCopyDispatch(src, dst, info, op);
    case BLT_ADD:
        return BltAddDispatch(src, dst, info, op);
    case BLT_SUB:
        return BltSubDispatch(src, dst, info, op);
    case BLT_ADD_RATE:
        return BltAddRateDispatch(src, dst, info, op);
    case BLT_SUB_RATE:
        return BltSubRateDispatch(src, dst, info, op);
    case BLT_ALPHA:
        return BltAlphaDispatch(src, dst, info, op);
    case BLT_BLEND:
        return BltBlendDispatch(src, dst, info, op);
    case BLT_MIX:
        return BltMixDispatch(src, dst, info, op);
    default:
        // The keyed kinds: the key is the source's, packed into its type after both locks.
        return BltRunInstance(int(k), src, dst, info, op, true);
    }
}

} // namespace

DWORD PackColorKey(DWORD key, ESurfaceType src, ESurfaceType dst) {
    const BYTE a = BYTE(key >> 24), r = BYTE(key >> 16), g = BYTE(key >> 8), b = BYTE(key);
    switch (src) {
    case SURFACE_RGB565: {
        Pixel565 p;
        p.SetRGB(r, g, b);
        return p.pixel;
    }
    case SURFACE_RGB555: {
        Pixel555 p;
        p.SetRGB(r, g, b);
        return p.pixel;
    }
    case SURFACE_RGB565A4: {
        Pixel565 p;
        p.SetRGB(r, g, b);
        return p.pixel | DWORD(a >> 4) << 16;
    }
    case SURFACE_RGB555A4: {
        Pixel555 p;
        p.SetRGB(r, g, b);
        return p.pixel | DWORD(a >> 4) << 16;
    }
    case SURFACE_RGB888:
    case SURFACE_XRGB8888:
        return key & 0xFFFFFF;
    case SURFACE_BGR888:
    case SURFACE_XBGR8888:
        return r | DWORD(g) << 8 | DWORD(b) << 16;
    case SURFACE_ARGB8888:
        return (dst == SURFACE_ARGB8888 ? 0xFF000000u : key & 0xFF000000u) | (key & 0xFFFFFF);
    case SURFACE_ABGR8888:
        return (dst == SURFACE_ABGR8888 ? 0xFF000000u : key & 0xFF000000u) | r | DWORD(g) << 8 |
               DWORD(b) << 16;
    default:
        return key;
    }
}

bool ReadBltRates(DWORD kind, const BltParam* param, BltOpParam& op) {
    switch (kind) {
    case BLT_ADD_RATE:
    case BLT_SUB_RATE:
    case BLT_ADD_RATE_KEY:
    case BLT_SUB_RATE_KEY:
    case BLT_BLEND:
    case BLT_BLEND_KEY:
        if (!param) return false;
        op.rate = BYTE(param[0]);
        return true;
    case BLT_MIX:
    case BLT_MIX_KEY:
        if (!param) return false;
        op.srcRate = BYTE(param[0]);
        op.dstRate = BYTE(param[1]);
        return true;
    default:
        return true;
    }
}

int CSurfaceInfo::Blt(EBltKind kind, CSurfaceInfo* src, BltInfo* info, BltParam* param) {
    const DWORD k = DWORD(kind);
    if (k > BLT_MIX_KEY || (k >= 11 && k <= 13)) return 1;
    // Nothing to draw from or to. A surface drawn onto itself is not refused here: its second
    // Lock raises, as for a source the caller still holds locked.
    if (!src || !info) return 1;
    if (k == BLT_COPY && src != this) {
        const int lean = BltCopyLean(src, this, *info);
        if (lean >= 0) return lean;
    }

    return BltThroughDispatch(k, src, this, info, param);
}

} // namespace Tamberlo
