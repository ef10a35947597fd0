// The blit entry and the dispatch: results, lock order, key packing and rates.
#include "engine/graphics/Blt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/graphics/SurfaceInfo.h"
#include "support/CountingLock.h"

using namespace Tamberlo;

namespace {

using Log = std::vector<std::string>;

// A 4x4 surface at 4 bytes per pixel with a pitch of 16, built from an int so the tests can also
// pass type numbers that have no name below. The lock callback appends "lock name" and "unlock
// name" entries to the shared log, and lockAnswer is handed to CountingLock; RefusedLocks passes 1
// to make that surface refuse its lock.
struct TestSurface {
    // 64 bytes cover 4x4 pixels at up to 4 bytes each; the 0x5A fill lets a test spot any write by
    // comparing against a saved copy.
    std::vector<BYTE> bytes = std::vector<BYTE>(4 * 4 * 4, 0x5A);
    CSurfaceInfo info;
    TestSurface(int type, Log* log, const char* name, int lockAnswer = 0) {
        info.Set(bytes.data(), 16, SIZE{4, 4}, static_cast<ESurfaceType>(type));
        info.SetLockCallback(SurfaceLockPtr(new CountingLock(log, name, lockAnswer)));
    }
};

// The log of every blit that gets past the argument checks: destination locked before source, and
// both released in reverse order.
const Log kLockedAndReleased = {"lock dst", "lock src", "unlock src", "unlock dst"};

// Surface type numbers as the tests use them: 2 to 8 follow one another and 10 to 13 follow one
// another; 0, 1 and 9 have no name but are still swept by the matrix test.
enum : int {
    PAL8 = 2,
    RGB565,
    RGB555,
    RGB888,
    BGR888,
    XRGB,
    XBGR,
    RGB565A4 = 10,
    RGB555A4,
    ARGB,
    ABGR
};

using PairSet = std::set<std::pair<int, int>>;

// Supported pairs for the kinds that ExpectedResult does not handle separately: each named
// non-paletted type onto itself, plus the listed pairs in both directions between an alpha type
// and its alpha-free types.
PairSet StandardPairs() {
    PairSet s;
    for (int t : {RGB565, RGB555, RGB888, BGR888, XRGB, XBGR, RGB565A4, RGB555A4, ARGB, ABGR})
        s.insert({t, t});
    for (auto p : std::initializer_list<std::pair<int, int>>{{RGB565A4, RGB565},
                                                             {RGB555A4, RGB555},
                                                             {ARGB, RGB888},
                                                             {ARGB, XRGB},
                                                             {ABGR, BGR888},
                                                             {ABGR, XBGR},
                                                             {RGB565, RGB565A4},
                                                             {RGB555, RGB555A4},
                                                             {RGB888, ARGB},
                                                             {RGB888, ABGR},
                                                             {BGR888, ARGB},
                                                             {BGR888, ABGR},
                                                             {XRGB, ARGB},
                                                             {XRGB, ABGR},
                                                             {XBGR, ARGB},
                                                             {XBGR, ABGR}})
        s.insert(p);
    return s;
}

// Supported (source, destination) pairs for kind 0, built one source at a time by the add helper.
PairSet CopyPairs() {
    PairSet s;
    auto add = [&](int src, std::initializer_list<int> dsts) {
        for (int d : dsts) s.insert({src, d});
    };
    add(RGB565, {RGB565, RGB555, RGB888, BGR888, XRGB, XBGR, RGB565A4});
    // RGB555 is the only source with PAL8 among its destinations.
    add(RGB555, {PAL8, RGB565, RGB555, RGB888, BGR888, XRGB, XBGR, RGB555A4});
    // RGB888 and XRGB8888 onto ABGR8888 are supplied like their BGR twins.
    add(RGB888, {RGB565, RGB555, RGB888, BGR888, XRGB, XBGR, ARGB, ABGR});
    add(BGR888, {RGB565, RGB555, RGB888, BGR888, XRGB, XBGR, ARGB, ABGR});
    add(XRGB, {RGB565, RGB555, RGB888, BGR888, XRGB, XBGR, ARGB, ABGR});
    add(XBGR, {RGB565, RGB555, RGB888, BGR888, XRGB, XBGR, ARGB, ABGR});
    // The four alpha sources share one destination list.
    for (int src : {RGB565A4, RGB555A4, ARGB, ABGR})
        add(src, {RGB565, RGB555, RGB888, BGR888, XRGB, XBGR, RGB565A4, RGB555A4, ARGB, ABGR});
    return s;
}

// The result the entry must give, from the tables of supported pairs.
int ExpectedResult(int kind, int src, int dst) {
    // These kinds are refused outright with 1, and the matrix test also expects them to leave the
    // lock log empty.
    if (kind < 0 || kind > 17 || (kind >= 11 && kind <= 13)) return 1;
    if (kind == 0) {
        if (CopyPairs().count({src, dst})) return 0;
        // An unsupported copy answers 2 only for sources 3 to 8 or 10 and above; sources 0, 1,
        // PAL8 and 9 answer 0. For example, PAL8 onto RGB565 gives 0, and
        // PalettedSourceDrawsNothing checks that nothing is drawn.
        return (src >= RGB565 && src <= XBGR) || src >= RGB565A4 ? 2 : 0;
    }
    if (kind == 10) {
        const PairSet alpha = {{RGB565A4, RGB565},   {RGB565A4, RGB565A4}, {RGB555A4, RGB555},
                               {RGB555A4, RGB555A4}, {ARGB, RGB888},       {ARGB, XRGB},
                               {ARGB, ARGB},         {ABGR, BGR888},       {ABGR, XBGR},
                               {ABGR, ABGR}};
        // Kind 10 accepts only an alpha source drawn onto its own type or onto a matching
        // alpha-free type, so ARGB onto ABGR gives 2.
        return alpha.count({src, dst}) ? 0 : 2;
    }
    // Kinds 8 and 9 accept only a source and destination of the same type.
    if (kind == 8 || kind == 9) return src == dst ? 0 : 2;
    if (StandardPairs().count({src, dst})) return 0;
    // Same-type pairs outside the tables, such as 0 onto 0, still answer 0. A mismatch such as
    // RGB565 onto RGB555 answers 2.
    return src == dst ? 0 : 2;
}

} // namespace

