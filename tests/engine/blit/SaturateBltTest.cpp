// The saturating add and subtract blits (kinds 2 to 9): whole buffers against the per-pixel
// reference, stated pixel values, and the answers of the blit entry.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "BlitHarness.h"
#include "engine/blit/addsub/BltAdd.h"
#include "engine/graphics/BlendTable.h"

using namespace BlitHarness;

namespace {

const EBltKind kPlainKinds[] = {BLT_ADD, BLT_SUB, BLT_ADD_KEY, BLT_SUB_KEY};
const EBltKind kRateKinds[] = {BLT_ADD_RATE, BLT_SUB_RATE, BLT_ADD_RATE_KEY, BLT_SUB_RATE_KEY};
const int kRates[] = {0, 1, 15, 16, 127, 128, 254, 255};
const int kKeyPercents[] = {0, 50, 100};

bool Keyed(EBltKind kind) {
    return kind == BLT_ADD_KEY || kind == BLT_SUB_KEY || kind == BLT_ADD_RATE_KEY ||
           kind == BLT_SUB_RATE_KEY;
}

// Kinds 8 and 9 serve each type onto itself only.
std::vector<Pair> PairsOf(EBltKind kind) {
    if (kind != BLT_ADD_RATE_KEY && kind != BLT_SUB_RATE_KEY) return StandardPairs();
    std::vector<Pair> out;
    for (ESurfaceType t : {k565, k555, k888, kBGR, kX, kXB, k565A4, k555A4, kA, kAB})
        out.push_back({t, t});
    return out;
}

PixelModel Model(EBltKind kind, const Pair& p, int rate) {
    return [kind, p, rate](const std::uint8_t* s, std::uint8_t* d) {
        Ref::SaturatePixel(kind, p.src, s, p.dst, d, rate);
    };
}

Scenario At(const char* name, POINT pos, RECT part) {
    return {name, true, pos, false, {}, true, part, false, {}, 0};
}
Scenario Stretch(const char* name, POINT pos, RECT part, SIZE size, bool clip = false,
                 RECT clipRect = {}) {
    return {name, true, pos, true, size, true, part, clip, clipRect, 0};
}

// The shared requests, and those that matter here: rows of 1, 2, 3, 8, 9 and 17 pixels at an
// odd and an even x (the 16-bit same-type bodies work in pixel pairs), and stretches 3 -> 9,
// 9 -> 4 and 2:1, whole and clipped on every edge.
const std::vector<Scenario>& SaturateScenarios() {
    static const std::vector<Scenario> all = [] {
        std::vector<Scenario> out = Scenarios();
        static const char* const oddNames[] = {"width 1 at odd x", "width 2 at odd x",
                                               "width 3 at odd x", "width 8 at odd x",
                                               "width 9 at odd x", "width 17 at odd x"};
        static const char* const evenNames[] = {"width 1 at even x", "width 2 at even x",
                                                "width 3 at even x", "width 8 at even x",
                                                "width 9 at even x", "width 17 at even x"};
        const LONG widths[] = {1, 2, 3, 8, 9, 17};
        for (int i = 0; i < 6; ++i) {
            out.push_back(At(oddNames[i], {5, 2}, {2, 1, 2 + widths[i], 5}));
            out.push_back(At(evenNames[i], {4, 3}, {3, 2, 3 + widths[i], 4}));
        }
        out.push_back(Stretch("3 -> 9", {2, 1}, {4, 2, 7, 5}, {9, 9}));
        out.push_back(
            Stretch("3 -> 9 clipped", {-2, -1}, {4, 2, 7, 5}, {9, 9}, true, {1, 1, 5, 6}));
        out.push_back(Stretch("9 -> 4", {3, 3}, {1, 1, 10, 10}, {4, 4}));
        out.push_back(
            Stretch("9 -> 4 clipped", {-1, -2}, {1, 1, 10, 10}, {4, 4}, true, {0, 0, 2, 1}));
        out.push_back(Stretch("2:1 shrink", {1, 2}, {1, 0, 21, 12}, {10, 6}));
        out.push_back(
            Stretch("2:1 shrink clipped", {-3, -1}, {1, 0, 21, 12}, {10, 6}, true, {0, 0, 5, 4}));
        return out;
    }();
    return all;
}

bool Thorough(const Scenario& sc) {
    const std::string name = sc.name;
    return name == "all zero" || name == "width 9 at odd x" ||
           name == "stretched clipped on every edge" || name == "2:1 shrink clipped";
}

class SaturateBlt : public ::testing::Test {
protected:
    void SetUp() override { EnsureBlendTables(); }
};

// One row of pixels of one type in test memory, as a surface description.
struct Row {
    ESurfaceType type;
    std::vector<std::uint8_t> bytes;
    CSurfaceInfo info;

