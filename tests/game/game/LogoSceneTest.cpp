// The logo scene in the real game frame, run headless on the demo data tree: its timeline in
// updates, the input guard, the fade, and the presented picture.
#include "game/game/LogoScene.h"

#include "engine/base/File.h"
#include "engine/base/ThreadManager.h"
#include "framework/fade/ScreenFade.h"
#include "framework/interface/InterfaceDB.h"
#include "framework/scenes/SceneManager.h"
#include "game/game/GameApp.h"
#include "game/game/GameFrame.h"
#include "game/game/GameInput.h"
#include "game/game/SceneFactory.h"
#include "platform/Window.h"
#include "support/DemoTreeCopy.h"
#include "support/Xvfb.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <vector>

using ArcBolt::Game::CGameFrame;
using ArcBolt::Game::CLogoScene;

namespace {

// What one update left behind.
struct SUpdate {
    bool logo = false; // the logo scene is the current scene
    int state = -1;
    int frames = -1;
    bool guard = false;
    int fadeAlpha = 0;
    bool fadeShown = false;
    std::uint32_t centre = 0; // the presented pixel at the screen's middle
    std::uint32_t fadeColour = 0;
};

struct SProbe {
    std::atomic<bool> done{false};
    std::vector<SUpdate> updates; // from the logo's first update; app thread until done
};

class CTimelineFrame : public CGameFrame {
public:
    explicit CTimelineFrame(SProbe* probe) : m_probe(probe) {}

protected:
    void UpdatePass() override {
        CGameFrame::UpdatePass();
        if (m_probe->done) return;
        auto scene = GetSceneManager()->getCurrentScene();
        auto* logo = scene.IsNull() ? nullptr : dynamic_cast<CLogoScene*>(scene.Get());
        if (!logo && m_probe->updates.empty()) return;
        SUpdate u;
        u.logo = logo != nullptr;
        if (logo) {
            u.state = logo->getState();
            u.frames = logo->getFrameCount();
        }
        u.guard = GetInput()->guard;
        auto& fade = GetScreenFade()->GetFadeTask();
        u.fadeAlpha = fade.GetAlpha();
        u.fadeShown = fade.IsVisible();
        m_probe->updates.push_back(u);
        m_updated = true;
    }
    void DrawPass() override {
        CGameFrame::DrawPass();
        if (m_probe->done || !m_updated) return;
        m_updated = false;
        std::vector<std::uint32_t> pixels;
        int w = 0, h = 0;
        if (!ReadPresentedPicture(GetApp()->GetHWnd(), pixels, w, h) || w <= 0) return;
        m_probe->updates.back().centre =
            pixels[static_cast<std::size_t>(300 * h / kHeight) * w + 400 * w / kWidth] & 0xFFFFFF;
        if (m_probe->updates.size() > 190) m_probe->done = true;
    }

private:
    SProbe* m_probe;
    bool m_updated = false;
};

class CTimelineApp : public ArcBolt::Game::CGameApp {
public:
    explicit CTimelineApp(SProbe* probe) : m_probe(probe) {}
    void Run() override {
        CTimelineFrame frame(m_probe);
        frame.Start();
    }

private:
    SProbe* m_probe;
};

class LogoScene : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        ASSERT_TRUE(m_tree.IsValid());
    }
    // The game writes its save file into the launch folder: a copy of the demo tree, not the
    // checkout's.
    TestSupport::CDemoTreeCopy m_tree;
};

// The logo's middle pixel (the blue band behind the bolt).
constexpr std::uint32_t kLogoCentre = 0x1448A0;

TEST_F(LogoScene, TimelineFadesInHoldsFadesToWhiteAndJumps) {
    SProbe probe;
    auto* app = new CTimelineApp(&probe);
    ASSERT_EQ(Tamberlo::CThreadManager::StartThread(app), 0);
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return probe.done.load(); }));
    app->Close();
    Tamberlo::CThreadManager::EnsureInstance()->WaitAll();
    EXPECT_FALSE(TestSupport::ReadFileText(m_tree.Path("arcbolt.sav")).empty())
        << "the save file was not written into the test's own tree";

    const auto& u = probe.updates;
    ASSERT_GT(u.size(), 185u);
    // Update 0: set up, covered at once, the fade in started; keys guarded.
    EXPECT_EQ(u[0].state, CLogoScene::kFadingIn);
    EXPECT_TRUE(u[0].guard);
    for (int i = 1; i < 60; ++i) {
        EXPECT_EQ(u[i].state, CLogoScene::kFadingIn) << i;
        EXPECT_TRUE(u[i].guard) << i;
    }
    // Update 60: the fade in ended; keys live; 60 counted updates follow.
    for (int i = 60; i < 120; ++i) {
        EXPECT_EQ(u[i].state, CLogoScene::kShowing) << i;
        EXPECT_FALSE(u[i].guard) << i;
        EXPECT_EQ(u[i].frames, i - 60) << i;
        EXPECT_EQ(u[i].centre, kLogoCentre) << i;
        EXPECT_FALSE(u[i].fadeShown) << i;
    }
    // Update 120: the fade to white starts; keys guarded again.
    for (int i = 120; i < 179; ++i) {
        EXPECT_EQ(u[i].state, CLogoScene::kFadingOut) << i;
        EXPECT_TRUE(u[i].guard) << i;
    }
    EXPECT_EQ(u[179].state, CLogoScene::kLeaving);
    EXPECT_TRUE(u[179].logo);
    // Update 180: the jump; the title starts fading in from the white cover.
    EXPECT_FALSE(u[180].logo);
    for (int shift : {0, 8, 16}) EXPECT_GE((u[180].centre >> shift) & 0xFF, 0xE0u) << shift;
    // Half way through the fade in the logo shows dimmed, never brighter than itself.
    EXPECT_NE(u[30].centre, 0u);
    EXPECT_NE(u[30].centre, kLogoCentre);
    EXPECT_EQ(u[0].centre, 0u);
}

TEST(LogoSceneFactory, MakesTheLogoSceneForIdOneOnly) {
    ArcBolt::Game::CSceneFactory factory;
    auto first = factory.CreateScene(Brim::Task::SCENE_ID_LOGO);
    auto second = factory.CreateScene(Brim::Task::SCENE_ID_LOGO);
    ASSERT_FALSE(first.IsNull());
    EXPECT_TRUE(dynamic_cast<CLogoScene*>(first.Get()));
    EXPECT_NE(first.Get(), second.Get());
    for (int id : {0, 3, 6, -1}) EXPECT_TRUE(factory.CreateScene(id).IsNull()) << id;
}

// A scene above the logo that returns sends it straight on to the title.
TEST(LogoSceneReturn, ReturnLeadsToTheTitle) {
    CLogoScene scene;
    Brim::Task::CTaskContext context;
    scene.OnReturn(Brim::Task::SCENE_ID_STAGE, context);
    EXPECT_EQ(scene.getState(), CLogoScene::kLeaving);
    // Without a scene manager, leaving does nothing.
    context.passFlag = true;
    scene.Run(context);
    EXPECT_EQ(scene.getState(), CLogoScene::kLeaving);
}

} // namespace
