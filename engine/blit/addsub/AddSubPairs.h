// The pairs of pixel types that the saturating add and subtract kinds serve, as X-macro lists
// X(source, dest) of the pairs that have a row body of their own.
#pragma once

#include "engine/blit/blend/BlendPairs.h"

// Kinds 2 and 3: the standard pairs but XRGB8888 onto ARGB8888 and XBGR8888 onto ABGR8888,
// which the ARGB8888 and ABGR8888 bodies serve (they read only the source's colour bytes).
#define ARCBOLT_ADDSUB_PAIRS(X)                                                                    \
    X(RGB565, RGB565)                                                                              \
    X(RGB555, RGB555)                                                                              \
    X(RGB888, RGB888)                                                                              \
    X(BGR888, BGR888)                                                                              \
    X(XRGB8888, XRGB8888)                                                                          \
    X(XBGR8888, XBGR8888)                                                                          \
    X(RGB565A4, RGB565A4)                                                                          \
    X(RGB555A4, RGB555A4)                                                                          \
    X(ARGB8888, ARGB8888)                                                                          \
    X(ABGR8888, ABGR8888)                                                                          \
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
    X(XRGB8888, ABGR8888)                                                                          \
    X(XBGR8888, ARGB8888)

// Kinds 4 and 5: the standard pairs but XBGR8888 onto itself, which the XRGB8888 body serves
// (the same arithmetic and key test on a whole 32-bit pixel, whatever its byte order).
#define ARCBOLT_ADDSUB_KEY_PAIRS(X)                                                                \
    X(RGB565, RGB565)                                                                              \
    X(RGB555, RGB555)                                                                              \
    X(RGB888, RGB888)                                                                              \
    X(BGR888, BGR888)                                                                              \
    X(XRGB8888, XRGB8888)                                                                          \
    X(RGB565A4, RGB565A4)                                                                          \
    X(RGB555A4, RGB555A4)                                                                          \
    X(ARGB8888, ARGB8888)                                                                          \
    X(ABGR8888, ABGR8888)                                                                          \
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

// Kinds 6 and 7: every standard pair has its own body (ARCBOLT_STANDARD_PAIRS).

// Kinds 8 and 9: each type with a colour layout onto itself.
#define ARCBOLT_RATE_KEY_PAIRS(X)                                                                  \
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
