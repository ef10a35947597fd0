// The pixel operation of the copy kind: one source pixel written onto one destination pixel,
// converted between pixel types through 8-bit channels. Widening puts a field into the top
// bits and leaves the low bits zero; narrowing drops the low bits.
#pragma once

#include "engine/graphics/Blt.h"
#include "engine/graphics/PixelChannel.h"
#include "engine/graphics/SurfaceInfo.h"

namespace Tamberlo {

namespace CopyDetail {

using PixelDetail::Load16;
using PixelDetail::Load32;
using PixelDetail::Store16;
using PixelDetail::Store32;

// How a type carries alpha.
enum class AlphaForm { None, A4, A8 };

template <ESurfaceType T> constexpr AlphaForm kAlphaForm = AlphaForm::None;
template <> inline constexpr AlphaForm kAlphaForm<SURFACE_RGB565A4> = AlphaForm::A4;
template <> inline constexpr AlphaForm kAlphaForm<SURFACE_RGB555A4> = AlphaForm::A4;
template <> inline constexpr AlphaForm kAlphaForm<SURFACE_ARGB8888> = AlphaForm::A8;
template <> inline constexpr AlphaForm kAlphaForm<SURFACE_ABGR8888> = AlphaForm::A8;

// 8-bit channels of one pixel; a is the stored alpha byte (4- or 8-bit) where there is one.
struct Channels {
    BYTE r, g, b, a;
};

inline Channels Widen565(WORD p, BYTE a) {
    const Rgb8 c = Expand565(p);
    return {BYTE(c.r), BYTE(c.g), BYTE(c.b), a};
}
inline Channels Widen555(WORD p, BYTE a) {
    const Rgb8 c = Expand555(p);
    return {BYTE(c.r), BYTE(c.g), BYTE(c.b), a};
}
inline WORD Pack565(const Channels& c) {
    return Tamberlo::Pack565(c.r, c.g, c.b);
}
inline WORD Pack555(const Channels& c) {
    return Tamberlo::Pack555(c.r, c.g, c.b);
}

template <ESurfaceType T> inline Channels Read(const BYTE* p) {
    if constexpr (T == SURFACE_RGB565)
        return Widen565(Load16(p), 0);
    else if constexpr (T == SURFACE_RGB555)
        return Widen555(Load16(p), 0);
    else if constexpr (T == SURFACE_RGB565A4)
        return Widen565(Load16(p), p[2]);
    else if constexpr (T == SURFACE_RGB555A4)
        return Widen555(Load16(p), p[2]);
    else if constexpr (T == SURFACE_RGB888 || T == SURFACE_XRGB8888)
        return {p[2], p[1], p[0], 0};
    else if constexpr (T == SURFACE_BGR888 || T == SURFACE_XBGR8888)
        return {p[0], p[1], p[2], 0};
    else if constexpr (T == SURFACE_ARGB8888)
        return {p[2], p[1], p[0], p[3]};
    else if constexpr (T == SURFACE_ABGR8888)
        return {p[0], p[1], p[2], p[3]};
    else
        static_assert(T == SURFACE_RGB565, "no channels for this type");
}

// The alpha written onto a destination of form D from a source of form S.
template <AlphaForm S, AlphaForm D> inline BYTE ConvertAlpha(BYTE a) {
    if constexpr (D == AlphaForm::A4) {
        if constexpr (S == AlphaForm::None)
            return 15;
        else if constexpr (S == AlphaForm::A4)
            return a & 0x0F;
        else
            return a >> 4;
    } else {
        if constexpr (S == AlphaForm::None)
            return 255;
        else if constexpr (S == AlphaForm::A4)
            return BYTE(a << 4);
        else
            return a;
    }
}

// Writes every byte the destination type owns except the spare byte of the 4-bit alpha types;
// the X byte of XRGB8888 and XBGR8888 becomes 0.
template <ESurfaceType S, ESurfaceType D> inline void Write(const Channels& c, BYTE* p) {
    constexpr AlphaForm sa = kAlphaForm<S>;
    if constexpr (D == SURFACE_RGB565)
        Store16(p, Pack565(c));
    else if constexpr (D == SURFACE_RGB555)
        Store16(p, Pack555(c));
    else if constexpr (D == SURFACE_RGB565A4) {
        Store16(p, Pack565(c));
        p[2] = ConvertAlpha<sa, AlphaForm::A4>(c.a);
    } else if constexpr (D == SURFACE_RGB555A4) {
        Store16(p, Pack555(c));
        p[2] = ConvertAlpha<sa, AlphaForm::A4>(c.a);
    } else if constexpr (D == SURFACE_RGB888) {
        p[0] = c.b, p[1] = c.g, p[2] = c.r;
    } else if constexpr (D == SURFACE_BGR888) {
        p[0] = c.r, p[1] = c.g, p[2] = c.b;
    } else if constexpr (D == SURFACE_XRGB8888) {
        Store32(p, DWORD(c.b) | DWORD(c.g) << 8 | DWORD(c.r) << 16);
    } else if constexpr (D == SURFACE_XBGR8888) {
        Store32(p, DWORD(c.r) | DWORD(c.g) << 8 | DWORD(c.b) << 16);
    } else if constexpr (D == SURFACE_ARGB8888) {
        Store32(p, DWORD(c.b) | DWORD(c.g) << 8 | DWORD(c.r) << 16 |
                       DWORD(ConvertAlpha<sa, AlphaForm::A8>(c.a)) << 24);
    } else if constexpr (D == SURFACE_ABGR8888) {
        Store32(p, DWORD(c.r) | DWORD(c.g) << 8 | DWORD(c.b) << 16 |
                       DWORD(ConvertAlpha<sa, AlphaForm::A8>(c.a)) << 24);
    } else
        static_assert(D == SURFACE_RGB565, "no channels for this type");
}

} // namespace CopyDetail

// The copy of one pixel from type S onto type D. Same types move the pixel unchanged (the
// spare byte of the 4-bit alpha types excepted); an opaque 16-bit word onto its 4-bit alpha
// twin keeps the word as it is and gets alpha 15; all other pairs convert by channels.
template <ESurfaceType S, ESurfaceType D> struct CopyOp {
    static constexpr int kSrcBytes = GetSurfaceBytesPerPixel(S);
    static constexpr int kDstBytes = GetSurfaceBytesPerPixel(D);
    static constexpr bool kAlphaTwin = (S == SURFACE_RGB565 && D == SURFACE_RGB565A4) ||
                                       (S == SURFACE_RGB555 && D == SURFACE_RGB555A4);
    static constexpr bool kA4Same = S == D && (S == SURFACE_RGB565A4 || S == SURFACE_RGB555A4);
    // Whole pixels copied byte for byte.
    static constexpr bool kRowMove = S == D && !kA4Same;

    CopyOp() = default;
    explicit CopyOp(const BltOpParam&) {}

    static void Apply(const BYTE* s, BYTE* d) {
        if constexpr (kRowMove) {
            for (int i = 0; i < kDstBytes; ++i) d[i] = s[i];
        } else if constexpr (kA4Same) {
            d[0] = s[0], d[1] = s[1], d[2] = s[2];
        } else if constexpr (kAlphaTwin) {
            d[0] = s[0], d[1] = s[1], d[2] = 15;
        } else {
            CopyDetail::Write<S, D>(CopyDetail::Read<S>(s), d);
        }
    }
    void operator()(const BYTE* s, BYTE* d) const { Apply(s, d); }
};

} // namespace Tamberlo
