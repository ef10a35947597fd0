// The engine's pixel operations against the independent per-channel reference.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "engine/graphics/BlendTable.h"
#include "engine/graphics/PixelSaturate.h"
#include "engine/graphics/PixelWeighted.h"
#include "support/PixelReference.h"

using namespace Tamberlo;
namespace R = PixelRef;

namespace {

// Picks the reference routine that Reference calls and the parameters it is given.
enum class Family {
    Blend,
    Alpha,
    AlphaOver,
    Mix,
    Add,
    Sub,
    AddAlpha,
    SubAlpha,
    AddRate,
    SubRate,
    AddRateKey,
    SubRateKey
};

// p1 is the rate or first weight, p2 the second weight of Mix, and key the colour key of the key
// families. Each case's lambda reads only the fields its macro passes on.
struct Params {
    BYTE p1, p2;
    DWORD key;
};

// name is printed on a mismatch as "Function(SourceType)". src and dst are the surface types
// handed to the reference, and op calls the engine function on raw bytes.
struct OpCase {
    const char* name;
    Family family;
    int src, dst;
    std::function<void(BYTE*, const BYTE*, const Params&)> op;
};

// Reads a byte buffer as the pixel struct of the named type. Callers pass Pixel4 buffers, which
// are 4 bytes, the size of the widest type here.
#define PX(T, p) (*reinterpret_cast<Pixel_##T*>(p))
#define CPX(T, p) (*reinterpret_cast<const Pixel_##T*>(p))
// OP0, OP1, OP2 and OPK differ only in what they pass after the two pixels: nothing, p1, p1 and
// p2, or p1 and key. The casts and the SURFACE_ constants come from the same S and D, so the
// engine call and the reference always see the same layouts.
#define OP0(FAM, NAME, S, D)                                                                       \
    OpCase {                                                                                       \
#NAME "(" #S ")", Family::FAM, SURFACE_##S, SURFACE_##D,                                   \
            [](BYTE * d, const BYTE* s, const Params&) { NAME(PX(D, d), CPX(S, s)); }              \
    }
#define OP1(FAM, NAME, S, D)                                                                       \
    OpCase {                                                                                       \
#NAME "(" #S ")", Family::FAM, SURFACE_##S, SURFACE_##D,                                   \
            [](BYTE * d, const BYTE* s, const Params& p) { NAME(PX(D, d), CPX(S, s), p.p1); }      \
    }
#define OP2(FAM, NAME, S, D)                                                                       \
    OpCase {                                                                                       \
#NAME "(" #S ")", Family::FAM, SURFACE_##S, SURFACE_##D,                                   \
            [](BYTE * d, const BYTE* s,                                                            \
               const Params& p) { NAME(PX(D, d), CPX(S, s), p.p1, p.p2); }                         \
    }
#define OPK(FAM, NAME, S, D)                                                                       \
    OpCase {                                                                                       \
#NAME "(" #S ")", Family::FAM, SURFACE_##S, SURFACE_##D,                                   \
            [](BYTE * d, const BYTE* s,                                                            \
               const Params& p) { NAME(PX(D, d), CPX(S, s), p.p1, p.key); }                        \
    }

// A function-local static, built on first use and shared by both tests that loop over it.
const std::vector<OpCase>& AllOps() {
    static const std::vector<OpCase> ops = {
        OP1(Blend, PixBlend_RGB888_RGB888, RGB888, RGB888),
        OP1(Blend, PixBlend_BGR888_BGR888, BGR888, BGR888),
        OP1(Blend, PixBlend_XRGB8888_XRGB8888, XRGB8888, XRGB8888),
        OP1(Blend, PixBlend_XBGR8888_XBGR8888, XBGR8888, XBGR8888),
        OP1(Blend, PixBlend_ARGB8888_RGB888, ARGB8888, RGB888),
        OP1(Blend, PixBlend_ABGR8888_BGR888, ABGR8888, BGR888),
        OP1(Blend, PixBlend_ARGB8888_XRGB8888, ARGB8888, XRGB8888),
        OP1(Blend, PixBlend_ABGR8888_XBGR8888, ABGR8888, XBGR8888),
        OP1(Blend, PixBlend_RGB565_RGB565A4, RGB565, RGB565A4),
        OP1(Blend, PixBlend_RGB555_RGB555A4, RGB555, RGB555A4),
        OP1(Blend, PixBlend_RGB888_ARGB8888, RGB888, ARGB8888),
        OP1(Blend, PixBlend_BGR888_ARGB8888, BGR888, ARGB8888),
        OP1(Blend, PixBlend_BGR888_ARGB8888, XBGR8888, ARGB8888),
        OP1(Blend, PixBlend_XRGB8888_ARGB8888, XRGB8888, ARGB8888),
        OP1(Blend, PixBlend_RGB888_ABGR8888, RGB888, ABGR8888),
        OP1(Blend, PixBlend_BGR888_ABGR8888, BGR888, ABGR8888),
        OP1(Blend, PixBlend_BGR888_ABGR8888, XBGR8888, ABGR8888),
        OP1(Blend, PixBlend_XRGB8888_ABGR8888, XRGB8888, ABGR8888),
        OP1(Blend, PixBlend_RGB565A4_RGB565A4, RGB565A4, RGB565A4),
        OP1(Blend, PixBlend_RGB555A4_RGB555A4, RGB555A4, RGB555A4),
        OP1(Blend, PixBlend_ARGB8888_ARGB8888, ARGB8888, ARGB8888),
        OP1(Blend, PixBlend_ABGR8888_ABGR8888, ABGR8888, ABGR8888),

        OP0(Alpha, PixAlpha_ARGB8888_RGB888, ARGB8888, RGB888),
        OP0(Alpha, PixAlpha_ABGR8888_BGR888, ABGR8888, BGR888),
        OP0(Alpha, PixAlpha_ARGB8888_XRGB8888, ARGB8888, XRGB8888),
        OP0(Alpha, PixAlpha_ABGR8888_XBGR8888, ABGR8888, XBGR8888),
        OP0(Alpha, PixAlpha_RGB565_RGB565A4, RGB565, RGB565A4),
        OP0(Alpha, PixAlpha_RGB565_RGB565A4, RGB565, RGB565),
        OP0(Alpha, PixAlpha_RGB555_RGB555A4, RGB555, RGB555A4),
        OP0(Alpha, PixAlpha_RGB555_RGB555A4, RGB555, RGB555),
        OP0(Alpha, PixAlpha_RGB565A4_RGB565A4, RGB565A4, RGB565A4),
        OP0(Alpha, PixAlpha_RGB555A4_RGB555A4, RGB555A4, RGB555A4),

        OP0(AlphaOver, PixAlphaOver_RGB565A4_RGB565A4, RGB565A4, RGB565A4),
        OP0(AlphaOver, PixAlphaOver_RGB555A4_RGB555A4, RGB555A4, RGB555A4),
        OP0(AlphaOver, PixAlphaOver_ARGB8888_ARGB8888, ARGB8888, ARGB8888),
        OP0(AlphaOver, PixAlphaOver_ABGR8888_ABGR8888, ABGR8888, ABGR8888),

        OP2(Mix, PixMix_RGB888_RGB888, RGB888, RGB888),
        OP2(Mix, PixMix_BGR888_BGR888, BGR888, BGR888),
        OP2(Mix, PixMix_XRGB8888_XRGB8888, XRGB8888, XRGB8888),
        OP2(Mix, PixMix_XBGR8888_XBGR8888, XBGR8888, XBGR8888),
        OP2(Mix, PixMix_ARGB8888_RGB888, ARGB8888, RGB888),
        OP2(Mix, PixMix_ABGR8888_BGR888, ABGR8888, BGR888),
        OP2(Mix, PixMix_ARGB8888_XRGB8888, ARGB8888, XRGB8888),
        OP2(Mix, PixMix_ABGR8888_XBGR8888, ABGR8888, XBGR8888),
        OP2(Mix, PixMix_RGB565_RGB565A4, RGB565, RGB565A4),
        OP2(Mix, PixMix_RGB555_RGB555A4, RGB555, RGB555A4),
        OP2(Mix, PixMix_RGB888_ARGB8888, RGB888, ARGB8888),
        OP2(Mix, PixMix_RGB888_ARGB8888, XRGB8888, ARGB8888),
        OP2(Mix, PixMix_BGR888_ARGB8888, BGR888, ARGB8888),
        OP2(Mix, PixMix_BGR888_ARGB8888, XBGR8888, ARGB8888),
        OP2(Mix, PixMix_RGB888_ABGR8888, RGB888, ABGR8888),
        OP2(Mix, PixMix_RGB888_ABGR8888, XRGB8888, ABGR8888),
        OP2(Mix, PixMix_BGR888_ABGR8888, BGR888, ABGR8888),
        OP2(Mix, PixMix_BGR888_ABGR8888, XBGR8888, ABGR8888),
        OP2(Mix, PixMix_RGB565A4_RGB565A4, RGB565A4, RGB565A4),
        OP2(Mix, PixMix_RGB555A4_RGB555A4, RGB555A4, RGB555A4),
        OP2(Mix, PixMix_ARGB8888_ARGB8888, ARGB8888, ARGB8888),
        OP2(Mix, PixMix_ABGR8888_ABGR8888, ABGR8888, ABGR8888),

        OP0(Add, PixAdd_RGB565_RGB565, RGB565, RGB565),
        OP0(Add, PixAdd_RGB565_RGB565A4, RGB565, RGB565A4),
        OP0(Add, PixAdd_RGB565_RGB565A4, RGB565A4, RGB565A4),
        OP0(Add, PixAdd_RGB555_RGB555A4, RGB555, RGB555A4),
        OP0(Add, PixAdd_RGB555_RGB555A4, RGB555A4, RGB555A4),
        OP0(Add, PixAdd_RGB888_ARGB8888, RGB888, ARGB8888),
        OP0(Add, PixAdd_RGB888_ARGB8888, XRGB8888, ARGB8888),
        OP0(Add, PixAdd_RGB888_ARGB8888, ARGB8888, ARGB8888),
        OP0(Add, PixAdd_BGR888_ABGR8888, BGR888, ABGR8888),
        OP0(Add, PixAdd_BGR888_ABGR8888, XBGR8888, ABGR8888),
        OP0(Add, PixAdd_BGR888_ABGR8888, ABGR8888, ABGR8888),
        OP0(Add, PixAdd_BGR888_ARGB8888, BGR888, ARGB8888),
        OP0(Add, PixAdd_BGR888_ARGB8888, XBGR8888, ARGB8888),
        OP0(Add, PixAdd_RGB888_ABGR8888, RGB888, ABGR8888),
        OP0(Add, PixAdd_RGB888_ABGR8888, XRGB8888, ABGR8888),

        OP0(Sub, PixSub_RGB565_RGB565, RGB565, RGB565),
        OP0(Sub, PixSub_RGB888_RGB888, RGB888, RGB888),
        OP0(Sub, PixSub_RGB565_RGB565A4, RGB565, RGB565A4),
        OP0(Sub, PixSub_RGB565_RGB565A4, RGB565A4, RGB565A4),
        OP0(Sub, PixSub_RGB555_RGB555A4, RGB555, RGB555A4),
        OP0(Sub, PixSub_RGB555_RGB555A4, RGB555A4, RGB555A4),
        OP0(Sub, PixSub_RGB888_ARGB8888, RGB888, ARGB8888),
        OP0(Sub, PixSub_RGB888_ARGB8888, XRGB8888, ARGB8888),
        OP0(Sub, PixSub_RGB888_ARGB8888, ARGB8888, ARGB8888),
        OP0(Sub, PixSub_BGR888_ABGR8888, BGR888, ABGR8888),
        OP0(Sub, PixSub_BGR888_ABGR8888, XBGR8888, ABGR8888),
        OP0(Sub, PixSub_BGR888_ABGR8888, ABGR8888, ABGR8888),
        OP0(Sub, PixSub_BGR888_ARGB8888, BGR888, ARGB8888),
        OP0(Sub, PixSub_BGR888_ARGB8888, XBGR8888, ARGB8888),
        OP0(Sub, PixSub_RGB888_ABGR8888, RGB888, ABGR8888),
        OP0(Sub, PixSub_RGB888_ABGR8888, XRGB8888, ABGR8888),
        OP0(Sub, PixSub_ABGR8888_XBGR8888, ABGR8888, XBGR8888),

        OP0(AddAlpha, PixAddAlpha_RGB565A4_RGB565, RGB565A4, RGB565),
        OP0(AddAlpha, PixAddAlpha_ARGB8888_RGB888, ARGB8888, RGB888),
        OP0(AddAlpha, PixAddAlpha_ABGR8888_BGR888, ABGR8888, BGR888),
        OP0(AddAlpha, PixAddAlpha_ARGB8888_XRGB8888, ARGB8888, XRGB8888),
        OP0(AddAlpha, PixAddAlpha_ABGR8888_XBGR8888, ABGR8888, XBGR8888),
        OP0(SubAlpha, PixSubAlpha_ARGB8888_RGB888, ARGB8888, RGB888),
        OP0(SubAlpha, PixSubAlpha_ABGR8888_BGR888, ABGR8888, BGR888),
        OP0(SubAlpha, PixSubAlpha_ARGB8888_XRGB8888, ARGB8888, XRGB8888),
        OP0(SubAlpha, PixSubAlpha_ABGR8888_XBGR8888, ABGR8888, XBGR8888),

        OP1(AddRate, PixAddRate_RGB565_RGB565, RGB565, RGB565),
        OP1(AddRate, PixAddRate_RGB555_RGB555, RGB555, RGB555),
        OP1(AddRate, PixAddRate_RGB555A4_RGB555, RGB555A4, RGB555),
        OP1(AddRate, PixAddRate_RGB888_RGB888, RGB888, RGB888),
        OP1(AddRate, PixAddRate_BGR888_BGR888, BGR888, BGR888),
        OP1(AddRate, PixAddRate_XRGB8888_XRGB8888, XRGB8888, XRGB8888),
        OP1(AddRate, PixAddRate_XBGR8888_XBGR8888, XBGR8888, XBGR8888),
        OP1(SubRate, PixSubRate_RGB565_RGB565, RGB565, RGB565),
        OP1(SubRate, PixSubRate_RGB555_RGB555, RGB555, RGB555),
        OP1(SubRate, PixSubRate_RGB888_RGB888, RGB888, RGB888),
        OP1(SubRate, PixSubRate_BGR888_BGR888, BGR888, BGR888),
        OP1(SubRate, PixSubRate_XRGB8888_XRGB8888, XRGB8888, XRGB8888),
        OP1(SubRate, PixSubRate_XBGR8888_XBGR8888, XBGR8888, XBGR8888),

        OPK(AddRateKey, PixAddRateKey_BGR888_BGR888, BGR888, BGR888),
        OPK(AddRateKey, PixAddRateKey_XRGB8888_XRGB8888, XRGB8888, XRGB8888),
        OPK(AddRateKey, PixAddRateKey_XBGR8888_XBGR8888, XBGR8888, XBGR8888),
        OPK(SubRateKey, PixSubRateKey_XRGB8888_XRGB8888, XRGB8888, XRGB8888),
        OPK(SubRateKey, PixSubRateKey_XBGR8888_XBGR8888, XBGR8888, XBGR8888),
    };
    return ops;
}

// AlphaOver receives only the source type; every AlphaOver case lists equal source and destination
// types.
void Reference(const OpCase& c, BYTE* d, const BYTE* s, const Params& p) {
    switch (c.family) {
    case Family::Blend:
        return R::Blend(c.src, s, c.dst, d, p.p1);
    case Family::Alpha:
        return R::Alpha(c.src, s, c.dst, d);
    case Family::AlphaOver:
        return R::AlphaOver(c.src, s, d);
    case Family::Mix:
        return R::Mix(c.src, s, c.dst, d, p.p1, p.p2);
    case Family::Add:
        return R::Add(c.src, s, c.dst, d);
    case Family::Sub:
        return R::Sub(c.src, s, c.dst, d);
    case Family::AddAlpha:
        return R::AddAlpha(c.src, s, c.dst, d);
    case Family::SubAlpha:
        return R::SubAlpha(c.src, s, c.dst, d);
    case Family::AddRate:
        return R::AddRate(c.src, s, c.dst, d, p.p1);
    case Family::SubRate:
        return R::SubRate(c.src, s, c.dst, d, p.p1);
    case Family::AddRateKey:
        return R::AddRateKey(c.src, s, c.dst, d, p.p1, p.key);
    case Family::SubRateKey:
        return R::SubRateKey(c.src, s, c.dst, d, p.p1, p.key);
    }
}

// Byte values that sit on the edges of 5-, 6- and 8-bit fields and of 4-bit alphas.
const BYTE kEdgeBytes[] = {0x00, 0x01, 0x07, 0x08, 0x0F, 0x10, 0x1F, 0x7F,
                           0x80, 0xE0, 0xF7, 0xF8, 0xFC, 0xFE, 0xFF};
// Rates at both ends and on either side of 16, 32, 128, 224 and 240.
const BYTE kRates[] = {0, 1, 15, 16, 31, 32, 127, 128, 200, 223, 224, 239, 240, 254, 255};

// The engine and the reference both write into 4 bytes, and all 4 are compared. A narrower
// operation that touches bytes past its pixel therefore fails.
struct Pixel4 {
    BYTE b[4];
};

// With edges set, each byte comes from kEdgeBytes; otherwise any byte value can occur.
Pixel4 RandomPixel(std::mt19937& rng, bool edges) {
    Pixel4 p;
    for (BYTE& x : p.b) x = edges ? kEdgeBytes[rng() % std::size(kEdgeBytes)] : BYTE(rng());
    return p;
}

// Each byte is printed as two hex digits and a trailing space, so the failure message can be
// joined without separators.
std::string Hex(const BYTE* p, int n) {
    char buf[16];
    std::string out;
    for (int i = 0; i < n; ++i) {
        std::snprintf(buf, sizeof buf, "%02X ", p[i]);
        out += buf;
    }
    return out;
}

// Runs one operation over random and edge pixels and parameters; reports the first mismatch.
void CheckOp(const OpCase& c, int count) {
    // Every operation starts from the same seed, so its inputs depend only on the iteration and a
    // failure reproduces from the name alone.
    std::mt19937 rng(1234);
    // Used only to print the right number of bytes in a failure.
    const int sn = R::BytesPerPixel(c.src), dn = R::BytesPerPixel(c.dst);
    for (int i = 0; i < count; ++i) {
        // Even iterations use edge bytes and edge rates; odd ones use fully random values.
        const bool edges = i % 2 == 0;
        Pixel4 s = RandomPixel(rng, edges), d = RandomPixel(rng, edges);
        // Every seventh iteration uses equal source and destination bytes. Some operations handle
        // equal colours specially: in BlendStatedValues, equal colours are not written.
        if (i % 7 == 0) std::memcpy(d.b, s.b, 4); // equal pixels
        Params p{kRates[rng() % std::size(kRates)], kRates[rng() % std::size(kRates)], 0};
        // Random iterations replace both rates with any byte; the key is set on the next line in
        // both cases.
        if (!edges) p = {BYTE(rng()), BYTE(rng()), 0};
        // Half the time the key is the source pixel's own value, so the key-skipping path is
        // actually taken.
        p.key = rng() % 2 ? R::Load(c.src, s.b) : DWORD(rng());
        // Every fifth iteration flips the top byte, so a key that matches the source in its low 24
        // bits only checks that all 32 bits are compared.
        if (i % 5 == 0) p.key ^= 0xFF000000; // keys that differ in the top byte only
        // Both outputs start from the same destination pixel: de for the engine and dr for the
        // reference.
        Pixel4 de = d, dr = d;
        c.op(de.b, s.b, p);
        Reference(c, dr.b, s.b, p);
        // Stops at the first mismatch, so a broken operation adds one failure, not thousands.
        if (std::memcmp(de.b, dr.b, 4) != 0) {
            ADD_FAILURE() << c.name << " src " << Hex(s.b, sn) << "dst " << Hex(d.b, dn) << "p "
                          << int(p.p1) << "," << int(p.p2) << " key " << std::hex << p.key
                          << ": engine " << Hex(de.b, dn) << "reference " << Hex(dr.b, dn);
            return;
        }
    }
}

} // namespace

