/*
 * Builds the kind-3 subtract bodies, each handing BltRows the subtract operation SaturateOpOf
 * names for its pair and returning BltRows' result.
 */
#include "engine/blit/addsub/BltSub.h"

#include "engine/blit/RowLoop.h"
#include "engine/blit/addsub/SaturateOpOf.h"

namespace Tamberlo {

// Only same-type RGB565 and RGB555 get pair forms here; SaturateOpOf has kernels for adds alone,
// so subtracts onto XRGB8888 run plain SaturateOp.
#define ARCBOLT_SUB_DEFINE(S, D)                                                                   \
    int BltSub_##S##_##D(CSurfaceInfo* src, CSurfaceInfo* dst, const BltInfo* info,                \
                         const BltOpParam& op) {                                                   \
        using Op = typename SaturateOpOf<SURFACE_##S, SURFACE_##D, ESat::Sub>::type;               \
        return BltRows(src, dst, info, Op(op));                                                    \
    }
ARCBOLT_STANDARD_PAIRS(ARCBOLT_SUB_DEFINE)
#undef ARCBOLT_SUB_DEFINE

} // namespace Tamberlo
