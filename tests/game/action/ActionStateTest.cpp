/*
 * Checks CActionState on its own: CopyFrom with flags that choose which motion quantities to keep,
 * conversion between 1/1024-pixel fixed point and pixels or floats, hit rectangle sets and their
 * secondRect flag, refusal of out-of-range indices, and anime ids looked up by name in the
 * context's library. Each test builds fresh states, and MakeSource gives the copy test a source
 * whose copied quantities all hold distinct positive values.
 */
#include "game/action/ActionState.h"

#include "engine/base/Exception.h"
#include "support/GameWorldFakes.h"

#include <gtest/gtest.h>

using namespace ArcBolt::Action;

namespace {

// The copy test fills its destination with negative values, so any positive value found there
// afterwards came from this source.
CActionState MakeSource() {
    CActionState s;
    s.setActionID(9);
    s.velX = 100;
    s.velY = 200;
    s.accX = 300;
    s.accY = 400;
    s.setAnimeID(0, 11);
    s.setAnimeID(1, 12);
    s.setAnimeLayerNo(1, 5);
    s.setHitRect(1, 1, 1, 2, 3, 4);
    s.setHitRectOverlap(0, 7);
    return s;
}

TEST(ActionStateTest, CopyKeepsExactlyTheQuantitiesWhoseResetBitIsSet) {
    // Each case pairs a flag word with the quantities the destination should keep; 15 sets the
    // four low bits and keeps all four.
    const struct {
        int flags;
        bool keepVelX, keepVelY, keepAccX, keepAccY;
    } cases[] = {
        {0, false, false, false, false},
        {RESET_VEL_X | RESET_ACC_X, true, false, true, false},
        {RESET_VEL_Y | RESET_ACC_Y, false, true, false, true},
        {15, true, true, true, true},
    };
    const CActionState source = MakeSource();
    for (const auto& c : cases) {
        CActionState dest;
        dest.velX = -1;
        dest.velY = -2;
        dest.accX = -3;
        dest.accY = -4;
        dest.setHitRect(0, 1, 9, 9, 9, 9); // the flag of set 0 is cleared by the copy
        dest.CopyFrom(source, c.flags);
        EXPECT_EQ(dest.velX, c.keepVelX ? -1 : 100) << c.flags;
        EXPECT_EQ(dest.velY, c.keepVelY ? -2 : 200) << c.flags;
        EXPECT_EQ(dest.accX, c.keepAccX ? -3 : 300) << c.flags;
        EXPECT_EQ(dest.accY, c.keepAccY ? -4 : 400) << c.flags;
        // Everything but the four motion quantities is copied whatever the flags, including both
        // sets' secondRect flags.
        EXPECT_EQ(dest.getActionID(), 9);
        EXPECT_EQ(dest.getAnimeID(0), 11);
        EXPECT_EQ(dest.getAnimeID(1), 12);
        EXPECT_EQ(dest.getAnimeLayerNo(1), 5);
        EXPECT_FALSE(dest.HitSet(0).secondRect);
        EXPECT_TRUE(dest.HitSet(1).secondRect);
        EXPECT_EQ(dest.getHitRectStruct(1, 1).right, 3);
        EXPECT_EQ(dest.getHitRectOverlap(0), 7);
    }
}

TEST(ActionStateTest, PixelAndFloatAccessors) {
    CActionState s;
    // Values are stored in 1/1024 pixel: -1.5f × 1024 = -1536, which reads back as -2 pixels while
    // 1536 reads as 2, so these halves round away from zero; 0.0009f × 1024 ≈ 0.92 becomes 0 and
    // 0.3f × 1024 = 307.2 becomes 307, so the float setters drop the fraction.
    s.setVelXFloat(-1.5f);
    EXPECT_EQ(s.velX, -1536);
    EXPECT_EQ(s.getVelX(), -2);
    s.setVelXFloat(0.0009f);
    EXPECT_EQ(s.velX, 0);
    s.velX = 1536;
    EXPECT_EQ(s.getVelX(), 2);
    s.setAccY(-3);
    EXPECT_EQ(s.accY, -3072);
    s.setAccXFloat(0.3f);
    EXPECT_EQ(s.accX, 307);
    EXPECT_FLOAT_EQ(s.getAccXFloat(), 307.0f / 1024);
}

TEST(ActionStateTest, OnlyTheSecondRectangleTurnsItsFlagOn) {
    CActionState s;
    // Only rectangle index 1 turns the flag on: indices 0 and 2 leave it off, and writing set 0
    // leaves set 1's flag alone.
    s.setHitRect(0, 0, 1, 1, 2, 2);
    s.setHitRect(0, 2, 1, 1, 2, 2);
    EXPECT_FALSE(s.HitSet(0).secondRect);
    s.setHitRectStruct(0, 1, RECT{1, 2, 3, 4});
    EXPECT_TRUE(s.HitSet(0).secondRect);
    EXPECT_FALSE(s.HitSet(1).secondRect);
    // Changing the rectangle through its reference leaves the flag alone.
    s.getHitRectStruct(1, 1).left = 5;
    EXPECT_FALSE(s.HitSet(1).secondRect);
    EXPECT_EQ(s.HitSet(1).rect[1].left, 5);
}

TEST(ActionStateTest, IndicesOutsideThePairsAndSetsAreRefused) {
    CActionState s;
    const CActionState before = s;
    // Valid ranges are pairs 0 and 1, sets 0 and 1, and rectangles 0 to 2; outside them the
    // getters answer -1 or 0 or throw, and the setters change nothing, as the final loop checks
    // against the untouched copy.
    EXPECT_EQ(s.getAnimeID(2), -1);
    EXPECT_EQ(s.getAnimeID(-1), -1);
    s.setAnimeID(5, 3);
    s.setAnimeLayerNo(-1, 3);
    EXPECT_EQ(s.getAnimeLayerNo(2), -1);
    for (int set : {-1, 2, 1000000}) {
        s.setHitRect(set, 0, 1, 2, 3, 4);
        s.setHitRectOverlap(set, 9);
        EXPECT_EQ(s.getHitRectOverlap(set), 0);
        EXPECT_THROW(s.getHitRectStruct(set, 0), Tamberlo::DTL::CIndexOutOfBoundsException);
    }
    for (int rect : {-1, 3}) {
        s.setHitRectStruct(0, rect, RECT{1, 2, 3, 4});
        EXPECT_THROW(s.getHitRectStruct(0, rect), Tamberlo::DTL::CIndexOutOfBoundsException);
    }
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(s.getAnimeID(i), before.getAnimeID(i));
        EXPECT_FALSE(s.HitSet(i).secondRect);
        EXPECT_EQ(s.HitSet(i).overlap, 0);
        for (int r = 0; r < 3; ++r) EXPECT_EQ(s.HitSet(i).rect[r].right, 0);
    }
}

TEST(ActionStateTest, AnimeIdByNameComesFromTheContextLibrary) {
    GameWorldFakes::SWorld world;
    world.library->names["RUN"] = {42, 3, {}};
    CActionState s;
    s.setAnimeIDStr(1, "RUN", world.ctx);
    EXPECT_EQ(s.getAnimeID(1), 42);
    s.setAnimeIDStr(0, "NOPE", world.ctx);
    EXPECT_EQ(s.getAnimeID(0), -1);
    s.setAnimeIDStr(2, "RUN", world.ctx);
    EXPECT_EQ(s.getAnimeID(0), -1);
}

} // namespace