// Sets up the blend tables before any operation runs. Each test makes the call itself, so it can
// run alone.
TEST(PixelOp, EveryOperationMatchesTheReference) {
    EnsureBlendTables();
    for (const OpCase& c : AllOps()) CheckOp(c, 20000);
}

// The DISABLED_ prefix keeps the test out of normal runs; it runs 1000 times the iterations per
// operation.
TEST(PixelOp, DISABLED_EveryOperationMatchesTheReferenceLong) {
    EnsureBlendTables();
    for (const OpCase& c : AllOps()) CheckOp(c, 20000000);
}

// The paired 565 form holds two pixels in 32 bits and must equal two single-pixel reference calls
// on bytes 0-1 and 2-3 with the same rate.
TEST(PixelOp, SubRate565PairEqualsTwoSinglePixels) {
    EnsureBlendTables();
    std::mt19937 rng(7);
    for (int i = 0; i < 100000; ++i) {
        Pixel_RGB565x2 d, s;
        d.SetValue(rng());
        s.SetValue(rng());
        const BYTE rate = BYTE(rng());
        BYTE ref[4];
        std::memcpy(ref, d.bytes, 4);
        R::SubRate(R::T_RGB565, s.bytes, R::T_RGB565, ref, rate);
        R::SubRate(R::T_RGB565, s.bytes + 2, R::T_RGB565, ref + 2, rate);
        PixSubRate_RGB565_RGB565(d, s, rate);
        ASSERT_EQ(std::memcmp(d.bytes, ref, 4), 0) << std::hex << s.Value() << " rate " << rate;
    }
}

