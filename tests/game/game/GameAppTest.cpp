/*
 * Runs the game's application on its own thread under the thread manager, with a frame that counts
 * its update and draw passes, then drives it with window messages or, under a private X server,
 * with focus changes. The test thread only polls the counters through WaitUntil. Each threaded
 * test ends in WaitAll, so the application thread has finished before its SCounts goes out of
 * scope.
 */
#include "game/game/GameApp.h"
#include "engine/base/AppManager.h"
#include "engine/base/ThreadManager.h"
#include "game/game/GameFrame.h"
#include "platform/MessageBox.h"
#include "support/AnsweringBox.h"
#include "support/TempLaunchDir.h"
#include "support/Xvfb.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <string>

using ArcBolt::Game::CGameApp;
using ArcBolt::Game::CGameFrame;

namespace {

using TestSupport::WaitUntil;

using TestSupport::CAnsweringBox;

// The game's application with a frame that counts its passes where the test can see them.
struct SCounts {
    // These are atomic because the application thread writes them while the test thread polls
    // them.
    std::atomic<int> updates{0}, draws{0};
    std::atomic<HWND> hwnd{nullptr};
    std::atomic<bool> done{false}, mainApp{false};
};

class CCountingFrame : public CGameFrame {
public:
    explicit CCountingFrame(SCounts* counts) : m_counts(counts) {}
    // The window handle is recorded before the loop so the test can post to it; done is set only
    // once CGameFrame::Main has returned.
    int Main() override {
        m_counts->hwnd = GetApp()->GetHWnd();
        int r = CGameFrame::Main();
        m_counts->mainApp = IsMainApp();
        m_counts->done = true;
        return r;
    }

protected:
    void UpdatePass() override {
        CGameFrame::UpdatePass();
        ++m_counts->updates;
    }
    void DrawPass() override {
        CGameFrame::DrawPass();
        ++m_counts->draws;
    }

private:
    SCounts* m_counts;
};

class CCountingGameApp : public CGameApp {
public:
    explicit CCountingGameApp(SCounts* counts) : m_counts(counts) {}
    // The frame lives on this thread's stack for the length of Start.
    void Run() override {
        CCountingFrame frame(m_counts);
        frame.Start();
    }

private:
    SCounts* m_counts;
};

// Starts the game's application as the program does (the thread manager owns it); the
// application stays alive until WaitAll.
CCountingGameApp* StartGame(SCounts* counts) {
    auto* app = new CCountingGameApp(counts);
    EXPECT_EQ(Tamberlo::CThreadManager::StartThread(app), 0);
    return app;
}

void WaitForEveryThread() {
    Tamberlo::CThreadManager::EnsureInstance()->WaitAll();
}

// setenv is told not to overwrite, so a video driver already set is kept; the dummy one is used
// otherwise.
class GameAppThread : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        ASSERT_TRUE(m_launchDir.IsValid());
    }
    CTempLaunchDir m_launchDir;
};

// Needs no thread: the settings are filled in by a direct call that returns 0.
TEST(GameApp, WindowSettings) {
    CGameApp app;
    Tamberlo::CWindowSettings settings;
    EXPECT_EQ(app.OnSetWindowSettings(settings), 0);
    EXPECT_EQ(settings.caption, "ArcBolt");
    EXPECT_EQ(settings.className, "ARCBOLT_BY_TOLM");
    EXPECT_EQ(settings.width, 800);
    EXPECT_EQ(settings.height, 600);
    EXPECT_EQ(settings.style, 0xCA0000u);
    EXPECT_EQ(settings.dialogTemplate, nullptr);
    EXPECT_TRUE(settings.centre);
}

// Cancel keeps the loop going: more draws arrive, done stays false, and the cursor is hidden
// again. The second WM_CLOSE is answered OK and ends Main. The question is asked once per close.
TEST_F(GameAppThread, QuitQuestionCancelKeepsRunningOkEndsTheLoop) {
    CAnsweringBox box;
    SCounts counts;
    CCountingGameApp* app = StartGame(&counts);
    ASSERT_TRUE(WaitUntil([&] { return counts.draws > 2; }));
    HWND hwnd = counts.hwnd;
    PostMessageA(hwnd, WM_CLOSE, 0, 0);
    ASSERT_TRUE(WaitUntil([&] { return box.asked == 1; }));
    EXPECT_EQ(box.lastOwner, hwnd);
    EXPECT_EQ(box.lastText, "ゲームを終了しますか？");
    EXPECT_EQ(box.lastCaption, "ArcBolt");
    EXPECT_EQ(box.lastType, MB_OKCANCEL);
    int draws = counts.draws;
    EXPECT_TRUE(WaitUntil([&] { return counts.draws > draws + 2; })) << "still running";
    EXPECT_FALSE(counts.done);
    EXPECT_FALSE(app->GetWindow()->IsCursorShown()) << "hidden again after the question";

    box.answer = IDOK;
    PostMessageA(hwnd, WM_CLOSE, 0, 0);
    EXPECT_TRUE(WaitUntil([&] { return counts.done.load(); }));
    EXPECT_EQ(box.asked, 2);
    EXPECT_TRUE(counts.mainApp);
    WaitForEveryThread();
}

