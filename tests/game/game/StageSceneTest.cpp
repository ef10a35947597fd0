/*
 * Drives CStageScene by hand, with a fake scenario and a fake stage script that both write into
 * one SLog. The fixture installs the scripted keyboard before it makes the game input, then builds
 * the scene and calls OnInit, so every test starts in kFadingIn. Tests end each fade by calling
 * OnFadeEnd directly. A Frame presses an optional key, runs the input once and then runs the scene
 * twice. The fake script's ResumeStage answers true on a chosen resume, and that is how a test
 * makes the stage finish.
 */
#include "game/game/StageScene.h"

#include "game/game/GameFrame.h"
#include "game/game/GameInput.h"
#include "game/gui/HpGage.h"
#include "framework/widgets/Menu.h"
#include "game/gui/PauseWindow.h"
#include "platform/ScriptedKeyboard.h"
#include "support/GameWorldFakes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using ArcBolt::Game::CStageScene;
using GameWorldFakes::CFakeClip;

namespace {

// Shared record of what the scene asked of the scenario and the script. Tests reset it with SLog{}
// between cases. calls keeps names in call order; resumes and nextStages count calls.
struct SLog {
    std::vector<std::string> calls;
    int resumes = 0;
    // -1 never matches a count, so by default the stage never finishes by itself; 1 ends it on the
    // first running frame.
    int endOnResume = -1; // the resume that answers true
    bool died = false;
    bool stageEnd = false;
    int nextStages = 0;
};

// Records every callback name in the log. ResumeStage answers true only when the running count of
// resumes reaches endOnResume. IsKiruneDeath reports the log's died flag.
class CScript : public ArcBolt::Game::IStageScript {
public:
    explicit CScript(SLog& log) : m_log(log) {}
    void Call(const char* name, ArcBolt::Game::CGameContext&) override {
        m_log.calls.push_back(name);
    }
    bool ResumeStage(ArcBolt::Game::CGameContext&) override {
        // The count is incremented first, so with endOnResume 1 the very first resume already
        // returns true.
        return ++m_log.resumes == m_log.endOnResume;
    }
    bool IsKiruneDeath() override { return m_log.died; }

private:
    SLog& m_log;
};

// Always names stage1.xtal and hands out a new CScript on each load. It logs "load <path>" before
// returning, so the load appears ahead of the init callbacks in calls.
class CScenario : public ArcBolt::Game::IStageScenario {
public:
    explicit CScenario(SLog& log) : m_log(log) {}
    std::string GetCurStageFileName() override { return "stage1.xtal"; }
    bool IsStageEnd() override { return m_log.stageEnd; }
    // Counts its calls; the first call returns 1.
    int NextStage() override { return ++m_log.nextStages; }
    std::unique_ptr<ArcBolt::Game::IStageScript> LoadStageScript(const std::string& path) override {
        m_log.calls.push_back("load " + path);
        return std::make_unique<CScript>(m_log);
    }

private:
    SLog& m_log;
};

class StageScene : public ::testing::Test {
protected:
    void SetUp() override {
        m_keyboard.Install();
        m_inputHolder = std::make_unique<ArcBolt::Game::CGameInput>();
        m_context.input = m_inputHolder.get();
        m_scene = std::make_unique<CStageScene>(&m_scenario);
        m_scene->OnInit(m_context);
    }
    void TearDown() override {
        m_scene.reset();
        Platform::CScriptedKeyboard::Uninstall();
    }
    // Queues the key, if any, for the next read. The input runs once with passFlag true, then the
    // scene runs once with it true and once with it false. The flag is left false afterwards.
    void Frame(const char* key = nullptr) {
        if (key) m_keyboard.PressNext(Platform::CScriptedKeyboard::ScanCodeOf(key));
        m_context.passFlag = true;
        m_inputHolder->Run(m_context);
        m_scene->Run(m_context);
        m_context.passFlag = false;
        m_scene->Run(m_context);
    }
    void FadeEnds() { m_scene->OnFadeEnd(m_context); }

