// Whole-buffer comparisons of the alpha, blend and mix blits, plain and keyed, with the
// per-pixel reference.
#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

#include "BlitHarness.h"
#include "engine/graphics/BlendTable.h"
#include "support/PixelReference.h"

using namespace BlitHarness;

namespace {

// A 16-bit colour word with every field times k / 15, truncated (bit 15 of RGB555 dropped).
int LevelWord(int type, const std::uint8_t* p, int k) {
    // Each field is scaled and truncated on its own, so two words whose levels sum to at most 15
    // never carry from one field into the next. For example, red 31 at level 8 gives 16 and at
    // level 7 gives 14, a total of 30.
    const PixelRef::Fields f = PixelRef::ReadFields(type, p);
    const int r = PixelRef::Level(f.r, k), g = PixelRef::Level(f.g, k), b = PixelRef::Level(f.b, k);
    return PixelRef::Is565(type) ? (r << 11 | g << 5 | b) : (r << 10 | g << 5 | b);
}

void StoreWord(std::uint8_t* d, int w) {
    d[0] = std::uint8_t(w);
    d[1] = std::uint8_t(w >> 8);
}

bool OpaqueSixteen(const Pair& p) {
    return p.dst == k565 || p.dst == k555;
}

PixelModel AlphaModel(const Pair& p) {
    return [p](const std::uint8_t* s, std::uint8_t* d) {
        if (OpaqueSixteen(p)) {
            // In the A4 sources byte 2 is the alpha byte and only its low four bits count, so 0x1F
            // weighs like 15. The source gets level a and the destination the rest of 15.
            const int a = s[2] & 15;
            StoreWord(d, LevelWord(p.src, s, a) + LevelWord(p.dst, d, 15 - a));
        } else if (p.src == p.dst) {
            PixelRef::AlphaOver(p.src, s, d);
        } else {
            PixelRef::Alpha(p.src, s, p.dst, d);
        }
    };
}

PixelModel BlendModel(const Pair& p, int rate) {
    // The entry reads only the rate's low byte, so the model masks the same way. Callers add 0x300
    // to the rate to check this.
    rate &= 0xFF;
    return [p, rate](const std::uint8_t* s, std::uint8_t* d) {
        if (OpaqueSixteen(p) && p.src == p.dst) {
            // A destination word equal to the source is left as it is. An RGB555 word with bit 15
            // set therefore keeps that bit here, while LevelWord clears it in any word it
            // rebuilds.
            if (s[0] == d[0] && s[1] == d[1]) return;
            // The level is rate / 16: rates 0 to 15 keep the destination, 240 to 255 copy the
            // source, and 128 gives level 8.
            const int l = rate >> 4;
            StoreWord(d, LevelWord(p.dst, d, 15 - l) + LevelWord(p.src, s, l));
        } else if (OpaqueSixteen(p)) {
            // An A4 source onto an opaque 16-bit destination weighs the rate by 16 times its 4-bit
            // alpha. Alpha 15 at rate 255 gives level 15 (a copy), and alpha 0 keeps the
            // destination.
            const int l = PixelRef::Mul(rate, 16 * (s[2] & 15)) >> 4;
            StoreWord(d, LevelWord(p.src, s, l) + LevelWord(p.dst, d, 15 - l));
        } else {
            PixelRef::Blend(p.src, s, p.dst, d, rate);
        }
    };
}

PixelModel MixModel(const Pair& p, int rs, int rd) {
    rs &= 0xFF;
    rd &= 0xFF;
    return [p, rs, rd](const std::uint8_t* s, std::uint8_t* d) {
        if (OpaqueSixteen(p) && p.src == p.dst) {
            // Unlike blend, the two levels are independent, so a field can overflow into its
            // neighbour. StoreWord then keeps only the low 16 bits, which is how white over white
            // at 128/128 becomes 0x0860.
            StoreWord(d, LevelWord(p.src, s, rs >> 4) + LevelWord(p.dst, d, rd >> 4));
        } else if (OpaqueSixteen(p)) {
            const int ls = PixelRef::Mul(rs, 16 * (s[2] & 15)) >> 4;
            // The destination weight is taken as if its alpha were 15: rate 255 gives level 15 and
            // rate 128 gives level 7.
            const int ld = PixelRef::Mul(rd, 240) >> 4;
            StoreWord(d, LevelWord(p.src, s, ls) + LevelWord(p.dst, d, ld));
        } else {
            PixelRef::Mix(p.src, s, p.dst, d, rs, rd);
        }
    };
}

// Each alpha-carrying source goes onto its own type and onto one or two destination types without
// alpha.
std::vector<Pair> AlphaPairs() {
    return {{k565A4, k565}, {k565A4, k565A4}, {k555A4, k555}, {k555A4, k555A4}, {kA, k888},
            {kA, kX},       {kA, kA},         {kAB, kBGR},    {kAB, kXB},       {kAB, kAB}};
}

const int kRates[] = {0, 1, 15, 16, 127, 128, 254, 255};
// The pairs sum to zero, to 255 or to more than 255, or sit at level boundaries such as 16/15 and
// 17/240.
const std::pair<int, int> kRatePairs[] = {{0, 0},     {255, 0}, {0, 255}, {128, 127}, {200, 100},
                                          {128, 128}, {1, 254}, {16, 15}, {255, 255}, {17, 240}};

// Every scenario with one random parameter, and every listed parameter on a 1:1 and a clipped
// stretched request.
bool Thorough(const Scenario& sc) {
    // Only these two scenarios run every listed rate or rate pair; all the others get one random
    // set.
    const std::string name = sc.name;
    return name == "all zero" || name == "stretched clipped on every edge";
}

class WeightedBlt : public ::testing::Test {
protected:
    void SetUp() override { InitBlendTables(); }
};

} // namespace