// Values stated for single operations.
TEST(PixelOp, StatedValues) {
    EnsureBlendTables();
    // Builds an RGB565 pixel from a 16-bit word.
    auto w565 = [](WORD w) {
        Pixel_RGB565 p;
        p.SetWord(w);
        return p;
    };
    // Each row gives destination, source, the expected add and the expected subtract. First row:
    // red 31 plus 1 clamps at 31 (0xF800); 31 minus 1 is 30 (0xF000). Fourth row: blue 1 minus 2
    // clamps at 0.
    struct Add16 {
        WORD d, s, add, sub;
    } adds[] = {
        {0xF800, 0x0800, 0xF800, 0xF000}, {0x07E0, 0x0020, 0x07E0, 0x07C0},
        {0x001F, 0x0001, 0x001F, 0x001E}, {0x0001, 0x0002, 0x0003, 0x0000},
        {0xFFFF, 0xFFFF, 0xFFFF, 0x0000},
    };
    for (const Add16& c : adds) {
        Pixel_RGB565 d = w565(c.d);
        PixAdd_RGB565_RGB565(d, w565(c.s));
        EXPECT_EQ(d.Word(), c.add);
        d = w565(c.d);
        PixSub_RGB565_RGB565(d, w565(c.s));
        EXPECT_EQ(d.Word(), c.sub);
    }

    // The 565 rate add has sixteen levels: 240..255 add the source whole, 0..15 nothing,
    // 16..31 one fifteenth.
    Pixel_RGB565 black = w565(0);
    PixAddRate_RGB565_RGB565(black, w565(0xFFFF), 255);
    EXPECT_EQ(black.Word(), 0xFFFF);
    black = w565(0);
    PixAddRate_RGB565_RGB565(black, w565(0xFFFF), 15);
    EXPECT_EQ(black.Word(), 0);
    black = w565(0);
    PixAddRate_RGB565_RGB565(black, w565(0xFFFF), 31);
    // Rate 31 takes one fifteenth of each field: 31/15 = 2 for red and blue, 63/15 = 4 for green.
    EXPECT_EQ(black.Word(), 2 << 11 | 4 << 5 | 2);
    Pixel_RGB555 b555;
    b555.SetWord(0);
    Pixel_RGB555 white555;
    white555.SetWord(0x7FFF);
    PixAddRate_RGB555_RGB555(b555, white555, 255);
    EXPECT_EQ(b555.Word(), 0x7FFF);

    // RGB555 add keeps the destination's bit 15.
    Pixel_RGB555 top;
    // 0xFFFF plus white stays 0xFFFF. 0x8000 minus white clears every field but keeps bit 15.
    top.SetWord(0xFFFF);
    PixAddRate_RGB555_RGB555(top, white555, 255);
    EXPECT_EQ(top.Word(), 0xFFFF);
    top.SetWord(0x8000);
    PixSubRate_RGB555_RGB555(top, white555, 255);
    EXPECT_EQ(top.Word(), 0x8000);

    // Alpha 0 adds nothing, alpha 15 the whole colour, alpha 8 turns 31 into 16 and 63 into
    // 33; a high nibble in the alpha byte is dropped.
    Pixel_RGB565A4 a4{{0xFF, 0xFF}, 0, 0};
    Pixel_RGB565 d = w565(0x1234);
    PixAddAlpha_RGB565A4_RGB565(d, a4);
    EXPECT_EQ(d.Word(), 0x1234);
    a4.a = 15;
    d = w565(0);
    PixAddAlpha_RGB565A4_RGB565(d, a4);
    EXPECT_EQ(d.Word(), 0xFFFF);
    a4.a = 8;
    d = w565(0);
    PixAddAlpha_RGB565A4_RGB565(d, a4);
    // Alpha 8 scales each field by 8/15, rounding down: 31 gives 16, 63 gives 33.
    EXPECT_EQ(d.Word(), 16 << 11 | 33 << 5 | 16);
    a4.a = 0xF8;
    d = w565(0);
    PixAddAlpha_RGB565A4_RGB565(d, a4);
    // 0xF8 has low nibble 8, so it gives the same result as alpha 8.
    EXPECT_EQ(d.Word(), 16 << 11 | 33 << 5 | 16);

    // A plain add onto ARGB8888 leaves alpha 255 also for a black source.
    Pixel_ARGB8888 argb{1, 2, 3, 4};
    PixAdd_RGB888_ARGB8888(argb, Pixel_RGB888{0, 0, 0});
    // Byte 3 becomes 0xFF while the colour bytes 1, 2, 3 are unchanged.
    EXPECT_EQ(argb.Value(), 0xFF030201u);

    // Subtract by alpha 0 keeps everything, byte 3 included, in both byte orders.
    Pixel_XRGB8888 x{10, 20, 30, 0x12};
    PixSubAlpha_ARGB8888_XRGB8888(x, Pixel_ARGB8888{200, 200, 200, 0});
    // 0x121E140A is the original bytes 10, 20, 30 and 0x12 read as a little-endian word.
    EXPECT_EQ(x.Value(), 0x121E140Au);
    Pixel_XBGR8888 xb{10, 20, 30, 0x12};
    PixSubAlpha_ABGR8888_XBGR8888(xb, Pixel_ABGR8888{200, 200, 200, 0});
    EXPECT_EQ(xb.Value(), 0x121E140Au);

    // The key is compared with all 32 bits.
    Pixel_XRGB8888 dk{0, 0, 0, 0};
    Pixel_XRGB8888 sk;
    sk.SetValue(0x00112233);
    PixAddRateKey_XRGB8888_XRGB8888(dk, sk, 255, 0x00112233);
    // Source equals the key, so the destination is not touched.
    EXPECT_EQ(dk.Value(), 0u);
    sk.SetValue(0xFF112233);
    PixAddRateKey_XRGB8888_XRGB8888(dk, sk, 255, 0x00112233);
    // Only the top byte differs from the key, so the add happens; the destination's byte 3 stays 0
    // and does not take the source's 0xFF.
    EXPECT_EQ(dk.Value(), 0x00112233u);

    // 24-bit add clamps each channel and keeps byte 3.
    Pixel_XRGB8888 xa;
    xa.SetValue(0x12F0F0F0);
    PixAddRate_XRGB8888_XRGB8888(xa, Pixel_XRGB8888{0x20, 0x20, 0x20, 0x99}, 255);
    // Each channel 0xF0 plus 0x20 gives 0x110, which clamps to 0xFF; byte 3 keeps 0x12, not the
    // source's 0x99.
    EXPECT_EQ(xa.Value(), 0x12FFFFFFu);
}

