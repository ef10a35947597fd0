// The quad-mapped bodies of the blend with a rate (the low byte of the operation value), one
// for each of the 26 pairs.
#pragma once

#include "engine/blit/blend/BlendPairs.h"
#include "engine/blit/morph/MorphInfo.h"

namespace Tamberlo {

#define ARCBOLT_DECLARE_MORPH_BLEND(S, D)                                                          \
    int MorphBlend_##S##_##D(CSurfaceInfo* src, CSurfaceInfo* dst, DWORD rate,                     \
                             const MorphInfo* info);
ARCBOLT_STANDARD_PAIRS(ARCBOLT_DECLARE_MORPH_BLEND)
#undef ARCBOLT_DECLARE_MORPH_BLEND

} // namespace Tamberlo
