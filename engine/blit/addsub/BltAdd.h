// The row bodies of kind 2, the saturating add, one for each pair of ARCBOLT_STANDARD_PAIRS.
#pragma once

#include "engine/blit/blend/BlendPairs.h"
#include "engine/graphics/Blt.h"

namespace Tamberlo {

#define ARCBOLT_ADD_DECLARE(S, D)                                                                  \
    int BltAdd_##S##_##D(CSurfaceInfo* src, CSurfaceInfo* dst, const BltInfo* info,                \
                         const BltOpParam& op);
ARCBOLT_STANDARD_PAIRS(ARCBOLT_ADD_DECLARE)
#undef ARCBOLT_ADD_DECLARE

} // namespace Tamberlo
