// A plain per-pixel model of the copy, colour-keyed copy and saturating add and subtract
// blits, written from the pixel layouts and channel rules alone, for whole-buffer comparisons
// with the blitter.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/WinTypes.h"

namespace BlitReference {

// A surface in test memory: width, height, type (an ESurfaceType value), pitch in bytes.
struct Surface {
    int width = 0;
    int height = 0;
    int type = 0;
    int pitch = 0;
    std::vector<std::uint8_t> bytes;

    std::uint8_t* Pixel(int x, int y) { return bytes.data() + y * pitch + x * BytesPerPixel(type); }
    const std::uint8_t* Pixel(int x, int y) const {
        return bytes.data() + y * pitch + x * BytesPerPixel(type);
    }
    static int BytesPerPixel(int type);
};

// The request as the blit entry takes it; null pointers mean what they mean there.
struct Request {
    const POINT* dstPos = nullptr;
    const SIZE* dstSize = nullptr;
    const RECT* srcRect = nullptr;
    const RECT* dstClip = nullptr;
    int basePoint = 0;
};

// Palette index for an RGB555 colour (15 bits), as the test installs it.
using PaletteMap = std::function<std::uint8_t(int rgb555)>;

// One destination pixel after a plain copy of the source pixel s (bytes as stored).
void CopyPixel(int srcType, const std::uint8_t* s, int dstType, std::uint8_t* d,
               const PaletteMap& palette = {});

// The colour key 0xAARRGGBB in the source's own format, as the bytes of one source pixel
// would hold it (byte 0 in the low bits).
std::uint32_t PackKey(std::uint32_t key, int srcType, int dstType);

// Whether source pixel s matches the packed key.
bool IsKey(int srcType, const std::uint8_t* s, std::uint32_t packedKey);

// One destination pixel after the saturating kinds 2 to 9 (add 2, 4, 6, 8; subtract 3, 5,
// 7, 9) of source pixel s; rate (its low byte) for kinds 6 to 9. The key test of the keyed
// kinds is the caller's (IsKey).
void SaturatePixel(int kind, int srcType, const std::uint8_t* s, int dstType, std::uint8_t* d,
                   int rate);

// Draws src onto dst as the request asks: every destination pixel inside both the drawn
// rectangle and the clip gets op(source pixel, itself); a stretched request picks its source
// pixels by running the blitter's error stepper over the whole drawn rectangle.
void Blit(const Surface& src, Surface& dst, const Request& req,
          const std::function<void(const std::uint8_t* s, std::uint8_t* d)>& op);

} // namespace BlitReference
