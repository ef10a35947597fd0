// The row bodies of the blend by the source's alpha, one for each pair of ARCBOLT_ALPHA_PAIRS.
#pragma once

#include "engine/blit/blend/BlendPairs.h"
#include "engine/graphics/Blt.h"

namespace Tamberlo {

#define ARCBOLT_DECLARE_ALPHA_BODY(S, D)                                                           \
    int BltAlpha_##S##_##D(CSurfaceInfo* src, CSurfaceInfo* dst, const BltInfo* info,              \
                           const BltOpParam& op);
ARCBOLT_ALPHA_PAIRS(ARCBOLT_DECLARE_ALPHA_BODY)
#undef ARCBOLT_DECLARE_ALPHA_BODY

} // namespace Tamberlo
