// The morph entry: which kinds draw, the lock order on every path, the results 0, 1 and 2,
// and which body each pair reaches.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/Exception.h"
#include "engine/blit/blend/BlendPairs.h"
#include "engine/blit/morph/MorphCopy.h"
#include "engine/blit/morph/MorphCopyKey.h"
#include "engine/blit/morph/MorphDispatch.h"
#include "engine/graphics/BlendTable.h"
#include "support/CountingLock.h"

namespace {

using namespace Tamberlo;
using Log = std::vector<std::string>;

// Owns an 8 x 8 buffer of 4 bytes a pixel, zero-filled, and a surface description of it with a
// 32-byte row stride. bytes is declared before info, so the buffer already exists when the
// constructor hands its address to Set. Each lock and unlock is recorded in log under name. The
// cases below pass a nonzero answer to make that surface's lock refuse.
struct Surface {
    std::vector<BYTE> bytes = std::vector<BYTE>(8 * 8 * 4, 0);
    CSurfaceInfo info;
    Surface(ESurfaceType type, Log* log, const char* name, int answer = 0) {
        info.Set(bytes.data(), 8 * 4, SIZE{8, 8}, type);
        info.SetLockCallback(SurfaceLockPtr(new CountingLock(log, name, answer)));
    }
};

// The four corners of the 8 x 8 surface. They serve as both source and destination points, so the
// walk maps the whole surface onto itself.
const POINT kPts[] = {{0, 0}, {7, 0}, {7, 7}, {0, 7}};

// Every listed kind, including the out-of-range 255 and -1, must answer 1 before either surface is
// locked, so the log stays empty.
TEST(MorphDispatch, KindsNotDrawnHereLockNothing) {
    Log log;
    Surface s(SURFACE_XRGB8888, &log, "src"), d(SURFACE_XRGB8888, &log, "dst");
    // No clip, end flag 0, four points.
    MorphInfo info{kPts, kPts, nullptr, 0, 4};
    LONG rate = 128;
    for (int kind : {2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 15, 16, 17, 255, -1})
        EXPECT_EQ(d.info.Morph(EBltKind(kind), &s.info, &info, &rate), 1) << kind;
    EXPECT_TRUE(log.empty());
    // No source, or a blend without its rate: nothing to draw.
    EXPECT_EQ(d.info.Morph(BLT_COPY, nullptr, &info, nullptr), 1);
    EXPECT_EQ(d.info.Morph(BLT_BLEND, &s.info, &info, nullptr), 1);
    EXPECT_TRUE(log.empty());
}

// Each case runs once for each drawn kind. The destination is locked before the source, and
// unlocks come in reverse order. A refused lock ends the call with 1 after releasing only what was
// taken. A pair with no body is found out only after both locks are held, and the call answers 2.
TEST(MorphDispatch, LockOrderAndResults) {
    struct Case {
        const char* name;
        ESurfaceType src, dst;
        int srcAnswer, dstAnswer;
        int want;
        Log log;
    };
    const Case cases[] = {
        {"drawn",
         SURFACE_XRGB8888,
         SURFACE_XRGB8888,
         0,
         0,
         0,
         {"lock dst", "lock src", "unlock src", "unlock dst"}},
        {"destination refused", SURFACE_XRGB8888, SURFACE_XRGB8888, 0, 3, 1, {"lock dst"}},
        {"source refused",
         SURFACE_XRGB8888,
         SURFACE_XRGB8888,
         2,
         0,
         1,
         {"lock dst", "lock src", "unlock dst"}},
        {"unsupported pair",
         SURFACE_RGB565,
         SURFACE_RGB555,
         0,
         0,
         2,
         {"lock dst", "lock src", "unlock src", "unlock dst"}},
        {"PAL8 onto itself",
         SURFACE_PAL8,
         SURFACE_PAL8,
         0,
         0,
         0,
         {"lock dst", "lock src", "unlock src", "unlock dst"}},
        {"types 14 onto each other",
         ESurfaceType(14),
         ESurfaceType(14),
         0,
         0,
         0,
         {"lock dst", "lock src", "unlock src", "unlock dst"}},
        {"RGB565 onto type 14",
         SURFACE_RGB565,
         ESurfaceType(14),
         0,
         0,
         2,
         {"lock dst", "lock src", "unlock src", "unlock dst"}},
    };
    for (const Case& c : cases) {
        for (EBltKind kind : {BLT_COPY, BLT_COPY_KEY, BLT_ALPHA, BLT_BLEND}) {
            // A fresh log and fresh surfaces for each kind, so every comparison sees only this
            // call's lock calls.
            Log log;
            Surface s(c.src, &log, "src", c.srcAnswer), d(c.dst, &log, "dst", c.dstAnswer);
            MorphInfo info{kPts, kPts, nullptr, 0, 4};
            LONG rate = 200;
            EXPECT_EQ(d.info.Morph(kind, &s.info, &info, &rate), c.want) << c.name << " " << kind;
            EXPECT_EQ(log, c.log) << c.name << " " << kind;
            // Whatever the answer, neither surface may be left locked.
            EXPECT_FALSE(s.info.IsLocked());
            EXPECT_FALSE(d.info.IsLocked());
        }
    }
}

// With a null info, both surfaces are locked and released and the call answers 0. Yet the
// destination stays all zero although the source is filled with 0x77, which any write would show.
TEST(MorphDispatch, NullInfoDrawsNothingAndAnswersZero) {
    Log log;
    Surface s(SURFACE_XRGB8888, &log, "src"), d(SURFACE_XRGB8888, &log, "dst");
    s.bytes.assign(s.bytes.size(), 0x77);
    EXPECT_EQ(d.info.Morph(BLT_COPY, &s.info, nullptr, nullptr), 0);
    EXPECT_EQ(log, (Log{"lock dst", "lock src", "unlock src", "unlock dst"}));
    EXPECT_EQ(d.bytes, std::vector<BYTE>(d.bytes.size(), 0));
}

// Drawing a surface onto itself: the destination lock succeeds, and locking the same surface again
// as source throws. The destination must already be unlocked when the exception leaves Morph, so
// the log ends with its unlock.
TEST(MorphDispatch, MorphOntoItselfRaisesAndUnlocks) {
    Log log;
    Surface d(SURFACE_XRGB8888, &log, "dst");
    MorphInfo info{kPts, kPts, nullptr, 0, 4};
    try {
        d.info.Morph(BLT_ALPHA, &d.info, &info, nullptr);
        ADD_FAILURE() << "no exception";
    } catch (const DTL::CRuntimeException& e) {
        // The exact message the second lock raises.
        EXPECT_EQ(e.GetMessage(), "２重Lock(CSurfaceInfo::Lock)");
    }
    EXPECT_FALSE(d.info.IsLocked());
    EXPECT_EQ(log, (Log{"lock dst", "unlock dst"}));
}

// For each drawn kind, FindMorphBody must return a body exactly for the pairs the shared list
// names. The 14 x 14 table is indexed by surface type value. The lookups after it show pairs of
// one pixel layout sharing a body, such as RGB555 onto itself using the RGB565 copy.
TEST(MorphDispatch, EveryKindServesTheSameTwentySixPairs) {
    bool served[14][14] = {};
// MARK(S, D) sets served[SURFACE_S][SURFACE_D] for each pair the list macro hands it.
#define MARK(S, D) served[SURFACE_##S][SURFACE_##D] = true;
    ARCBOLT_STANDARD_PAIRS(MARK)
#undef MARK
    for (int kind : {BLT_COPY, BLT_COPY_KEY, BLT_ALPHA, BLT_BLEND})
        for (int s = 0; s < 14; ++s)
            for (int d = 0; d < 14; ++d)
                EXPECT_EQ(FindMorphBody(kind, s, d) != nullptr, served[s][d])
                    << kind << ": " << s << " onto " << d;
    EXPECT_EQ(FindMorphBody(BLT_COPY, SURFACE_RGB555, SURFACE_RGB555), &MorphCopy_RGB565_RGB565);
    EXPECT_EQ(FindMorphBody(BLT_COPY, SURFACE_ABGR8888, SURFACE_ABGR8888),
              &MorphCopy_XRGB8888_XRGB8888);
    EXPECT_EQ(FindMorphBody(BLT_COPY_KEY, SURFACE_ABGR8888, SURFACE_ABGR8888),
              &MorphCopyKey_ARGB8888_ARGB8888);
    EXPECT_EQ(FindMorphBody(BLT_COPY_KEY, SURFACE_RGB555, SURFACE_RGB555A4),
              &MorphCopyKey_RGB565_RGB565A4);
    // A type of -1 or 99, outside the 14 x 14 table, gives no body.
    EXPECT_EQ(FindMorphBody(BLT_BLEND, -1, SURFACE_RGB565), nullptr);
    EXPECT_EQ(FindMorphBody(BLT_ALPHA, SURFACE_RGB565, 99), nullptr);
}

// Each body found for XRGB onto XRGB checks its own pointers: a null source, destination or info
// answers -1.
TEST(MorphDispatch, BodiesAnswerMinusOneForNullPointers) {
    CSurfaceInfo a, b;
    MorphInfo info;
    for (int kind : {BLT_COPY, BLT_COPY_KEY, BLT_ALPHA, BLT_BLEND}) {
        const MorphBody body = FindMorphBody(kind, SURFACE_XRGB8888, SURFACE_XRGB8888);
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(body(nullptr, &b, 0, &info), -1);
        EXPECT_EQ(body(&a, nullptr, 0, &info), -1);
        EXPECT_EQ(body(&a, &b, 0, nullptr), -1);
    }
}

} // namespace
