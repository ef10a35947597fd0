// The pairs of pixel types that the weighted kinds serve, as X-macro lists X(source, dest).
#pragma once

// Each type with a colour layout onto itself (with a rate and a key, the add and subtract
// kinds serve these alone).
#define ARCBOLT_SAME_TYPE_PAIRS(X)                                                                 \
    X(RGB565, RGB565)                                                                              \
    X(RGB555, RGB555)                                                                              \
    X(RGB888, RGB888)                                                                              \
    X(BGR888, BGR888)                                                                              \
    X(XRGB8888, XRGB8888)                                                                          \
    X(XBGR8888, XBGR8888)                                                                          \
    X(RGB565A4, RGB565A4)                                                                          \
    X(RGB555A4, RGB555A4)                                                                          \
    X(ARGB8888, ARGB8888)                                                                          \
    X(ABGR8888, ABGR8888)

// Blend, keyed blend, mix and keyed mix, and the add and subtract kinds: each type onto
// itself, each alpha type onto its opaque twin, each opaque type onto the alpha types of its
// family.
#define ARCBOLT_STANDARD_PAIRS(X)                                                                  \
    ARCBOLT_SAME_TYPE_PAIRS(X)                                                                     \
    X(RGB565A4, RGB565)                                                                            \
    X(RGB555A4, RGB555)                                                                            \
    X(ARGB8888, RGB888)                                                                            \
    X(ARGB8888, XRGB8888)                                                                          \
    X(ABGR8888, BGR888)                                                                            \
    X(ABGR8888, XBGR8888)                                                                          \
    X(RGB565, RGB565A4)                                                                            \
    X(RGB555, RGB555A4)                                                                            \
    X(RGB888, ARGB8888)                                                                            \
    X(RGB888, ABGR8888)                                                                            \
    X(BGR888, ARGB8888)                                                                            \
    X(BGR888, ABGR8888)                                                                            \
    X(XRGB8888, ARGB8888)                                                                          \
    X(XRGB8888, ABGR8888)                                                                          \
    X(XBGR8888, ARGB8888)                                                                          \
    X(XBGR8888, ABGR8888)

// Blend by the source's alpha: the alpha types onto their opaque twins and onto themselves.
#define ARCBOLT_ALPHA_PAIRS(X)                                                                     \
    X(RGB565A4, RGB565)                                                                            \
    X(RGB565A4, RGB565A4)                                                                          \
    X(RGB555A4, RGB555)                                                                            \
    X(RGB555A4, RGB555A4)                                                                          \
    X(ARGB8888, RGB888)                                                                            \
    X(ARGB8888, XRGB8888)                                                                          \
    X(ARGB8888, ARGB8888)                                                                          \
    X(ABGR8888, BGR888)                                                                            \
    X(ABGR8888, XBGR8888)                                                                          \
    X(ABGR8888, ABGR8888)
