/*
 * Defines a plain-copy morph body for each pair in ARCBOLT_MORPH_COPY_BODIES, each running that
 * pair's CopyOp over the mapped polygon through MorphScanConvert; the operation value is ignored.
 */
#include "engine/blit/morph/MorphCopy.h"

#include "engine/blit/copy/CopyOp.h"
#include "engine/blit/morph/MorphScanConvert.h"

namespace Tamberlo {

#define ARCBOLT_DEFINE_MORPH_COPY(S, D)                                                            \
    int MorphCopy_##S##_##D(CSurfaceInfo* src, CSurfaceInfo* dst, DWORD, const MorphInfo* info) {  \
        return MorphScanConvert(src, dst, info, CopyOp<SURFACE_##S, SURFACE_##D>());               \
    }
ARCBOLT_MORPH_COPY_BODIES(ARCBOLT_DEFINE_MORPH_COPY)
#undef ARCBOLT_DEFINE_MORPH_COPY

} // namespace Tamberlo
