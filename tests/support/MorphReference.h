// A model of the quad scan conversion written from its description alone: the destination
// pixels a quad-mapped blit visits, in order, with the source pixel each one samples. It
// follows the described walk step by step in 32-bit arithmetic (edge tables with their extra
// record included) and is meant for valid input only: at least 2 points, not all on one row,
// y-monotone chains without inner horizontal edges, source points inside the source, a clip
// inside the destination and coordinates within -8192..8191.
#pragma once

#include <vector>

#include "platform/WinTypes.h"

namespace MorphReference {

struct Request {
    std::vector<POINT> src, dst;
    bool hasClip = false;
    RECT clip{};
    bool exclusiveEnd = false;
    int dstWidth = 0, dstHeight = 0;
};

struct Visit {
    int x, y; // destination pixel
    int u, v; // source pixel sampled
};

std::vector<Visit> Walk(const Request& request);

} // namespace MorphReference
