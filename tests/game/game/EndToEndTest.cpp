// The whole game on a copy of the demo tree, run unpaced with the real scene factory and
// scripts, played by a small input driver from the logo through the title, both stages and
// back to the title, then quit: the scene order, the heroine's hit points, the ranking table
// and the save file written at the end. Every wait is counted in frames.
#include "engine/base/FrameTimer.h"
#include "engine/base/ObjectCreater.h"
#include "engine/base/ThreadManager.h"
#include "framework/scenes/SceneManager.h"
#include "game/action/Action.h"
#include "game/game/ClearClock.h"
#include "game/game/GameApp.h"
#include "game/game/GameFrame.h"
#include "game/game/GameInput.h"
#include "game/game/SaveData.h"
#include "game/game/SaveFile.h"
#include "game/game/StageScene.h"
#include "game/title/TitleScene.h"
#include "platform/FileSystem.h"
#include "platform/ScriptedKeyboard.h"
#include "platform/WinTypes.h"
#include "script/ScriptEnvironment.h"
#include "support/AnsweringBox.h"
#include "support/DemoTreeCopy.h"
#include "support/LogCapture.h"
#include "support/Xvfb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

using ArcBolt::Game::CGameFrame;
using ArcBolt::Game::CStageScene;
using Platform::CScriptedKeyboard;

namespace {

// Far more than the run needs (about 2,500 frames): the driver gives up after this many.
constexpr int kFrameBound = 40000;
// Frames on the title before the driver starts a game, and after the return before it quits.
constexpr int kTitleIdle = 20;

// One step of the run as the driver saw it: a scene id, and for a stage its file.
struct SSceneStep {
    int id;
    std::string stage;
    bool operator==(const SSceneStep&) const = default;
};

std::ostream& operator<<(std::ostream& os, const SSceneStep& s) {
    return os << s.id << (s.stage.empty() ? "" : " " + s.stage);
}

struct SRun {
    CScriptedKeyboard* keyboard = nullptr;
    // Written by the application thread; read after it ended.
    std::vector<SSceneStep> scenes;
    std::vector<int> sceneFrames; // the frame at which each scene was first seen
    int frames = 0;
    int heroineHp = 0;      // her full hit points
    int lowestHp = 1 << 30; // her lowest while a stage ran
    int hpAtStage1End = -1; // when stage 1 ended
    int titleRuns = 0;      // times the title reached its running state
    int fullScreenToggles = 0;
    bool gaveUp = false;
    std::atomic<bool> ended{false};
};

// The player: waits out the logo, starts a game on the title (OK on "start", OK on the first
// difficulty), F4 twice on the way; on a stage moves the dialogue on with the attack key, then
// walks right, striking at an enemy just ahead and jumping over the shots; back on the title
// it asks to quit.
class CDriverFrame : public CGameFrame {
public:
    explicit CDriverFrame(SRun* run) : m_run(run) {}

protected:
    void UpdatePass() override {
        if (m_run->frames == 0) GetFrameTimer()->SetFPS(0);
        Drive();
        CGameFrame::UpdatePass();
        Observe();
        ++m_run->frames;
    }

private:
    int SceneId() { return GetSceneManager()->getCurrentSceneId(); }
    Brim::Task::ITaskList* Scene() {
        auto scene = GetSceneManager()->getCurrentScene();
        return scene.IsNull() ? nullptr : scene.Get();
    }

    void Press(const char* key, int frames = 1) {
        m_run->keyboard->PressNext(CScriptedKeyboard::ScanCodeOf(key), frames);
    }

    void Drive() {
        if (m_run->frames >= kFrameBound) {
            if (!m_run->gaveUp) RequestClose();
            m_run->gaveUp = true;
            return;
        }
        Brim::Task::ITaskList* scene = Scene();
        if (auto* title = dynamic_cast<ArcBolt::Title::CTitleScene*>(scene))
            DriveTitle(*title);
        else if (auto* stage = dynamic_cast<CStageScene*>(scene))
            DriveStage(*stage);
        else
            m_wait = 0;
    }

    void DriveTitle(ArcBolt::Title::CTitleScene& title) {
        if (title.getState() != ArcBolt::Title::CTitleScene::kRunning) {
            m_wait = 0;
            return;
        }
        ++m_wait;
        if (m_wait < kTitleIdle) return;
        if (m_run->scenes.size() > 3) {
            // Back from the stages: quit (the question is answered OK).
            if (m_wait == kTitleIdle) Press("ESC");
            return;
        }
        // F4 twice: to full screen and back to the window.
        if (m_run->fullScreenToggles < 2) {
            if (m_wait % 10 == 0) {
                Press("F4");
                ++m_run->fullScreenToggles;
            }
            return;
        }
        // OK every 20 frames: the main menu's first item, then the first difficulty.
        if (m_wait % 20 == 0) Press("Z");
    }

