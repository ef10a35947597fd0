/*
 * Maps every blit kind and pair of surface types to its row body through a table that is finished
 * during compilation, then runs the body a blit asks for. MakeTable folds each kind's list of
 * (source, destination, body) rows into kTable; any pair that no list names stays an instance
 * whose exists is false. BltRunInstance locks the destination and then the source, looks up the
 * pair by the locked surfaces' types, and answers a missing pair through BltRefusal. For keyed
 * kinds it hands the body a copy of the parameters with the source's colour key packed for the
 * pair.
 */
#include "engine/graphics/BltDispatch.h"

#include <array>

#include "engine/blit/addsub/BltAdd.h"
#include "engine/blit/addsub/BltAddKey.h"
#include "engine/blit/addsub/BltAddRate.h"
#include "engine/blit/addsub/BltAddRateKey.h"
#include "engine/blit/addsub/BltSub.h"
#include "engine/blit/addsub/BltSubKey.h"
#include "engine/blit/addsub/BltSubRate.h"
#include "engine/blit/addsub/BltSubRateKey.h"
#include "engine/blit/blend/BltAlpha.h"
#include "engine/blit/blend/BltBlend.h"
#include "engine/blit/blend/BltBlendKey.h"
#include "engine/blit/blend/BltMix.h"
#include "engine/blit/blend/BltMixKey.h"
#include "engine/blit/colorkey/BltCopyKey.h"
#include "engine/blit/copy/BltCopy.h"

