/*
 * Builds the keyed subtract bodies for each standard pair, each running SaturateOp's subtract
 * inside KeyedOp on the source type through BltRows.
 */
#include "engine/blit/addsub/BltSubKey.h"

#include "engine/blit/RowLoop.h"
#include "engine/blit/addsub/SaturateOp.h"
#include "engine/blit/blend/WeightedOp.h"

namespace Tamberlo {

// SaturateOp is used directly, so no pair form applies; alpha sources onto their opaque twins are
// still scaled by their own alpha first.
#define ARCBOLT_SUB_KEY_DEFINE(S, D)                                                               \
    int BltSubKey_##S##_##D(CSurfaceInfo* src, CSurfaceInfo* dst, const BltInfo* info,             \
                            const BltOpParam& op) {                                                \
        using Op = KeyedOp<SURFACE_##S, SaturateOp<SURFACE_##S, SURFACE_##D, ESat::Sub>>;          \
        return BltRows(src, dst, info, Op(op));                                                    \
    }
ARCBOLT_STANDARD_PAIRS(ARCBOLT_SUB_KEY_DEFINE)
#undef ARCBOLT_SUB_KEY_DEFINE

} // namespace Tamberlo
