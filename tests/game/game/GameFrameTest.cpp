#include "game/game/GameFrame.h"
#include "engine/base/AppStartup.h"
#include "engine/base/File.h"
#include "engine/base/ThreadManager.h"
#include "engine/graphics/FastPlane.h"
#include "framework/fade/ScreenFade.h"
#include "framework/movie/SoundControl.h"
#include "framework/scenes/SceneBase.h"
#include "framework/scenes/SceneFactory.h"
#include "framework/scenes/SceneManager.h"
#include "framework/tasks/TaskContext.h"
#include "game/game/GameApp.h"
#include "game/game/Settings.h"
#include "game/game/SoundControl.h"
#include "platform/Window.h"
#include "support/AddressSpace.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"
#include "support/Xvfb.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

using ArcBolt::Game::CGameApp;
using ArcBolt::Game::CGameFrame;
using Brim::Task::CTaskContext;
using Tamberlo::DTL::CRefPtr;

namespace {

using TestSupport::WaitUntil;

// What the app thread saw, per presented frame: the fade's rate and two presented pixels.
struct SShot {
    int alpha;
    bool fadeShown;
    std::uint32_t inside, outside;
};

struct SProbe {
    std::atomic<bool> fadeEnded{false}, done{false};
    std::atomic<int> inits{0};
    // The script environment: made, stepped once a frame, destroyed; present at the scene start.
    std::atomic<int> scriptsMade{0}, scriptSteps{0}, scriptsEnded{0};
    bool scriptAtSceneStart = false;
    // Seen at the first scene's start: the sound wiring and the loaded name lists.
    bool musicWired = false, effectsWired = false;
    int bgmTrack = -2, bgmListTrack = -2, seNumber = -2;
    int musicVolume = 0, savedMusicVolume = 1, seVolume = 0, savedSeVolume = 1;
    std::vector<SShot> shots; // written by the app thread until done
};

// Draws a white 100 x 100 square at (100, 100) into the back plane and fades in from black
// over 4 frames.
class CSquareScene : public Brim::Task::CContextScene {
public:
    explicit CSquareScene(SProbe* probe) : m_probe(probe) {}
    void OnInit(CTaskContext& context) override {
        attachContext(context);
        m_probe->scriptAtSceneStart = context.gameFrame->GetScriptEnvironment() != nullptr;
        m_probe->musicWired = context.musicControl && context.musicPlayer &&
                              context.musicPlayer == context.gameFrame->GetBgmPlayer();
        m_probe->effectsWired = context.soundEffects != nullptr;
        m_probe->bgmTrack = Brim::Movie::GetBgmNameMap().Find("BOSS");
        m_probe->bgmListTrack = context.gameFrame->GetBgmList().GetNameMap().Find("STAGE");
        m_probe->seNumber = Brim::Movie::GetSeNameMap().Find("JUMP");
        m_probe->musicVolume = ArcBolt::Game::GetMusicVolume();
        m_probe->seVolume = ArcBolt::Game::GetSeVolume();
        const ArcBolt::Game::CSaveData& saved = context.gameFrame->GetSaveData();
        m_probe->savedMusicVolume = ArcBolt::Game::LevelToVolume(saved.musicLevel);
        m_probe->savedSeVolume = ArcBolt::Game::LevelToVolume(saved.seLevel);
        ++m_probe->inits;
        m_square.CreateSurface(100, 100, false);
        m_square.SetFillColor(0xFFFFFF);
        m_square.Clear(nullptr);
        Brim::Movie::CScreenFade* fade = context.gameFrame->GetScreenFade();
        fade->SetNotify(BindHandle(this, &CSquareScene::OnFadeEnd));
        fade->FadeIn(4);
    }
    void drawTasks(CTaskContext& context) override {
        POINT at{100, 100};
        Tamberlo::BltInfo info;
        info.dstPos = &at;
        (*context.drawTarget)->Blt(Tamberlo::BLT_COPY, m_square.GetSurfaceInfo(), &info, nullptr);
        CContextScene::drawTasks(context);
    }
    void OnFadeEnd(CTaskContext&) { m_probe->fadeEnded = true; }

private:
    SProbe* m_probe;
    Tamberlo::CFastPlane m_square;
};

class CSquareFactory : public Brim::Task::CSceneFactory {
public:
    explicit CSquareFactory(SProbe* probe) : m_probe(probe) {}
    CRefPtr<Brim::Task::ITaskList> CreateScene(int id) override {
        if (id != Brim::Task::SCENE_ID_LOGO) return {};
        return CRefPtr<Brim::Task::ITaskList>(new CSquareScene(m_probe));
    }

private:
    SProbe* m_probe;
};

class CProbeScript : public ArcBolt::Game::IScriptEnvironment {
public:
    explicit CProbeScript(SProbe* probe) : m_probe(probe) { ++m_probe->scriptsMade; }
    ~CProbeScript() override { ++m_probe->scriptsEnded; }
    void Step() override { ++m_probe->scriptSteps; }

private:
    SProbe* m_probe;
};

class CProbeFrame : public CGameFrame {
public:
    explicit CProbeFrame(SProbe* probe) : m_probe(probe) {}

protected:
    CRefPtr<Brim::Task::CSceneFactory> CreateSceneFactory() override {
        return CRefPtr<Brim::Task::CSceneFactory>(new CSquareFactory(m_probe));
    }
    void DrawPass() override {
        CGameFrame::DrawPass();
        if (m_probe->done || m_probe->inits == 0) return;
        std::vector<std::uint32_t> pixels;
        int w = 0, h = 0;
        ASSERT_TRUE(ReadPresentedPicture(GetApp()->GetHWnd(), pixels, w, h));
        auto at = [&](int x, int y) {
            return pixels[size_t(y * h / kHeight) * w + x * w / kWidth];
        };
        const auto& task = GetScreenFade()->GetFadeTask();
        m_probe->shots.push_back(
            {task.GetAlpha(), task.IsVisible(), at(150, 150) & 0xFFFFFF, at(20, 500) & 0xFFFFFF});
        if (m_probe->fadeEnded && m_probe->shots.size() > 8) m_probe->done = true;
    }

private:
    SProbe* m_probe;
};

class CProbeApp : public CGameApp {
public:
    explicit CProbeApp(SProbe* probe) : m_probe(probe) {}
    void Run() override {
        CProbeFrame frame(m_probe);
        frame.Start();
    }

private:
    SProbe* m_probe;
};

TEST(GameFrame, LoopRunsTheScenesAndTheFadeAndPresentsTheBackPlane) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    // A launch folder with a config index naming the music and effect lists.
    CTempDir dir;
    dir.Write("data1/config.xml",
              "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\n<config>\n"
              "  <confinfo id=\"BGM_ID\" src=\"data1/sound/bgm_id.txt\"/>\n"
              "  <confinfo id=\"BGM\" src=\"data1/sound/bgm.txt\"/>\n"
              "  <confinfo id=\"SE_ID\" src=\"data1/sound/se_id.txt\"/>\n"
              "  <confinfo id=\"SE\" src=\"data1/sound/se.txt\"/>\n</config>\n");
    dir.Write("data1/sound/bgm_id.txt", "TITLE\r\nSTAGE\r\nBOSS\r\n");
    // A fourth file without a name: named once at its line when the lists are loaded.
    dir.Write("data1/sound/bgm.txt", "title.ogg\r\nstage.ogg\r\nboss.ogg\r\nclear.ogg\r\n");
    dir.Write("data1/sound/se_id.txt", "OK\r\nSHOT\r\nJUMP\r\n");
    dir.Write("data1/sound/se.txt", "ok.wav\r\nshot.wav\r\njump.wav\r\n");
    const std::string previousLaunchDir = Tamberlo::CFile::GetLaunchDir();
    Tamberlo::CFile::SetLaunchDir(dir.Root() + "/");
    struct SLaunchDirReset {
        std::string previous;
        ~SLaunchDirReset() { Tamberlo::CFile::SetLaunchDir(previous); }
    } launchDirReset{previousLaunchDir};
    SProbe probe;
    CGameFrame::SetScriptEnvironmentMaker(
        [&probe] { return std::make_unique<CProbeScript>(&probe); });
    // The maker refers to this probe: dropped however the test ends.
    struct SMakerReset {
        ~SMakerReset() { CGameFrame::SetScriptEnvironmentMaker({}); }
    } makerReset;
    TestSupport::CLogCapture log;
    auto* app = new CProbeApp(&probe);
    ASSERT_EQ(Tamberlo::CThreadManager::StartThread(app), 0);
    ASSERT_TRUE(WaitUntil([&] { return probe.done.load(); }));
    app->Close();
    Tamberlo::CThreadManager::EnsureInstance()->WaitAll();