TEST(PixelOp, BlendStatedValues) {
    EnsureBlendTables();
    // Rate 0 keeps the colour, 255 copies it; XRGB byte 3 becomes 0 unless skipped.
    Pixel_XRGB8888 d{1, 2, 3, 0x44};
    PixBlend_XRGB8888_XRGB8888(d, Pixel_XRGB8888{9, 9, 9, 0x77}, 0);
    // Rate 0 leaves the colour but still sets byte 3 from 0x44 to 0.
    EXPECT_EQ(d.Value(), 0x00030201u);
    d = {1, 2, 3, 0x44};
    PixBlend_XRGB8888_XRGB8888(d, Pixel_XRGB8888{9, 8, 7, 0x77}, 255);
    EXPECT_EQ(d.Value(), 0x00070809u);
    d = {1, 2, 3, 0x44};
    PixBlend_XRGB8888_XRGB8888(d, Pixel_XRGB8888{1, 2, 3, 0x77}, 128);
    EXPECT_EQ(d.Value(), 0x44030201u); // equal colours: nothing written

    // Crossed byte orders compare colours: red 200 / blue 10 onto red 10 / blue 200 blends.
    Pixel_ABGR8888 dst{10, 50, 200, 0};
    // The destination's colour differs from the source's, so at rate 255 the source colour is
    // copied and alpha becomes 255.
    PixBlend_RGB888_ABGR8888(dst, Pixel_RGB888{10, 50, 200}, 255); // b=10, g=50, r=200
    EXPECT_EQ(dst.r, 200);
    EXPECT_EQ(dst.b, 10);
    EXPECT_EQ(dst.a, 255);
    dst = {10, 50, 200, 0};
    PixBlend_RGB888_ABGR8888(dst, Pixel_RGB888{200, 50, 10}, 255); // same colour
    // The bytes are reversed but the colour is the same, so nothing is written and alpha stays 0.
    EXPECT_EQ(dst.a, 0);

    // An ARGB source with alpha 0 keeps the colour and makes an ARGB destination opaque.
    Pixel_ARGB8888 da{1, 2, 3, 4};
    PixBlend_ARGB8888_ARGB8888(da, Pixel_ARGB8888{100, 100, 100, 0}, 255);
    EXPECT_EQ(da.Value(), 0xFF030201u);

    // A4 source alpha 15 at rate 255 weighs 240: pure red over black gives field 29.
    Pixel_RGB565A4 d4{{0, 0}, 3, 0x5A};
    PixBlend_RGB565A4_RGB565A4(d4, Pixel_RGB565A4{{0x00, 0xF8}, 15, 0}, 255);
    // 31 * 240 / 255 = 29.2, so the red field is 29. The alpha and spare bytes keep their values.
    EXPECT_EQ(d4.Word(), 29 << 11);
    EXPECT_EQ(d4.a, 3);
    EXPECT_EQ(d4.spare, 0x5A);

    // Mix wraps: 200 and 200 on channels of 200 give 56.
    Pixel_RGB888 m{200, 200, 200};
    PixMix_RGB888_RGB888(m, Pixel_RGB888{200, 200, 200}, 200, 200);
    // Each weighted product 200*200 scaled to a byte is 156; the sum 312 wraps to 56.
    EXPECT_EQ(m.r, 56);
    // A 16-bit mix onto alpha 0 takes nothing from the destination.
    Pixel_RGB565A4 m4{{0xFF, 0xFF}, 0, 0};
    PixMix_RGB565_RGB565A4(m4, Pixel_RGB565{{0, 0}}, 255, 255);
    // With destination alpha 0 only the black source counts, so every field is 0.
    EXPECT_EQ(m4.Word(), 0);
}

