// The row bodies of kind 8, the rate add that skips the source's colour key, one for each pair of
// ARCBOLT_SAME_TYPE_PAIRS.
#pragma once

#include "engine/blit/blend/BlendPairs.h"
#include "engine/graphics/Blt.h"

namespace Tamberlo {

#define ARCBOLT_ADD_RATE_KEY_DECLARE(S, D)                                                         \
    int BltAddRateKey_##S##_##D(CSurfaceInfo* src, CSurfaceInfo* dst, const BltInfo* info,         \
                                const BltOpParam& op);
ARCBOLT_SAME_TYPE_PAIRS(ARCBOLT_ADD_RATE_KEY_DECLARE)
#undef ARCBOLT_ADD_RATE_KEY_DECLARE

} // namespace Tamberlo
