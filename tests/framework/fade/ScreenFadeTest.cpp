/*
 * Drives CScreenFade frame by frame. Frame runs it once with passFlag set as the update pass and
 * once cleared as the draw pass, drawing onto a plane that records each blit. Each test starts
 * FadeOut or FadeIn and checks the blend rate drawn per frame, whether the fade task is still a
 * child, and how often the scene bound through SetNotify gets OnFadeEnd. The tests cover linear
 * rate steps, hiding at clear, restarting mid-fade, a fade colour, a scene deleted before the end,
 * a fade started from the end callback, and an empty draw target.
 */
#include "framework/fade/ScreenFade.h"
#include "engine/graphics/BlendTable.h"
#include "engine/graphics/FastPlane.h"
#include "framework/scenes/SceneBase.h"
#include "framework/tasks/TaskContext.h"

#include <gtest/gtest.h>

#include <vector>

using Brim::Movie::CScreenFade;
using Brim::Task::CContextScene;
using Brim::Task::CTaskContext;
using Brim::Task::CTaskHandle;
using Tamberlo::CFastPlane;
using Tamberlo::IPlane;
using Tamberlo::DTL::CRefPtr;

namespace {

// A memory plane that records every blit drawn onto it, then draws it.
class CRecordingPlane : public CFastPlane {
public:
    // rate is -1 when the blit had no param. whole means no size, source rectangle or clip were
    // given, so Frame can require a single full-surface blend at the origin.
    struct SBlt {
        Tamberlo::EBltKind kind;
        LONG rate;
        bool atOrigin;
        bool whole; // no size, source rectangle or clip
    };
    int Blt(Tamberlo::EBltKind kind, Tamberlo::CSurfaceInfo* src, Tamberlo::BltInfo* info,
            Tamberlo::BltParam* param) override {
        // Records the blit and then forwards it, so the blend still lands on the surface and
        // PixelAt can read the result.
        blts.push_back({kind, param ? *param : -1,
                        info && info->dstPos && info->dstPos->x == 0 && info->dstPos->y == 0,
                        info && !info->dstSize && !info->srcRect && !info->dstClip});
        return CFastPlane::Blt(kind, src, info, param);
    }
    std::vector<SBlt> blts;
};

// Wraps the plane in a CRefPtr, gives it an 800 x 600 XRGB8888 memory surface and clears it to
// black.
CRefPtr<IPlane> MemoryPlane(CFastPlane* plane) {
    CRefPtr<IPlane> holder(plane);
    plane->CreateMemorySurface(800, 600, Tamberlo::SURFACE_XRGB8888);
    plane->SetFillColor(0);
    plane->Clear(nullptr);
    return holder;
}

DWORD PixelAt(IPlane& plane, int x, int y) {
    DWORD v = 0;
    EXPECT_EQ(plane.GetSurfaceInfo()->GetPixel(x, y, v), 0);
    // Masks off the top byte so that only the RGB channels are compared.
    return v & 0xFFFFFF;
}

class CNotified : public CContextScene {
public:
    void OnFadeEnd(CTaskContext&) { ++ends; }
    int ends = 0;
};

struct ScreenFadeTest : ::testing::Test {
    ScreenFadeTest() {
        // The blend tables are set up before any fade is drawn with BLT_BLEND.
        Tamberlo::InitBlendTables();
        target = new CRecordingPlane;
        targetHolder = MemoryPlane(target);
        fade = std::make_unique<CScreenFade>(MemoryPlane(new CFastPlane));
        context.drawTarget = &targetHolder;
        fade->SetNotify(scene.BindHandle(&scene, &CNotified::OnFadeEnd));
    }
    // One frame: the update pass, then the draw pass; answers the rate drawn, -1 for none.
    LONG Frame() {
        context.passFlag = true;
        fade->Run(context);
        context.passFlag = false;
        // Clearing the surface and the log between passes makes the checks and PixelAt see only
        // this draw pass.
        target->Clear(nullptr);
        target->blts.clear();
        fade->Run(context);
        if (target->blts.empty()) return -1;
        EXPECT_EQ(target->blts.size(), 1u);
        EXPECT_EQ(target->blts[0].kind, Tamberlo::BLT_BLEND);
        EXPECT_TRUE(target->blts[0].atOrigin);
        EXPECT_TRUE(target->blts[0].whole);
        return target->blts[0].rate;
    }

