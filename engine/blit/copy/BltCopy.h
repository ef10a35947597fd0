// The row bodies of the copy kind: plain copies and conversions between pixel types.
#pragma once

#include "engine/graphics/Blt.h"

namespace Tamberlo {

// Every copy body, by (source, destination). Pairs that share a body are not listed twice:
// RGB555 onto RGB555 and onto RGB555A4 use the RGB565 bodies, RGB555A4 onto itself the
// RGB565A4 one, XBGR8888, ARGB8888 and ABGR8888 onto themselves the XRGB8888 one, and ARGB8888
// and ABGR8888 onto the opaque types other than their X twin the XRGB8888 and XBGR8888 ones.
#define ARCBOLT_COPY_BODIES(X)                                                                     \
    X(RGB565, RGB565)                                                                              \
    X(RGB565, RGB555)                                                                              \
    X(RGB565, RGB888)                                                                              \
    X(RGB565, BGR888)                                                                              \
    X(RGB565, XRGB8888)                                                                            \
    X(RGB565, XBGR8888)                                                                            \
    X(RGB565, RGB565A4)                                                                            \
    X(RGB555, RGB565)                                                                              \
    X(RGB555, RGB888)                                                                              \
    X(RGB555, BGR888)                                                                              \
    X(RGB555, XRGB8888)                                                                            \
    X(RGB555, XBGR8888)                                                                            \
    X(RGB888, RGB565)                                                                              \
    X(RGB888, RGB555)                                                                              \
    X(RGB888, RGB888)                                                                              \
    X(RGB888, BGR888)                                                                              \
    X(RGB888, XRGB8888)                                                                            \
    X(RGB888, XBGR8888)                                                                            \
    X(RGB888, ARGB8888)                                                                            \
    X(RGB888, ABGR8888)                                                                            \
    X(BGR888, RGB565)                                                                              \
    X(BGR888, RGB555)                                                                              \
    X(BGR888, RGB888)                                                                              \
    X(BGR888, BGR888)                                                                              \
    X(BGR888, XRGB8888)                                                                            \
    X(BGR888, XBGR8888)                                                                            \
    X(BGR888, ARGB8888)                                                                            \
    X(BGR888, ABGR8888)                                                                            \
    X(XRGB8888, RGB565)                                                                            \
    X(XRGB8888, RGB555)                                                                            \
    X(XRGB8888, RGB888)                                                                            \
    X(XRGB8888, BGR888)                                                                            \
    X(XRGB8888, XRGB8888)                                                                          \
    X(XRGB8888, XBGR8888)                                                                          \
    X(XRGB8888, ARGB8888)                                                                          \
    X(XRGB8888, ABGR8888)                                                                          \
    X(XBGR8888, RGB565)                                                                            \
    X(XBGR8888, RGB555)                                                                            \
    X(XBGR8888, RGB888)                                                                            \
    X(XBGR8888, BGR888)                                                                            \
    X(XBGR8888, XRGB8888)                                                                          \
    X(XBGR8888, ARGB8888)                                                                          \
    X(XBGR8888, ABGR8888)                                                                          \
    X(RGB565A4, RGB565)                                                                            \
    X(RGB565A4, RGB555)                                                                            \
    X(RGB565A4, RGB888)                                                                            \
    X(RGB565A4, BGR888)                                                                            \
    X(RGB565A4, XRGB8888)                                                                          \
    X(RGB565A4, XBGR8888)                                                                          \
    X(RGB565A4, RGB565A4)                                                                          \
    X(RGB565A4, RGB555A4)                                                                          \
    X(RGB565A4, ARGB8888)                                                                          \
    X(RGB565A4, ABGR8888)                                                                          \
    X(RGB555A4, RGB565)                                                                            \
    X(RGB555A4, RGB555)                                                                            \
    X(RGB555A4, RGB888)                                                                            \
    X(RGB555A4, BGR888)                                                                            \
    X(RGB555A4, XRGB8888)                                                                          \
    X(RGB555A4, XBGR8888)                                                                          \
    X(RGB555A4, RGB565A4)                                                                          \
    X(RGB555A4, ARGB8888)                                                                          \
    X(RGB555A4, ABGR8888)                                                                          \
    X(ARGB8888, XRGB8888)                                                                          \
    X(ARGB8888, RGB565A4)                                                                          \
    X(ARGB8888, RGB555A4)                                                                          \
    X(ARGB8888, ABGR8888)                                                                          \
    X(ABGR8888, XBGR8888)                                                                          \
    X(ABGR8888, RGB565A4)                                                                          \
    X(ABGR8888, RGB555A4)                                                                          \
    X(ABGR8888, ARGB8888)

// The shared bodies match because of how CopyOp reads and writes. RGB565 onto RGB565 moves bytes
// unchanged. RGB565 onto RGB565A4 keeps the word and sets byte 2 to 15. ARGB8888 and XRGB8888 read
// the same three colour bytes, so onto an opaque type alpha is simply dropped. Alpha-carrying
// pairs stay listed: ARGB8888 bytes 10 20 30 80 onto RGB565A4 give r=0x30, g=0x20, b=0x10 and byte
// 2 = 0x80 >> 4 = 8. An A4 source onto an A8 type gives 15 << 4 = 240, not 255. Only the spare
// byte's low four bits count.
#define ARCBOLT_DECLARE_COPY_BODY(S, D)                                                            \
    int BltCopy_##S##_##D(CSurfaceInfo* src, CSurfaceInfo* dst, const BltInfo* info,               \
                          const BltOpParam& op);
// BltCopy.cpp expands this list again to define the bodies, so declarations and definitions never
// drift apart. A type that Read or Write has no branch for, such as the palette type, would fail
// to compile here, so it needs its own body like the one below.
ARCBOLT_COPY_BODIES(ARCBOLT_DECLARE_COPY_BODY)
#undef ARCBOLT_DECLARE_COPY_BODY

// RGB555 onto the 8-bit palette type, through the RGB555 palette table.
int BltCopy_RGB555_PAL8(CSurfaceInfo* src, CSurfaceInfo* dst, const BltInfo* info,
                        const BltOpParam& op);

} // namespace Tamberlo