TEST(PixelOp, AlphaOverStatedValues) {
    EnsureBlendTables();
    // The columns are source alpha, destination alpha, source colour, destination colour, then the
    // expected alpha and colour. Fourth row: 128 + 128*127/255 = 128 + 63 = 191.
    struct Case8 {
        BYTE sa, da, sc, dc;
        BYTE ra, rc;
    } cases8[] = {
        {128, 0, 77, 9, 128, 77},
        {0, 255, 77, 9, 255, 9},
        {0, 0, 77, 9, 0, 9},
        {128, 128, 200, 50, 191, 149},
    };
    for (const Case8& c : cases8) {
        Pixel_ARGB8888 d{c.dc, c.dc, c.dc, c.da};
        PixAlphaOver_ARGB8888_ARGB8888(d, Pixel_ARGB8888{c.sc, c.sc, c.sc, c.sa});
        EXPECT_EQ(d.a, c.ra);
        EXPECT_EQ(d.r, c.rc);
    }
    struct Case4 {
        // The columns are source alpha, destination alpha and the expected alpha, all 4-bit.
        // Source 0 over 15 gives 14, as the table states.
        BYTE sa, da, ra;
    } cases4[] = {{0, 15, 14}, {15, 0, 15}, {15, 15, 15}, {8, 8, 11}, {7, 15, 14}};
    for (const Case4& c : cases4) {
        Pixel_RGB565A4 d{{0x34, 0x12}, c.da, 0};
        PixAlphaOver_RGB565A4_RGB565A4(d, Pixel_RGB565A4{{0xFF, 0xFF}, c.sa, 0});
        EXPECT_EQ(d.a, c.ra) << int(c.sa) << " over " << int(c.da);
        // Source alpha 0 must leave the colour word; source alpha 15 must replace it with the
        // source's.
        if (c.sa == 0) {
            EXPECT_EQ(d.Word(), 0x1234);
        }
        if (c.sa == 15) {
            EXPECT_EQ(d.Word(), 0xFFFF);
        }
    }
}