// Sweeps kinds -1 to 18 against all 14x14 type pairs, which is 3920 blits, each with fresh
// surfaces and a fresh log.
TEST(BltEntry, ResultMatrixAndLockOrder) {
    // Rates are supplied so that the rate kinds do not fail on a missing parameter.
    BltParam rates[2] = {128, 64};
    for (int kind = -1; kind <= 18; ++kind)
        for (int s = 0; s < 14; ++s)
            for (int d = 0; d < 14; ++d) {
                SCOPED_TRACE(::testing::Message() << "kind " << kind << ", " << s << " -> " << d);
                Log log;
                TestSurface src(s, &log, "src");
                TestSurface dst(d, &log, "dst");
                BltInfo info{};
                const int r = dst.info.Blt(static_cast<EBltKind>(kind), &src.info, &info, rates);
                const int want = ExpectedResult(kind, s, d);
                ASSERT_EQ(want, r);
                // Kinds that get past the argument checks log the full lock and release sequence
                // even when they answer 2, so the pair check comes after both locks are taken.
                if (kind < 0 || kind > 17 || (kind >= 11 && kind <= 13))
                    ASSERT_TRUE(log.empty());
                else
                    ASSERT_EQ(kLockedAndReleased, log);
                ASSERT_FALSE(src.info.IsLocked());
                ASSERT_FALSE(dst.info.IsLocked());
            }
}

// Each refused lock answers 1 and leaves no surface locked.
TEST(BltEntry, RefusedLocks) {
    for (int kind : {0, 1, 2, 10, 14, 17}) {
        SCOPED_TRACE(kind);
        BltParam rates[2] = {1, 2};
        BltInfo info{};
        {
            Log log;
            TestSurface src(RGB565, &log, "src");
            TestSurface dst(RGB565, &log, "dst", 1);
            EXPECT_EQ(1, dst.info.Blt(static_cast<EBltKind>(kind), &src.info, &info, rates));
            // A refused destination lock stops at once: the source is never asked, and there is
            // nothing to release.
            EXPECT_EQ((Log{"lock dst"}), log);
        }
        {
            Log log;
            TestSurface src(RGB565, &log, "src", 1);
            TestSurface dst(RGB565, &log, "dst");
            EXPECT_EQ(1, dst.info.Blt(static_cast<EBltKind>(kind), &src.info, &info, rates));
            // A refused source lock releases the destination before returning, and the source,
            // never locked, is not released.
            EXPECT_EQ((Log{"lock dst", "lock src", "unlock dst"}), log);
            EXPECT_FALSE(dst.info.IsLocked());
        }
        {
            // A destination without a surface is never locked and the source not asked.
            Log log;
            TestSurface src(RGB565, &log, "src");
            TestSurface dst(RGB565, &log, "dst");
            dst.info.Invalidate();
            EXPECT_EQ(1, dst.info.Blt(static_cast<EBltKind>(kind), &src.info, &info, rates));
            EXPECT_TRUE(log.empty());
        }
    }
}

