// The row bodies of kind 7, the saturating subtract of the source scaled by a rate, one for each
// pair of ARCBOLT_STANDARD_PAIRS.
#pragma once

#include "engine/blit/blend/BlendPairs.h"
#include "engine/graphics/Blt.h"

namespace Tamberlo {

#define ARCBOLT_SUB_RATE_DECLARE(S, D)                                                             \
    int BltSubRate_##S##_##D(CSurfaceInfo* src, CSurfaceInfo* dst, const BltInfo* info,            \
                             const BltOpParam& op);
ARCBOLT_STANDARD_PAIRS(ARCBOLT_SUB_RATE_DECLARE)
#undef ARCBOLT_SUB_RATE_DECLARE

} // namespace Tamberlo