    std::vector<std::string> unnamed;
    for (const auto& m : log.Failures())
        if (m.find("has no name") != std::string::npos) unnamed.push_back(m);
    EXPECT_EQ(unnamed,
              (std::vector<std::string>{
                  "data1/sound/bgm.txt:4: \"clear.ogg\" has no name: "
                  "data1/sound/bgm_id.txt names 3 of its 4 files (the two pair by line)"}));
    EXPECT_EQ(probe.inits, 1);
    EXPECT_TRUE(probe.scriptAtSceneStart);
    EXPECT_EQ(probe.scriptsMade, 1);
    EXPECT_EQ(probe.scriptsEnded, 1);
    // One step after every frame's wait: at least one per presented frame seen.
    EXPECT_GE(probe.scriptSteps, int(probe.shots.size()));
    EXPECT_TRUE(probe.musicWired);
    EXPECT_TRUE(probe.effectsWired);
    // The lists the config index names.
    EXPECT_EQ(probe.bgmTrack, 2);
    EXPECT_EQ(probe.bgmListTrack, 1);
    EXPECT_EQ(probe.seNumber, 2);
    // The saved levels reached the player's master volume and the effect volume.
    EXPECT_EQ(probe.musicVolume, probe.savedMusicVolume);
    EXPECT_EQ(probe.seVolume, probe.savedSeVolume);
    ASSERT_FALSE(probe.shots.empty());
    // The scene's first update started the fade, which took its first step in that frame.
    EXPECT_EQ(probe.shots[0].alpha, 192);
    std::vector<int> alphas;
    for (const SShot& s : probe.shots) {
        if (s.fadeShown) {
            alphas.push_back(s.alpha);
            // Black blended over the white square at the fade's rate.
            const std::uint32_t level = 255 - s.alpha;
            EXPECT_EQ(s.inside, level * 0x010101u) << "alpha " << s.alpha;
        } else {
            EXPECT_EQ(s.inside, 0xFFFFFFu);
        }
        EXPECT_EQ(s.outside, 0u);
    }
    EXPECT_EQ(alphas, (std::vector<int>{192, 128, 64}));
    EXPECT_FALSE(probe.shots.back().fadeShown);
}

