/*
 * Defines one blend-by-source-alpha body per pair of ARCBOLT_ALPHA_PAIRS. Each takes its operation
 * type from AlphaOpOf and returns what BltRows returns for it.
 */
#include "engine/blit/blend/BltAlpha.h"

#include "engine/blit/RowLoop.h"
#include "engine/blit/blend/WeightedOpOf.h"

namespace Tamberlo {

// S and D are bare type suffixes, pasted into both the body name and the SURFACE_ constants. The
// operation is built from the caller's op on every call.
#define ARCBOLT_DEFINE_ALPHA_BODY(S, D)                                                            \
    int BltAlpha_##S##_##D(CSurfaceInfo* src, CSurfaceInfo* dst, const BltInfo* info,              \
                           const BltOpParam& op) {                                                 \
        using Op = AlphaOpOf<SURFACE_##S, SURFACE_##D>::type;                                      \
        return BltRows(src, dst, info, Op(op));                                                    \
    }
// Same list as BltAlpha.h, so each declaration there gets its definition here.
ARCBOLT_ALPHA_PAIRS(ARCBOLT_DEFINE_ALPHA_BODY)
#undef ARCBOLT_DEFINE_ALPHA_BODY

} // namespace Tamberlo
