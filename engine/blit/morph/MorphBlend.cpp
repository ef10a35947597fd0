/*
 * Defines the rate-blend morph body of each standard pair, running the pair's BlendOpOf operation
 * with the given rate over the mapped polygon through MorphScanConvert.
 */
#include "engine/blit/morph/MorphBlend.h"

#include "engine/blit/blend/WeightedOpOf.h"
#include "engine/blit/morph/MorphScanConvert.h"

namespace Tamberlo {

// Only the low byte of rate reaches the operation; for example, a rate of 0x1FF is truncated by
// BYTE(rate) and blends as 0xFF.
#define ARCBOLT_DEFINE_MORPH_BLEND(S, D)                                                           \
    int MorphBlend_##S##_##D(CSurfaceInfo* src, CSurfaceInfo* dst, DWORD rate,                     \
                             const MorphInfo* info) {                                              \
        using Op = BlendOpOf<SURFACE_##S, SURFACE_##D>::type;                                      \
        BltOpParam param;                                                                          \
        param.rate = BYTE(rate);                                                                   \
        return MorphScanConvert(src, dst, info, Op(param));                                        \
    }
ARCBOLT_STANDARD_PAIRS(ARCBOLT_DEFINE_MORPH_BLEND)
#undef ARCBOLT_DEFINE_MORPH_BLEND

} // namespace Tamberlo