    Platform::CScriptedKeyboard m_keyboard;
    SLog m_log;
    CScenario m_scenario{m_log};
    // Made once the scripted keyboard is installed.
    std::unique_ptr<ArcBolt::Game::CGameInput> m_inputHolder;
    Brim::Task::CTaskContext m_context;
    std::unique_ptr<CStageScene> m_scene;
};

TEST_F(StageScene, InitRunsCallbacksInOrderAndFreezesWorldUntilFadeEnds) {
    // OnInit loads the stage script before it runs the three init callbacks.
    EXPECT_EQ(m_log.calls, (std::vector<std::string>{"load stage1.xtal", "OnLandInit",
                                                     "OnActionInit", "OnStageInit"}));
    EXPECT_EQ(m_scene->getState(), CStageScene::kFadingIn);
    EXPECT_FALSE(m_scene->GetGuiLayer().IsValid());
    EXPECT_FALSE(m_scene->GetHpGage(true)->IsValid());
    EXPECT_FALSE(m_scene->GetPauseWindow()->IsVisible());
    // Set by hand so that the fade end can be seen clearing it.
    m_inputHolder->guard = true;
    Frame("C");
    // During the fade-in the script is not resumed, even with the pause key down.
    EXPECT_EQ(m_log.resumes, 0);
    FadeEnds();
    EXPECT_EQ(m_scene->getState(), CStageScene::kRunning);
    EXPECT_TRUE(m_scene->GetGuiLayer().IsValid());
    EXPECT_TRUE(m_scene->GetLayers().GetActionLayer().IsValid());
    EXPECT_FALSE(m_inputHolder->guard);
    // The first running frame resumes the script exactly once.
    Frame();
    EXPECT_EQ(m_log.resumes, 1);
}

TEST_F(StageScene, FinishedStageChoosesNextStep) {
    struct Case {
        bool stageEnd, died;
        int nextStages;
    } cases[] = {{false, false, 1}, {false, true, 0}, {true, false, 0}, {true, true, 0}};
    for (const Case& c : cases) {
        m_log = SLog{};
        m_log.stageEnd = c.stageEnd;
        m_log.died = c.died;
        m_log.endOnResume = 1;
        m_scene = std::make_unique<CStageScene>(&m_scenario);
        m_scene->OnInit(m_context);
        FadeEnds();
        Frame();
        EXPECT_EQ(m_scene->getState(), CStageScene::kFinishing);
        // Finishing raises the input guard; the closing fade's end then calls OnStageFin.
        EXPECT_TRUE(m_inputHolder->guard);
        EXPECT_EQ(m_log.calls.back(), "OnStageInit");
        FadeEnds();
        EXPECT_EQ(m_log.calls.back(), "OnStageFin");
        EXPECT_EQ(m_log.nextStages, c.nextStages) << c.stageEnd << c.died;
        EXPECT_EQ(m_scene->getState(), CStageScene::kDone);
        FadeEnds(); // a later fade end changes nothing
        EXPECT_EQ(m_log.nextStages, c.nextStages);
    }
}

// Only the last stage cleared enters the play time, at the chosen difficulty.
TEST_F(StageScene, TheLastStageClearedEntersThePlayTime) {
    struct Case {
        bool stageEnd, died, enters;
    } cases[] = {{false, false, false}, {true, true, false}, {true, false, true}};
    for (const Case& c : cases) {
        // A new frame for each case. Its difficulty of 1 selects the ranking row that is read
        // below.
        ArcBolt::Game::CGameFrame frame;
        frame.GetSaveData().difficulty = 1;
        m_context.gameFrame = Tamberlo::DTL::CRefPtr<ArcBolt::Game::CGameFrame>(&frame, false);
        m_log = SLog{};
        m_log.stageEnd = c.stageEnd;
        m_log.died = c.died;
        m_log.endOnResume = 1;
        // The clear clock runs 90 ticks before the stage starts.
        frame.GetClearClock().Start();
        for (int i = 0; i < 90; ++i) frame.GetClearClock().Tick();
        m_scene = std::make_unique<CStageScene>(&m_scenario);
        m_scene->OnInit(m_context);
        FadeEnds();
        Frame();
        FadeEnds();
        const auto& ranking = frame.GetSaveData().ranking;
        // 359999 is what an entry holds when no time was entered. Rows 0 and 2 keep it in every
        // case, so only the chosen difficulty's row can change.
        EXPECT_EQ(ranking.GetEntry(1, 0).fields[0], c.enters ? 150 : 359999)
            << c.stageEnd << c.died;
        // The clock stops only when the scenario reports the stage as the last one, and this holds
        // whether the stage was lost or not.
        EXPECT_EQ(frame.GetClearClock().IsRunning(), !c.stageEnd) << c.stageEnd << c.died;
        EXPECT_EQ(ranking.GetEntry(0, 0).fields[0], 359999);
        EXPECT_EQ(ranking.GetEntry(2, 0).fields[0], 359999);
        // The scene is destroyed and the context lets go of the frame before the frame, which is
        // local to this iteration, goes out of scope.
        m_scene.reset();
        m_context.gameFrame = {};
    }
}

TEST_F(StageScene, PauseKeyWinsOverEndingFiberAndPauseEndsWhenWindowCloses) {
    FadeEnds();
    // This would end the stage on its next resume, but the C press pauses first, and the script is
    // not resumed while paused.
    m_log.endOnResume = 1;
    Frame("C");
    ASSERT_EQ(m_scene->getState(), CStageScene::kPaused);
    EXPECT_EQ(m_log.resumes, 0);
    auto* pause = m_scene->GetPauseWindow();
    EXPECT_TRUE(pause->IsValid());
    EXPECT_TRUE(pause->IsVisible());
    EXPECT_EQ(pause->getState(), ArcBolt::GUI::CPauseWindow::kOpening);
    // While the pause window is up, the GUI layer is invalid.
    EXPECT_FALSE(m_scene->GetGuiLayer().IsValid());
    for (int i = 0; i < 30; ++i) Frame();
    EXPECT_EQ(m_scene->getState(), CStageScene::kPaused);
    EXPECT_EQ(m_log.resumes, 0);
    // The menu OK is sent with no element, and then the window is set to kClosed, so the next
    // scene frame sees it closed.
    pause->OnMenu(ArcBolt::GUI::MENU_OK, nullptr);
    pause->setState(ArcBolt::GUI::CPauseWindow::kClosed);
    Frame();
    EXPECT_EQ(m_scene->getState(), CStageScene::kRunning);
    EXPECT_FALSE(pause->IsVisible());
    EXPECT_TRUE(m_scene->GetGuiLayer().IsValid());
    Frame();
    // The first resume runs only now, and because it answers true, the stage moves on to
    // finishing.
    EXPECT_EQ(m_log.resumes, 1);
    EXPECT_EQ(m_scene->getState(), CStageScene::kFinishing);
}

// OK on an element whose ID is kItemTitle switches the scene to kToTitle and raises the input
// guard, without running a frame.
TEST_F(StageScene, PauseMenuTitleItemReturnsToTitle) {
    FadeEnds();
    Frame("C");
    ArcBolt::GUI::CMenuElement title;
    title.setID(ArcBolt::GUI::CPauseWindow::kItemTitle);
    m_scene->GetPauseWindow()->OnMenu(ArcBolt::GUI::MENU_OK, &title);
    EXPECT_EQ(m_scene->getState(), CStageScene::kToTitle);
    EXPECT_TRUE(m_inputHolder->guard);
}

// ReturnToTitle raises the guard and hides the GUI layer. The fade end then finishes the scene and
// never asks the scenario for a next stage.
TEST_F(StageScene, ReturnToTitleFreezesAndEndsAfterFade) {
    FadeEnds();
    m_scene->ReturnToTitle();
    EXPECT_EQ(m_scene->getState(), CStageScene::kToTitle);
    EXPECT_TRUE(m_inputHolder->guard);
    EXPECT_FALSE(m_scene->GetGuiLayer().IsValid());
    FadeEnds();
    EXPECT_EQ(m_scene->getState(), CStageScene::kDone);
    EXPECT_EQ(m_log.nextStages, 0);
}

TEST_F(StageScene, ClipsShowOnceAndHideByIdentity) {
    auto* ready = new CFakeClip(1);
    auto* closing = new CFakeClip(2);
    auto* opening = new CFakeClip(3);
    // The scene owns the three clips from here on, as the count at the end shows.
    m_scene->SetClips(ready, closing, opening);
    // Counts how many times a task appears among the GUI layer's children, so a clip added twice
    // would count as 2.
    auto count = [this](Brim::Task::ITaskBase* task) {
        int n = 0;
        for (auto* child : m_scene->GetGuiLayer().getChildren()) n += child == task;
        return n;
    };
    m_scene->ShowReadyFight(m_context);
    m_scene->ShowReadyFight(m_context);
    EXPECT_EQ(count(ready), 1);
    // Showing twice adds the clip once but resets it on each show.
    EXPECT_EQ(ready->resets, 2);
    m_scene->ShowCurtain(0, m_context);
    m_scene->ShowCurtain(0, m_context);
    m_scene->ShowCurtain(2, m_context);
    m_scene->ShowCurtain(-1, m_context);
    // Curtain 0 is shown twice and adds closing only once. Indexes 2 and -1 add nothing, and there
    // is no curtain at 2.
    EXPECT_EQ(count(closing), 1);
    EXPECT_EQ(m_scene->GetCurtain(2), nullptr);
    // Hiding a second time, with the clip already out, changes nothing.
    m_scene->HideReadyFight();
    m_scene->HideReadyFight();
    EXPECT_EQ(count(ready), 0);
    m_scene->ShowCurtain(1, m_context);
    m_scene->HideCurtain();
    // Curtain 1 shows opening; HideCurtain takes closing out and leaves opening on the layer.
    EXPECT_EQ(count(closing), 0);
    EXPECT_EQ(count(opening), 1);
    const int live = CFakeClip::live;
    m_scene.reset(); // shown or not, each clip is deleted once
    EXPECT_EQ(CFakeClip::live, live - 3);
}

TEST_F(StageScene, SymbolsOwnedByDrawListAreFreedWithTheStage) {
    // Clips added with the owning flag are freed with the stage. RemoveOwnedFromDrawList with
    // false takes an entry out but keeps it owned. A borrowed clip is never freed.
    const int live = CFakeClip::live;
    m_scene->getContext().SetStageHooks(m_scene.get());
    m_scene->AddToDrawList(new CFakeClip(7), 5, true);
    m_scene->AddToDrawList(new CFakeClip(8), 6, true);
    m_scene->RemoveOwnedFromDrawList(6, false); // taken out, still the stage's
    CFakeClip borrowed(9);
    m_scene->AddToDrawList(&borrowed, 5, false);
    // Clips 7 and 8 and the borrowed one are live.
    EXPECT_EQ(CFakeClip::live, live + 3);
    m_scene.reset();
    // Only the borrowed clip, a local, is still live.
    EXPECT_EQ(CFakeClip::live, live + 1);
}

// A default-constructed scene has no scenario. It still runs, accepts the clip calls with no clips
// set, and finishes after ReturnToTitle and a fade end.
TEST(StageSceneAlone, WithoutScenarioRunsUntilReturnToTitle) {
    Brim::Task::CTaskContext context;
    CStageScene scene;
    scene.OnInit(context);
    scene.OnFadeEnd(context);
    context.passFlag = true;
    for (int i = 0; i < 5; ++i) scene.Run(context);
    EXPECT_EQ(scene.getState(), CStageScene::kRunning);
    scene.ShowReadyFight(context); // no clips
    scene.ShowCurtain(0, context);
    scene.HideCurtain();
    scene.ReturnToTitle();
    scene.OnFadeEnd(context);
    EXPECT_EQ(scene.getState(), CStageScene::kDone);
}

} // namespace
