/*
 * Maps a blit kind and a source and destination pixel type to the morph body that draws them, and
 * runs that body with both surfaces locked. Four row lists name the body of each drawable pair,
 * and some pairs borrow another pair's body. At compile time MakeTable folds the rows into one
 * kind by source by destination array, whose other cells stay null. FindMorphBody bounds-checks
 * and reads the array. MorphRun locks both surfaces, looks up the body, packs the key for keyed
 * copies and calls the body, and CSurfaceInfo::Morph picks the path by kind.
 */
#include "engine/blit/morph/MorphDispatch.h"

#include <array>

#include "engine/blit/blend/BlendPairs.h"
#include "engine/blit/morph/MorphAlpha.h"
#include "engine/blit/morph/MorphBlend.h"
#include "engine/blit/morph/MorphCopy.h"
#include "engine/blit/morph/MorphCopyKey.h"
#include "engine/graphics/Blt.h"

namespace Tamberlo {

namespace {

// The number of surface types; type values index the table directly, so every type used in a row
// must lie below 14.
constexpr int kTypes = 14;

struct Row {
    ESurfaceType src, dst;
    MorphBody body;
};

#define ROW(S, D, B)                                                                               \
    Row {                                                                                          \
        SURFACE_##S, SURFACE_##D, B                                                                \
    }
// OWN names a pair's own body; for example, OWN(Copy, RGB565, RGB565) gives
// MorphCopy_RGB565_RGB565. ROW is used where a pair borrows another pair's body.
#define OWN(Op, S, D) ROW(S, D, Morph##Op##_##S##_##D)

// Twenty-six pairs, six of them borrowing: ARGB8888 and ABGR8888 onto themselves use the XRGB8888
// body.
constexpr Row kCopyRows[] = {
    OWN(Copy, RGB565, RGB565),
    ROW(RGB555, RGB555, MorphCopy_RGB565_RGB565),
    OWN(Copy, RGB888, RGB888),
    OWN(Copy, BGR888, BGR888),
    OWN(Copy, XRGB8888, XRGB8888),
    ROW(XBGR8888, XBGR8888, MorphCopy_XRGB8888_XRGB8888),
    OWN(Copy, RGB565A4, RGB565),
    OWN(Copy, RGB555A4, RGB555),
    OWN(Copy, ARGB8888, RGB888),
    OWN(Copy, ABGR8888, BGR888),
    OWN(Copy, ARGB8888, XRGB8888),
    OWN(Copy, ABGR8888, XBGR8888),
    OWN(Copy, RGB565, RGB565A4),
    ROW(RGB555, RGB555A4, MorphCopy_RGB565_RGB565A4),
    OWN(Copy, RGB565A4, RGB565A4),
    ROW(RGB555A4, RGB555A4, MorphCopy_RGB565A4_RGB565A4),
    OWN(Copy, RGB888, ARGB8888),
    OWN(Copy, BGR888, ARGB8888),
    OWN(Copy, XRGB8888, ARGB8888),
    OWN(Copy, XBGR8888, ARGB8888),
    ROW(ARGB8888, ARGB8888, MorphCopy_XRGB8888_XRGB8888),
    OWN(Copy, RGB888, ABGR8888),
    OWN(Copy, BGR888, ABGR8888),
    OWN(Copy, XRGB8888, ABGR8888),
    OWN(Copy, XBGR8888, ABGR8888),
    ROW(ABGR8888, ABGR8888, MorphCopy_XRGB8888_XRGB8888),
};

// The same 26 pairs, but ARGB8888 onto itself has its own body here, and ABGR8888 onto itself
// borrows that body.
constexpr Row kCopyKeyRows[] = {
    OWN(CopyKey, RGB565, RGB565),     ROW(RGB555, RGB555, MorphCopyKey_RGB565_RGB565),
    OWN(CopyKey, RGB888, RGB888),     OWN(CopyKey, BGR888, BGR888),
    OWN(CopyKey, XRGB8888, XRGB8888), ROW(XBGR8888, XBGR8888, MorphCopyKey_XRGB8888_XRGB8888),
    OWN(CopyKey, RGB565A4, RGB565),   OWN(CopyKey, RGB555A4, RGB555),
    OWN(CopyKey, ARGB8888, RGB888),   OWN(CopyKey, ABGR8888, BGR888),
    OWN(CopyKey, ARGB8888, XRGB8888), OWN(CopyKey, ABGR8888, XBGR8888),
    OWN(CopyKey, RGB565, RGB565A4),   ROW(RGB555, RGB555A4, MorphCopyKey_RGB565_RGB565A4),
    OWN(CopyKey, RGB565A4, RGB565A4), ROW(RGB555A4, RGB555A4, MorphCopyKey_RGB565A4_RGB565A4),
    OWN(CopyKey, RGB888, ARGB8888),   OWN(CopyKey, BGR888, ARGB8888),
    OWN(CopyKey, XRGB8888, ARGB8888), OWN(CopyKey, XBGR8888, ARGB8888),
    OWN(CopyKey, ARGB8888, ARGB8888), ROW(ABGR8888, ABGR8888, MorphCopyKey_ARGB8888_ARGB8888),
    OWN(CopyKey, RGB888, ABGR8888),   OWN(CopyKey, BGR888, ABGR8888),
    OWN(CopyKey, XRGB8888, ABGR8888), OWN(CopyKey, XBGR8888, ABGR8888),
};

#define ALPHA_ROW(S, D) OWN(Alpha, S, D),
#define BLEND_ROW(S, D) OWN(Blend, S, D),
// Every standard pair has its own alpha and blend body, so these rows are generated straight from
// ARCBOLT_STANDARD_PAIRS.
constexpr Row kAlphaRows[] = {ARCBOLT_STANDARD_PAIRS(ALPHA_ROW)};
constexpr Row kBlendRows[] = {ARCBOLT_STANDARD_PAIRS(BLEND_ROW)};
#undef ALPHA_ROW
#undef BLEND_ROW
#undef OWN
#undef ROW

// The kinds drawn here, in table order.
enum { kCopy, kCopyKey, kAlpha, kBlend, kKinds };

using Table = std::array<std::array<std::array<MorphBody, kTypes>, kTypes>, kKinds>;

// Table t{} value-initialises every cell to null, and an unlisted pair stays null, which is how
// FindMorphBody reports it. A pair listed twice keeps its later row.
constexpr Table MakeTable() {
    Table t{};
    for (const Row& r : kCopyRows) t[kCopy][r.src][r.dst] = r.body;
    for (const Row& r : kCopyKeyRows) t[kCopyKey][r.src][r.dst] = r.body;
    for (const Row& r : kAlphaRows) t[kAlpha][r.src][r.dst] = r.body;
    for (const Row& r : kBlendRows) t[kBlend][r.src][r.dst] = r.body;
    return t;
}

constexpr Table kTable = MakeTable();

// Maps a public blit kind to its table slot; any other kind gives -1, which FindMorphBody turns
// into null.
int TableIndex(int kind) {
    switch (kind) {
    case BLT_COPY:
        return kCopy;
    case BLT_COPY_KEY:
        return kCopyKey;
    case BLT_ALPHA:
        return kAlpha;
    case BLT_BLEND:
        return kBlend;
    default:
        return -1;
    }
}

} // namespace

MorphBody FindMorphBody(int kind, int srcType, int dstType) {
    const int index = TableIndex(kind);
    // Types outside 0 to 13 are rejected before indexing; for example, a srcType of 14 returns
    // null instead of reading past the array.
    if (index < 0 || srcType < 0 || srcType >= kTypes || dstType < 0 || dstType >= kTypes)
        return nullptr;
    return kTable[index][srcType][dstType];
}

int MorphRun(int kind, CSurfaceInfo* src, CSurfaceInfo* dst, MorphInfo* info, DWORD op) {
    if (!src) return 1;
    // Each guard is built only after its lock succeeds, so a refused source lock still unlocks the
    // destination on return.
    if (dst->Lock() != 0) return 1;
    CSurfaceLockGuard dstGuard(dst);
    if (src->Lock() != 0) return 1;
    CSurfaceLockGuard srcGuard(src);
    const ESurfaceType st = src->GetSurfaceType();
    const ESurfaceType dt = dst->GetSurfaceType();
    const MorphBody body = FindMorphBody(kind, st, dt);
    // An undrawable pair reports 0 when both types match and 2 otherwise; for example, a copy of
    // RGB565 onto RGB888 has no row and gives 2.
    if (!body) return st == dt ? 0 : 2;
    // The key is packed only after the lookup has succeeded, from the source's key and both types,
    // and it replaces whatever op was passed in.
    if (kind == BLT_COPY_KEY) op = PackColorKey(src->GetColorKey(), st, dt);
    // The body's answer is discarded, so 0 comes back even when the body drew nothing.
    body(src, dst, op, info);
    return 0;
}

int MorphCopyDispatch(CSurfaceInfo* src, CSurfaceInfo* dst, MorphInfo* info, DWORD op) {
    return MorphRun(BLT_COPY, src, dst, info, op);
}
int MorphAlphaDispatch(CSurfaceInfo* src, CSurfaceInfo* dst, MorphInfo* info, DWORD op) {
    return MorphRun(BLT_ALPHA, src, dst, info, op);
}
int MorphBlendDispatch(CSurfaceInfo* src, CSurfaceInfo* dst, MorphInfo* info, DWORD op) {
    return MorphRun(BLT_BLEND, src, dst, info, op);
}

// Routes by kind with this surface as the destination; the copy and alpha paths pass op 0.
int CSurfaceInfo::Morph(EBltKind kind, CSurfaceInfo* src, MorphInfo* info, BltParam* param) {
    switch (DWORD(kind)) {
    case BLT_COPY:
        return MorphCopyDispatch(src, this, info, 0);
    case BLT_COPY_KEY:
        // The key is packed by source type after both locks.
        return MorphRun(BLT_COPY_KEY, src, this, info, 0);
    case BLT_ALPHA:
        return MorphAlphaDispatch(src, this, info, 0);
    case BLT_BLEND:
        // The rate is read before any lock; no rate, nothing to draw.
        if (!param) return 1;
        // *param is narrowed to BYTE, so only its low byte becomes the rate.
        return MorphBlendDispatch(src, this, info, DWORD(BYTE(*param)));
    default:
        // Any other kind draws nothing and reports 1.
        return 1;
    }
}

} // namespace Tamberlo