// Runs out of memory in its third update pass, after changing the save data.
class CStarvedFrame : public CProbeFrame {
public:
    using CProbeFrame::CProbeFrame;

protected:
    void UpdatePass() override {
        CGameFrame::UpdatePass();
        if (++m_updates < 3) return;
        GetSaveData().bitsPerPixel = 16;
        throw std::bad_alloc();
    }

private:
    int m_updates = 0;
};

class CStarvedApp : public CGameApp {
public:
    explicit CStarvedApp(SProbe* probe) : m_probe(probe) {}
    void Run() override {
        CStarvedFrame frame(m_probe);
        frame.Start();
    }

private:
    SProbe* m_probe;
};

// The end a shortage makes: the save (16 bits per pixel) written back, the out-of-memory status
// and line once, never the generic line of an exception leaving the run.
void ExpectTheOutOfMemoryEnd(const TestSupport::CLogCapture& log) {
    ArcBolt::Game::CSaveData saved;
    ASSERT_EQ(ArcBolt::Game::CSaveFile().Read(saved), ArcBolt::Game::CSaveFile::READ_OK);
    EXPECT_EQ(saved.bitsPerPixel, 16);
    EXPECT_EQ(Tamberlo::CAppStartup::GetExitStatus(), CGameFrame::kOutOfMemoryStatus);
    auto said = [&](const std::string& part) {
        int n = 0;
        for (const std::string& m : log.Messages()) n += m.find(part) != std::string::npos;
        return n;
    };
    EXPECT_EQ(said(CGameFrame::kOutOfMemoryMessage), 1);
    EXPECT_EQ(said("CApplication::Run"), 0);
}
TEST(GameFrame, RunningOutOfMemoryInAFrameEndsTheGameWithTheSaveWritten) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    CTempDir dir;
    const std::string previousLaunchDir = Tamberlo::CFile::GetLaunchDir();
    Tamberlo::CFile::SetLaunchDir(dir.Root() + "/");
    struct SReset {
        std::string launchDir;
        ~SReset() {
            Tamberlo::CFile::SetLaunchDir(launchDir);
            Tamberlo::CAppStartup::SetExitStatus(0);
        }
    } reset{previousLaunchDir};
    Tamberlo::CAppStartup::SetExitStatus(0);
    TestSupport::CLogCapture log;
    SProbe probe;
    // Ends by itself: nothing here closes it.
    auto* app = new CStarvedApp(&probe);
    ASSERT_EQ(Tamberlo::CThreadManager::StartThread(app), 0);
    Tamberlo::CThreadManager::EnsureInstance()->WaitAll();

    ExpectTheOutOfMemoryEnd(log);
}