    Row(ESurfaceType t, std::vector<std::uint8_t> b) : type(t), bytes(std::move(b)) {
        const LONG n = LONG(bytes.size()) / GetSurfaceBytesPerPixel(t);
        info.Set(bytes.data(), LONG(bytes.size()), SIZE{n, 1}, t);
    }
};

std::vector<std::uint8_t> Draw(EBltKind kind, ESurfaceType st, std::vector<std::uint8_t> s,
                               ESurfaceType dt, std::vector<std::uint8_t> d, LONG rate = 255,
                               DWORD key = 0) {
    Row src(st, std::move(s)), dst(dt, std::move(d));
    src.info.SetColorKey(key);
    BltInfo info;
    BltParam param = rate;
    EXPECT_EQ(0, dst.info.Blt(kind, &src.info, &info, &param));
    return dst.bytes;
}

using Bytes = std::vector<std::uint8_t>;

Bytes W(int word) {
    return {std::uint8_t(word), std::uint8_t(word >> 8)};
}
Bytes W4(int word, int a, int spare) {
    return {std::uint8_t(word), std::uint8_t(word >> 8), std::uint8_t(a), std::uint8_t(spare)};
}
int Word(const Bytes& b, int i = 0) {
    return b[i * 2] | b[i * 2 + 1] << 8;
}

} // namespace

TEST_F(SaturateBlt, PlainKindsMatchTheReference) {
    std::mt19937 rng(21);
    for (EBltKind kind : kPlainKinds)
        for (const Pair& p : PairsOf(kind))
            for (const Scenario& sc : SaturateScenarios()) {
                RunScenario(kind, p, sc, 0, 0, Keyed(kind), Model(kind, p, 0), rng);
                if (!Keyed(kind) || !Thorough(sc)) continue;
                for (int percent : kKeyPercents)
                    RunScenario(kind, p, sc, 0, 0, true, Model(kind, p, 0), rng, {}, percent);
            }
}

TEST_F(SaturateBlt, RateKindsMatchTheReference) {
    std::mt19937 rng(22);
    for (EBltKind kind : kRateKinds)
        for (const Pair& p : PairsOf(kind))
            for (const Scenario& sc : SaturateScenarios()) {
                const int r = int(rng() % 256) + 0x500; // only the low byte counts
                RunScenario(kind, p, sc, r, 0, Keyed(kind), Model(kind, p, r), rng);
                if (!Thorough(sc)) continue;
                for (int rate : kRates)
                    RunScenario(kind, p, sc, rate, 0, Keyed(kind), Model(kind, p, rate), rng);
                if (!Keyed(kind)) continue;
                for (int percent : kKeyPercents)
                    RunScenario(kind, p, sc, r, 0, true, Model(kind, p, r), rng, {}, percent);
            }
}

// Surfaces without padding, so that 1:1 rows follow each other without gaps.
TEST_F(SaturateBlt, RowsWithoutGapsMatchTheReference) {
    std::mt19937 rng(23);
    const Geometry packed{21, 13, 0, 21, 13, 0};
    for (const Scenario& sc : Scenarios())
        for (EBltKind kind : {BLT_ADD, BLT_SUB, BLT_ADD_RATE, BLT_SUB_RATE})
            for (const Pair& p : StandardPairs()) {
                const int r = int(rng() % 256);
                RunScenario(kind, p, sc, r, 0, false, Model(kind, p, r), rng, packed);
            }
}

