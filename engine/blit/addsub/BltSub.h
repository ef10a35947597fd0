// The row bodies of kind 3, the saturating subtract, one for each pair of ARCBOLT_ADDSUB_PAIRS.
#pragma once

#include "engine/blit/addsub/AddSubPairs.h"
#include "engine/graphics/Blt.h"

namespace Tamberlo {

#define ARCBOLT_SUB_DECLARE(S, D)                                                                  \
    int BltSub_##S##_##D(CSurfaceInfo* src, CSurfaceInfo* dst, const BltInfo* info,                \
                         const BltOpParam& op);
ARCBOLT_ADDSUB_PAIRS(ARCBOLT_SUB_DECLARE)
#undef ARCBOLT_SUB_DECLARE

} // namespace Tamberlo
