/*
 * Builds the kind-8 bodies for each same-type pair, each running SaturateRateOp's add inside
 * KeyedOp on the source type through BltRows.
 */
#include "engine/blit/addsub/BltAddRateKey.h"

#include "engine/blit/RowLoop.h"
#include "engine/blit/addsub/SaturateOp.h"
#include "engine/blit/blend/WeightedOp.h"

namespace Tamberlo {

// SaturateRateOp is used directly rather than through SaturateRateOpOf, so kind 6's pair and
// kernel forms are not taken here.
#define ARCBOLT_ADD_RATE_KEY_DEFINE(S, D)                                                          \
    int BltAddRateKey_##S##_##D(CSurfaceInfo* src, CSurfaceInfo* dst, const BltInfo* info,         \
                                const BltOpParam& op) {                                            \
        using Op = KeyedOp<SURFACE_##S, SaturateRateOp<SURFACE_##S, SURFACE_##D, ESat::Add>>;      \
        return BltRows(src, dst, info, Op(op));                                                    \
    }
ARCBOLT_SAME_TYPE_PAIRS(ARCBOLT_ADD_RATE_KEY_DEFINE)
#undef ARCBOLT_ADD_RATE_KEY_DEFINE

} // namespace Tamberlo