TEST_F(SaturateBlt, StatedValues) {
    // RGB565: blue 31 + 1 stays 31 with green unchanged; green 63 + 1 stays 63; red 1 - 2 is 0.
    EXPECT_EQ(0x001F, Word(Draw(BLT_ADD, k565, W(0x0001), k565, W(0x001F))));
    EXPECT_EQ(0x07E0, Word(Draw(BLT_ADD, k565, W(0x0020), k565, W(0x07E0))));
    EXPECT_EQ(0x0041, Word(Draw(BLT_SUB, k565, W(0x1000), k565, W(0x0841))));
    // RGB555 with 16 in every channel, added to itself: 31 everywhere, bit 15 clear.
    EXPECT_EQ(0x7FFF, Word(Draw(BLT_ADD, k555, W(0x4210), k555, W(0x4210))));
    // RGB888 (r, g, b) = (200, 100, 50) and (100, 100, 100).
    EXPECT_EQ(Bytes({150, 200, 255}), Draw(BLT_ADD, k888, {100, 100, 100}, k888, {50, 100, 200}));
    EXPECT_EQ(Bytes({0, 0, 100}), Draw(BLT_SUB, k888, {100, 100, 100}, k888, {50, 100, 200}));
    // XRGB8888 onto itself combines the X bytes modulo 256.
    EXPECT_EQ(0x10, Draw(BLT_ADD, kX, {0, 0, 0, 0x90}, kX, {0, 0, 0, 0x80})[3]);
    EXPECT_EQ(0xF0, Draw(BLT_SUB, kX, {0, 0, 0, 0x20}, kX, {0, 0, 0, 0x10})[3]);
    // ... the rate kinds keep the destination's X byte.
    EXPECT_EQ(Bytes({30, 30, 30, 0x80}),
              Draw(BLT_ADD_RATE, kX, {20, 20, 20, 0x90}, kX, {10, 10, 10, 0x80}, 255));
    // ARGB8888 onto RGB888: alpha 0 adds nothing, 255 the colour, 128 floor(c * 128 / 255).
    EXPECT_EQ(Bytes({1, 2, 3}), Draw(BLT_ADD, kA, {200, 100, 255, 0}, k888, {1, 2, 3}));
    EXPECT_EQ(Bytes({201, 102, 255}), Draw(BLT_ADD, kA, {200, 100, 255, 255}, k888, {1, 2, 3}));
    EXPECT_EQ(Bytes({101, 52, 131}), Draw(BLT_ADD, kA, {200, 100, 255, 128}, k888, {1, 2, 3}));
    // RGB565A4 onto RGB565: alpha 15 adds all, 8 turns 31 into 16 and 63 into 33, 0 nothing;
    // the alpha byte counts by its low four bits.
    EXPECT_EQ(0xFFFF, Word(Draw(BLT_ADD, k565A4, W4(0xFFFF, 15, 0), k565, W(0))));
    EXPECT_EQ(16 << 11 | 33 << 5 | 16, Word(Draw(BLT_ADD, k565A4, W4(0xFFFF, 8, 0), k565, W(0))));
    EXPECT_EQ(16 << 11 | 33 << 5 | 16,
              Word(Draw(BLT_ADD, k565A4, W4(0xFFFF, 0xF8, 0), k565, W(0))));
    EXPECT_EQ(0x1234, Word(Draw(BLT_ADD, k565A4, W4(0xFFFF, 0, 0), k565, W(0x1234))));
    EXPECT_EQ(31 << 10, Word(Draw(BLT_SUB, k555A4, W4(0x7FFF, 0x10, 0), k555, W(0x7C00))));
    // ABGR8888 onto XBGR8888 subtract: red from red, blue from blue, X kept.
    EXPECT_EQ(Bytes({90, 0, 40, 0x33}),
              Draw(BLT_SUB, kAB, {10, 200, 0, 255}, kXB, {100, 50, 40, 0x33}));
    EXPECT_EQ(Bytes({90, 0, 40, 0x33}),
              Draw(BLT_SUB_RATE, kAB, {10, 200, 0, 255}, kXB, {100, 50, 40, 0x33}, 255));
    // ARGB8888 onto ARGB8888: the source alpha is ignored, the destination becomes opaque.
    EXPECT_EQ(Bytes({11, 12, 13, 255}), Draw(BLT_ADD, kA, {10, 10, 10, 0}, kA, {1, 2, 3, 7}));
    EXPECT_EQ(Bytes({1, 2, 3, 255}), Draw(BLT_ADD, kA, {0, 0, 0, 0}, kA, {1, 2, 3, 7}));
    // Alpha and spare bytes of an RGB565A4 destination stay.
    EXPECT_EQ(Bytes({0x1F, 0, 3, 0x5A}), Draw(BLT_ADD, k565, W(0x001F), k565A4, W4(0, 3, 0x5A)));
    // A pure red BGR888 pixel added onto ARGB8888 raises red (byte 2).
    EXPECT_EQ(Bytes({0, 0, 255, 255}), Draw(BLT_ADD_RATE, kBGR, {255, 0, 0}, kA, {0, 0, 0, 0}));

    // Rates on 16-bit sources: 0..15 nothing, 240..255 all, 128 level 8.
    for (LONG rate : {0, 15})
        EXPECT_EQ(0, Word(Draw(BLT_ADD_RATE, k565, W(0xFFFF), k565, W(0), rate))) << rate;
    for (LONG rate : {240, 255})
        EXPECT_EQ(0xFFFF, Word(Draw(BLT_ADD_RATE, k565, W(0xFFFF), k565, W(0), rate))) << rate;
    EXPECT_EQ(16 << 11 | 33 << 5 | 16, Word(Draw(BLT_ADD_RATE, k565, W(0xFFFF), k565, W(0), 128)));
    // Alpha 128 at rate 255 contributes 128 of 255, at rate 128 the weight 64 gives 64.
    EXPECT_EQ(128, Draw(BLT_ADD_RATE, kA, {255, 0, 0, 128}, kX, {0, 0, 0, 0}, 255)[0]);
    EXPECT_EQ(64, Draw(BLT_ADD_RATE, kA, {255, 0, 0, 128}, kX, {0, 0, 0, 0}, 128)[0]);
    // RGB565A4 alpha 8 at rate 255 is weight 128, level 8.
    EXPECT_EQ(16 << 11, Word(Draw(BLT_ADD_RATE, k565A4, W4(0xF800, 8, 0), k565, W(0), 255)));
    // Rate 0 leaves colours but makes an ARGB8888 destination opaque.
    EXPECT_EQ(Bytes({1, 2, 3, 255}), Draw(BLT_SUB_RATE, k888, {9, 9, 9}, kA, {1, 2, 3, 4}, 0));
    // Saturation after scaling: a scaled green of 10 onto 60 stays at 63.
    EXPECT_EQ(63 << 5, Word(Draw(BLT_ADD_RATE, k565, W(10 << 5), k565, W(60 << 5), 255)));
}