// Memory runs out while the script environment is made, after the save file was read and
// before the frame loop. The save file is gone by then: only the shortage's write brings it
// back.
TEST(GameFrame, RunningOutOfMemoryInTheStartUpEndsTheGameWithTheSaveWritten) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    CTempDir dir;
    const std::string previousLaunchDir = Tamberlo::CFile::GetLaunchDir();
    Tamberlo::CFile::SetLaunchDir(dir.Root() + "/");
    CGameFrame::SetScriptEnvironmentMaker(
        []() -> std::unique_ptr<ArcBolt::Game::IScriptEnvironment> {
            std::remove(ArcBolt::Game::CSaveFile().GetPath().c_str());
            throw std::bad_alloc();
        });
    struct SReset {
        std::string launchDir;
        ~SReset() {
            CGameFrame::SetScriptEnvironmentMaker({});
            Tamberlo::CFile::SetLaunchDir(launchDir);
            Tamberlo::CAppStartup::SetExitStatus(0);
        }
    } reset{previousLaunchDir};
    ArcBolt::Game::CSaveData kept;
    kept.bitsPerPixel = 16;
    ArcBolt::Game::CSaveFile().Write(kept);
    Tamberlo::CAppStartup::SetExitStatus(0);
    TestSupport::CLogCapture log;
    SProbe probe;
    auto* app = new CProbeApp(&probe);
    ASSERT_EQ(Tamberlo::CThreadManager::StartThread(app), 0);
    Tamberlo::CThreadManager::EnsureInstance()->WaitAll();

    EXPECT_EQ(probe.inits, 0);
    ExpectTheOutOfMemoryEnd(log);
}

// RLIMIT_AS does not hold under the sanitizers (their shadow memory takes the address space).
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// In this (child) process, capped 32 MB above its use: the start-up's font preparation wants
// 64 MB to spare, so memory runs out before the save file is read. Exits 0 when the game ended
// with the out-of-memory status and the file as it was (nothing read is nothing written back).
void RunOutOfMemoryBeforeTheSaveIsRead() {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    CTempDir dir;
    Tamberlo::CFile::SetLaunchDir(dir.Root() + "/");
    ArcBolt::Game::CSaveData kept;
    kept.bitsPerPixel = 16;
    ArcBolt::Game::CSaveFile().Write(kept);
    const std::string before = dir.Read(ArcBolt::Game::CSaveFile::kFileName);
    if (before.empty() || !TestSupport::CapAddressSpace(std::size_t(32) << 20)) std::_Exit(3);
    SProbe probe;
    if (Tamberlo::CThreadManager::StartThread(new CProbeApp(&probe)) != 0) std::_Exit(4);
    Tamberlo::CThreadManager::EnsureInstance()->WaitAll();
    const int status = Tamberlo::CAppStartup::GetExitStatus();
    const bool unchanged = dir.Read(ArcBolt::Game::CSaveFile::kFileName) == before;
    std::fprintf(stderr, "status %d, save %s, scenes %d\n", status, unchanged ? "kept" : "changed",
                 probe.inits.load());
    std::_Exit(status == CGameFrame::kOutOfMemoryStatus && unchanged && probe.inits == 0 ? 0 : 5);
}

TEST(GameFrameDeathTest, RunningOutOfMemoryBeforeTheSaveIsReadLeavesItAsItWas) {
    // A process of its own: the font configuration may be loaded here already.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RunOutOfMemoryBeforeTheSaveIsRead(), testing::ExitedWithCode(0),
                "status 1, save kept, scenes 0");
}
#endif

} // namespace
