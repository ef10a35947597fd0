// The game frame driven by a scripted keyboard: the quit question on Escape, F4 between
// windowed and full screen, the save file written at the end, and the system keys ignored
// while a screen fade runs.
#include "engine/base/File.h"
#include "engine/base/FrameTimer.h"
#include "engine/base/StringMap.h"
#include "engine/base/ThreadManager.h"
#include "engine/sound/WaveOutputOption.h"
#include "engine/sound/WaveStreamFactory.h"
#include "framework/definition/ConfigTable.h"
#include "framework/fade/ScreenFade.h"
#include "framework/scenes/SceneBase.h"
#include "framework/scenes/SceneFactory.h"
#include "framework/scenes/SceneManager.h"
#include "framework/tasks/TaskContext.h"
#include "game/game/GameApp.h"
#include "game/game/GameFrame.h"
#include "game/game/GameInput.h"
#include "platform/MessageBox.h"
#include "platform/ScriptedKeyboard.h"
#include "support/AnsweringBox.h"
#include "support/FrameApp.h"
#include "support/SaveImage.h"
#include "support/TempLaunchDir.h"
#include "support/Xvfb.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>

using ArcBolt::Game::CGameFrame;
using Tamberlo::DTL::CRefPtr;
using TestSupport::SaveImage;
using TestSupport::SSaveFields;
using TestSupport::WaitUntil;

namespace {

// Scan codes that the scripted keyboard feeds to the game.
constexpr int kEsc = 0x01, kF4 = 0x3E;

using CBox = TestSupport::CAnsweringBox;

// What the app thread saw after each update pass.
struct SProbe {
    // Picks the scene factory. It is set before Start and read on the app thread; the atomics
    // below are written there and read by the test thread.
    bool fadeScene = false;
    std::atomic<int> updates{0};
    std::atomic<bool> guardAtFirstUpdate{false}, fullScreen{false}, saveFlag{false};
    std::atomic<bool> fading{false}, done{false}, oggStreams{false}, paced{false};
};

// A scene that starts a fade long enough to outlast the test.
class CFadingScene : public Brim::Task::CContextScene {
public:
    void OnInit(Brim::Task::CTaskContext& context) override {
        attachContext(context);
        // A fade this long stays busy for the whole test, so the system keys stay held back.
        context.gameFrame->GetScreenFade()->FadeIn(1000000);
    }
};

class CFadingFactory : public Brim::Task::CSceneFactory {
public:
    CRefPtr<Brim::Task::ITaskList> CreateScene(int) override {
        return CRefPtr<Brim::Task::ITaskList>(new CFadingScene);
    }
};

// No scene at all: the game's own factory starts the logo scene, whose fades hold the
// system keys back for its first three seconds.
class CNoSceneFactory : public Brim::Task::CSceneFactory {
public:
    CRefPtr<Brim::Task::ITaskList> CreateScene(int) override { return {}; }
};

class CProbeFrame : public CGameFrame {
public:
    explicit CProbeFrame(SProbe* probe) : m_probe(probe) {}
    // done is set only after the frame's Main returns, and Quit and TearDown wait on it.
    int Main() override {
        const int r = CGameFrame::Main();
        m_probe->done = true;
        return r;
    }

protected:
    CRefPtr<Brim::Task::CSceneFactory> CreateSceneFactory() override {
        if (!m_probe->fadeScene) return CRefPtr<Brim::Task::CSceneFactory>(new CNoSceneFactory);
        return CRefPtr<Brim::Task::CSceneFactory>(new CFadingFactory);
    }
    void UpdatePass() override {
        // Checked on the first pass only: the input guard, the pacing of the frame timer at 60 fps
        // and the class mapped to "ogg" streams.
        if (m_probe->updates == 0) {
            m_probe->guardAtFirstUpdate = GetInput()->guard;
            m_probe->paced = GetFrameTimer() && GetFrameTimer()->GetFPS() == 60;
            const auto classes = GetSoundFactory().GetOption()->GetStreamFactory()->GetClassMap();
            m_probe->oggStreams = classes->GetStringOr("ogg", "") == "CVorbisStream";
        }
        CGameFrame::UpdatePass();
        // Read after the base pass, so the values reflect this frame's key handling.
        m_probe->fullScreen = GetScreen()->IsFullScreen();
        m_probe->saveFlag = GetSaveData().fullScreen;
        m_probe->fading = !GetScreenFade()->IsIdle();
        // Counted last, so a waiter that sees the count rise also sees that pass's fields.
        ++m_probe->updates;
    }

private:
    SProbe* m_probe;
};

using CProbeApp = TestSupport::CFrameApp<CProbeFrame, SProbe*>;

class GameFrameKeys : public ::testing::Test {
protected:
    void SetUp() override {
        // The last argument 0 keeps any video driver already set in the environment.
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        ASSERT_TRUE(m_launchDir.IsValid());
        // Installed before the app starts, so the game reads the scripted keys from its first
        // frame.
        m_keyboard.Install();
    }
    void TearDown() override {
        if (m_app) {
            // A game that has not ended yet is closed, and every thread is waited for before the
            // keyboard goes away.
            if (!m_probe.done) m_app->Close();
            Tamberlo::CThreadManager::EnsureInstance()->WaitAll();
        }
        Platform::CScriptedKeyboard::Uninstall();
    }
    void Start() {
        m_app = new CProbeApp(&m_probe);
        ASSERT_EQ(Tamberlo::CThreadManager::StartThread(m_app), 0);
        // Two updates mean the first-update probes are set and the loop is running.
        ASSERT_TRUE(WaitUntil([&] { return m_probe.updates > 1; }));
    }
    // Presses a key for one frame and waits until two more frames have been read.
    void Tap(int scanCode) {
        const int from = m_keyboard.GetFramesRead();
        m_keyboard.PressNext(scanCode);
        // The pressed frame and at least one frame after it have been read by now.
        ASSERT_TRUE(WaitUntil([&] { return m_keyboard.GetFramesRead() > from + 2; }));
    }
    void Quit(CBox& box) {
        // The quit question is answered OK before Escape is pressed. Waiting for every thread
        // means the save is written before the test reads it.
        box.answer = IDOK;
        m_keyboard.PressNext(kEsc);
        ASSERT_TRUE(WaitUntil([&] { return m_probe.done.load(); }));
        Tamberlo::CThreadManager::EnsureInstance()->WaitAll();
    }

