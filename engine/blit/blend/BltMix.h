// The row bodies of the mix with two rates, one for each pair of ARCBOLT_STANDARD_PAIRS.
#pragma once

#include "engine/blit/blend/BlendPairs.h"
#include "engine/graphics/Blt.h"

namespace Tamberlo {

#define ARCBOLT_DECLARE_MIX_BODY(S, D)                                                             \
    int BltMix_##S##_##D(CSurfaceInfo* src, CSurfaceInfo* dst, const BltInfo* info,                \
                         const BltOpParam& op);
ARCBOLT_STANDARD_PAIRS(ARCBOLT_DECLARE_MIX_BODY)
#undef ARCBOLT_DECLARE_MIX_BODY

} // namespace Tamberlo
