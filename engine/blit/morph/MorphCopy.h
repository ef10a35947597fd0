// The quad-mapped bodies of the plain copy. RGB555 onto RGB555 and onto RGB555A4, RGB555A4
// onto itself, and XBGR8888, ARGB8888 and ABGR8888 onto themselves share the body of their
// first pair.
#pragma once

#include "engine/blit/morph/MorphInfo.h"

namespace Tamberlo {

// The twenty pairs that get a body of their own, applied to X one (source, destination) pair at a
// time, so MorphCopy.cpp defines exactly the bodies declared here. The keyed copy reuses this
// list, so a pair added here also gains a keyed-copy body. Pairs not listed, such as RGB555 onto
// RGB555, are reached only through dispatch rows that borrow a listed pair's body, so a new pair
// must also get a row in the dispatch table before it can be drawn.
#define ARCBOLT_MORPH_COPY_BODIES(X)                                                               \
    X(RGB565, RGB565)                                                                              \
    X(RGB888, RGB888)                                                                              \
    X(BGR888, BGR888)                                                                              \
    X(XRGB8888, XRGB8888)                                                                          \
    X(RGB565A4, RGB565)                                                                            \
    X(RGB555A4, RGB555)                                                                            \
    X(ARGB8888, RGB888)                                                                            \
    X(ABGR8888, BGR888)                                                                            \
    X(ARGB8888, XRGB8888)                                                                          \
    X(ABGR8888, XBGR8888)                                                                          \
    X(RGB565, RGB565A4)                                                                            \
    X(RGB565A4, RGB565A4)                                                                          \
    X(RGB888, ARGB8888)                                                                            \
    X(BGR888, ARGB8888)                                                                            \
    X(XRGB8888, ARGB8888)                                                                          \
    X(XBGR8888, ARGB8888)                                                                          \
    X(RGB888, ABGR8888)                                                                            \
    X(BGR888, ABGR8888)                                                                            \
    X(XRGB8888, ABGR8888)                                                                          \
    X(XBGR8888, ABGR8888)

// Expands one (S, D) pair into the declaration MorphCopy_S_D with the common body signature, so
// each declaration can be stored as a MorphBody.
#define ARCBOLT_DECLARE_MORPH_COPY(S, D)                                                           \
    int MorphCopy_##S##_##D(CSurfaceInfo* src, CSurfaceInfo* dst, DWORD op, const MorphInfo* info);
// Declarations come from the same list as the definitions, so the declared and defined bodies
// cannot fall out of step.
ARCBOLT_MORPH_COPY_BODIES(ARCBOLT_DECLARE_MORPH_COPY)
#undef ARCBOLT_DECLARE_MORPH_COPY

} // namespace Tamberlo
