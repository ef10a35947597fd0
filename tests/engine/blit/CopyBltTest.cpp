// Whole-buffer comparisons of the copy and colour-keyed copy blits with the reference model.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "BlitHarness.h"
#include "engine/graphics/BlendTable.h"
#include "support/BlitReference.h"

using namespace BlitHarness;

namespace {

// The copy pairs, by source, and the two twins supplied onto ABGR8888.
std::vector<Pair> CopyPairs() {
    // Each entry pairs a source type with the destinations its copy is tested onto. Only the k555
    // row lists SURFACE_PAL8, so that pair is the one that needs the palette table filled in
    // SetUp.
    const std::vector<std::pair<ESurfaceType, std::vector<ESurfaceType>>> bySource = {
        {k565, {k565, k555, k888, kBGR, kX, kXB, k565A4}},
        {k555, {SURFACE_PAL8, k565, k555, k888, kBGR, kX, kXB, k555A4}},
        {k888, {k565, k555, k888, kBGR, kX, kXB, kA, kAB}},
        {kBGR, {k565, k555, k888, kBGR, kX, kXB, kA, kAB}},
        {kX, {k565, k555, k888, kBGR, kX, kXB, kA, kAB}},
        {kXB, {k565, k555, k888, kBGR, kX, kXB, kA, kAB}},
        {k565A4, {k565, k555, k888, kBGR, kX, kXB, k565A4, k555A4, kA, kAB}},
        {k555A4, {k565, k555, k888, kBGR, kX, kXB, k565A4, k555A4, kA, kAB}},
        {kA, {k565, k555, k888, kBGR, kX, kXB, k565A4, k555A4, kA, kAB}},
        {kAB, {k565, k555, k888, kBGR, kX, kXB, k565A4, k555A4, kA, kAB}},
    };
    std::vector<Pair> pairs;
    // Flattens the lists source by source, giving one Pair per listed destination: 7 + 8 + 4×8 +
    // 4×10 = 87 pairs.
    for (const auto& [s, ds] : bySource)
        for (ESurfaceType d : ds) pairs.push_back({s, d});
    return pairs;
}

// A fixed byte for each 15-bit colour. The same function fills the engine's table and serves as
// the reference model's lookup, so both sides map colours onto SURFACE_PAL8 identically. For
// example, Palette(1) = 37 + 0 + 11 = 48, and Palette(100) = 3712, which truncates to 128.
std::uint8_t Palette(int rgb555) {
    return std::uint8_t(rgb555 * 37 + rgb555 / 97 + 11);
}

class CopyBlt : public ::testing::Test {
protected:
    void SetUp() override {
        // Refills all 32768 entries of the shared table before every test, so no test depends on
        // what another left in it.
        for (int i = 0; i < 32768; ++i) Rgb555ToPaletteTable[i] = Palette(i);
    }
};

} // namespace

TEST_F(CopyBlt, EveryPairMatchesTheReference) {
    // A fixed seed makes every scenario's random pixels repeat from run to run.
    std::mt19937 rng(1234);
    for (const Pair& p : CopyPairs()) {
        auto model = [&](const std::uint8_t* s, std::uint8_t* d) {
            Ref::CopyPixel(p.src, s, p.dst, d, Palette);
        };
        for (const Scenario& sc : Scenarios())
            RunScenario(BLT_COPY, p, sc, 0, 0, false, model, rng);
    }
}

TEST_F(CopyBlt, EveryKeyedPairMatchesTheReference) {
    std::mt19937 rng(5678);
    // The keyed blit runs over the harness's StandardPairs rather than the copy list above.
    for (const Pair& p : StandardPairs()) {
        auto model = [&](const std::uint8_t* s, std::uint8_t* d) {
            Ref::CopyPixel(p.src, s, p.dst, d, Palette);
        };
        for (const Scenario& sc : Scenarios())
            RunScenario(BLT_COPY_KEY, p, sc, 0, 0, true, model, rng);
    }
}

// Surfaces of the same size without padding: a whole 1:1 blit has rows that follow each other
// without a gap on both sides.
TEST_F(CopyBlt, RowsWithoutGapsMatchTheReference) {
    std::mt19937 rng(91);
    // Source and destination get the same values, so a whole blit covers two equally shaped
    // buffers.
    const Geometry packed{21, 13, 0, 21, 13, 0};
    for (EBltKind kind : {BLT_COPY, BLT_COPY_KEY})
        for (const Pair& p : kind == BLT_COPY ? CopyPairs() : StandardPairs()) {
            auto model = [&](const std::uint8_t* s, std::uint8_t* d) {
                Ref::CopyPixel(p.src, s, p.dst, d, Palette);
            };
            for (const Scenario& sc : Scenarios())
                RunScenario(kind, p, sc, 0, 0, kind == BLT_COPY_KEY, model, rng, packed);
        }
}