// Missing arguments answer 1 before any lock is taken, and nothing is written.
TEST(BltEntry, MissingArgumentsAnswerOne) {
    Log log;
    TestSurface src(XRGB, &log, "src");
    TestSurface dst(XRGB, &log, "dst");
    const std::vector<BYTE> before = dst.bytes;
    BltInfo info{};
    BltParam rates[2] = {1, 2};
    // A null source or a null BltInfo answers 1 whatever the kind.
    EXPECT_EQ(1, dst.info.Blt(BLT_COPY, nullptr, &info, nullptr));
    EXPECT_EQ(1, dst.info.Blt(BLT_COPY, &src.info, nullptr, nullptr));
    // Every kind that reads rates answers 1 when the rates are null.
    for (EBltKind kind : {BLT_ADD_RATE, BLT_SUB_RATE, BLT_ADD_RATE_KEY, BLT_SUB_RATE_KEY, BLT_BLEND,
                          BLT_BLEND_KEY, BLT_MIX, BLT_MIX_KEY})
        EXPECT_EQ(1, dst.info.Blt(kind, &src.info, &info, nullptr)) << kind;
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(before, dst.bytes);
    // The kinds without rates do not read the parameter.
    for (EBltKind kind : {BLT_COPY, BLT_COPY_KEY, BLT_ADD, BLT_SUB, BLT_ADD_KEY, BLT_SUB_KEY})
        EXPECT_EQ(0, dst.info.Blt(kind, &src.info, &info, nullptr)) << kind;
    // Nor does the alpha blend, which draws by the source's own alpha.
    TestSurface alphaSrc(ARGB, &log, "src");
    // Filling the source with 0xC0 makes it differ from the destination's 0x5A fill, so the
    // inequality below proves the blend wrote pixels without any rates.
    std::fill(alphaSrc.bytes.begin(), alphaSrc.bytes.end(), BYTE(0xC0));
    EXPECT_EQ(0, dst.info.Blt(BLT_ALPHA, &alphaSrc.info, &info, nullptr));
    EXPECT_NE(before, dst.bytes);
    (void)rates;
}

// The same surface as source and destination: its first lock, as destination, succeeds, and the
// second lock, as source, throws. The destination is released before the exception leaves Blt, and
// no pixel changes.
TEST(BltEntry, SelfBlitThrowsTheDoubleLockAndLeavesTheSurfaceUnlocked) {
    for (int kind = 0; kind <= BLT_MIX_KEY; ++kind) {
        if (kind >= 11 && kind <= 13) continue; // refused before any lock
        SCOPED_TRACE(kind);
        Log log;
        TestSurface surface(XRGB, &log, "dst");
        const std::vector<BYTE> before = surface.bytes;
        BltInfo info{};
        BltParam rates[2] = {128, 64};
        try {
            surface.info.Blt(static_cast<EBltKind>(kind), &surface.info, &info, rates);
            ADD_FAILURE() << "no exception";
        } catch (const DTL::CRuntimeException& e) {
            // The message must equal the text that CSurfaceInfo::Lock raises, character for
            // character.
            EXPECT_EQ(e.GetMessage(), "２重Lock(CSurfaceInfo::Lock)");
        }
        EXPECT_FALSE(surface.info.IsLocked());
        EXPECT_EQ(log, (Log{"lock dst", "unlock dst"}));
        EXPECT_EQ(before, surface.bytes);
    }
}