    CTempLaunchDir m_launchDir;
    const CTempDir& m_dir = m_launchDir.Dir();
    Platform::CScriptedKeyboard m_keyboard;
    SProbe m_probe;
    CProbeApp* m_app = nullptr;
};

// Fills the save image's values: e = 3 gives 7003.
std::int32_t Rank(int e) {
    return 7000 + e;
}

TEST_F(GameFrameKeys, FirstStartWritesTheDefaultsReadsTheConfigAndGuardsTheInput) {
    m_dir.Write("data1/config.xml",
                "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\r\n<config>\r\n"
                "<confinfo id=\"LOGO\" src=\"data1/gui/logo.xml\"/>\r\n</config>\r\n");
    CBox box;
    Start();
    // The default save is written at the first start and is the same again after quitting.
    EXPECT_EQ(m_dir.Read("arcbolt.sav"), SaveImage());
    EXPECT_EQ(Brim::Movie::GetConfigSrc("LOGO"), "data1/gui/logo.xml");
    EXPECT_TRUE(m_probe.guardAtFirstUpdate);
    EXPECT_TRUE(m_probe.oggStreams);
    EXPECT_TRUE(m_probe.paced);
    Quit(box);
    EXPECT_EQ(m_dir.Read("arcbolt.sav"), SaveImage());
}

TEST_F(GameFrameKeys, EscapeCancelChangesNothingOkWritesTheSaveAndEnds) {
    SSaveFields f{.fullScreen = 0, .attack = 11, .music = 30};
    const std::string image = SaveImage(f, Rank);
    m_dir.Write("arcbolt.sav", image);
    CBox box;
    Start();
    // The box's default answer does not quit: it is asked once and the game runs on.
    Tap(kEsc);
    EXPECT_EQ(box.asked, 1);
    const int updates = m_probe.updates;
    EXPECT_TRUE(WaitUntil([&] { return m_probe.updates > updates + 2; })) << "still running";
    EXPECT_FALSE(m_probe.done);
    EXPECT_EQ(m_dir.Read("arcbolt.sav"), image);
    ::unlink(m_dir.Path("arcbolt.sav").c_str());
    Quit(box);
    EXPECT_EQ(box.asked, 2);
    EXPECT_EQ(m_dir.Read("arcbolt.sav"), image) << "written again at the end";
}

// No scene lifts the start-up guard here: the system keys work regardless.
TEST_F(GameFrameKeys, F4SwitchesTheWindowAndTheSavedFlag) {
    SSaveFields f{.fullScreen = 0};
    m_dir.Write("arcbolt.sav", SaveImage(f, Rank));
    CBox box;
    Start();
    EXPECT_FALSE(m_probe.fullScreen) << "always starts windowed";
    Tap(kF4);
    EXPECT_TRUE(m_probe.fullScreen);
    EXPECT_TRUE(m_probe.saveFlag);
    Tap(kF4);
    EXPECT_FALSE(m_probe.fullScreen);
    EXPECT_FALSE(m_probe.saveFlag);
    // The third tap leaves full screen on, so the file written at the end holds 1.
    Tap(kF4);
    Quit(box);
    f.fullScreen = 1;
    EXPECT_EQ(m_dir.Read("arcbolt.sav"), SaveImage(f, Rank));
}

TEST_F(GameFrameKeys, SystemKeysWaitWhileAFadeRuns) {
    m_probe.fadeScene = true;
    CBox box;
    Start();
    ASSERT_TRUE(WaitUntil([&] { return m_probe.fading.load(); }));
    // Escape goes in the frame before F4, and Tap's wait covers both. The fade holds both back: no
    // question is asked and the window does not change.
    m_keyboard.PressNext(kEsc);
    Tap(kF4);
    EXPECT_EQ(box.asked, 0);
    EXPECT_FALSE(m_probe.fullScreen);
    EXPECT_TRUE(m_probe.saveFlag) << "the flag keeps the first start's value";
}

} // namespace