// After IsActive turns false, one whole draw is awaited so that a frame already past its activity
// check cannot add an update. Then five more draws must pass with the update count unchanged.
TEST_F(GameAppThread, InactiveWindowStopsUpdatesButNotDrawing) {
    SCounts counts;
    CCountingGameApp* app = StartGame(&counts);
    ASSERT_TRUE(WaitUntil([&] { return counts.updates > 2; }));
    HWND hwnd = counts.hwnd;
    PostMessageA(hwnd, WM_ACTIVATE, WA_INACTIVE, 0);
    ASSERT_TRUE(WaitUntil([&] { return !app->IsActive(); }));
    // A whole frame drawn after the change: the one that read the flag has finished.
    const int settle = counts.draws;
    ASSERT_TRUE(WaitUntil([&] { return counts.draws > settle + 1; }));
    int updates = counts.updates, draws = counts.draws;
    EXPECT_TRUE(WaitUntil([&] { return counts.draws > draws + 5; }));
    EXPECT_EQ(counts.updates, updates) << "no update pass while inactive";
    PostMessageA(hwnd, WM_ACTIVATE, WA_ACTIVE, 0);
    EXPECT_TRUE(WaitUntil([&] { return counts.updates > updates + 2; }));
    // Close ends the loop from the test thread, and WaitAll joins the thread before done is
    // checked.
    app->Close();
    WaitForEveryThread();
    EXPECT_TRUE(counts.done);
}

// Under a private X server: the window losing the keyboard focus stops the update pass while
// the draw pass goes on; getting it back resumes the updates.
TEST(GameAppDisplay, LosingTheFocusStopsUpdatesButNotDrawing) {
    using TestSupport::RunCommand;
    // Skips rather than fails when the X tools are missing.
    if (!TestSupport::HasProgram("xdotool") || !TestSupport::HasProgram("xwininfo"))
        GTEST_SKIP() << "xdotool or x11-utils missing";
    TestSupport::CXvfb x;
    ASSERT_TRUE(x.IsRunning());
    TestSupport::CDisplayEnvironment display(x);
    auto env = x.Environment();
    CTempLaunchDir launchDir;
    SCounts counts;
    CCountingGameApp* app = StartGame(&counts);
    // Waits until the window exists and has the focus before looking it up by its class name.
    ASSERT_TRUE(WaitUntil([&] { return counts.hwnd.load() && IsWindowFocused(counts.hwnd); }));
    std::string window = RunCommand({"xdotool", "search", "--class", "ARCBOLT_BY_TOLM"}, env);
    window = window.substr(0, window.find('\n'));
    std::string rootInfo = RunCommand({"xwininfo", "-root"}, env);
    size_t at = rootInfo.find("Window id: ");
    ASSERT_NE(at, std::string::npos) << rootInfo;
    // The id follows the 11-character label "Window id: " and runs to the next space.
    std::string root = rootInfo.substr(at + 11, rootInfo.find(' ', at + 11) - at - 11);

    // Moves the focus to the root window, away from the game's window.
    RunCommand({"xdotool", "windowfocus", root}, env);
    EXPECT_TRUE(WaitUntil([&] { return !app->IsActive(); })) << "focus went to " << root;
    int updates = counts.updates, draws = counts.draws;
    EXPECT_TRUE(WaitUntil([&] { return counts.draws > draws + 5; })) << "drawing goes on";
    EXPECT_EQ(counts.updates, updates) << "no update pass without the focus";

    RunCommand({"xdotool", "windowfocus", window}, env);
    EXPECT_TRUE(WaitUntil([&] { return counts.updates > updates + 2; }))
        << "focus back on " << window;
    EXPECT_TRUE(app->IsActive());
    app->Close();
    WaitForEveryThread();
    EXPECT_TRUE(counts.done);
}

} // namespace