    void DriveStage(CStageScene& stage) {
        ++m_wait;
        if (stage.getState() != CStageScene::kRunning) return;
        ArcBolt::Game::CGameContext& world = stage.getContext();
        ArcBolt::Action::CAction* heroine = world.getAction(1);
        if (!heroine) return;
        // The dialogue and "ready / fight": the attack key now and then moves the lines on.
        if (GetInput()->guard || !heroine->IsValid()) {
            if (m_wait % 15 == 0) Press("Z");
            return;
        }
        const int x = heroine->getCurX(), y = heroine->getCurY();
        bool enemyAhead = false, shotNear = false;
        for (const auto& a : world.GetActions()) {
            if (!world.IsActionActive(a->getID())) continue;
            const int dx = a->getCurX() - x, dy = a->getCurY() - y;
            if (a->getActionKind() == ArcBolt::Action::KIND_ENEMY && dx > -10 && dx < 56 &&
                dy > -60 && dy < 30)
                enemyAhead = true;
            if (a->getActionKind() == ArcBolt::Action::KIND_ENEMY_ATK && dx > -20 && dx < 90 &&
                dy > -40 && dy < 20)
                shotNear = true;
        }
        if (shotNear && m_wait - m_lastJump > 30) {
            Press("RIGHT");
            Press("X");
            m_lastJump = m_wait;
        } else if (enemyAhead && m_wait - m_lastAttack > 18) {
            Press("Z");
            m_lastAttack = m_wait;
        } else if (!enemyAhead) {
            Press("RIGHT");
        }
    }

    // Notes each new scene, and the heroine's hit points while a stage runs.
    void Observe() {
        const int id = SceneId();
        Brim::Task::ITaskList* scene = Scene();
        auto* stage = dynamic_cast<CStageScene*>(scene);
        // A new scene may take the place of the last one in memory: a stage that ended and
        // runs again is a new one too.
        const bool restarted =
            stage && m_lastState == CStageScene::kDone && stage->getState() != CStageScene::kDone;
        m_lastState = stage ? stage->getState() : -1;
        if (scene != m_lastScene || restarted) {
            if (m_lastStage && m_run->scenes.size() == 3) m_run->hpAtStage1End = m_lastHp;
            m_lastScene = scene;
            m_lastStage = stage != nullptr;
            m_run->scenes.push_back({id, stage ? GetScenario().GetCurStageFileName() : ""});
            m_run->sceneFrames.push_back(m_run->frames);
            m_wait = 0;
            m_lastAttack = m_lastJump = -100;
        }
        if (auto* title = dynamic_cast<ArcBolt::Title::CTitleScene*>(scene))
            if (title->getState() == ArcBolt::Title::CTitleScene::kRunning && m_wait == 1)
                ++m_run->titleRuns;
        if (!stage || stage->getState() != CStageScene::kRunning) return;
        if (ArcBolt::Action::CAction* heroine = stage->getContext().getAction(1)) {
            m_run->heroineHp = heroine->getHP();
            m_lastHp = heroine->getCurHP();
            m_run->lowestHp = std::min(m_run->lowestHp, m_lastHp);
        }
    }

