// The blit request records and the blit kinds of the software blitter.
#pragma once

#include "platform/WinTypes.h"

namespace Tamberlo {

// What a blit does with each source pixel. 11 to 13 are not kinds.
enum EBltKind : int {
    BLT_COPY = 0,
    BLT_COPY_KEY = 1,
    BLT_ADD = 2,
    BLT_SUB = 3,
    BLT_ADD_KEY = 4,
    BLT_SUB_KEY = 5,
    BLT_ADD_RATE = 6,
    BLT_SUB_RATE = 7,
    BLT_ADD_RATE_KEY = 8,
    BLT_SUB_RATE_KEY = 9,
    BLT_ALPHA = 10,
    BLT_BLEND = 14,
    BLT_BLEND_KEY = 15,
    BLT_MIX = 16,
    BLT_MIX_KEY = 17,
};

// Where and how large to draw. Every field is optional; all zero draws the whole source 1:1
// with its left-top corner at (0, 0).
struct BltInfo {
    const POINT* dstPos = nullptr; // destination position of the base point
    const SIZE* dstSize = nullptr; // drawn size; differs from the source size to stretch
    const RECT* srcRect = nullptr; // source part, cut to the source surface
    const RECT* dstClip = nullptr; // writable part of the destination, cut to it
    LONG basePoint = 0;            // 0..8: which point of the drawn rectangle dstPos names
};

} // namespace Tamberlo
