// The quad-mapped bodies of the blend by the source's alpha, one for each of the 26 pairs.
#pragma once

#include "engine/blit/blend/BlendPairs.h"
#include "engine/blit/morph/MorphInfo.h"

namespace Tamberlo {

#define ARCBOLT_DECLARE_MORPH_ALPHA(S, D)                                                          \
    int MorphAlpha_##S##_##D(CSurfaceInfo* src, CSurfaceInfo* dst, DWORD op, const MorphInfo* info);
ARCBOLT_STANDARD_PAIRS(ARCBOLT_DECLARE_MORPH_ALPHA)
#undef ARCBOLT_DECLARE_MORPH_ALPHA

} // namespace Tamberlo
