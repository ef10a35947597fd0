/*
 * Defines the colour-keyed blend bodies for ARCBOLT_STANDARD_PAIRS by putting KeyedOp's source-key
 * test in front of the same operation the plain blend uses.
 */
#include "engine/blit/blend/BltBlendKey.h"

#include "engine/blit/RowLoop.h"
#include "engine/blit/blend/WeightedOpOf.h"

namespace Tamberlo {

// KeyedOp is keyed on S, so op.key is masked to the source type's key bits. Only source pixels
// unequal to that key reach the blend.
#define ARCBOLT_DEFINE_BLENDKEY_BODY(S, D)                                                         \
    int BltBlendKey_##S##_##D(CSurfaceInfo* src, CSurfaceInfo* dst, const BltInfo* info,           \
                              const BltOpParam& op) {                                              \
        using Op = KeyedOp<SURFACE_##S, BlendOpOf<SURFACE_##S, SURFACE_##D>::type>;                \
        return BltRows(src, dst, info, Op(op));                                                    \
    }
// Same pair list as the plain blend, so every blend pair has a keyed form.
ARCBOLT_STANDARD_PAIRS(ARCBOLT_DEFINE_BLENDKEY_BODY)
#undef ARCBOLT_DEFINE_BLENDKEY_BODY

} // namespace Tamberlo
