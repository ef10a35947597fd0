// The row bodies of the blend with a rate, one for each pair of ARCBOLT_STANDARD_PAIRS.
#pragma once

#include "engine/blit/blend/BlendPairs.h"
#include "engine/graphics/Blt.h"

namespace Tamberlo {

#define ARCBOLT_DECLARE_BLEND_BODY(S, D)                                                           \
    int BltBlend_##S##_##D(CSurfaceInfo* src, CSurfaceInfo* dst, const BltInfo* info,              \
                           const BltOpParam& op);
ARCBOLT_STANDARD_PAIRS(ARCBOLT_DECLARE_BLEND_BODY)
#undef ARCBOLT_DECLARE_BLEND_BODY

} // namespace Tamberlo
