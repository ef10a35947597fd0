// The row bodies of kind 3, the saturating subtract, one for each pair of ARCBOLT_STANDARD_PAIRS.
#pragma once

#include "engine/blit/blend/BlendPairs.h"
#include "engine/graphics/Blt.h"

namespace Tamberlo {

#define ARCBOLT_SUB_DECLARE(S, D)                                                                  \
    int BltSub_##S##_##D(CSurfaceInfo* src, CSurfaceInfo* dst, const BltInfo* info,                \
                         const BltOpParam& op);
ARCBOLT_STANDARD_PAIRS(ARCBOLT_SUB_DECLARE)
#undef ARCBOLT_SUB_DECLARE

} // namespace Tamberlo
