// The ending scene jumped to directly: its page, the fades, the key held two updates, and the
// return to the title.
#include "game/game/EndingScene.h"

#include "engine/base/File.h"
#include "framework/definition/ConfigTable.h"
#include "framework/scenes/SceneManager.h"
#include "game/game/GameInput.h"
#include "game/game/SceneFactory.h"
#include "platform/ScriptedKeyboard.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using ArcBolt::Game::CEndingScene;

namespace {

class EndingScene : public ::testing::Test {
protected:
    void SetUp() override {
        m_oldLaunch = Tamberlo::CFile::GetLaunchDir();
        Tamberlo::CFile::SetLaunchDir(std::string(ARCBOLT_SOURCE_DIR) + "/data/");
        Brim::Movie::InitConfigTable();
        ASSERT_EQ(Brim::Movie::LoadConfig("data1/config.xml"), 0);
        m_keyboard.Install();
        m_input = std::make_unique<ArcBolt::Game::CGameInput>();
        m_input->guard = true;
        m_context.input = m_input.get();
        m_manager = std::make_unique<Brim::Task::CSceneManager>(
            Tamberlo::DTL::CRefPtr<Brim::Task::CSceneFactory>(new ArcBolt::Game::CSceneFactory));
        m_manager->JumpScene(Brim::Task::SCENE_ID_ED);
        Frame();
        ASSERT_NE(Ending(), nullptr);
    }
    void TearDown() override {
        m_manager.reset();
        m_input.reset();
        Platform::CScriptedKeyboard::Uninstall();
        Tamberlo::CFile::SetLaunchDir(m_oldLaunch);
    }
    CEndingScene* Ending() {
        if (m_manager->IsEmpty()) return nullptr;
        return dynamic_cast<CEndingScene*>(m_manager->getCurrentScene().Get());
    }
    void Frame() {
        m_context.passFlag = true;
        m_input->Run(m_context);
        m_manager->Run(m_context);
        m_context.passFlag = false;
        m_manager->Run(m_context);
    }
    void Hold(const char* key, int frames) {
        m_keyboard.PressNext(Platform::CScriptedKeyboard::ScanCodeOf(key), frames);
    }
    void FadeEnds() { Ending()->OnFadeEnd(m_context); }

    std::string m_oldLaunch;
    Platform::CScriptedKeyboard m_keyboard;
    std::unique_ptr<ArcBolt::Game::CGameInput> m_input;
    Brim::Task::CTaskContext m_context;
    std::unique_ptr<Brim::Task::CSceneManager> m_manager;
};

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
    EXPECT_FALSE(m_input->guard);
    Frame(); // the key still down reads as pushed
    EXPECT_EQ(Ending()->getState(), CEndingScene::kShowing);
    Frame(); // then as held
    EXPECT_EQ(Ending()->getState(), CEndingScene::kFadingOut);
    EXPECT_TRUE(m_input->guard);
    Frame();
    EXPECT_EQ(Ending()->getState(), CEndingScene::kFadingOut);
    FadeEnds();
    EXPECT_EQ(Ending()->getState(), CEndingScene::kLeaving);
    Frame();
    Frame();
    EXPECT_EQ(m_manager->getCurrentSceneId(), Brim::Task::SCENE_ID_TITLE);
}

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