    SRun* m_run;
    const void* m_lastScene = nullptr;
    bool m_lastStage = false;
    int m_lastState = -1;
    int m_lastHp = -1;
    int m_wait = 0;
    int m_lastAttack = -100, m_lastJump = -100;
};

class CDriverApp : public ArcBolt::Game::CGameApp {
public:
    explicit CDriverApp(SRun* run) : m_run(run) {}
    void Run() override {
        {
            CDriverFrame frame(m_run);
            frame.Start();
        }
        m_run->ended = true;
    }

private:
    SRun* m_run;
};

std::vector<std::uint8_t> ReadBytes(const std::string& path) {
    const std::string text = TestSupport::ReadFileText(path);
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

TEST(EndToEnd, LogoTitleBothStagesAndBackThenQuit) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    TestSupport::CDemoTreeCopy tree;
    ASSERT_TRUE(tree.IsValid());
    const std::string savePath = tree.Path(ArcBolt::Game::CSaveFile::kFileName);
    // No save file: the game starts from the defaults and writes them.
    ASSERT_FALSE(Platform::PathExists(savePath));
    ArcBolt::Game::CSaveData before;

    CGameFrame::SetScriptEnvironmentMaker(&ArcBolt::Script::CScriptEnvironment::Make);
    TestSupport::CLogCapture log;
    SRun run;
    CScriptedKeyboard keyboard;
    keyboard.Install();
    run.keyboard = &keyboard;
    TestSupport::CAnsweringBox box;
    box.answer = IDOK; // the quit question
    Tamberlo::CObjectCreater::GetInstance().LoadPlugIn("ogg.dll");
    // The day the game enters lies between the days before and after the run.
    const auto dayBefore = ArcBolt::Game::CClearClock::Today();
    auto* app = new CDriverApp(&run);
    ASSERT_EQ(Tamberlo::CThreadManager::StartThread(app), 0);
    // The frame bound ends the run; this wait only guards against a hang (under the test's
    // own time limit, so that a hang still reports what was seen).
    const bool ended = TestSupport::WaitUntil([&] { return run.ended.load(); }, 600000, 20);
    if (!ended) app->Close();
    Tamberlo::CThreadManager::EnsureInstance()->WaitAll();
    CScriptedKeyboard::Uninstall();
    Tamberlo::CObjectCreater::GetInstance().ReleasePlugIn("ogg.dll");
    CGameFrame::SetScriptEnvironmentMaker(nullptr);

    // Only failures count: the debug log (the decoders' notes while they try each format, the
    // picture loader's size note, what the silent audio driver cannot answer) is no fault.
    std::string messages;
    for (const auto& m : log.Failures()) messages += m + "\n";
    SCOPED_TRACE("reported:\n" + messages);
    ASSERT_TRUE(ended) << "the game did not end";
    RecordProperty("frames", run.frames);
    RecordProperty("lowest_hp", run.lowestHp);
    EXPECT_FALSE(run.gaveUp) << "still playing after " << kFrameBound << " frames";
    const std::vector<SSceneStep> want = {
        {Brim::Task::SCENE_ID_LOGO, ""},
        {Brim::Task::SCENE_ID_TITLE, ""},
        {Brim::Task::SCENE_ID_STAGE, "data1/script/stage1.xtal"},
        {Brim::Task::SCENE_ID_STAGE, "data1/script/stage2.xtal"},
        {Brim::Task::SCENE_ID_LOGO, ""},
        {Brim::Task::SCENE_ID_TITLE, ""},
    };
    EXPECT_EQ(run.scenes, want) << "after " << run.frames << " frames";
    EXPECT_EQ(run.titleRuns, 2);
    EXPECT_EQ(box.asked.load(), 1);

    // She was hit, and cleared stage 1 on her feet.
    EXPECT_EQ(run.heroineHp, 8);
    EXPECT_LT(run.lowestHp, run.heroineHp);
    EXPECT_GT(run.hpAtStage1End, 0);

    // The save file written at the end: the full-screen flag follows the last F4 (back to the
    // window); the cleared game entered the ranking of the first difficulty; every other
    // setting is as it was.
    ArcBolt::Game::CSaveData after;
    const std::vector<std::uint8_t> written = ReadBytes(savePath);
    EXPECT_EQ(written.size(), std::size_t(ArcBolt::Game::CSaveData::kStoredSize));
    ASSERT_TRUE(after.FromBytes(written.data(), written.size()));
    EXPECT_EQ(run.fullScreenToggles, 2);
    EXPECT_TRUE(before.fullScreen);
    EXPECT_FALSE(after.fullScreen);
    after.fullScreen = before.fullScreen;
    using ArcBolt::Game::CRankingEntry;
    const CRankingEntry cleared = after.ranking.GetEntry(0, 0);
    const auto dayAfter = ArcBolt::Game::CClearClock::Today();
    const std::pair<int, int> month{cleared.fields[CRankingEntry::kYear],
                                    cleared.fields[CRankingEntry::kMonth]};
    EXPECT_TRUE(month == std::make_pair(dayBefore.year, dayBefore.month) ||
                month == std::make_pair(dayAfter.year, dayAfter.month))
        << month.first << "-" << month.second;
    // The play time: the title's jump to the first stage to the end of the last, give or take
    // the frames between the fades' ends and the scenes seen.
    ASSERT_EQ(run.sceneFrames.size(), want.size());
    const int played = run.sceneFrames[4] - run.sceneFrames[2];
    EXPECT_NEAR(cleared.fields[CRankingEntry::kTime], played * 100 / 60, 10);
    after.ranking.GetEntry(0, 0) = before.ranking.GetEntry(0, 0);
    EXPECT_EQ(after.ToBytes(), before.ToBytes());
    for (const auto& entry : after.ranking.entries)
        EXPECT_EQ(entry.fields, CRankingEntry::kDefaults);

    EXPECT_EQ(messages, "");
}

} // namespace
