// The ending scene jumped to directly: its page, the fades, the key held two updates, and the
// return to the title.
#include "game/game/EndingScene.h"

#include "game/game/SceneFactory.h"
#include "support/SceneHarness.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using ArcBolt::Game::CEndingScene;

namespace {

// Each test starts on the ending scene itself with the input guard raised. Fade ends are delivered
// by calling OnFadeEnd directly, and the checks below show that harness frames alone leave a fade
// unfinished.
class EndingScene : public ::testing::Test {
protected:
    void SetUp() override {
        m_run.Start(new ArcBolt::Game::CSceneFactory, Brim::Task::SCENE_ID_ED);
        m_run.input->guard = true;
        ASSERT_NE(Ending(), nullptr);
    }
    CEndingScene* Ending() { return m_run.Scene<CEndingScene>(); }
    void Frame() { m_run.Frame(); }
    void Hold(const char* key, int frames) { m_run.Hold(key, frames); }
    void FadeEnds() { Ending()->OnFadeEnd(m_run.context); }

    TestSupport::CSceneHarness m_run;
};

// A key already down when the fade-in ends counts from then on. The first update reads it as
// pushed and the scene keeps showing; the second reads it as held, starts the fade-out and raises
// the guard again. Two updates after kLeaving, the manager is on the title.
TEST_F(EndingScene, KeysCountOnlyOnceTheFadeInEndedAndMustBeHeld) {
    EXPECT_EQ(Ending()->getState(), CEndingScene::kCovering);
    EXPECT_NE(Ending()->findTask(0), nullptr); // the "ED_GUI" page
    FadeEnds();
    EXPECT_EQ(Ending()->getState(), CEndingScene::kFadingIn);
    Hold("Z", 10);
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_EQ(Ending()->getState(), CEndingScene::kFadingIn);
    FadeEnds();
    EXPECT_EQ(Ending()->getState(), CEndingScene::kShowing);
    EXPECT_FALSE(m_run.input->guard);
    Frame(); // the key still down reads as pushed
    EXPECT_EQ(Ending()->getState(), CEndingScene::kShowing);
    Frame(); // then as held
    EXPECT_EQ(Ending()->getState(), CEndingScene::kFadingOut);
    EXPECT_TRUE(m_run.input->guard);
    Frame();
    EXPECT_EQ(Ending()->getState(), CEndingScene::kFadingOut);
    FadeEnds();
    EXPECT_EQ(Ending()->getState(), CEndingScene::kLeaving);
    Frame();
    Frame();
    EXPECT_EQ(m_run.manager->getCurrentSceneId(), Brim::Task::SCENE_ID_TITLE);
}

// The cases share one scene and run in order, six frames each, so the one case that starts the
// fade-out must come last. Z for one update is a tap, C held for five updates is ignored, and X
// held for two leaves.
TEST_F(EndingScene, ATapThePauseKeyOrNoKeyLeaveItShowing) {
    FadeEnds();
    FadeEnds();
    const struct {
        const char* key;
        int frames;
        int state;
    } cases[] = {
        {"Z", 1, CEndingScene::kShowing},
        {"C", 5, CEndingScene::kShowing},
        {nullptr, 0, CEndingScene::kShowing},
        {"X", 2, CEndingScene::kFadingOut},
    };
    for (const auto& c : cases) {
        if (c.key) Hold(c.key, c.frames);
        for (int i = 0; i < 6; ++i) Frame();
        EXPECT_EQ(Ending()->getState(), c.state) << (c.key ? c.key : "none");
    }
}

} // namespace
