/*
 * Runs CAction inside a fake game world and checks it frame by frame: defaults, motion in 1/1024
 * pixel, facing, speed limits, saturation, the invulnerability blink, the order of script
 * callbacks, and how a state switch picks, keeps, restarts or positions the shown movie clip.
 * SLoneAction puts one action on the stage; SSwitching adds a symbol file of clips and a fake
 * script, and its SwitchTo records the past state before requesting a switch that takes effect on
 * the next Frame.
 */
#include "game/action/Action.h"

#include "support/GameWorldFakes.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ArcBolt;
using Action::CAction;
using GameWorldFakes::CFakeClip;
using GameWorldFakes::SWorld;

namespace {

// An action on the stage of a world with no land and no other action.
struct SLoneAction : SWorld {
    CAction* action;
    // The action is created, queued for the list and the queue applied, so it is on the stage from
    // the first Frame.
    SLoneAction() {
        action = ctx.createAction(1, Action::KIND_PLAYER, "a");
        ctx.addActionToActionList(1, 0, 0);
        ctx.ApplyPendingListOps();
    }
};

TEST(ActionTest, NewActionDefaults) {
    CAction a;
    EXPECT_EQ(a.getClass(), 0);
    EXPECT_EQ(a.getActionKind(), Action::KIND_NOT_SET);
    EXPECT_EQ(a.getEffectFlag(), Action::EFFECT_NONE);
    EXPECT_EQ(a.getCurActionState().getAnimeID(0), -1);
    EXPECT_FALSE(a.HasScript());
}

TEST(ActionTest, AccelerationFromRestMovesByRoundedVelocity) {
    SLoneAction w;
    w.action->setCurAccXFloat(0.3f);
    ASSERT_EQ(w.action->getCurActionState().accX, 307);
    // Acceleration is added before moving, and the move is the velocity rounded to whole pixels:
    // 307, 614, 921, 1228, 1535, 1842, 2149, 2456 are 0.3 to 2.4 px, which round to 0, 1, 1, 1, 1,
    // 2, 2, 2.
    const int expected[] = {0, 1, 1, 1, 1, 2, 2, 2};
    int last = w.action->getCurX();
    for (int step : expected) {
        w.Frame();
        EXPECT_EQ(w.action->getCurX() - last, step);
        last = w.action->getCurX();
    }
    EXPECT_EQ(w.action->x % 1024, 0); // positions move by whole pixels
}

TEST(ActionTest, FacingLeftMirrorsMovementAndScreenVelocity) {
    SLoneAction w;
    w.action->setMuki(Action::MUKI_LEFT);
    // The Cur setters and getters work in the facing direction, so facing left a set of 2 reads
    // back as -2 and one frame moves the action 2 pixels left.
    w.action->setCurVelX(2);
    w.action->setCurAccX(1);
    EXPECT_EQ(w.action->getCurVelX(), -2);
    EXPECT_EQ(w.action->getCurAccX(), -1);
    EXPECT_FLOAT_EQ(w.action->getCurAccXFloat(), -1.0f);
    w.action->setCurAccX(0);
    w.Frame();
    EXPECT_EQ(w.action->getCurX(), -2);
    w.action->setMuki(7); // refused
    EXPECT_EQ(w.action->getMuki(), Action::MUKI_LEFT);
}

TEST(ActionTest, VelocityLimits) {
    // A limit of -1 leaves its axis alone in every case, while 0 is a real limit. Maxima cap the
    // magnitude at whole pixels keeping the sign (-5.2 becomes -3 px); minima raise it keeping the
    // sign, a velocity that rounds to 0 counting as forward; a velocity already within its limits
    // keeps its fraction (3.4 × 1024 = 3481.6 gives 3481).
    const struct {
        int maxX, maxY, minX, minY;
        float velX, velY;
        int expectVelX, expectVelY; // 1/1024 px after one update
    } cases[] = {
        {3, -1, -1, -1, -5.2f, 0.0f, -3072, 0},
        {-1, -1, 2, -1, 0.0f, 0.0f, 2048, 0},
        {-1, -1, 2, -1, -0.7f, 0.0f, -2048, 0},
        {-1, -1, 2, -1, -0.3f, 0.0f, 2048, 0}, // rounds to 0, becomes forward
        {-1, 4, -1, -1, 9.0f, 9.0f, 9216, 4096},
        {0, -1, -1, -1, 5.0f, 1.0f, 0, 1024},
        {5, -1, -1, -1, 3.4f, 0.0f, 3481, 0}, // inside the limit: the fraction stays
        {-1, -1, -1, 1, 0.0f, -1.2f, 0, -1228},
    };
    for (const auto& c : cases) {
        SLoneAction w;
        w.action->setMaxVel(c.maxX, c.maxY);
        w.action->setMinVel(c.minX, c.minY);
        w.action->setCurVelXFloat(c.velX);
        w.action->setCurVelYFloat(c.velY);
        w.Frame();
        EXPECT_EQ(w.action->getCurActionState().velX, c.expectVelX) << c.velX;
        EXPECT_EQ(w.action->getCurActionState().velY, c.expectVelY) << c.velY;
    }
}

TEST(ActionTest, PositionsSaturateAtTheEdgeOfTheRange) {
    SLoneAction w;
    // 1000 px a frame is 1,024,000 units past a position 1024 short of INT_MAX; the sum clamps
    // instead of wrapping, and so does a velocity pushed by an acceleration of INT_MAX.
    w.action->x = 2147483647 - 1024;
    w.action->setCurVelX(1000);
    w.Frame();
    EXPECT_EQ(w.action->x, 2147483647);
    w.action->getCurActionState().accX = 2147483647;
    w.Frame();
    EXPECT_EQ(w.action->getCurActionState().velX, 2147483647);
}

TEST(ActionTest, InvulnerabilityBlinksAndEndsOpaque) {
    SLoneAction w;
    w.library->names["STAND"] = {5, 3, {}};
    w.action->initSymbolDB("a.xml", w.ctx);
    w.action->getCurActionState().setAnimeID(0, 5);
    w.action->loadCurActionStateMovie(w.ctx);
    auto* clip = dynamic_cast<CFakeClip*>(w.action->GetMovieHolder().getMovie());
    ASSERT_NE(clip, nullptr);

    // The count falls by one a frame, the clip's alpha is 76 for the first two frames and 255
    // after, and when the count reaches 0 the blink ends with the effect flag and counter cleared.
    w.action->setMutekiCount(4);
    EXPECT_TRUE(w.action->IsMuteki());
    EXPECT_EQ(w.action->getEffectFlag(), Action::EFFECT_BLINK);
    const int alphas[] = {76, 76, 255, 255};
    const int counts[] = {3, 2, 1, 0};
    for (int i = 0; i < 4; ++i) {
        w.Frame();
        EXPECT_EQ(w.action->getMutekiCount(), counts[i]) << i;
        if (i < 3) {
            EXPECT_EQ(clip->Alpha(), alphas[i]) << i;
        }
    }
    EXPECT_EQ(clip->Alpha(), 255);
    EXPECT_EQ(w.action->getEffectFlag(), Action::EFFECT_NONE);
    EXPECT_EQ(w.action->getEffectCounter(), 0);
    w.action->setMutekiCount(0);
    EXPECT_EQ(w.action->getEffectFlag(), Action::EFFECT_NONE);
}

TEST(ActionTest, ScriptCallbacksRunInTheirPlaces) {
    SWorld w;
    CAction* a = w.ctx.createAction(3, Action::KIND_ENEMY, "a");
    a->OnInit("enemy.xtal", w.ctx);
    ASSERT_TRUE(a->HasScript());
    GameWorldFakes::CFakeScript* script = w.loader.last;
    // No ApplyPendingListOps here: the Frame puts the queued addition into effect, and the
    // recorded calls show OnReset before OnAction within it.
    w.ctx.addActionToActionList(3, 0, -1);
    w.Frame();
    a->OnArcBolt(true, w.ctx);
    a->changeActionState(4, 5);
    EXPECT_EQ(script->calls,
              (std::vector<std::string>{"OnInit", "OnReset", "OnAction", "OnArcBolt(true)",
                                        "changeActionState(4,5)"}));

    CAction* b = w.ctx.createAction(4, Action::KIND_ENEMY, "b");
    b->OnInit("missing.xtal", w.ctx);
    EXPECT_FALSE(b->HasScript());
    b->changeState(true);
    w.ctx.addActionToActionList(4, 1, -1);
    w.Frame(); // no script: every callback is skipped, the switch still runs
    EXPECT_FALSE(b->IsStateRequest());
}

// An action with a clip per state id and a script that reports the state switched from.
struct SSwitching : SWorld {
    CAction* action;
    GameWorldFakes::CFakeScript* script;
    SSwitching() {
        // Each symbol gives a clip id, a second field and a list whose entries RUN's {4, 4, 4}
        // turn into keyframes starting at 0, 4 and 8; ICON, with 0 in its second field, is the one
        // entry FindMovie does not hold.
        library->files["a.xml"] = {
            {"RUN", {10, 3, {4, 4, 4}}}, {"JUMP", {20, 3, {3, 6}}}, {"ICON", {30, 0, {}}}};
        action = ctx.createAction(1, Action::KIND_PLAYER, "a");
        action->OnInit("a.xtal", ctx);
        script = loader.last;
        action->initSymbolDB("a.xml", ctx);
        action->getCurActionState().setAnimeID(0, 10);
        ctx.addActionToActionList(1, 0, 0);
        ctx.ApplyPendingListOps();
        action->loadCurActionStateMovie(ctx);
    }
    CFakeClip* Shown() { return dynamic_cast<CFakeClip*>(action->GetMovieHolder().getMovie()); }
    void SwitchTo(int clipId) {
        // The script's past state is a full copy, flags 0 keeping nothing of the destination,
        // taken before the new clip id is written.
        script->hasPast = true;
        script->past.CopyFrom(action->getCurActionState(), 0);
        script->pastMuki = action->getMuki();
        action->getCurActionState().setAnimeID(0, clipId);
        action->changeState(true);
    }
};

TEST(ActionTest, MovieMapHoldsOnlyMovieClips) {
    SSwitching w;
    EXPECT_NE(w.action->FindMovie(10), nullptr);
    EXPECT_NE(w.action->FindMovie(20), nullptr);
    EXPECT_EQ(w.action->FindMovie(30), nullptr);
    // A second load keeps the clips already held and the file is read once.
    CFakeClip* run = dynamic_cast<CFakeClip*>(w.action->FindMovie(10));
    w.action->initSymbolDB("a.xml", w.ctx);
    EXPECT_EQ(w.action->FindMovie(10), run);
    EXPECT_EQ(w.library->loads.size(), 1u);
}

TEST(ActionTest, SwitchToTheSameClipKeepsItRunningUnlessForced) {
    SSwitching w;
    for (int i = 0; i < 5; ++i) w.Frame();
    CFakeClip* run = w.Shown();
    ASSERT_EQ(run->id, 10);
    // Switching to the same id keeps the same clip object running, so it goes on from 5 to 6
    // instead of restarting.
    EXPECT_EQ(run->frame, 5);
    w.SwitchTo(10);
    w.Frame();
    EXPECT_EQ(w.Shown(), run);
    EXPECT_EQ(run->frame, 6);

    w.SwitchTo(10);
    w.action->movieForceReset(true);
    w.Frame();
    EXPECT_EQ(w.Shown(), run);
    EXPECT_EQ(run->frame, 0); // reset after this frame's run
}

TEST(ActionTest, SwitchShowsTheNewClipFromItsStartAndCarriesBlinkAlpha) {
    SSwitching w;
    for (int i = 0; i < 5; ++i) w.Frame();
    w.Shown()->setAlpha(76);
    w.SwitchTo(20);
    w.Frame();
    CFakeClip* jump = w.Shown();
    ASSERT_EQ(jump->id, 20);
    EXPECT_EQ(jump->frame, 0);
    // The blink alpha set on the old clip carries over to the new one, which starts at frame 0.
    EXPECT_EQ(jump->Alpha(), 76);

    w.SwitchTo(99); // no clip for this id: nothing shown
    w.Frame();
    EXPECT_EQ(w.Shown(), nullptr);
}

TEST(ActionTest, KeyframeKeepCarriesTheKeyframeStartOver) {
    const struct {
        int framesBefore;
        int layer;
        int expectFrame;
    } cases[] = {
        {9, 0, 8}, // keyframe 2 of RUN starts at frame 8
        {5, 0, 4}, // keyframe 1 starts at 4
        {2, 0, 0}, // keyframe 0: nothing to carry
        {9, 3, 0}, // no such layer
    };
    // After n frames RUN is at frame n; frame 9 lies in the keyframe starting at 8 and frame 5 in
    // the one starting at 4, so the new clip starts there, while a layer number the clip lacks
    // gives 0. The switch uses the flag up.
    for (const auto& c : cases) {
        SSwitching w;
        w.action->getCurActionState().setAnimeLayerNo(0, c.layer);
        for (int i = 0; i < c.framesBefore; ++i) w.Frame();
        w.SwitchTo(20);
        w.action->keyFrameKeep(true);
        w.Frame();
        EXPECT_EQ(w.Shown()->id, 20);
        EXPECT_EQ(w.Shown()->frame, c.expectFrame) << c.framesBefore << " " << c.layer;
        EXPECT_FALSE(w.action->IsKeyFrameKeep());
    }
}

TEST(ActionTest, KeyframeKeepWaitsWhileTheClipIsKept) {
    SSwitching w;
    for (int i = 0; i < 5; ++i) w.Frame();
    w.SwitchTo(10);
    w.action->keyFrameKeep(true);
    w.Frame();
    // Switching to the clip already shown keeps it running, so the keyframe request stays pending
    // for a later switch.
    EXPECT_TRUE(w.action->IsKeyFrameKeep());
    // Both flags: the restart comes last and the carried position is lost.
    w.SwitchTo(20);
    w.action->movieForceReset(true);
    w.Frame();
    EXPECT_EQ(w.Shown()->id, 20);
    EXPECT_EQ(w.Shown()->frame, 0);
}

} // namespace