// A 16-bit row starting at an odd x: the single first and last pixels get the level of the
// pairs between them, so the row reads the same as at an even x.
TEST_F(SaturateBlt, RateRowDoesNotDependOnItsAlignment) {
    struct Case {
        EBltKind kind;
        ESurfaceType type;
        int source, before, after; // rate 128 is level 8: 31 -> 16, 63 -> 33
    };
    const Case cases[] = {
        {BLT_ADD_RATE, k565, 0xFFFF, 0, 16 << 11 | 33 << 5 | 16},
        {BLT_SUB_RATE, k565, 0xFFFF, 0xFFFF, 15 << 11 | 30 << 5 | 15},
        {BLT_ADD_RATE, k555, 0x7FFF, 0, 16 << 10 | 16 << 5 | 16},
        {BLT_SUB_RATE, k555, 0x7FFF, 0x7FFF, 15 << 10 | 15 << 5 | 15},
    };
    for (const Case& c : cases)
        for (LONG x : {0, 1}) {
            Bytes src, dst;
            for (int i = 0; i < 7; ++i)
                src.insert(src.end(), {BYTE(c.source), BYTE(c.source >> 8)});
            for (int i = 0; i < 9; ++i)
                dst.insert(dst.end(), {BYTE(c.before), BYTE(c.before >> 8)});
            Row s(c.type, src), d(c.type, dst);
            const POINT pos{x, 0};
            BltInfo info;
            info.dstPos = &pos;
            BltParam rate = 128;
            ASSERT_EQ(0, d.info.Blt(c.kind, &s.info, &info, &rate));
            for (int i = 0; i < 9; ++i)
                EXPECT_EQ(i >= x && i < x + 7 ? c.after : c.before, Word(d.bytes, i))
                    << "kind " << c.kind << ", type " << c.type << ", x " << x << ", pixel " << i;
        }
}

