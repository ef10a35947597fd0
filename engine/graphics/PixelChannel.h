// Channel helpers shared by the pixel operations: widening 16-bit words to 8-bit channels
// (low bits zero), packing them back (low bits dropped), and the colour accessors that match
// channels by colour whatever the byte order.
#pragma once

#include <concepts>

#include "engine/graphics/SurfaceInfo.h"

namespace Tamberlo {

struct Rgb8 {
    unsigned r, g, b;
};

inline Rgb8 Expand565(unsigned p) {
    return {(p >> 8) & 0xF8, (p >> 3) & 0xFC, (p << 3) & 0xF8};
}
inline Rgb8 Expand555(unsigned p) {
    return {(p >> 7) & 0xF8, (p >> 2) & 0xF8, (p << 3) & 0xF8};
}
inline WORD Pack565(unsigned r, unsigned g, unsigned b) {
    Pixel565 p;
    p.SetRGB(BYTE(r), BYTE(g), BYTE(b));
    return p.pixel;
}
inline WORD Pack555(unsigned r, unsigned g, unsigned b) {
    Pixel555 p;
    p.SetRGB(BYTE(r), BYTE(g), BYTE(b));
    return p.pixel;
}

template <class T, class... U>
concept PixelOneOf = (std::same_as<T, U> || ...);

// Pixel layouts with byte channels r, g, b.
template <class T>
concept BytePixel = PixelOneOf<T, Pixel_RGB888, Pixel_BGR888, Pixel_XRGB8888, Pixel_XBGR8888,
                               Pixel_ARGB8888, Pixel_ABGR8888>;

namespace PixelOpDetail {

// The top byte an opaque result leaves in a 4-byte destination: 255 on the alpha types, 0 on
// the X types; 3-byte types have none.
template <class D> inline void SetOpaqueTop(D& d) {
    if constexpr (PixelOneOf<D, Pixel_ARGB8888, Pixel_ABGR8888>)
        d.a = 255;
    else if constexpr (PixelOneOf<D, Pixel_XRGB8888, Pixel_XBGR8888>)
        d.x = 0;
}

template <class A, class B> inline bool SameColour(const A& a, const B& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

} // namespace PixelOpDetail

} // namespace Tamberlo