// ---- The bit-parallel forms equal plain per-channel clamping.

namespace {
// The 16-bit saturating forms must equal per-field clamping. The 555 forms get b with bit 15
// cleared, while a keeps its top bit.
void CheckSat16(std::uint32_t a, std::uint32_t b) {
    ASSERT_EQ(SatAdd565(WORD(a), WORD(b)), R::ClampAdd565(a, b)) << std::hex << a << " " << b;
    ASSERT_EQ(SatSub565(WORD(a), WORD(b)), R::ClampSub565(a, b)) << std::hex << a << " " << b;
    const WORD b5 = WORD(b & 0x7FFF);
    ASSERT_EQ(SatAdd555(WORD(a), b5), R::ClampAdd555(a, b5)) << std::hex << a << " " << b;
    ASSERT_EQ(SatSub555(WORD(a), b5), R::ClampSub555(a, b5)) << std::hex << a << " " << b;
}
// The 24-bit forms get b masked to 24 bits, while a keeps its top byte.
void CheckSat32(std::uint32_t a, std::uint32_t b) {
    const std::uint32_t b24 = b & 0xFFFFFF;
    ASSERT_EQ(SatAdd24(a, b24), R::ClampAdd24(a, b24)) << std::hex << a << " " << b;
    ASSERT_EQ(SatSub24(a, b24), R::ClampSub24(a, b24)) << std::hex << a << " " << b;
    // Applies the reference to each 16-bit half and joins the results, so the two-pixel forms must
    // match two independent pixels with no carry across bit 16.
    auto pair = [](std::uint32_t (*f)(std::uint32_t, std::uint32_t), std::uint32_t x,
                   std::uint32_t y) {
        return f(x & 0xFFFF, y & 0xFFFF) | f(x >> 16, y >> 16) << 16;
    };
    ASSERT_EQ(SatAdd565x2(a, b), pair(R::ClampAdd565, a, b)) << std::hex << a << " " << b;
    ASSERT_EQ(SatSub565x2(a, b), pair(R::ClampSub565, a, b)) << std::hex << a << " " << b;
    const std::uint32_t b5 = b & 0x7FFF7FFF;
    ASSERT_EQ(SatAdd555x2(a, b5), pair(R::ClampAdd555, a, b5)) << std::hex << a << " " << b;
    ASSERT_EQ(SatSub555x2(a, b5), pair(R::ClampSub555, a, b5)) << std::hex << a << " " << b;
}
} // namespace

