/*
 * Converts rows of pixels between surface types by widening each source pixel to 8-bit channels
 * and packing it into the destination layout. Select picks one row function for each source and
 * destination pair. RGB555, RGB888 and ARGB8888 sources reach all ten destination types; the other
 * sources reach only RGB888 and ARGB8888. ConvertPixelRow returns 1 for a pair with no function,
 * which callers probe with a count of 0.
 */
#include "engine/graphics/PixelConvert.h"

#include "engine/graphics/PixelChannel.h"

namespace Tamberlo {

namespace {

// A pixel widened to 8-bit channels: fields shifted up with zero low bits, a 4-bit alpha as
// (a << 4) & 255, opaque types 255.
struct Rgba8 {
    unsigned r, g, b, a;
};

Rgba8 Read(const Pixel_RGB565& p) {
    // Low bits stay zero, so white 0xFFFF reads as red 248, green 252, blue 248 rather than 255.
    const Rgb8 c = Expand565(p.Word());
    return {c.r, c.g, c.b, 255};
}
Rgba8 Read(const Pixel_RGB555& p) {
    const Rgb8 c = Expand555(p.Word());
    return {c.r, c.g, c.b, 255};
}
Rgba8 Read(const Pixel_RGB565A4& p) {
    const Rgb8 c = Expand565(p.Word());
    // A 4-bit alpha of 15 widens to 240. The mask keeps the result within a byte.
    return {c.r, c.g, c.b, (p.a << 4) & 0xFFu};
}
Rgba8 Read(const Pixel_RGB555A4& p) {
    const Rgb8 c = Expand555(p.Word());
    return {c.r, c.g, c.b, (p.a << 4) & 0xFFu};
}
template <BytePixel P> Rgba8 Read(const P& p) {
    if constexpr (PixelOneOf<P, Pixel_ARGB8888, Pixel_ABGR8888>)
        return {p.r, p.g, p.b, p.a};
    else
        return {p.r, p.g, p.b, 255};
}

void Write(Pixel_RGB565& p, const Rgba8& c) {
    p.SetWord(Pack565(c.r, c.g, c.b));
}
void Write(Pixel_RGB555& p, const Rgba8& c) {
    p.SetWord(Pack555(c.r, c.g, c.b));
}
// The spare byte is never written.
void Write(Pixel_RGB565A4& p, const Rgba8& c) {
    p.SetWord(Pack565(c.r, c.g, c.b));
    // Shifting drops the low bits: 255 and 240 both store 15.
    p.a = BYTE(c.a >> 4);
}
void Write(Pixel_RGB555A4& p, const Rgba8& c) {
    p.SetWord(Pack555(c.r, c.g, c.b));
    p.a = BYTE(c.a >> 4);
}
template <BytePixel P> void Write(P& p, const Rgba8& c) {
    p.r = BYTE(c.r);
    p.g = BYTE(c.g);
    p.b = BYTE(c.b);
    if constexpr (PixelOneOf<P, Pixel_ARGB8888, Pixel_ABGR8888>)
        p.a = BYTE(c.a);
    else if constexpr (PixelOneOf<P, Pixel_XRGB8888, Pixel_XBGR8888>)
        p.x = 0;
}

template <class S, class D> void Row(const BYTE* src, BYTE* dst, int count) {
    const S* s = reinterpret_cast<const S*>(src);
    D* d = reinterpret_cast<D*>(dst);
    // The source and destination may use different pixel sizes; each pointer steps by its own
    // type, one pixel per iteration.
    for (int i = 0; i < count; ++i) Write(d[i], Read(s[i]));
}

// RGB555 onto RGB555 and RGB555A4: the word whole, its unused top bit included.
void Row555Copy(const BYTE* src, BYTE* dst, int count) {
    const Pixel_RGB555* s = reinterpret_cast<const Pixel_RGB555*>(src);
    Pixel_RGB555* d = reinterpret_cast<Pixel_RGB555*>(dst);
    // Copies bypass Read and Write, so the word is not rebuilt from its channels.
    for (int i = 0; i < count; ++i) d[i].SetWord(s[i].Word());
}
void Row555CopyA4(const BYTE* src, BYTE* dst, int count) {
    const Pixel_RGB555* s = reinterpret_cast<const Pixel_RGB555*>(src);
    Pixel_RGB555A4* d = reinterpret_cast<Pixel_RGB555A4*>(dst);
    for (int i = 0; i < count; ++i) {
        d[i].SetWord(s[i].Word());
        // 15 is the top 4-bit value, the same alpha Write gives an opaque pixel (255 >> 4).
        d[i].a = 15;
    }
}

using RowFn = void (*)(const BYTE*, BYTE*, int);

// Destinations served from every source that reaches more than RGB888 and ARGB8888.
template <class S> RowFn Wide(ESurfaceType dst) {
    switch (dst) {
    case SURFACE_RGB565:
        return Row<S, Pixel_RGB565>;
    case SURFACE_RGB555:
        return Row<S, Pixel_RGB555>;
    case SURFACE_RGB888:
        return Row<S, Pixel_RGB888>;
    case SURFACE_BGR888:
        return Row<S, Pixel_BGR888>;
    case SURFACE_XRGB8888:
        return Row<S, Pixel_XRGB8888>;
    case SURFACE_XBGR8888:
        return Row<S, Pixel_XBGR8888>;
    case SURFACE_RGB565A4:
        return Row<S, Pixel_RGB565A4>;
    case SURFACE_RGB555A4:
        return Row<S, Pixel_RGB555A4>;
    case SURFACE_ARGB8888:
        return Row<S, Pixel_ARGB8888>;
    case SURFACE_ABGR8888:
        return Row<S, Pixel_ABGR8888>;
    default:
        return nullptr;
    }
}

// The sources that convert only to RGB888 and ARGB8888.
template <class S> RowFn Narrow(ESurfaceType dst) {
    switch (dst) {
    case SURFACE_RGB888:
        return Row<S, Pixel_RGB888>;
    case SURFACE_ARGB8888:
        return Row<S, Pixel_ARGB8888>;
    default:
        return nullptr;
    }
}

RowFn Select(ESurfaceType src, ESurfaceType dst) {
    switch (src) {
    case SURFACE_RGB565:
        return Narrow<Pixel_RGB565>(dst);
    case SURFACE_RGB555:
        // These pairs are checked before Wide, so they get the whole-word copies instead of the
        // generic row.
        if (dst == SURFACE_RGB555) return Row555Copy;
        if (dst == SURFACE_RGB555A4) return Row555CopyA4;
        return Wide<Pixel_RGB555>(dst);
    case SURFACE_RGB888:
        return Wide<Pixel_RGB888>(dst);
    case SURFACE_BGR888:
        return Narrow<Pixel_BGR888>(dst);
    case SURFACE_XRGB8888:
        return Narrow<Pixel_XRGB8888>(dst);
    case SURFACE_XBGR8888:
        return Narrow<Pixel_XBGR8888>(dst);
    case SURFACE_RGB565A4:
        return Narrow<Pixel_RGB565A4>(dst);
    case SURFACE_RGB555A4:
        return Narrow<Pixel_RGB555A4>(dst);
    case SURFACE_ARGB8888:
        return Wide<Pixel_ARGB8888>(dst);
    default:
        return nullptr;
    }
}

} // namespace

int ConvertPixelRow(const void* src, ESurfaceType srcType, void* dst, ESurfaceType dstType,
                    int count) {
    // The pair is checked before the count, so a count of 0 or below only reports whether the
    // conversion exists.
    const RowFn row = Select(srcType, dstType);
    if (!row) return 1;
    if (count > 0) row(static_cast<const BYTE*>(src), static_cast<BYTE*>(dst), count);
    return 0;
}

} // namespace Tamberlo
