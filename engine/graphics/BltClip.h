// Clipping of one blit request to the source and destination, with the stepping values of a
// stretched blit.
#pragma once

#include "engine/graphics/Blt.h"
#include "engine/graphics/SurfaceInfo.h"
#include "platform/WinTypes.h"

namespace Tamberlo {

// The rectangles and stretch steps a row body walks. The x/y stepping fields are written only
// for a stretched blit (sameSize false).
struct BltClip {
    bool sameSize;   // true: one-to-one, false: stretched
    RECT src;        // source rectangle; when stretched only left and top are clipped
    RECT dst;        // destination rectangle, fully clipped
    RECT dstClip;    // effective clip rectangle, clamped to the destination
    LONG xError;     // start of the horizontal accumulator of every row (negative)
    LONG xRemainder; // unclipped source width modulo unclipped destination width
    LONG xExtent;    // unclipped destination width
    LONG xStep;      // whole source columns per destination column
    LONG yError;
    LONG yRemainder;
    LONG yExtent;
    LONG yStep;
};

// Fills clip for drawing a source of srcWidth x srcHeight onto a destination of
// dstWidth x dstHeight as info asks. 0: something to draw; 1: nothing (clip is then unusable).
int ClipBltRect(LONG dstWidth, LONG dstHeight, LONG srcWidth, LONG srcHeight, const BltInfo& info,
                BltClip& clip);

// The same for two surface descriptions (only their sizes are read). A null info draws
// nothing.
int ClipBltRect(const CSurfaceInfo* dst, const CSurfaceInfo* src, const BltInfo* info,
                BltClip* clip);

} // namespace Tamberlo
