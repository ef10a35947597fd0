/*
 * Defines the keyed-copy morph body of each pair in ARCBOLT_MORPH_COPY_KEY_BODIES, running that
 * pair's CopyKeyOp over the mapped polygon through MorphScanConvert.
 */
#include "engine/blit/morph/MorphCopyKey.h"

#include "engine/blit/colorkey/CopyKeyOp.h"
#include "engine/blit/morph/MorphScanConvert.h"

namespace Tamberlo {

// The key reaches the body already packed by MorphRun and is handed to the operation unchanged.
#define ARCBOLT_DEFINE_MORPH_COPY_KEY(S, D)                                                        \
    int MorphCopyKey_##S##_##D(CSurfaceInfo* src, CSurfaceInfo* dst, DWORD key,                    \
                               const MorphInfo* info) {                                            \
        return MorphScanConvert(src, dst, info, CopyKeyOp<SURFACE_##S, SURFACE_##D>(key));         \
    }
ARCBOLT_MORPH_COPY_KEY_BODIES(ARCBOLT_DEFINE_MORPH_COPY_KEY)
#undef ARCBOLT_DEFINE_MORPH_COPY_KEY

} // namespace Tamberlo