TEST_F(SaturateBlt, KeyedKindsSkipTheKeyOnly) {
    // The key, red 0xFF0000, as the source types hold it.
    const DWORD key = 0x00FF0000;
    // RGB565 row of three at an odd x, the middle pixel the key: only the outer ones change.
    {
        Row s(k565, {0x01, 0x00, 0x00, 0xF8, 0x01, 0x00}), d(k565, Bytes(8, 0));
        s.info.SetColorKey(key);
        const POINT pos{1, 0};
        BltInfo info;
        info.dstPos = &pos;
        ASSERT_EQ(0, d.info.Blt(BLT_ADD_KEY, &s.info, &info, nullptr));
        EXPECT_EQ(Bytes({0, 0, 1, 0, 0, 0, 1, 0}), d.bytes);
    }
    // A key pixel leaves an ARGB8888 destination's alpha alone, whatever the source alpha.
    EXPECT_EQ(Bytes({1, 2, 3, 4}),
              Draw(BLT_ADD_KEY, kA, {0, 0, 0xFF, 0x37}, kA, {1, 2, 3, 4}, 0, key | 0x12000000));
    EXPECT_EQ(Bytes({1, 2, 3, 4}),
              Draw(BLT_SUB_RATE_KEY, kA, {0, 0, 0xFF, 0x00}, kA, {1, 2, 3, 4}, 200, key));
    // The key's colour with an X byte of 1 is no key: it is added, X bytes included.
    EXPECT_EQ(Bytes({1, 2, 0xFF, 5}),
              Draw(BLT_ADD_KEY, kX, {0, 0, 0xFF, 1}, kX, {1, 2, 3, 4}, 0, key));
    EXPECT_EQ(Bytes({1, 2, 3, 4}),
              Draw(BLT_ADD_KEY, kX, {0, 0, 0xFF, 0}, kX, {1, 2, 3, 4}, 0, key));
    // RGB565A4 pixels of the key's colour are skipped whatever their alpha; one step away, not.
    EXPECT_EQ(W4(0, 3, 9),
              Draw(BLT_ADD_RATE_KEY, k565A4, W4(0xF800, 15, 0), k565A4, W4(0, 3, 9), 255, key));
    EXPECT_EQ(W4(0xF801, 3, 9),
              Draw(BLT_ADD_RATE_KEY, k565A4, W4(0xF801, 15, 0), k565A4, W4(0, 3, 9), 255, key));
    // Rate 255 with an opaque type gives the keyed add's colours.
    EXPECT_EQ(Draw(BLT_ADD_KEY, kBGR, {9, 200, 77}, kBGR, {100, 100, 100}, 0, key),
              Draw(BLT_ADD_RATE_KEY, kBGR, {9, 200, 77}, kBGR, {100, 100, 100}, 255, key));
}