// A source the caller already holds locked makes Blt throw. Blt releases only its own destination
// lock, the caller's lock stays in place, and the test releases it at the end.
TEST(BltEntry, SourceLockedByTheCallerThrowsAndUnlocksTheDestination) {
    Log log;
    TestSurface src(RGB565, &log, "src");
    TestSurface dst(RGB565, &log, "dst");
    const std::vector<BYTE> before = dst.bytes;
    // Lock answers 0 on success.
    ASSERT_EQ(0, src.info.Lock());
    BltInfo info{};
    EXPECT_ANY_THROW(dst.info.Blt(BLT_COPY, &src.info, &info, nullptr));
    EXPECT_FALSE(dst.info.IsLocked());
    EXPECT_TRUE(src.info.IsLocked());
    EXPECT_EQ(before, dst.bytes);
    src.info.Unlock();
}

TEST(BltEntry, DrawnOutsideAnswersZero) {
    Log log;
    TestSurface src(RGB565, &log, "src");
    TestSurface dst(RGB565, &log, "dst");
    const std::vector<BYTE> before = dst.bytes;
    POINT far{100, 100};
    // The first BltInfo field points to the draw position, here (100, 100), well outside the 4x4
    // destination.
    BltInfo info{&far, nullptr, nullptr, nullptr, 0};
    // A blit clipped away entirely is not an error: it answers 0 and writes nothing.
    EXPECT_EQ(0, dst.info.Blt(BLT_COPY, &src.info, &info, nullptr));
    EXPECT_EQ(before, dst.bytes);
}

// A PAL8 source copied onto every type, the unnamed ones included, answers 0 and leaves each
// destination untouched.
TEST(BltEntry, PalettedSourceDrawsNothing) {
    Log log;
    TestSurface src(PAL8, &log, "src");
    for (int d = 0; d < 14; ++d) {
        TestSurface dst(d, &log, "dst");
        const std::vector<BYTE> before = dst.bytes;
        BltInfo info{};
        EXPECT_EQ(0, dst.info.Blt(BLT_COPY, &src.info, &info, nullptr)) << d;
        EXPECT_EQ(before, dst.bytes) << d;
    }
}

// PackColorKey turns a key into the source format's pixel value. For RGB565, key 0xFF123456 keeps
// the top 5, 6 and 5 bits of its three low bytes: 0x12>>3=2, 0x34>>2=13, 0x56>>3=10, and
// 2<<11|13<<5|10 gives 0x11AA, with the top byte dropped.
TEST(BltKeyPacking, IntoTheSourceFormat) {
    struct Case {
        DWORD key;
        ESurfaceType src, dst;
        DWORD packed;
    } cases[] = {
        {0x00FF00FF, SURFACE_RGB565, SURFACE_RGB565, 0xF81F},
        {0x00FF00FF, SURFACE_RGB555, SURFACE_RGB555, 0x7C1F},
        {0xFF123456, SURFACE_RGB565, SURFACE_RGB565, 0x11AA},
        {0x00123456, SURFACE_RGB888, SURFACE_RGB888, 0x123456},
        {0xAB123456, SURFACE_RGB888, SURFACE_ARGB8888, 0x123456},
        {0x00123456, SURFACE_BGR888, SURFACE_BGR888, 0x563412},
        {0xAB123456, SURFACE_XRGB8888, SURFACE_XRGB8888, 0x00123456},
        {0xAB123456, SURFACE_XBGR8888, SURFACE_XBGR8888, 0x00563412},
        {0x00123456, SURFACE_ARGB8888, SURFACE_ARGB8888, 0xFF123456},
        {0x00123456, SURFACE_ARGB8888, SURFACE_XRGB8888, 0x00123456},
        {0x80123456, SURFACE_ARGB8888, SURFACE_RGB888, 0x80123456},
        {0x00123456, SURFACE_ABGR8888, SURFACE_ABGR8888, 0xFF563412},
        {0x7F123456, SURFACE_ABGR8888, SURFACE_XBGR8888, 0x7F563412},
        {0x7F123456, SURFACE_ABGR8888, SURFACE_BGR888, 0x7F563412},
        {0xA0FFFFFF, SURFACE_RGB565A4, SURFACE_RGB565A4, 0x000AFFFF},
        {0xA0FFFFFF, SURFACE_RGB555A4, SURFACE_RGB555, 0x000A7FFF},
        {0x0F00FF00, SURFACE_RGB565A4, SURFACE_RGB565, 0x000007E0},
    };
    // The destination matters for alpha sources: ARGB onto ARGB forces the top byte to 0xFF, ARGB
    // onto XRGB yields 0, and ARGB onto RGB888 keeps the key's own top byte.
    for (const Case& c : cases)
        EXPECT_EQ(c.packed, PackColorKey(c.key, c.src, c.dst))
            << std::hex << c.key << " " << c.src << " -> " << c.dst;
}