// Sampled first, then every pair of field edges.
TEST(PixelOp, BitParallelSaturationSampled) {
    std::mt19937 rng(99);
    for (int i = 0; i < 300000; ++i) {
        const std::uint32_t a = rng(), b = rng();
        CheckSat16(a & 0xFFFF, b & 0xFFFF);
        CheckSat32(a, b);
    }
    // Every field at its edges.
    const std::uint32_t edges[] = {0x0000, 0x0001, 0x001F, 0x0020, 0x07E0, 0x0800,
                                   0xF800, 0x7C00, 0x03E0, 0x8000, 0xFFFF, 0x7FFF};
    for (std::uint32_t a : edges)
        for (std::uint32_t b : edges) {
            CheckSat16(a, b);
            // The first call repeats each edge in both halves; the second spreads it with the
            // multiply and sets 0xAB in a's top byte.
            CheckSat32(a | a << 16, b | b << 16);
            CheckSat32(a * 0x10101 | 0xAB000000, b * 0x10101);
        }
}

// Exhaustive: every pair of 16-bit pixels, and every pair of bytes in each 24-bit channel
// with the other channels at their edges. Opt-in (ARCBOLT_SLOW_TESTS=1); takes a minute.
TEST(PixelOp, BitParallelSaturationExhaustive) {
    // Skipped unless the environment variable is set; 2^32 pairs make it too slow for normal runs.
    if (!std::getenv("ARCBOLT_SLOW_TESTS")) GTEST_SKIP() << "set ARCBOLT_SLOW_TESTS=1";
    for (std::uint32_t a = 0; a < 65536; ++a)
        for (std::uint32_t b = 0; b < 65536; ++b) CheckSat16(a, b);
    const std::uint32_t others[] = {0x00, 0x01, 0x7F, 0x80, 0xFE, 0xFF};
    for (int shift : {0, 8, 16})
        for (std::uint32_t x : others)
            for (std::uint32_t y : others)
                for (std::uint32_t a = 0; a < 256; ++a)
                    for (std::uint32_t b = 0; b < 256; ++b) {
                        // Every channel except the one under test is set to x (and y for b), and
                        // the tested channel's bytes sweep all 256 values. a always carries 0xC3
                        // in its top byte.
                        const std::uint32_t fill = x * 0x010101 & ~(0xFFu << shift);
                        const std::uint32_t fillB = y * 0x010101 & ~(0xFFu << shift);
                        CheckSat32(0xC3000000 | fill | a << shift, fillB | b << shift);
                    }
}
