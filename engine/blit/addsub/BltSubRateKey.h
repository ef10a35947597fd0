// The row bodies of kind 9, the rate subtract that skips the source's colour key, one for each pair
// of ARCBOLT_SAME_TYPE_PAIRS.
#pragma once

#include "engine/blit/blend/BlendPairs.h"
#include "engine/graphics/Blt.h"

namespace Tamberlo {

#define ARCBOLT_SUB_RATE_KEY_DECLARE(S, D)                                                         \
    int BltSubRateKey_##S##_##D(CSurfaceInfo* src, CSurfaceInfo* dst, const BltInfo* info,         \
                                const BltOpParam& op);
ARCBOLT_SAME_TYPE_PAIRS(ARCBOLT_SUB_RATE_KEY_DECLARE)
#undef ARCBOLT_SUB_RATE_KEY_DECLARE

} // namespace Tamberlo