// Each rate is the low byte of its int: 0x1FF gives 255, 256 gives 0, -1 gives 255, and 0x12345601
// gives 1. The single-rate kinds ignore the second value and leave srcRate and dstRate at 0.
TEST(BltRates, LowByteOfEachInt) {
    struct Case {
        DWORD kind;
        BltParam p[2];
        int rate, srcRate, dstRate;
    } cases[] = {
        {BLT_ADD_RATE, {0x1FF, 7}, 255, 0, 0},  {BLT_SUB_RATE, {256, 7}, 0, 0, 0},
        {BLT_ADD_RATE_KEY, {-1, 7}, 255, 0, 0}, {BLT_SUB_RATE_KEY, {3, 7}, 3, 0, 0},
        {BLT_BLEND, {128, 7}, 128, 0, 0},       {BLT_BLEND_KEY, {0x12345601, 7}, 1, 0, 0},
        {BLT_MIX, {300, 5}, 0, 44, 5},          {BLT_MIX_KEY, {255, 0x100}, 0, 255, 0},
    };
    // BLT_MIX reads both values as srcRate and dstRate and leaves rate at 0, so 300 gives 44 and
    // 0x100 gives 0.
    for (const Case& c : cases) {
        BltOpParam op;
        ASSERT_TRUE(ReadBltRates(c.kind, c.p, op)) << c.kind;
        EXPECT_EQ(c.rate, op.rate) << c.kind;
        EXPECT_EQ(c.srcRate, op.srcRate) << c.kind;
        EXPECT_EQ(c.dstRate, op.dstRate) << c.kind;
    }
    // The kinds that read no rates accept null and report success.
    for (DWORD kind : {0u, 1u, 2u, 3u, 4u, 5u, 10u}) {
        BltOpParam op;
        EXPECT_TRUE(ReadBltRates(kind, nullptr, op)) << kind;
    }
}

