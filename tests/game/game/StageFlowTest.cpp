// The game frame with the script environment playing a scenario of two fixture stages with
// recorded keys: fade-in, pause and resume, a lost stage played again, the next stage, and
// the logo after the last one.
#include "engine/base/File.h"
#include "support/BuildPaths.h"
#include "engine/base/FrameTimer.h"
#include "engine/base/ThreadManager.h"
#include "framework/scenes/SceneManager.h"
#include "game/game/GameApp.h"
#include "game/game/GameFrame.h"
#include "game/action/Action.h"
#include "game/game/StageScene.h"
#include "game/gui/PauseWindow.h"
#include "platform/ScriptedKeyboard.h"
#include "script/ScriptEnvironment.h"
#include "support/FrameApp.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"
#include "support/Xvfb.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using ArcBolt::Game::CGameFrame;
using ArcBolt::Game::CStageScene;
using ArcBolt::GUI::CPauseWindow;
using Platform::CScriptedKeyboard;

namespace {

// One update pass as seen after it ran.
struct SFrame {
    int sceneId;
    int stage; // 1.. for each stage scene made; 0 outside stages
    int state;
    int gameState;
    int pauseState;
    int fps;
    int actionHp; // of the action with id 1; -1 without one
};

struct SRun {
    CScriptedKeyboard* keyboard = nullptr;
    std::size_t maxFrames = 5000;
    bool pressKeys = true;
    std::atomic<bool> done{false};
    std::vector<SFrame> frames; // written by the app thread until done
};

std::string ReadSource(const std::string& name) {
    std::ifstream in(TestSupport::SourceDir() + "/tests/game/game/stageflow/" + name,
                     std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Presses keys from what it saw in the frame before: pause and resume in the first stage,
// then the jump key (the stage is lost); the attack key in the second (cleared); nothing in
// the third, which ends by itself.
class CFlowFrame : public CGameFrame {
public:
    explicit CFlowFrame(SRun* run) : m_run(run) {}

protected:
    void UpdatePass() override {
        if (m_run->done) return CGameFrame::UpdatePass();
        if (m_run->frames.empty()) {
            GetFrameTimer()->SetFPS(0); // no pacing: as fast as the frames run
            GetSaveData().difficulty = 2;
            GetSceneManager()->JumpScene(Brim::Task::SCENE_ID_STAGE);
        } else if (m_run->pressKeys) {
            Press(m_run->frames.back());
        }
        CGameFrame::UpdatePass();
        Observe();
    }

private:
    void Press(const SFrame& last) {
        int key = 0;
        if (last.state == CStageScene::kRunning) {
            ++m_running;
            if (last.stage == 1 && !m_paused && m_running == 3) key = 0x2E; // C: pause
            if (last.stage == 1 && m_resumed && m_running == 6) key = 0x2D;  // X: jump
            if (last.stage == 2 && m_running == 2) key = 0x2C;               // Z: attack
        } else if (last.state == CStageScene::kPaused && !m_resumed &&
                   last.pauseState == CPauseWindow::kActive) {
            m_paused = m_resumed = true;
            m_running = 0;
            key = 0x2C; // Z: OK on "back to the game"
        }
        if (key) m_run->keyboard->PressNext(key);
    }
    void Observe() {
        SFrame f{GetSceneManager()->getCurrentSceneId(), 0, -1, 0, -1,
                 static_cast<int>(GetFrameTimer()->GetFPS()), -1};
        if (f.sceneId == Brim::Task::SCENE_ID_STAGE) {
            auto* stage =
                dynamic_cast<CStageScene*>(GetSceneManager()->getCurrentScene().GetPointer());
            if (stage) {
                f.state = stage->getState();
                const bool fresh =
                    m_run->frames.empty() || m_run->frames.back().state == CStageScene::kDone;
                if (fresh && f.state == CStageScene::kFadingIn) {
                    ++m_stages;
                    m_running = 0;
                }
                f.stage = m_stages;
                f.gameState = stage->getContext().getGameState();
                if (auto* action = stage->getContext().getAction(1)) f.actionHp = action->getHP();
                if (stage->GetPauseWindow()) f.pauseState = stage->GetPauseWindow()->getState();
            }
        }
        m_run->frames.push_back(f);
        if ((m_stages > 0 && f.sceneId == Brim::Task::SCENE_ID_LOGO) ||
            m_run->frames.size() >= m_run->maxFrames)
            m_run->done = true;
    }

    SRun* m_run;
    int m_stages = 0;
    int m_running = 0;
    bool m_paused = false;
    bool m_resumed = false;
};

// The frames of one stage scene.
std::vector<SFrame> StageFrames(const std::vector<SFrame>& all, int stage) {
    std::vector<SFrame> out;
    for (const SFrame& f : all)
        if (f.stage == stage) out.push_back(f);
    return out;
}

int CountState(const std::vector<SFrame>& frames, int state) {
    int n = 0;
    for (const SFrame& f : frames) n += f.state == state;
    return n;
}

class StageFlow : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        ASSERT_TRUE(m_dir.IsValid());
        WriteFixtures();
        m_launchDir = Tamberlo::CFile::GetLaunchDir();
        Tamberlo::CFile::SetLaunchDir(m_dir.Root() + "/");
        m_keyboard.Install();
        CGameFrame::SetScriptEnvironmentMaker(&ArcBolt::Script::CScriptEnvironment::Make);
    }
    void TearDown() override {
        CGameFrame::SetScriptEnvironmentMaker({});
        CScriptedKeyboard::Uninstall();
        Tamberlo::CFile::SetLaunchDir(m_launchDir);
    }
    void WriteFixtures() {
        m_dir.Write("data1/config.xml", ReadSource("config.xml"));
        m_dir.Write("data1/gui/stage.xml", ReadSource("stage.xml"));
        for (const char* name : {"scenario.xtal", "stage1.xtal", "stage2.xtal", "action.xtal"})
            m_dir.Write(std::string("data1/script/") + name, ReadSource(name));
    }
    // Runs the game frame until the run is done; false when it never was.
    bool Play(SRun& run) {
        run.keyboard = &m_keyboard;
        auto* app = new TestSupport::CFrameApp<CFlowFrame, SRun*>(&run);
        if (Tamberlo::CThreadManager::StartThread(app) != 0) return false;
        const bool finished = TestSupport::WaitUntil([&] { return run.done.load(); }, 120000);
        app->Close();
        Tamberlo::CThreadManager::EnsureInstance()->WaitAll();
        return finished;
    }

    CTempDir m_dir;
    std::string m_launchDir;
    CScriptedKeyboard m_keyboard;
};

TEST_F(StageFlow, ScenarioPlaysStagesRetriesALostOneAndEndsAtTheLogo) {
    SRun run;
    ASSERT_TRUE(Play(run));
    ASSERT_LT(run.frames.size(), run.maxFrames);

    // Three stage scenes: the first stage, the same stage again after it was lost, the second.
    ASSERT_EQ(run.frames.back().sceneId, Brim::Task::SCENE_ID_LOGO);
    const std::vector<SFrame> lost = StageFrames(run.frames, 1);
    const std::vector<SFrame> retried = StageFrames(run.frames, 2);
    const std::vector<SFrame> second = StageFrames(run.frames, 3);
    EXPECT_TRUE(StageFrames(run.frames, 4).empty());
    ASSERT_FALSE(lost.empty());
    ASSERT_FALSE(retried.empty());
    ASSERT_FALSE(second.empty());

    for (const auto* stage : {&lost, &retried, &second}) {
        // The fade-in: 15 frames, the 15th of which ends it; the fiber waits meanwhile.
        EXPECT_EQ(CountState(*stage, CStageScene::kFadingIn), 14);
        EXPECT_EQ(stage->front().gameState, stage == &second ? 2200 : 100);
        EXPECT_EQ((*stage)[13].gameState, stage->front().gameState);
        // The closing fade: 30 frames, then "OnStageFin" and the jump.
        EXPECT_EQ(CountState(*stage, CStageScene::kFinishing), 29);
        EXPECT_EQ(stage->back().state, CStageScene::kDone);
    }
    // Paused and resumed; the fiber did not run while paused.
    int pausedAt = -1;
    for (const SFrame& f : lost) {
        if (f.state == CStageScene::kPaused) {
            if (pausedAt < 0) pausedAt = f.gameState;
            EXPECT_EQ(f.gameState, pausedAt);
        }
    }
    EXPECT_GT(CountState(lost, CStageScene::kPaused), 10);
    EXPECT_GT(pausedAt, 100);
    EXPECT_EQ(lost.back().gameState, -1); // "OnStageFin" ran
    EXPECT_EQ(CountState(retried, CStageScene::kPaused), 0);
    // The second stage saw the difficulty, counted its ten frames and ended by itself; the
    // frame rate it asked for reached the frame's timer.
    EXPECT_EQ(second.back().gameState, 2210);
    EXPECT_EQ(retried.back().fps, 0);
    EXPECT_EQ(second.front().fps, 2000);
    // Its action's own script ran.
    EXPECT_EQ(second.front().actionHp, 77);
    EXPECT_EQ(lost.front().actionHp, -1);
}

// Without "IsStageEnd" every finished stage goes on to the next one, here past the list's end
// to a stage without a script.
TEST_F(StageFlow, AScenarioWithoutIsStageEndGoesOn) {
    m_dir.Write("data1/script/scenario.xtal",
                "stages: [\"data1/script/stage2.xtal\", \"data1/script/stage2.xtal\"];\n"
                "cur: 0;\n"
                "fun getCurStageFileName(){ return stages[cur]; }\n"
                "fun nextStage(){ cur += 1; return cur; }\n");
    SRun run;
    run.maxFrames = 150;
    run.pressKeys = false;
    ASSERT_TRUE(Play(run));
    ASSERT_EQ(run.frames.size(), 150u);
    EXPECT_EQ(StageFrames(run.frames, 1).back().state, CStageScene::kDone);
    EXPECT_EQ(StageFrames(run.frames, 2).back().state, CStageScene::kDone);
    const std::vector<SFrame> third = StageFrames(run.frames, 3);
    ASSERT_FALSE(third.empty());
    EXPECT_EQ(third.back().state, CStageScene::kRunning);
    EXPECT_EQ(third.back().gameState, 0);
    for (const SFrame& f : run.frames) EXPECT_NE(f.sceneId, Brim::Task::SCENE_ID_LOGO);
}

// A scenario or stage file that cannot be read or compiled is reported with its name; the
// stage then runs without a script.
TEST_F(StageFlow, BrokenScriptFilesAreReportedAndTheStageRunsWithoutThem) {
    const struct {
        const char* file;
        const char* text; // null: the file is missing
    } cases[] = {
        {"scenario.xtal", nullptr},
        {"scenario.xtal", "fun getCurStageFileName( { return"},
        {"stage1.xtal", nullptr},
        {"stage1.xtal", "fiber OnStage(c){ yield"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + (c.text ? " broken" : " missing"));
        WriteFixtures();
        const std::string path = m_dir.Path(std::string("data1/script/") + c.file);
        if (c.text)
            m_dir.Write(std::string("data1/script/") + c.file, c.text);
        else
            std::remove(path.c_str());
        TestSupport::CLogCapture log;
        SRun run;
        run.maxFrames = 40;
        run.pressKeys = false;
        ASSERT_TRUE(Play(run));
        bool named = false;
        for (const std::string& m : log.Messages()) named |= m.find(c.file) != std::string::npos;
        EXPECT_TRUE(named);
        ASSERT_EQ(run.frames.size(), 40u);
        EXPECT_EQ(run.frames.back().sceneId, Brim::Task::SCENE_ID_STAGE);
        EXPECT_EQ(run.frames.back().state, CStageScene::kRunning);
        EXPECT_EQ(run.frames.back().gameState, 0); // no script set it
    }
}

} // namespace