    CRecordingPlane* target;
    CRefPtr<IPlane> targetHolder;
    std::unique_ptr<CScreenFade> fade;
    CTaskContext context;
    CNotified scene;
};

// Brings the fade to clear (a new fade starts opaque).
void ClearFade(ScreenFadeTest& t) {
    // FadeIn(1) ends in one update, so the overlay is already hidden at the draw pass. Resetting
    // ends drops that notification from the test's count.
    t.fade->FadeIn(1);
    EXPECT_EQ(t.Frame(), -1);
    t.scene.ends = 0;
}

TEST_F(ScreenFadeTest, FadeOutStepsTheRateUpAndNotifiesOnceAtTheEnd) {
    ClearFade(*this);
    fade->FadeOut(60);
    EXPECT_FALSE(fade->IsIdle());
    for (int i = 1; i <= 60; ++i) {
        // Integer division: frame 1 gives 4, frame 30 gives 127, frame 60 gives 255.
        ASSERT_EQ(Frame(), 255 * i / 60) << "frame " << i;
        EXPECT_EQ(scene.ends, i == 60 ? 1 : 0) << "frame " << i;
    }
    EXPECT_TRUE(fade->IsIdle());
    // Covering: still drawn at full rate, still a child, no second notification.
    EXPECT_EQ(Frame(), 255);
    EXPECT_EQ(fade->getChildren().size(), 1u);
    EXPECT_EQ(scene.ends, 1);
}

TEST_F(ScreenFadeTest, FadeInReachesClearThenHidesAndLeaves) {
    fade->FadeOut(1);
    EXPECT_EQ(Frame(), 255);
    fade->FadeIn(60);
    for (int i = 1; i <= 60; ++i) {
        const LONG rate = Frame();
        if (i < 60) {
            // Frame 1 gives 255 - 4 = 251; frame 59 gives 255 - 250 = 5.
            ASSERT_EQ(rate, 255 - 255 * i / 60) << "frame " << i;
        } else {
            EXPECT_EQ(rate, -1); // invisible after its last update
        }
    }
    // One notification each for FadeOut(1) and FadeIn(60). Reaching clear also removes the fade
    // task from the children.
    EXPECT_EQ(scene.ends, 2);
    EXPECT_TRUE(fade->getChildren().empty());
    EXPECT_EQ(Frame(), -1);
    EXPECT_EQ(scene.ends, 2);
}

TEST_F(ScreenFadeTest, OneStepFadeFromConstructionCoversAtOnce) {
    EXPECT_FALSE(fade->GetFadeTask().IsVisible());
    EXPECT_TRUE(fade->getChildren().empty());
    fade->FadeOut(1);
    // The alpha is already 255 before any frame runs.
    EXPECT_EQ(fade->GetFadeTask().GetAlpha(), 255);
    EXPECT_EQ(Frame(), 255);
    EXPECT_EQ(scene.ends, 1);
}

TEST_F(ScreenFadeTest, NonPositiveStepsEndAtTheFirstUpdate) {
    for (int n : {0, -5}) {
        fade->FadeOut(n);
        EXPECT_EQ(Frame(), 255) << n;
        fade->FadeIn(n);
        EXPECT_EQ(Frame(), -1) << n;
    }
    // Zero and negative counts each end at the first update, so two rounds of out and in give four
    // notifications.
    EXPECT_EQ(scene.ends, 4);
}

TEST_F(ScreenFadeTest, RestartingBeforeAnUpdateStartsFromTheCurrentRateAndAddsOnce) {
    fade->FadeIn(4);
    // A new fade starts opaque, so FadeIn(4) gives 255 - 63 = 192, then 255 - 127 = 128.
    EXPECT_EQ(Frame(), 192);
    EXPECT_EQ(Frame(), 128);
    fade->FadeOut(2);
    fade->FadeOut(2);
    EXPECT_EQ(fade->getChildren().size(), 1u);
    // The second FadeOut adds no second child and starts from 128: 128 + 127 * 1 / 2 = 191. Only
    // the finished FadeOut notifies, so ends is 1.
    EXPECT_EQ(Frame(), 128 + 127 / 2);
    EXPECT_EQ(Frame(), 255);
    EXPECT_EQ(scene.ends, 1);
}

TEST_F(ScreenFadeTest, ColourFadesTheTargetTowardsIt) {
    ClearFade(*this);
    fade->SetColor(0xFFFFFF);
    fade->FadeOut(60);
    for (int i = 0; i < 30; ++i) Frame();
    // The white overlay at rate 127 over black gives 0x7F in each channel.
    EXPECT_EQ(PixelAt(*target, 400, 300), 0x7F7F7Fu); // 255 * 30 / 60 = 127
    for (int i = 30; i < 60; ++i) Frame();
    EXPECT_EQ(PixelAt(*target, 0, 0), 0xFFFFFFu);
    EXPECT_EQ(PixelAt(*target, 799, 599), 0xFFFFFFu);
}

TEST_F(ScreenFadeTest, FadeEndingAfterItsSceneIsGoneNotifiesNobody) {
    auto* gone = new CNotified;
    fade->SetNotify(gone->BindHandle(gone, &CNotified::OnFadeEnd));
    fade->FadeOut(2);
    Frame();
    // The second frame still ends the fade and leaves it idle, although the bound scene is gone.
    delete gone;
    Frame(); // a use after free under the sanitizers if it still called
    EXPECT_TRUE(fade->IsIdle());
}

TEST_F(ScreenFadeTest, FadeStartedByTheEndOfAFadeToClearRuns) {
    struct CChaining : CNotified {
        void OnCleared(CTaskContext&) {
            // The second end is the FadeIn(1) reaching clear; starting FadeOut(2) inside that
            // callback keeps the task a child.
            if (++ends == 2) fadeToStart->FadeOut(2);
        }
        CScreenFade* fadeToStart = nullptr;
    } chaining;
    chaining.fadeToStart = fade.get();
    fade->SetNotify(chaining.BindHandle(&chaining, &CChaining::OnCleared));
    fade->FadeOut(1);
    Frame();
    fade->FadeIn(1);
    // The draw pass in the same frame shows rate 0. Next come 255 * 1 / 2 = 127, then 255, and the
    // third notification.
    EXPECT_EQ(Frame(), 0); // the new fade starts from clear and is still a child
    EXPECT_EQ(fade->getChildren().size(), 1u);
    EXPECT_EQ(Frame(), 127);
    EXPECT_EQ(Frame(), 255);
    EXPECT_EQ(chaining.ends, 3);
}

TEST_F(ScreenFadeTest, EmptyDrawTargetRaises) {
    CRefPtr<IPlane> empty;
    context.drawTarget = &empty;
    fade->FadeOut(1);
    context.passFlag = true;
    // The update pass alone runs without a draw target; only the draw pass throws.
    fade->Run(context);
    context.passFlag = false;
    EXPECT_THROW(fade->Run(context), Tamberlo::DTL::CNullPointerException);
}

} // namespace
