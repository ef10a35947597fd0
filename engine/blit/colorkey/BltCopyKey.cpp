#include "engine/blit/colorkey/BltCopyKey.h"

#include "engine/blit/RowLoop.h"
#include "engine/blit/colorkey/CopyKeyOp.h"

namespace Tamberlo {

#define ARCBOLT_DEFINE_COPY_KEY_BODY(S, D)                                                         \
    int BltCopyKey_##S##_##D(CSurfaceInfo* src, CSurfaceInfo* dst, const BltInfo* info,            \
                             const BltOpParam& op) {                                               \
        return BltRows(src, dst, info, CopyKeyOp<SURFACE_##S, SURFACE_##D>(op.key));               \
    }
ARCBOLT_COPY_KEY_BODIES(ARCBOLT_DEFINE_COPY_KEY_BODY)
#undef ARCBOLT_DEFINE_COPY_KEY_BODY

} // namespace Tamberlo
