/*
 * Builds the kind-7 bodies: each BltSubRate_S_D hands BltRows the rate subtract that
 * SaturateRateOpOf names for its pair and returns BltRows' result.
 */
#include "engine/blit/addsub/BltSubRate.h"

#include "engine/blit/RowLoop.h"
#include "engine/blit/addsub/SaturateOpOf.h"

namespace Tamberlo {

// Only same-type RGB565 and RGB555 get pair forms here; the XRGB8888 kernel choices are for adds
// alone.
#define ARCBOLT_SUB_RATE_DEFINE(S, D)                                                              \
    int BltSubRate_##S##_##D(CSurfaceInfo* src, CSurfaceInfo* dst, const BltInfo* info,            \
                             const BltOpParam& op) {                                               \
        using Op = typename SaturateRateOpOf<SURFACE_##S, SURFACE_##D, ESat::Sub>::type;           \
        return BltRows(src, dst, info, Op(op));                                                    \
    }
ARCBOLT_STANDARD_PAIRS(ARCBOLT_SUB_RATE_DEFINE)
#undef ARCBOLT_SUB_RATE_DEFINE

} // namespace Tamberlo
