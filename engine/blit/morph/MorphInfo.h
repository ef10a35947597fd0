// The point record of a quad-mapped blit and the form of its bodies.
#pragma once

#include "engine/graphics/SurfaceInfo.h"
#include "platform/WinTypes.h"

namespace Tamberlo {

// A polygon of the source drawn onto a polygon of the destination: destination point i shows
// source point i. The caller owns the record and both arrays.
struct MorphInfo {
    const POINT* srcPoints = nullptr; // pointCount corners in the source, in source pixels
    const POINT* dstPoints = nullptr; // pointCount corners in the destination
    const RECT* dstClip = nullptr;    // right and bottom exclusive; null: the whole destination
    BYTE exclusiveEnd = 0;            // nonzero: the source end points are left out of sampling
    LONG pointCount = 0;
};

// One edge: two consecutive polygon points.
struct MorphEdge {
    LONG x0, y0, x1, y1;
};

// A body: (source, destination, operation value, points) -> -1 for a null pointer, else 0.
// The operation value is 0, the packed colour key or the rate.
using MorphBody = int (*)(CSurfaceInfo* src, CSurfaceInfo* dst, DWORD op, const MorphInfo* info);

} // namespace Tamberlo
