// The row bodies of the colour-keyed copy kind.
#pragma once

#include "engine/graphics/Blt.h"

namespace Tamberlo {

// Every keyed copy body, by (source, destination). RGB555 onto RGB555 and onto RGB555A4 use
// the RGB565 bodies, XBGR8888 onto itself the XRGB8888 one, RGB555A4 onto itself the RGB565A4
// one and ABGR8888 onto itself the ARGB8888 one.
#define ARCBOLT_COPY_KEY_BODIES(X)                                                                 \
    X(RGB565, RGB565)                                                                              \
    X(RGB565, RGB565A4)                                                                            \
    X(RGB888, RGB888)                                                                              \
    X(BGR888, BGR888)                                                                              \
    X(XRGB8888, XRGB8888)                                                                          \
    X(RGB565A4, RGB565A4)                                                                          \
    X(ARGB8888, ARGB8888)                                                                          \
    X(RGB565A4, RGB565)                                                                            \
    X(RGB555A4, RGB555)                                                                            \
    X(ARGB8888, RGB888)                                                                            \
    X(ABGR8888, BGR888)                                                                            \
    X(ARGB8888, XRGB8888)                                                                          \
    X(ABGR8888, XBGR8888)                                                                          \
    X(RGB888, ARGB8888)                                                                            \
    X(BGR888, ARGB8888)                                                                            \
    X(XRGB8888, ARGB8888)                                                                          \
    X(XBGR8888, ARGB8888)                                                                          \
    X(RGB888, ABGR8888)                                                                            \
    X(BGR888, ABGR8888)                                                                            \
    X(XRGB8888, ABGR8888)                                                                          \
    X(XBGR8888, ABGR8888)

#define ARCBOLT_DECLARE_COPY_KEY_BODY(S, D)                                                        \
    int BltCopyKey_##S##_##D(CSurfaceInfo* src, CSurfaceInfo* dst, const BltInfo* info,            \
                             const BltOpParam& op);
// The shared bodies give the same result because of what they compare and move. The 16-bit key
// test compares the whole word, and the same-type copy moves bytes unchanged, so RGB565 against
// RGB555 makes no difference. RGB565 onto RGB565A4 keeps the word and sets alpha 15. The XRGB8888
// test compares all 32 bits, then moves four bytes. The ARGB8888 test compares the low three bytes
// and moves four, whatever the channel order.
ARCBOLT_COPY_KEY_BODIES(ARCBOLT_DECLARE_COPY_KEY_BODY)
#undef ARCBOLT_DECLARE_COPY_KEY_BODY

} // namespace Tamberlo