namespace Tamberlo {

namespace {

// The table's extents are kinds 0 to 17 and surface type values 0 to 13. Every row's enum values
// are used directly as indices, so a new kind or type must stay below these bounds, or the bounds
// must grow.
constexpr int kKinds = 18;
constexpr int kTypes = 14;

// One entry of a kind's list: the body that draws src onto dst.
struct Row {
    ESurfaceType src, dst;
    BltBody body;
};

// ROW takes type names without their SURFACE_ prefix and accepts any body, so one pair can reuse
// another pair's body; RGB555 onto RGB555, for example, reuses BltCopy_RGB565_RGB565. OWN builds
// the body name from the operation and both types: OWN(Copy, RGB565, RGB555) yields
// Row{SURFACE_RGB565, SURFACE_RGB555, BltCopy_RGB565_RGB555}.
#define ROW(S, D, B)                                                                               \
    Row {                                                                                          \
        SURFACE_##S, SURFACE_##D, B                                                                \
    }
#define OWN(Op, S, D) ROW(S, D, Blt##Op##_##S##_##D)

// Kind 0: the 85 pairs, and RGB888 and XRGB8888 onto ABGR8888 like their twins.
constexpr Row kCopyRows[] = {
    OWN(Copy, RGB565, RGB565),
    OWN(Copy, RGB565, RGB555),
    OWN(Copy, RGB565, RGB888),
    OWN(Copy, RGB565, BGR888),
    OWN(Copy, RGB565, XRGB8888),
    OWN(Copy, RGB565, XBGR8888),
    OWN(Copy, RGB565, RGB565A4),

    OWN(Copy, RGB555, PAL8),
    OWN(Copy, RGB555, RGB565),
    ROW(RGB555, RGB555, BltCopy_RGB565_RGB565),
    OWN(Copy, RGB555, RGB888),
    OWN(Copy, RGB555, BGR888),
    OWN(Copy, RGB555, XRGB8888),
    OWN(Copy, RGB555, XBGR8888),
    ROW(RGB555, RGB555A4, BltCopy_RGB565_RGB565A4),

    OWN(Copy, RGB888, RGB565),
    OWN(Copy, RGB888, RGB555),
    OWN(Copy, RGB888, RGB888),
    OWN(Copy, RGB888, BGR888),
    OWN(Copy, RGB888, XRGB8888),
    OWN(Copy, RGB888, XBGR8888),
    OWN(Copy, RGB888, ARGB8888),
    OWN(Copy, RGB888, ABGR8888),

    OWN(Copy, BGR888, RGB565),
    OWN(Copy, BGR888, RGB555),
    OWN(Copy, BGR888, RGB888),
    OWN(Copy, BGR888, BGR888),
    OWN(Copy, BGR888, XRGB8888),
    OWN(Copy, BGR888, XBGR8888),
    OWN(Copy, BGR888, ARGB8888),
    OWN(Copy, BGR888, ABGR8888),

    OWN(Copy, XRGB8888, RGB565),
    OWN(Copy, XRGB8888, RGB555),
    OWN(Copy, XRGB8888, RGB888),
    OWN(Copy, XRGB8888, BGR888),
    OWN(Copy, XRGB8888, XRGB8888),
    OWN(Copy, XRGB8888, XBGR8888),
    OWN(Copy, XRGB8888, ARGB8888),
    OWN(Copy, XRGB8888, ABGR8888),

    OWN(Copy, XBGR8888, RGB565),
    OWN(Copy, XBGR8888, RGB555),
    OWN(Copy, XBGR8888, RGB888),
    OWN(Copy, XBGR8888, BGR888),
    OWN(Copy, XBGR8888, XRGB8888),
    ROW(XBGR8888, XBGR8888, BltCopy_XRGB8888_XRGB8888),
    OWN(Copy, XBGR8888, ARGB8888),
    OWN(Copy, XBGR8888, ABGR8888),

    OWN(Copy, RGB565A4, RGB565),
    OWN(Copy, RGB565A4, RGB555),
    OWN(Copy, RGB565A4, RGB888),
    OWN(Copy, RGB565A4, BGR888),
    OWN(Copy, RGB565A4, XRGB8888),
    OWN(Copy, RGB565A4, XBGR8888),
    OWN(Copy, RGB565A4, RGB565A4),
    OWN(Copy, RGB565A4, RGB555A4),
    OWN(Copy, RGB565A4, ARGB8888),
    OWN(Copy, RGB565A4, ABGR8888),

    OWN(Copy, RGB555A4, RGB565),
    OWN(Copy, RGB555A4, RGB555),
    OWN(Copy, RGB555A4, RGB888),
    OWN(Copy, RGB555A4, BGR888),
    OWN(Copy, RGB555A4, XRGB8888),
    OWN(Copy, RGB555A4, XBGR8888),
    OWN(Copy, RGB555A4, RGB565A4),
    ROW(RGB555A4, RGB555A4, BltCopy_RGB565A4_RGB565A4),
    OWN(Copy, RGB555A4, ARGB8888),
    OWN(Copy, RGB555A4, ABGR8888),

    ROW(ARGB8888, RGB565, BltCopy_XRGB8888_RGB565),
    ROW(ARGB8888, RGB555, BltCopy_XRGB8888_RGB555),
    ROW(ARGB8888, RGB888, BltCopy_XRGB8888_RGB888),
    ROW(ARGB8888, BGR888, BltCopy_XRGB8888_BGR888),
    OWN(Copy, ARGB8888, XRGB8888),
    ROW(ARGB8888, XBGR8888, BltCopy_XRGB8888_XBGR8888),
    OWN(Copy, ARGB8888, RGB565A4),
    OWN(Copy, ARGB8888, RGB555A4),
    ROW(ARGB8888, ARGB8888, BltCopy_XRGB8888_XRGB8888),
    OWN(Copy, ARGB8888, ABGR8888),

    ROW(ABGR8888, RGB565, BltCopy_XBGR8888_RGB565),
    ROW(ABGR8888, RGB555, BltCopy_XBGR8888_RGB555),
    ROW(ABGR8888, RGB888, BltCopy_XBGR8888_RGB888),
    ROW(ABGR8888, BGR888, BltCopy_XBGR8888_BGR888),
    ROW(ABGR8888, XRGB8888, BltCopy_XBGR8888_XRGB8888),
    OWN(Copy, ABGR8888, XBGR8888),
    OWN(Copy, ABGR8888, RGB565A4),
    OWN(Copy, ABGR8888, RGB555A4),
    OWN(Copy, ABGR8888, ARGB8888),
    ROW(ABGR8888, ABGR8888, BltCopy_XRGB8888_XRGB8888),
};

// Kind 1: the 26 standard pairs.
constexpr Row kCopyKeyRows[] = {
    OWN(CopyKey, RGB565, RGB565),     ROW(RGB555, RGB555, BltCopyKey_RGB565_RGB565),
    OWN(CopyKey, RGB888, RGB888),     OWN(CopyKey, BGR888, BGR888),
    OWN(CopyKey, XRGB8888, XRGB8888), ROW(XBGR8888, XBGR8888, BltCopyKey_XRGB8888_XRGB8888),
    OWN(CopyKey, RGB565A4, RGB565A4), ROW(RGB555A4, RGB555A4, BltCopyKey_RGB565A4_RGB565A4),
    OWN(CopyKey, ARGB8888, ARGB8888), ROW(ABGR8888, ABGR8888, BltCopyKey_ARGB8888_ARGB8888),

    OWN(CopyKey, RGB565A4, RGB565),   OWN(CopyKey, RGB555A4, RGB555),
    OWN(CopyKey, ARGB8888, RGB888),   OWN(CopyKey, ARGB8888, XRGB8888),
    OWN(CopyKey, ABGR8888, BGR888),   OWN(CopyKey, ABGR8888, XBGR8888),

    OWN(CopyKey, RGB565, RGB565A4),   ROW(RGB555, RGB555A4, BltCopyKey_RGB565_RGB565A4),
    OWN(CopyKey, RGB888, ARGB8888),   OWN(CopyKey, RGB888, ABGR8888),
    OWN(CopyKey, BGR888, ARGB8888),   OWN(CopyKey, BGR888, ABGR8888),
    OWN(CopyKey, XRGB8888, ARGB8888), OWN(CopyKey, XRGB8888, ABGR8888),
    OWN(CopyKey, XBGR8888, ARGB8888), OWN(CopyKey, XBGR8888, ABGR8888),
};

// Each pair-list macro expands the macro it is given once per (S, D) pair, and the trailing comma
// in these row macros turns that expansion into an array initializer. Alpha uses its own pair
// list; blend and mix use the standard one.
#define ALPHA_ROW(S, D) OWN(Alpha, S, D),
#define BLEND_ROW(S, D) OWN(Blend, S, D),
#define BLEND_KEY_ROW(S, D) OWN(BlendKey, S, D),
#define MIX_ROW(S, D) OWN(Mix, S, D),
#define MIX_KEY_ROW(S, D) OWN(MixKey, S, D),
constexpr Row kAlphaRows[] = {ARCBOLT_ALPHA_PAIRS(ALPHA_ROW)};
constexpr Row kBlendRows[] = {ARCBOLT_STANDARD_PAIRS(BLEND_ROW)};
constexpr Row kBlendKeyRows[] = {ARCBOLT_STANDARD_PAIRS(BLEND_KEY_ROW)};
constexpr Row kMixRows[] = {ARCBOLT_STANDARD_PAIRS(MIX_ROW)};
constexpr Row kMixKeyRows[] = {ARCBOLT_STANDARD_PAIRS(MIX_KEY_ROW)};
// Kinds 2 to 9.
#define ADD_ROW(S, D) OWN(Add, S, D),
#define SUB_ROW(S, D) OWN(Sub, S, D),
#define ADD_KEY_ROW(S, D) OWN(AddKey, S, D),
#define SUB_KEY_ROW(S, D) OWN(SubKey, S, D),
#define ADD_RATE_ROW(S, D) OWN(AddRate, S, D),
#define SUB_RATE_ROW(S, D) OWN(SubRate, S, D),
#define ADD_RATE_KEY_ROW(S, D) OWN(AddRateKey, S, D),
#define SUB_RATE_KEY_ROW(S, D) OWN(SubRateKey, S, D),
constexpr Row kAddRows[] = {ARCBOLT_STANDARD_PAIRS(ADD_ROW)};
constexpr Row kSubRows[] = {ARCBOLT_STANDARD_PAIRS(SUB_ROW)};
constexpr Row kAddKeyRows[] = {ARCBOLT_STANDARD_PAIRS(ADD_KEY_ROW)};
constexpr Row kSubKeyRows[] = {ARCBOLT_STANDARD_PAIRS(SUB_KEY_ROW)};
constexpr Row kAddRateRows[] = {ARCBOLT_STANDARD_PAIRS(ADD_RATE_ROW)};
constexpr Row kSubRateRows[] = {ARCBOLT_STANDARD_PAIRS(SUB_RATE_ROW)};
// The two keyed rate kinds cover only the pairs of ARCBOLT_SAME_TYPE_PAIRS, not the standard pairs
// used by the other add and subtract kinds.
constexpr Row kAddRateKeyRows[] = {ARCBOLT_SAME_TYPE_PAIRS(ADD_RATE_KEY_ROW)};
constexpr Row kSubRateKeyRows[] = {ARCBOLT_SAME_TYPE_PAIRS(SUB_RATE_KEY_ROW)};
#undef ADD_ROW
#undef SUB_ROW
#undef ADD_KEY_ROW
#undef SUB_KEY_ROW
#undef ADD_RATE_ROW
#undef SUB_RATE_ROW
#undef ADD_RATE_KEY_ROW
#undef SUB_RATE_KEY_ROW
#undef ALPHA_ROW
#undef BLEND_ROW
#undef BLEND_KEY_ROW
#undef MIX_ROW
#undef MIX_KEY_ROW

#undef OWN
#undef ROW

using Table = std::array<std::array<std::array<BltInstance, kTypes>, kTypes>, kKinds>;

// Starts from a value-initialised table, so every pair that no list names keeps the same empty
// instance as kNoInstance. It then writes each list into its kind's slice; a pair listed twice
// keeps the later body. Because the function is constexpr, the table is complete at compile time,
// with no start-up code and no initialisation order to respect.
constexpr Table MakeTable() {
    Table t{};
    for (const Row& r : kCopyRows) t[BLT_COPY][r.src][r.dst] = {true, r.body};
    for (const Row& r : kCopyKeyRows) t[BLT_COPY_KEY][r.src][r.dst] = {true, r.body};
    for (const Row& r : kAlphaRows) t[BLT_ALPHA][r.src][r.dst] = {true, r.body};
    for (const Row& r : kBlendRows) t[BLT_BLEND][r.src][r.dst] = {true, r.body};
    for (const Row& r : kBlendKeyRows) t[BLT_BLEND_KEY][r.src][r.dst] = {true, r.body};
    for (const Row& r : kMixRows) t[BLT_MIX][r.src][r.dst] = {true, r.body};
    for (const Row& r : kMixKeyRows) t[BLT_MIX_KEY][r.src][r.dst] = {true, r.body};
    for (const Row& r : kAddRows) t[BLT_ADD][r.src][r.dst] = {true, r.body};
    for (const Row& r : kSubRows) t[BLT_SUB][r.src][r.dst] = {true, r.body};
    for (const Row& r : kAddKeyRows) t[BLT_ADD_KEY][r.src][r.dst] = {true, r.body};
    for (const Row& r : kSubKeyRows) t[BLT_SUB_KEY][r.src][r.dst] = {true, r.body};
    for (const Row& r : kAddRateRows) t[BLT_ADD_RATE][r.src][r.dst] = {true, r.body};
    for (const Row& r : kSubRateRows) t[BLT_SUB_RATE][r.src][r.dst] = {true, r.body};
    for (const Row& r : kAddRateKeyRows) t[BLT_ADD_RATE_KEY][r.src][r.dst] = {true, r.body};
    for (const Row& r : kSubRateKeyRows) t[BLT_SUB_RATE_KEY][r.src][r.dst] = {true, r.body};
    return t;
}

// 18 x 14 x 14 = 3528 instances, indexed [kind][source type][destination type].
constexpr Table kTable = MakeTable();
// Returned by reference for any index out of range, so every lookup yields an object whose exists
// field can be read.
constexpr BltInstance kNoInstance{};

// True for types stored in more than one byte per pixel; only BltRefusal reads it, and only for
// the copy kind.
bool HasLayout(int type) {
    return GetSurfaceBytesPerPixel(type) > 1;
}

} // namespace

// All three indices are range-checked before the table is read: kind 18, or a type of -1 or 14,
// gets kNoInstance, whose exists is false.
const BltInstance& FindBltInstance(int kind, int srcType, int dstType) {
    if (kind < 0 || kind >= kKinds || srcType < 0 || srcType >= kTypes || dstType < 0 ||
        dstType >= kTypes)
        return kNoInstance;
    return kTable[kind][srcType][dstType];
}

// The answer for a pair with no instance. Copy gives 2 from a source of more than one byte per
// pixel and 0 otherwise. Alpha always gives 2. Every other kind gives 0 when the two types match
// and 2 when they differ, so a same-type pair missing from a list reports 0 without drawing
// anything.
int BltRefusal(int kind, int srcType, int dstType) {
    if (kind == BLT_COPY) return HasLayout(srcType) ? 2 : 0;
    if (kind == BLT_ALPHA) return 2;
    return srcType == dstType ? 0 : 2;
}

int BltRunInstance(int kind, CSurfaceInfo* src, CSurfaceInfo* dst, const BltInfo* info,
                   const BltOpParam& op, bool packKey) {
    // The destination is locked before the source, and each guard is constructed only after its
    // own Lock returns 0, so a failed source Lock leaves only the destination's guard in scope.
    if (dst->Lock() != 0) return 1;
    CSurfaceLockGuard dstGuard(dst);
    if (src->Lock() != 0) return 1;
    CSurfaceLockGuard srcGuard(src);
    const ESurfaceType st = src->GetSurfaceType();
    const ESurfaceType dt = dst->GetSurfaceType();
    const BltInstance& instance = FindBltInstance(kind, st, dt);
    if (!instance.exists) return BltRefusal(kind, st, dt);
    // An entry marked as existing but holding no body counts as done and draws nothing.
    if (!instance.body) return 0;
    // Kinds without a key pass op through as it came, key field included.
    if (!packKey) {
        instance.body(src, dst, info, op);
        return 0;
    }
    // Field by field: the caller has just written the bytes one by one, and one wide load of
    // them would wait for those stores.
    BltOpParam keyed;
    // The key is read from the source after both locks and packed for the locked pair. For
    // example, an XBGR8888 source with key 0x00112233 gets 0x00332211, with red in the lowest
    // byte.
    keyed.key = PackColorKey(src->GetColorKey(), st, dt);
    keyed.rate = op.rate;
    keyed.srcRate = op.srcRate;
    keyed.dstRate = op.dstRate;
    instance.body(src, dst, info, keyed);
    return 0;
}

// Each wrapper fixes its kind and never packs a key; the keyed kinds reach BltRunInstance from
// Blt's general path with packKey set to true.
int BltCopyDispatch(CSurfaceInfo* src, CSurfaceInfo* dst, const BltInfo* info,
                    const BltOpParam& op) {
    return BltRunInstance(BLT_COPY, src, dst, info, op, false);
}
int BltAddDispatch(CSurfaceInfo* src, CSurfaceInfo* dst, const BltInfo* info,
                   const BltOpParam& op) {
    return BltRunInstance(BLT_ADD, src, dst, info, op, false);
}
int BltSubDispatch(CSurfaceInfo* src, CSurfaceInfo* dst, const BltInfo* info,
                   const BltOpParam& op) {
    return BltRunInstance(BLT_SUB, src, dst, info, op, false);
}
int BltAddRateDispatch(CSurfaceInfo* src, CSurfaceInfo* dst, const BltInfo* info,
                       const BltOpParam& op) {
    return BltRunInstance(BLT_ADD_RATE, src, dst, info, op, false);
}
int BltSubRateDispatch(CSurfaceInfo* src, CSurfaceInfo* dst, const BltInfo* info,
                       const BltOpParam& op) {
    return BltRunInstance(BLT_SUB_RATE, src, dst, info, op, false);
}
// A missing alpha pair answers 2 whatever the two types are, by way of BltRefusal.
int BltAlphaDispatch(CSurfaceInfo* src, CSurfaceInfo* dst, const BltInfo* info,
                     const BltOpParam& op) {
    return BltRunInstance(BLT_ALPHA, src, dst, info, op, false);
}
int BltBlendDispatch(CSurfaceInfo* src, CSurfaceInfo* dst, const BltInfo* info,
                     const BltOpParam& op) {
    return BltRunInstance(BLT_BLEND, src, dst, info, op, false);
}
int BltMixDispatch(CSurfaceInfo* src, CSurfaceInfo* dst, const BltInfo* info,
                   const BltOpParam& op) {
    return BltRunInstance(BLT_MIX, src, dst, info, op, false);
}

} // namespace Tamberlo
