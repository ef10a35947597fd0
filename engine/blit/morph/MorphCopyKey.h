// The quad-mapped bodies of the colour-keyed copy; the operation value is the source's key
// packed into the source's pixel format. RGB555 onto RGB555 and onto RGB555A4, RGB555A4 onto
// itself, XBGR8888 onto itself and ABGR8888 onto itself share the body of their first pair.
#pragma once

#include "engine/blit/morph/MorphCopy.h"
#include "engine/blit/morph/MorphInfo.h"

namespace Tamberlo {

// The pairs of the plain copy, and ARGB8888 onto itself, which compares the colour only.
#define ARCBOLT_MORPH_COPY_KEY_BODIES(X)                                                           \
    ARCBOLT_MORPH_COPY_BODIES(X)                                                                   \
    X(ARGB8888, ARGB8888)

#define ARCBOLT_DECLARE_MORPH_COPY_KEY(S, D)                                                       \
    int MorphCopyKey_##S##_##D(CSurfaceInfo* src, CSurfaceInfo* dst, DWORD key,                    \
                               const MorphInfo* info);
ARCBOLT_MORPH_COPY_KEY_BODIES(ARCBOLT_DECLARE_MORPH_COPY_KEY)
#undef ARCBOLT_DECLARE_MORPH_COPY_KEY

} // namespace Tamberlo
