/*
 * Applies in-place pixel effects to a surface: fill with its fill colour, fade, add or subtract a
 * colour, invert, and mosaic. CSurfaceInfo::Effect checks the kind and parameter and clips the
 * rectangle. It then either passes fade, invert and mosaic to dispatchers that take the surface
 * lock themselves, or takes the lock itself and runs the fill, add or subtract switch. Every
 * switch picks a body by the surface's pixel type and does nothing for a type it lacks, still
 * reporting success. Bodies walk the rectangle through ForEachPixel with a per-pixel lambda;
 * colours arrive as 0xAARRGGBB and are repacked into each type's own layout first.
 */
#include "engine/graphics/Effect.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "engine/graphics/BlendTable.h"
#include "engine/graphics/PixelSaturate.h"

namespace Tamberlo {

namespace {

// True when the width or height is zero or negative, so inverted rectangles are skipped rather
// than looped over.
bool IsEmpty(const RECT& r) {
    return r.left >= r.right || r.top >= r.bottom;
}

// Runs fn on every pixel of rect, rows top to bottom, pixels left to right.
template <class P, class F> void ForEachPixel(CSurfaceInfo* info, const RECT& r, F fn) {
    if (IsEmpty(r)) return;
    // Each row's start comes from GetPixelAddress, so padding at the end of a row is never
    // touched.
    const LONG n = r.right - r.left;
    for (LONG y = r.top; y < r.bottom; ++y) {
        P* p = reinterpret_cast<P*>(info->GetPixelAddress(r.left, y));
        LONG i = 0;
        // Eight pixels per pass, then the rest one at a time: a 19-pixel row runs the unrolled
        // body for 0 to 7 and 8 to 15, then the tail loop for 16 to 18.
        for (; i + 8 <= n; i += 8) {
            fn(p[i]);
            fn(p[i + 1]);
            fn(p[i + 2]);
            fn(p[i + 3]);
            fn(p[i + 4]);
            fn(p[i + 5]);
            fn(p[i + 6]);
            fn(p[i + 7]);
        }
        for (; i < n; ++i) fn(p[i]);
    }
}

// The four extractors read a colour laid out as 0xAARRGGBB.
BYTE Red(DWORD c) {
    return BYTE(c >> 16);
}
BYTE Green(DWORD c) {
    return BYTE(c >> 8);
}
BYTE Blue(DWORD c) {
    return BYTE(c);
}
BYTE Alpha(DWORD c) {
    return BYTE(c >> 24);
}

// Alpha is not packed; the A4 types take it as a separate argument.
WORD Pack565Colour(DWORD c) {
    Pixel565 p;
    p.SetRGB(Red(c), Green(c), Blue(c));
    return p.pixel;
}
WORD Pack555Colour(DWORD c) {
    Pixel555 p;
    p.SetRGB(Red(c), Green(c), Blue(c));
    return p.pixel;
}
// 0x00RRGGBB with red and blue exchanged.
DWORD Exchanged(DWORD c) {
    // Green and the top byte pass through unchanged: 0x11223344 becomes 0x11443322.
    return (c & 0xFF00FF00) | (c >> 16 & 0xFF) | (c & 0xFF) << 16;
}

// ---- Fill.

void EffectFill_RGB565(CSurfaceInfo* info, const RECT& r, WORD value) {
    ForEachPixel<Pixel_RGB565>(info, r, [value](Pixel_RGB565& p) { p.SetWord(value); });
}
void EffectFill_RGB888(CSurfaceInfo* info, const RECT& r, DWORD colour) {
    // RGB888 is built blue first and BGR888 red first, so each pixel type gets the colour in its
    // own byte order.
    const Pixel_RGB888 v{Blue(colour), Green(colour), Red(colour)};
    ForEachPixel<Pixel_RGB888>(info, r, [v](Pixel_RGB888& p) { p = v; });
}
void EffectFill_BGR888(CSurfaceInfo* info, const RECT& r, DWORD colour) {
    const Pixel_BGR888 v{Red(colour), Green(colour), Blue(colour)};
    ForEachPixel<Pixel_BGR888>(info, r, [v](Pixel_BGR888& p) { p = v; });
}
void EffectFill_XRGB8888(CSurfaceInfo* info, const RECT& r, DWORD value) {
    // Writes the whole 32-bit value, so the caller decides what the fourth byte becomes.
    ForEachPixel<Pixel_XRGB8888>(info, r, [value](Pixel_XRGB8888& p) { p.SetValue(value); });
}
// The spare byte is kept.
void EffectFill_RGB565A4(CSurfaceInfo* info, const RECT& r, WORD word, BYTE alpha) {
    ForEachPixel<Pixel_RGB565A4>(info, r, [word, alpha](Pixel_RGB565A4& p) {
        p.SetWord(word);
        p.a = alpha;
    });
}

// RGB555 reuses the RGB565 body with a 555-packed word, since both just write a 16-bit word. The
// XRGB types get the top byte cleared, the ARGB types keep the colour's alpha, and the A4 types
// keep its top four bits: alpha 0xC0 becomes 12.
void Fill(CSurfaceInfo* info, const RECT& r) {
    const DWORD c = info->GetFillColor();
    switch (info->GetSurfaceType()) {
    case SURFACE_RGB565:
        return EffectFill_RGB565(info, r, Pack565Colour(c));
    case SURFACE_RGB555:
        return EffectFill_RGB565(info, r, Pack555Colour(c));
    case SURFACE_RGB888:
        return EffectFill_RGB888(info, r, c);
    case SURFACE_BGR888:
        return EffectFill_BGR888(info, r, c);
    case SURFACE_XRGB8888:
        return EffectFill_XRGB8888(info, r, c & 0xFFFFFF);
    case SURFACE_XBGR8888:
        return EffectFill_XRGB8888(info, r, Exchanged(c) & 0xFFFFFF);
    case SURFACE_ARGB8888:
        return EffectFill_XRGB8888(info, r, c);
    case SURFACE_ABGR8888:
        return EffectFill_XRGB8888(info, r, Exchanged(c));
    case SURFACE_RGB565A4:
        return EffectFill_RGB565A4(info, r, Pack565Colour(c), Alpha(c) >> 4);
    case SURFACE_RGB555A4:
        return EffectFill_RGB565A4(info, r, Pack555Colour(c), Alpha(c) >> 4);
    default:
        return;
    }
}

// ---- Fade.

// Only the even levels: 2 * (level >> 5).
void EffectFade_RGB565(CSurfaceInfo* info, const RECT& r, BYTE level) {
    // Level 200 gives 200 >> 5 = 6 and k = 12; level 255 gives k = 14, so k never exceeds 14,
    // while the RGB555 version below reaches 15.
    const unsigned k = 2u * (level >> 5);
    ForEachPixel<Pixel_RGB565>(info, r, [k](Pixel_RGB565& p) { p.SetWord(L565(k, p.Word())); });
}
void EffectFade_RGB555(CSurfaceInfo* info, const RECT& r, BYTE level) {
    const unsigned k = level >> 4u;
    ForEachPixel<Pixel_RGB555>(info, r, [k](Pixel_RGB555& p) { p.SetWord(L555(k, p.Word())); });
}
template <class P> void FadeBytes(CSurfaceInfo* info, const RECT& r, BYTE level) {
    // Each level owns a 256-byte row of BlendMulTable; a channel value indexes into that row and
    // is replaced by the entry.
    const BYTE* row = BlendMulTable + level * 256;
    ForEachPixel<P>(info, r, [row](P& p) {
        p.r = row[p.r];
        p.g = row[p.g];
        p.b = row[p.b];
        // The X types also get their fourth byte cleared.
        if constexpr (PixelOneOf<P, Pixel_XRGB8888, Pixel_XBGR8888>) p.x = 0;
    });
}
void EffectFade_RGB888(CSurfaceInfo* info, const RECT& r, BYTE level) {
    FadeBytes<Pixel_RGB888>(info, r, level);
}
void EffectFade_BGR888(CSurfaceInfo* info, const RECT& r, BYTE level) {
    FadeBytes<Pixel_BGR888>(info, r, level);
}
void EffectFade_XRGB8888(CSurfaceInfo* info, const RECT& r, BYTE level) {
    FadeBytes<Pixel_XRGB8888>(info, r, level);
}
void EffectFade_XBGR8888(CSurfaceInfo* info, const RECT& r, BYTE level) {
    FadeBytes<Pixel_XBGR8888>(info, r, level);
}
// The alpha fades; colour and spare byte stay.
void EffectFade_RGB565A4(CSurfaceInfo* info, const RECT& r, BYTE level) {
    const BYTE* row = BlendMulTable + level * 256;
    // The 4-bit alpha is scaled up into the table's 0 to 240 range, looked up and shifted back:
    // alpha 12 reads entry 192 and keeps that entry's top four bits.
    ForEachPixel<Pixel_RGB565A4>(info, r,
                                 [row](Pixel_RGB565A4& p) { p.a = row[(p.a << 4) & 0xFF] >> 4; });
}
void EffectFade_ARGB8888(CSurfaceInfo* info, const RECT& r, BYTE level) {
    // Only the alpha byte changes, so ARGB and ABGR can share this body.
    const BYTE* row = BlendMulTable + level * 256;
    ForEachPixel<Pixel_ARGB8888>(info, r, [row](Pixel_ARGB8888& p) { p.a = row[p.a]; });
}

// ---- Add and subtract a colour.

void EffectAddColor_RGB565(CSurfaceInfo* info, const RECT& r, DWORD c) {
    // The colour is packed once, outside the loop; the saturating helpers then work on whole
    // packed words.
    const WORD v = Pack565Colour(c);
    ForEachPixel<Pixel_RGB565>(info, r,
                               [v](Pixel_RGB565& p) { p.SetWord(SatAdd565(p.Word(), v)); });
}
void EffectSubColor_RGB565(CSurfaceInfo* info, const RECT& r, DWORD c) {
    const WORD v = Pack565Colour(c);
    ForEachPixel<Pixel_RGB565>(info, r,
                               [v](Pixel_RGB565& p) { p.SetWord(SatSub565(p.Word(), v)); });
}
// The top bit of the destination stays.
void EffectAddColor_RGB555(CSurfaceInfo* info, const RECT& r, DWORD c) {
    const WORD v = Pack555Colour(c);
    ForEachPixel<Pixel_RGB555>(info, r,
                               [v](Pixel_RGB555& p) { p.SetWord(SatAdd555(p.Word(), v)); });
}
void EffectSubColor_RGB555(CSurfaceInfo* info, const RECT& r, DWORD c) {
    const WORD v = Pack555Colour(c);
    ForEachPixel<Pixel_RGB555>(info, r,
                               [v](Pixel_RGB555& p) { p.SetWord(SatSub555(p.Word(), v)); });
}
// v is the colour in the pixel's own byte order.
template <class P> void AddBytes24(CSurfaceInfo* info, const RECT& r, DWORD v) {
    // Four-byte pixels go through Value and three-byte ones through Value24, chosen at compile
    // time by the pixel's size.
    ForEachPixel<P>(info, r, [v](P& p) {
        if constexpr (sizeof(P) == 4)
            p.SetValue(SatAdd24(p.Value(), v));
        else
            p.SetValue24(SatAdd24(p.Value24(), v));
    });
}
template <class P> void SubBytes24(CSurfaceInfo* info, const RECT& r, DWORD v) {
    ForEachPixel<P>(info, r, [v](P& p) {
        if constexpr (sizeof(P) == 4)
            p.SetValue(SatSub24(p.Value(), v));
        else
            p.SetValue24(SatSub24(p.Value24(), v));
    });
}
void EffectAddColor_RGB888(CSurfaceInfo* info, const RECT& r, DWORD c) {
    AddBytes24<Pixel_RGB888>(info, r, c & 0xFFFFFF);
}
void EffectSubColor_RGB888(CSurfaceInfo* info, const RECT& r, DWORD c) {
    SubBytes24<Pixel_RGB888>(info, r, c & 0xFFFFFF);
}
void EffectAddColor_BGR888(CSurfaceInfo* info, const RECT& r, DWORD c) {
    // Exchanged swaps red and blue so the colour matches BGR888's byte order before it is masked
    // to 24 bits.
    AddBytes24<Pixel_BGR888>(info, r, Exchanged(c) & 0xFFFFFF);
}
void EffectSubColor_BGR888(CSurfaceInfo* info, const RECT& r, DWORD c) {
    SubBytes24<Pixel_BGR888>(info, r, Exchanged(c) & 0xFFFFFF);
}
// Serves XRGB8888 and XBGR8888, the colour prepared per type; the fourth byte stays.
void EffectAddColor_XRGB8888(CSurfaceInfo* info, const RECT& r, DWORD v) {
    AddBytes24<Pixel_XRGB8888>(info, r, v);
}
void EffectSubColor_XRGB8888(CSurfaceInfo* info, const RECT& r, DWORD v) {
    SubBytes24<Pixel_XRGB8888>(info, r, v);
}
// The alpha and spare bytes stay.
void EffectAddColor_RGB565A4(CSurfaceInfo* info, const RECT& r, DWORD c) {
    // The colour is packed into an RGB565 pixel because the PixAdd and PixSub helpers take a pixel
    // rather than a word.
    Pixel_RGB565 v;
    v.SetWord(Pack565Colour(c));
    ForEachPixel<Pixel_RGB565A4>(info, r, [v](Pixel_RGB565A4& p) { PixAdd_RGB565_RGB565A4(p, v); });
}
void EffectSubColor_RGB565A4(CSurfaceInfo* info, const RECT& r, DWORD c) {
    Pixel_RGB565 v;
    v.SetWord(Pack565Colour(c));
    ForEachPixel<Pixel_RGB565A4>(info, r, [v](Pixel_RGB565A4& p) { PixSub_RGB565_RGB565A4(p, v); });
}
void EffectAddColor_RGB555A4(CSurfaceInfo* info, const RECT& r, DWORD c) {
    Pixel_RGB555 v;
    v.SetWord(Pack555Colour(c));
    ForEachPixel<Pixel_RGB555A4>(info, r, [v](Pixel_RGB555A4& p) { PixAdd_RGB555_RGB555A4(p, v); });
}
void EffectSubColor_RGB555A4(CSurfaceInfo* info, const RECT& r, DWORD c) {
    Pixel_RGB555 v;
    v.SetWord(Pack555Colour(c));
    ForEachPixel<Pixel_RGB555A4>(info, r, [v](Pixel_RGB555A4& p) { PixSub_RGB555_RGB555A4(p, v); });
}
// The alpha becomes 255.
void EffectAddColor_ARGB8888(CSurfaceInfo* info, const RECT& r, DWORD c) {
    // The colour is split into RGB888 order for ARGB here and into BGR888 order for ABGR below.
    const Pixel_RGB888 v{Blue(c), Green(c), Red(c)};
    ForEachPixel<Pixel_ARGB8888>(info, r, [v](Pixel_ARGB8888& p) { PixAdd_RGB888_ARGB8888(p, v); });
}
void EffectSubColor_ARGB8888(CSurfaceInfo* info, const RECT& r, DWORD c) {
    const Pixel_RGB888 v{Blue(c), Green(c), Red(c)};
    ForEachPixel<Pixel_ARGB8888>(info, r, [v](Pixel_ARGB8888& p) { PixSub_RGB888_ARGB8888(p, v); });
}
void EffectAddColor_ABGR8888(CSurfaceInfo* info, const RECT& r, DWORD c) {
    const Pixel_BGR888 v{Red(c), Green(c), Blue(c)};
    ForEachPixel<Pixel_ABGR8888>(info, r, [v](Pixel_ABGR8888& p) { PixAdd_BGR888_ABGR8888(p, v); });
}
void EffectSubColor_ABGR8888(CSurfaceInfo* info, const RECT& r, DWORD c) {
    const Pixel_BGR888 v{Red(c), Green(c), Blue(c)};
    ForEachPixel<Pixel_ABGR8888>(info, r, [v](Pixel_ABGR8888& p) { PixSub_BGR888_ABGR8888(p, v); });
}

// Unlike Fill, the XRGB and XBGR cases mask the colour to 24 bits here, and XBGR exchanges it
// first; the other cases get the raw colour and repack it themselves.
void AddColor(CSurfaceInfo* info, const RECT& r, DWORD c) {
    switch (info->GetSurfaceType()) {
    case SURFACE_RGB565:
        return EffectAddColor_RGB565(info, r, c);
    case SURFACE_RGB555:
        return EffectAddColor_RGB555(info, r, c);
    case SURFACE_RGB888:
        return EffectAddColor_RGB888(info, r, c);
    case SURFACE_BGR888:
        return EffectAddColor_BGR888(info, r, c);
    case SURFACE_XRGB8888:
        return EffectAddColor_XRGB8888(info, r, c & 0xFFFFFF);
    case SURFACE_XBGR8888:
        return EffectAddColor_XRGB8888(info, r, Exchanged(c) & 0xFFFFFF);
    case SURFACE_RGB565A4:
        return EffectAddColor_RGB565A4(info, r, c);
    case SURFACE_RGB555A4:
        return EffectAddColor_RGB555A4(info, r, c);
    case SURFACE_ARGB8888:
        return EffectAddColor_ARGB8888(info, r, c);
    case SURFACE_ABGR8888:
        return EffectAddColor_ABGR8888(info, r, c);
    default:
        return;
    }
}

// Mirrors AddColor case for case, so a type added to one switch needs the same entry in the other.
void SubColor(CSurfaceInfo* info, const RECT& r, DWORD c) {
    switch (info->GetSurfaceType()) {
    case SURFACE_RGB565:
        return EffectSubColor_RGB565(info, r, c);
    case SURFACE_RGB555:
        return EffectSubColor_RGB555(info, r, c);
    case SURFACE_RGB888:
        return EffectSubColor_RGB888(info, r, c);
    case SURFACE_BGR888:
        return EffectSubColor_BGR888(info, r, c);
    case SURFACE_XRGB8888:
        return EffectSubColor_XRGB8888(info, r, c & 0xFFFFFF);
    case SURFACE_XBGR8888:
        return EffectSubColor_XRGB8888(info, r, Exchanged(c) & 0xFFFFFF);
    case SURFACE_RGB565A4:
        return EffectSubColor_RGB565A4(info, r, c);
    case SURFACE_RGB555A4:
        return EffectSubColor_RGB555A4(info, r, c);
    case SURFACE_ARGB8888:
        return EffectSubColor_ARGB8888(info, r, c);
    case SURFACE_ABGR8888:
        return EffectSubColor_ABGR8888(info, r, c);
    default:
        return;
    }
}

// ---- Invert.

void EffectInvert_RGB565(CSurfaceInfo* info, const RECT& r) {
    // XOR with all ones flips every bit of the 16-bit word.
    ForEachPixel<Pixel_RGB565>(info, r, [](Pixel_RGB565& p) { p.SetWord(p.Word() ^ 0xFFFF); });
}
// The top bit stays.
void EffectInvert_RGB555(CSurfaceInfo* info, const RECT& r) {
    ForEachPixel<Pixel_RGB555>(info, r, [](Pixel_RGB555& p) { p.SetWord(p.Word() ^ 0x7FFF); });
}
void EffectInvert_RGB888(CSurfaceInfo* info, const RECT& r) {
    ForEachPixel<Pixel_RGB888>(info, r,
                               [](Pixel_RGB888& p) { p.SetValue24(p.Value24() ^ 0xFFFFFF); });
}
void EffectInvert_BGR888(CSurfaceInfo* info, const RECT& r) {
    ForEachPixel<Pixel_BGR888>(info, r,
                               [](Pixel_BGR888& p) { p.SetValue24(p.Value24() ^ 0xFFFFFF); });
}
// The fourth byte stays.
void EffectInvert_XRGB8888(CSurfaceInfo* info, const RECT& r) {
    ForEachPixel<Pixel_XRGB8888>(info, r,
                                 [](Pixel_XRGB8888& p) { p.SetValue(p.Value() ^ 0xFFFFFF); });
}
// The whole word inverted, the alpha made opaque, the spare byte kept.
void EffectInvert_RGB565A4(CSurfaceInfo* info, const RECT& r) {
    ForEachPixel<Pixel_RGB565A4>(info, r, [](Pixel_RGB565A4& p) {
        p.SetWord(p.Word() ^ 0xFFFF);
        p.a = 15;
    });
}
// The colour inverted and the alpha set to 0.
void EffectInvert_ARGB8888(CSurfaceInfo* info, const RECT& r) {
    ForEachPixel<Pixel_ARGB8888>(
        info, r, [](Pixel_ARGB8888& p) { p.SetValue((p.Value() ^ 0xFFFFFF) & 0xFFFFFF); });
}

// ---- Mosaic: every block of n x n pixels, cut by the rectangle's right and bottom edges,
// takes its top-left pixel whole.

template <int Bpp> void Mosaic(CSurfaceInfo* info, const RECT& r, LONG n) {
    // Block corners are stepped in 64 bits, so by + n and bx + n cannot overflow LONG even for a
    // huge n. A 10-pixel-wide rectangle with n = 4 gets blocks starting at 0, 4 and 8, the last
    // one cut to 2 pixels.
    if (IsEmpty(r) || n <= 1) return;
    for (std::int64_t by = r.top; by < r.bottom; by += n) {
        const LONG yEnd = LONG(std::min<std::int64_t>(by + n, r.bottom));
        for (std::int64_t bx = r.left; bx < r.right; bx += n) {
            const LONG xEnd = LONG(std::min<std::int64_t>(bx + n, r.right));
            // The corner is copied into a local buffer first, so the writes below, which include
            // the corner itself, never memcpy a region onto itself.
            BYTE px[Bpp];
            std::memcpy(px, info->GetPixelAddress(LONG(bx), LONG(by)), Bpp);
            for (LONG y = LONG(by); y < yEnd; ++y) {
                BYTE* p = info->GetPixelAddress(LONG(bx), y);
                // Pixels are copied by size only, which lets every pixel type of the same width
                // share one instantiation.
                for (LONG x = LONG(bx); x < xEnd; ++x, p += Bpp) std::memcpy(p, px, Bpp);
            }
        }
    }
}
void EffectMosaic_RGB565(CSurfaceInfo* info, const RECT& r, LONG n) {
    Mosaic<2>(info, r, n);
}
void EffectMosaic_RGB888(CSurfaceInfo* info, const RECT& r, LONG n) {
    Mosaic<3>(info, r, n);
}
void EffectMosaic_BGR888(CSurfaceInfo* info, const RECT& r, LONG n) {
    Mosaic<3>(info, r, n);
}
void EffectMosaic_XRGB8888(CSurfaceInfo* info, const RECT& r, LONG n) {
    Mosaic<4>(info, r, n);
}
void EffectMosaic_RGB565A4(CSurfaceInfo* info, const RECT& r, LONG n) {
    Mosaic<4>(info, r, n);
}

// Locks info for one body; unlocks when it leaves scope.
class ScopedSurfaceLock {
public:
    // m_ok is declared before m_guard, so it is already set when the guard's initializer reads it;
    // a refused lock hands the guard nullptr, so nothing is unlocked later.
    explicit ScopedSurfaceLock(CSurfaceInfo* info)
        : m_ok(info->Lock() == 0), m_guard(m_ok ? info : nullptr) {}
    bool Ok() const { return m_ok; }

private:
    bool m_ok;
    CSurfaceLockGuard m_guard;
};

} // namespace

// Both A4 types share one body because only their alpha changes, and so do ARGB and ABGR.
int EffectFadeDispatch(CSurfaceInfo* info, const RECT& r, BYTE level) {
    ScopedSurfaceLock lock(info);
    if (!lock.Ok()) return 1;
    switch (info->GetSurfaceType()) {
    case SURFACE_RGB565:
        EffectFade_RGB565(info, r, level);
        break;
    case SURFACE_RGB555:
        EffectFade_RGB555(info, r, level);
        break;
    case SURFACE_RGB888:
        EffectFade_RGB888(info, r, level);
        break;
    case SURFACE_BGR888:
        EffectFade_BGR888(info, r, level);
        break;
    case SURFACE_XRGB8888:
        EffectFade_XRGB8888(info, r, level);
        break;
    case SURFACE_XBGR8888:
        EffectFade_XBGR8888(info, r, level);
        break;
    case SURFACE_RGB565A4:
    case SURFACE_RGB555A4:
        EffectFade_RGB565A4(info, r, level);
        break;
    case SURFACE_ARGB8888:
    case SURFACE_ABGR8888:
        EffectFade_ARGB8888(info, r, level);
        break;
    default:
        break;
    }
    return 0;
}

// XBGR shares the XRGB body and ABGR the ARGB body, since inversion treats every colour byte
// alike.
int EffectInvertDispatch(CSurfaceInfo* info, const RECT& r) {
    ScopedSurfaceLock lock(info);
    if (!lock.Ok()) return 1;
    switch (info->GetSurfaceType()) {
    case SURFACE_RGB565:
        EffectInvert_RGB565(info, r);
        break;
    case SURFACE_RGB555:
        EffectInvert_RGB555(info, r);
        break;
    case SURFACE_RGB888:
        EffectInvert_RGB888(info, r);
        break;
    case SURFACE_BGR888:
        EffectInvert_BGR888(info, r);
        break;
    case SURFACE_XRGB8888:
    case SURFACE_XBGR8888:
        EffectInvert_XRGB8888(info, r);
        break;
    case SURFACE_RGB565A4:
    case SURFACE_RGB555A4:
        EffectInvert_RGB565A4(info, r);
        break;
    case SURFACE_ARGB8888:
    case SURFACE_ABGR8888:
        EffectInvert_ARGB8888(info, r);
        break;
    default:
        break;
    }
    return 0;
}

// Types are grouped only by bytes per pixel, since Mosaic copies whole pixels without looking
// inside them.
int EffectMosaicDispatch(CSurfaceInfo* info, const RECT& r, LONG n) {
    ScopedSurfaceLock lock(info);
    if (!lock.Ok()) return 1;
    switch (info->GetSurfaceType()) {
    case SURFACE_RGB565:
    case SURFACE_RGB555:
        EffectMosaic_RGB565(info, r, n);
        break;
    case SURFACE_RGB888:
        EffectMosaic_RGB888(info, r, n);
        break;
    case SURFACE_BGR888:
        EffectMosaic_BGR888(info, r, n);
        break;
    case SURFACE_XRGB8888:
    case SURFACE_XBGR8888:
    case SURFACE_ARGB8888:
    case SURFACE_ABGR8888:
        EffectMosaic_XRGB8888(info, r, n);
        break;
    case SURFACE_RGB565A4:
    case SURFACE_RGB555A4:
        EffectMosaic_RGB565A4(info, r, n);
        break;
    default:
        break;
    }
    return 0;
}

int CSurfaceInfo::Effect(EEffectKind kind, const RECT* rect, const void* param) {
    // The unsigned cast turns any negative kind into a huge value, so one comparison rejects both
    // ends; this relies on EFFECT_MOSAIC being the highest kind.
    if (std::uint32_t(kind) > EFFECT_MOSAIC) return 1;
    // Fill and invert ignore param and accept null; the other four kinds return 1 without it.
    const bool needsParam = kind == EFFECT_FADE || kind == EFFECT_ADD_COLOR ||
                            kind == EFFECT_SUB_COLOR || kind == EFFECT_MOSAIC;
    if (needsParam && !param) return 1;
    RECT r;
    // Every effect works on r, the clipped rectangle, never on rect itself.
    ClipRect(&r, rect);
    switch (kind) {
    case EFFECT_FADE:
        return EffectFadeDispatch(this, r, *static_cast<const BYTE*>(param));
    case EFFECT_INVERT:
        return EffectInvertDispatch(this, r);
    case EFFECT_MOSAIC: {
        std::int32_t n;
        // The block size here and the colour below are read with memcpy, so param needs no
        // particular alignment; fade reads a single byte.
        std::memcpy(&n, param, sizeof n);
        return EffectMosaicDispatch(this, r, n);
    }
    default:
        break;
    }
    // Fill, add and subtract are locked here, while the three dispatchers above lock for
    // themselves.
    ScopedSurfaceLock lock(this);
    if (!lock.Ok()) return 1;
    if (kind == EFFECT_FILL) {
        Fill(this, r);
    } else {
        DWORD colour;
        std::memcpy(&colour, param, sizeof colour);
        if (kind == EFFECT_ADD_COLOR)
            AddColor(this, r, colour);
        else
            SubColor(this, r, colour);
    }
    // Success is reported even when the pixel type matched no case.
    return 0;
}

} // namespace Tamberlo
