/*
 * Defines one rate-blend body per pair of ARCBOLT_STANDARD_PAIRS. Each takes its operation type
 * from BlendOpOf and returns what BltRows returns for it.
 */
#include "engine/blit/blend/BltBlend.h"

#include "engine/blit/RowLoop.h"
#include "engine/blit/blend/WeightedOpOf.h"

namespace Tamberlo {

// S and D are bare type suffixes pasted into the name and the SURFACE_ constants. The operation
// reads its rate from op on each call.
#define ARCBOLT_DEFINE_BLEND_BODY(S, D)                                                            \
    int BltBlend_##S##_##D(CSurfaceInfo* src, CSurfaceInfo* dst, const BltInfo* info,              \
                           const BltOpParam& op) {                                                 \
        using Op = BlendOpOf<SURFACE_##S, SURFACE_##D>::type;                                      \
        return BltRows(src, dst, info, Op(op));                                                    \
    }
// Same list as BltBlend.h, so every declared body is defined.
ARCBOLT_STANDARD_PAIRS(ARCBOLT_DEFINE_BLEND_BODY)
#undef ARCBOLT_DEFINE_BLEND_BODY

} // namespace Tamberlo
