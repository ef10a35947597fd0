// The row bodies of kind 4, the saturating add that skips the source's colour key, one for each
// pair of ARCBOLT_STANDARD_PAIRS.
#pragma once

#include "engine/blit/blend/BlendPairs.h"
#include "engine/graphics/Blt.h"

namespace Tamberlo {

#define ARCBOLT_ADD_KEY_DECLARE(S, D)                                                              \
    int BltAddKey_##S##_##D(CSurfaceInfo* src, CSurfaceInfo* dst, const BltInfo* info,             \
                            const BltOpParam& op);
ARCBOLT_STANDARD_PAIRS(ARCBOLT_ADD_KEY_DECLARE)
#undef ARCBOLT_ADD_KEY_DECLARE

} // namespace Tamberlo