TEST_F(WeightedBlt, AlphaMatchesTheReference) {
    std::mt19937 rng(11);
    for (const Pair& p : AlphaPairs())
        for (const Scenario& sc : Scenarios())
            RunScenario(BLT_ALPHA, p, sc, 0, 0, false, AlphaModel(p), rng);
}

TEST_F(WeightedBlt, BlendMatchesTheReference) {
    std::mt19937 rng(12);
    for (EBltKind kind : {BLT_BLEND, BLT_BLEND_KEY})
        for (const Pair& p : StandardPairs())
            for (const Scenario& sc : Scenarios()) {
                // The added 0x300 lies above the low byte, so this checks that both the blit and
                // BlendModel ignore it.
                const int r = int(rng() % 256) + 0x300; // only the low byte counts
                RunScenario(kind, p, sc, r, 0, kind == BLT_BLEND_KEY, BlendModel(p, r), rng);
                if (!Thorough(sc)) continue;
                for (int rate : kRates)
                    RunScenario(kind, p, sc, rate, 0, kind == BLT_BLEND_KEY, BlendModel(p, rate),
                                rng);
            }
}

TEST_F(WeightedBlt, MixMatchesTheReference) {
    std::mt19937 rng(13);
    for (EBltKind kind : {BLT_MIX, BLT_MIX_KEY})
        for (const Pair& p : StandardPairs())
            for (const Scenario& sc : Scenarios()) {
                // rd is drawn from 0 to 255 - rs and then lowered by 0x1000, a multiple of 256.
                // Its low byte, the only part that counts, therefore keeps rs + rd within 255 even
                // though the full value is negative: a draw of 5 gives -4091, whose low byte is 5.
                const int rs = int(rng() % 256), rd = int(rng() % (256 - rs)) - 0x1000;
                RunScenario(kind, p, sc, rs, rd, kind == BLT_MIX_KEY, MixModel(p, rs, rd), rng);
                if (!Thorough(sc)) continue;
                for (auto [s, d] : kRatePairs)
                    RunScenario(kind, p, sc, s, d, kind == BLT_MIX_KEY, MixModel(p, s, d), rng);
            }
}

// Surfaces of the same size without padding, so that whole 1:1 rectangles have rows without
// gaps between them.
TEST_F(WeightedBlt, RowsWithoutGapsMatchTheReference) {
    std::mt19937 rng(14);
    const Geometry packed{21, 13, 0, 21, 13, 0};
    for (const Scenario& sc : Scenarios()) {
        for (const Pair& p : AlphaPairs())
            RunScenario(BLT_ALPHA, p, sc, 0, 0, false, AlphaModel(p), rng, packed);
        for (EBltKind kind : {BLT_BLEND, BLT_BLEND_KEY})
            for (const Pair& p : StandardPairs()) {
                const int r = int(rng() % 256);
                RunScenario(kind, p, sc, r, 0, kind == BLT_BLEND_KEY, BlendModel(p, r), rng,
                            packed);
            }
    }
}
