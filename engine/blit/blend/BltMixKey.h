// The row bodies of the colour-keyed mix with two rates, one for each pair of
// ARCBOLT_STANDARD_PAIRS.
#pragma once

#include "engine/blit/blend/BlendPairs.h"
#include "engine/graphics/Blt.h"

namespace Tamberlo {

#define ARCBOLT_DECLARE_MIXKEY_BODY(S, D)                                                          \
    int BltMixKey_##S##_##D(CSurfaceInfo* src, CSurfaceInfo* dst, const BltInfo* info,             \
                            const BltOpParam& op);
ARCBOLT_STANDARD_PAIRS(ARCBOLT_DECLARE_MIXKEY_BODY)
#undef ARCBOLT_DECLARE_MIXKEY_BODY

} // namespace Tamberlo