// Kinds 8 and 9 between two RGB888 surfaces draw, like every other same-type pair, rather than
// answering success with nothing drawn: a blit that claims to have drawn should have drawn.
TEST_F(SaturateBlt, TwoRGB888SurfacesDrawWithRateAndKey) {
    EXPECT_EQ(Bytes({110, 110, 110}),
              Draw(BLT_ADD_RATE_KEY, k888, {100, 100, 100}, k888, {10, 10, 10}, 255, 0xFFFFFF));
    EXPECT_EQ(Bytes({0, 50, 0}),
              Draw(BLT_SUB_RATE_KEY, k888, {100, 50, 100}, k888, {10, 100, 10}, 255, 0xFFFFFF));
}

TEST_F(SaturateBlt, EntryAnswers) {
    Row s(k565, W(0xFFFF)), d(k555, W(0x1234));
    BltInfo info;
    BltParam rate = 255;
    // Types that form no pair: 2, nothing drawn, both unlocked.
    for (EBltKind kind : {BLT_ADD, BLT_SUB, BLT_ADD_KEY, BLT_SUB_KEY, BLT_ADD_RATE, BLT_SUB_RATE,
                          BLT_ADD_RATE_KEY, BLT_SUB_RATE_KEY}) {
        EXPECT_EQ(2, d.info.Blt(kind, &s.info, &info, &rate)) << kind;
        EXPECT_EQ(0x1234, Word(d.bytes));
        EXPECT_FALSE(s.info.IsLocked());
        EXPECT_FALSE(d.info.IsLocked());
    }
    // RGB565A4 onto RGB565 is no pair of the rate-and-key kinds.
    Row a4(k565A4, W4(0xFFFF, 15, 0)), o(k565, W(0x1234));
    EXPECT_EQ(2, o.info.Blt(BLT_ADD_RATE_KEY, &a4.info, &info, &rate));
    EXPECT_EQ(0x1234, Word(o.bytes));
    // PAL8 onto PAL8: 0, nothing drawn.
    Row p1(SURFACE_PAL8, {7}), p2(SURFACE_PAL8, {9});
    EXPECT_EQ(0, p2.info.Blt(BLT_ADD, &p1.info, &info, &rate));
    EXPECT_EQ(9, p2.bytes[0]);
    // The rate kinds need their parameter: 1 without it, nothing drawn.
    Row s2(k565, W(0xFFFF)), d2(k565, W(0));
    for (EBltKind kind : kRateKinds) {
        EXPECT_EQ(1, d2.info.Blt(kind, &s2.info, &info, nullptr)) << kind;
        EXPECT_EQ(0, Word(d2.bytes));
    }
    // A blit clipped away entirely: the body answers 1, the entry 0, nothing drawn.
    const POINT far{50, 50};
    info.dstPos = &far;
    EXPECT_EQ(0, d2.info.Blt(BLT_ADD, &s2.info, &info, nullptr));
    EXPECT_EQ(1, BltAdd_RGB565_RGB565(&s2.info, &d2.info, &info, BltOpParam{}));
    EXPECT_EQ(0, Word(d2.bytes));
    info.dstPos = nullptr;
    EXPECT_EQ(0, BltAdd_RGB565_RGB565(&s2.info, &d2.info, &info, BltOpParam{}));
    EXPECT_EQ(0xFFFF, Word(d2.bytes));
    // A destination that cannot be locked: 1, the source left unlocked.
    d2.info.SetLockCallback(SurfaceLockPtr(new CRefusingSurfaceLock));
    EXPECT_EQ(1, d2.info.Blt(BLT_SUB_RATE_KEY, &s2.info, &info, &rate));
    EXPECT_FALSE(s2.info.IsLocked());
    // A source that cannot be locked: 1, the destination unlocked again.
    Row s3(kX, {1, 2, 3, 0}), d3(kX, {9, 9, 9, 0});
    s3.info.SetLockCallback(SurfaceLockPtr(new CRefusingSurfaceLock));
    EXPECT_EQ(1, d3.info.Blt(BLT_ADD, &s3.info, &info, nullptr));
    EXPECT_FALSE(d3.info.IsLocked());
    EXPECT_EQ(Bytes({9, 9, 9, 0}), d3.bytes);
}