// The key reaches the keyed copy packed into the source format: a pixel equal to the packed
// key is skipped, its neighbour in colour is drawn.
TEST(BltEntry, KeyedCopyUsesTheSourceKey) {
    // Pixels are given as the bytes written into surface memory.
    struct Case {
        int type;
        DWORD key;
        std::vector<BYTE> keyPixel, otherPixel;
    } cases[] = {
        {RGB565, 0x00FF00FF, {0x1F, 0xF8}, {0x1E, 0xF8}},
        {RGB555, 0x00FF00FF, {0x1F, 0x7C}, {0x1F, 0x7D}},
        {RGB565A4, 0xA0FFFFFF, {0xFF, 0xFF, 0x03, 0x77}, {0xFF, 0x7F, 0x0A, 0x00}},
        {XRGB, 0x00123456, {0x56, 0x34, 0x12, 0x00}, {0x56, 0x34, 0x12, 0x01}},
        {ARGB, 0x00123456, {0x56, 0x34, 0x12, 0x33}, {0x57, 0x34, 0x12, 0xFF}},
        {RGB888, 0x00123456, {0x56, 0x34, 0x12}, {0x56, 0x34, 0x13}},
        {BGR888, 0x00123456, {0x12, 0x34, 0x56}, {0x56, 0x34, 0x12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        Log log;
        TestSurface src(c.type, &log, "src");
        TestSurface dst(c.type, &log, "dst");
        const size_t bpp = size_t(src.info.GetBytesPerPixel());
        // The key pixel becomes pixel 0 and its near neighbour pixel 1.
        std::copy(c.keyPixel.begin(), c.keyPixel.end(), src.bytes.begin());
        std::copy(c.otherPixel.begin(), c.otherPixel.end(), src.bytes.begin() + bpp);
        src.info.SetColorKey(c.key);
        // A 2x1 part copies just those two pixels to the destination's origin.
        RECT part{0, 0, 2, 1};
        BltInfo info{nullptr, nullptr, &part, nullptr, 0};
        const std::vector<BYTE> before = dst.bytes;
        ASSERT_EQ(0, dst.info.Blt(BLT_COPY_KEY, &src.info, &info, nullptr));
        // The keyed pixel is skipped, so the destination's first pixel keeps its fill bytes.
        EXPECT_TRUE(std::equal(before.begin(), before.begin() + bpp, dst.bytes.begin()));
        // Only the first three bytes of the drawn pixel are compared, so the fourth byte of 32-bit
        // pixels goes unchecked. For BGR888, bytes 12 34 56 are skipped and bytes 56 34 12 are
        // drawn, matching the swapped packing in BltKeyPacking.
        EXPECT_TRUE(std::equal(c.otherPixel.begin(),
                               c.otherPixel.begin() + std::min<size_t>(3, bpp),
                               dst.bytes.begin() + bpp));
    }
}

// 1:1 copies between 32-bit surfaces of one type with the plain lock take a short path at the
// entry; it answers, throws and leaves the locks as the general path does.
TEST(BltEntry, ShortCopyPathKeepsTheEntrysAnswersAndLocks) {
    struct Surface32 {
        std::vector<DWORD> pixels;
        CSurfaceInfo info;
        // Each pixel is seed plus i times 0x01010101, so every pixel differs and a misplaced copy
        // shows up.
        Surface32(int w, int h, DWORD seed, ESurfaceType type) : pixels(std::size_t(w) * h) {
            for (std::size_t i = 0; i < pixels.size(); ++i)
                pixels[i] = seed + DWORD(i) * 0x01010101u;
            info.Set(reinterpret_cast<BYTE*>(pixels.data()), w * 4, SIZE{w, h}, type);
        }
    };
    for (ESurfaceType type :
         {SURFACE_XRGB8888, SURFACE_XBGR8888, SURFACE_ARGB8888, SURFACE_ABGR8888}) {
        // Drawn: the source's part lands at the position, clipped, pixels unchanged.
        Surface32 src(5, 4, 0x11223344, type), dst(6, 6, 0, type);
        const std::vector<DWORD> old = dst.pixels;
        // The part covers columns 1 to 4 and rows 1 to 3 of the 5x4 source. Drawn at (3, -1), its
        // first row falls above the destination and its last column past width 6.
        const RECT part{1, 1, 5, 4};
        const POINT at{3, -1};
        BltInfo info{&at, nullptr, &part, nullptr, 0};
        ASSERT_EQ(0, dst.info.Blt(BLT_COPY, &src.info, &info, nullptr));
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 6; ++x) {
                // Destination (x, y) receives source (x-2, y+2) for x 3 to 5 and y 0 to 1. For
                // example, destination (3, 0) takes source (1, 2).
                const bool drawn = x >= 3 && y < 2;
                const DWORD want = drawn ? src.pixels[std::size_t(y + 2) * 5 + (x - 3 + 1)]
                                         : old[std::size_t(y) * 6 + x];
                EXPECT_EQ(want, dst.pixels[std::size_t(y) * 6 + x]) << x << "," << y;
            }
        EXPECT_FALSE(dst.info.IsLocked());
        EXPECT_FALSE(src.info.IsLocked());

        // Outside: 0, nothing written.
        const std::vector<DWORD> before = dst.pixels;
        const POINT far{100, 0};
        BltInfo outside{&far, nullptr, nullptr, nullptr, 0};
        // Position 100 lies past the 6-wide destination, so the blit answers 0 and writes nothing.
        EXPECT_EQ(0, dst.info.Blt(BLT_COPY, &src.info, &outside, nullptr));
        EXPECT_EQ(before, dst.pixels);

        // A source the caller holds locked, or the surface onto itself: the second lock throws.
        ASSERT_EQ(0, src.info.Lock());
        BltInfo whole{};
        EXPECT_ANY_THROW(dst.info.Blt(BLT_COPY, &src.info, &whole, nullptr));
        EXPECT_FALSE(dst.info.IsLocked());
        src.info.Unlock();
        // Drawing the destination onto itself also throws, and leaves it unlocked and unchanged.
        EXPECT_ANY_THROW(dst.info.Blt(BLT_COPY, &dst.info, &whole, nullptr));
        EXPECT_FALSE(dst.info.IsLocked());
        EXPECT_EQ(before, dst.pixels);

        // A source no longer valid: 1, nothing written.
        src.info.Invalidate();
        EXPECT_EQ(1, dst.info.Blt(BLT_COPY, &src.info, &whole, nullptr));
        EXPECT_EQ(before, dst.pixels);
    }
}
