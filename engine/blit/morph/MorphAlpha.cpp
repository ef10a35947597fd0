/*
 * Defines the blend-by-alpha morph body of each standard pair: MorphAlphaOpOf picks the pair's
 * pixel operation, which is built with default parameters and run over the mapped polygon by
 * MorphScanConvert.
 */
#include "engine/blit/morph/MorphAlpha.h"

#include "engine/blit/morph/MorphOp.h"
#include "engine/blit/morph/MorphScanConvert.h"

namespace Tamberlo {

// The operation value is unnamed and ignored.
#define ARCBOLT_DEFINE_MORPH_ALPHA(S, D)                                                           \
    int MorphAlpha_##S##_##D(CSurfaceInfo* src, CSurfaceInfo* dst, DWORD, const MorphInfo* info) { \
        using Op = MorphAlphaOpOf<SURFACE_##S, SURFACE_##D>::type;                                 \
        return MorphScanConvert(src, dst, info, Op(BltOpParam{}));                                 \
    }
ARCBOLT_STANDARD_PAIRS(ARCBOLT_DEFINE_MORPH_ALPHA)
#undef ARCBOLT_DEFINE_MORPH_ALPHA

} // namespace Tamberlo
