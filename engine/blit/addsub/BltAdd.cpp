/*
 * Builds the kind-2 add bodies, each handing BltRows the add operation SaturateOpOf names for its
 * pair and returning BltRows' result.
 */
#include "engine/blit/addsub/BltAdd.h"

#include "engine/blit/RowLoop.h"
#include "engine/blit/addsub/SaturateOpOf.h"

namespace Tamberlo {

// Going through SaturateOpOf gives same-type RGB565, RGB555 and XRGB8888, and ARGB8888 onto
// XRGB8888, their pair or kernel forms.
#define ARCBOLT_ADD_DEFINE(S, D)                                                                   \
    int BltAdd_##S##_##D(CSurfaceInfo* src, CSurfaceInfo* dst, const BltInfo* info,                \
                         const BltOpParam& op) {                                                   \
        using Op = typename SaturateOpOf<SURFACE_##S, SURFACE_##D, ESat::Add>::type;               \
        return BltRows(src, dst, info, Op(op));                                                    \
    }
ARCBOLT_STANDARD_PAIRS(ARCBOLT_ADD_DEFINE)
#undef ARCBOLT_ADD_DEFINE

} // namespace Tamberlo
