// The game's frame loop presents its back plane every frame: read back under the dummy
// video driver, and seen in a screenshot under a private X server.
#include "engine/base/ThreadManager.h"
#include "game/game/GameApp.h"
#include "game/game/GameFrame.h"
#include "platform/DisplayDevice.h"
#include "support/TempLaunchDir.h"
#include "support/Xvfb.h"
#include "support/Xwd.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using ArcBolt::Game::CGameApp;
using ArcBolt::Game::CGameFrame;
using TestSupport::WaitUntil;

namespace {

// Quadrant colours of the test pattern.
constexpr DWORD kColours[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00};

DWORD PatternAt(LONG x, LONG y) {
    return kColours[(x >= 400 ? 1 : 0) + (y >= 300 ? 2 : 0)];
}

struct SShared {
    // The quadrant colours as the display shows them.
    DWORD shown[4] = {kColours[0], kColours[1], kColours[2], kColours[3]};
    std::atomic<int> draws{0};
    std::atomic<int> matches{0}, mismatches{0};
    std::atomic<int> fullScreenChecks{0};
    std::atomic<bool> wantFullScreen{false};
    std::atomic<bool> fullScreen{false};
    std::atomic<HWND> hwnd{nullptr};
};

class CPatternFrame : public CGameFrame {
public:
    explicit CPatternFrame(SShared* shared) : m_shared(shared) {}
    int Main() override {
        m_shared->hwnd = GetApp()->GetHWnd();
        return CGameFrame::Main();
    }

protected:
    void DrawFrame(Tamberlo::CFastPlane* back) override {
        for (int q = 0; q < 4; ++q) {
            RECT r{q % 2 ? 400 : 0, q / 2 ? 300 : 0, q % 2 ? 800 : 400, q / 2 ? 600 : 300};
            back->SetFillColor(kColours[q]);
            back->Clear(&r);
        }
        back->SetFillColor(0);
    }
    void DrawPass() override {
        if (m_shared->wantFullScreen != GetScreen()->IsFullScreen()) ToggleFullScreen();
        m_shared->fullScreen = GetScreen()->IsFullScreen();
        CGameFrame::DrawPass();
        Check();
        ++m_shared->draws;
    }

private:
    // Compares what the window shows with the back plane, on the window's thread.
    void Check() {
        std::vector<std::uint32_t> shown;
        int w = 0, h = 0;
        if (!ReadPresentedPicture(m_shared->hwnd, shown, w, h)) {
            ++m_shared->mismatches;
            return;
        }
        if (!GetScreen()->IsFullScreen()) {
            bool same = w == 800 && h == 600;
            for (LONG y = 0; same && y < 600; ++y)
                for (LONG x = 0; same && x < 800; ++x)
                    same = (shown[std::size_t(y) * w + x] & 0xFFFFFF) ==
                           m_shared->shown[(x >= 400 ? 1 : 0) + (y >= 300 ? 2 : 0)];
            ++(same ? m_shared->matches : m_shared->mismatches);
            return;
        }
        // Full screen: the picture scaled to fit, centred; sample each quadrant's middle.
        RECT fit = FitPicture(800, 600, w, h);
        bool same = fit.right > fit.left;
        for (int q = 0; same && q < 4; ++q) {
            LONG px = q % 2 ? 600 : 200, py = q / 2 ? 450 : 150;
            LONG sx = fit.left + px * (fit.right - fit.left) / 800;
            LONG sy = fit.top + py * (fit.bottom - fit.top) / 600;
            same = (shown[std::size_t(sy) * w + sx] & 0xFFFFFF) == m_shared->shown[q];
        }
        if (same) ++m_shared->fullScreenChecks;
    }

    SShared* m_shared;
};

class CPatternApp : public CGameApp {
public:
    explicit CPatternApp(SShared* shared) : m_shared(shared) {}
    void Run() override {
        CPatternFrame frame(m_shared);
        frame.Start();
    }

private:
    SShared* m_shared;
};

TEST(GameFramePresent, WindowShowsTheBackPlaneEveryFrame) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    CTempLaunchDir launchDir;
    SShared shared;
    auto* app = new CPatternApp(&shared);
    ASSERT_EQ(Tamberlo::CThreadManager::StartThread(app), 0);
    EXPECT_TRUE(WaitUntil([&] { return shared.matches > 3; }));
    EXPECT_EQ(shared.mismatches, 0);
    // Full screen and back: the picture is scaled with its shape kept, then 1:1 again.
    shared.wantFullScreen = true;
    EXPECT_TRUE(WaitUntil([&] { return shared.fullScreenChecks > 2; }));
    shared.wantFullScreen = false;
    int matches = shared.matches;
    EXPECT_TRUE(WaitUntil([&] { return shared.matches > matches + 2; }));
    EXPECT_FALSE(shared.fullScreen);
    app->Close();
    Tamberlo::CThreadManager::EnsureInstance()->WaitAll();
}

// On faked 16- and 8-bit displays the frame is converted before it is shown: RGB565 keeps
// the top 5 or 6 bits of a channel, the 8-bit display maps to its palette (whose cube holds
// these four colours exactly).
TEST(GameFramePresent, OtherDisplayTypesAreConvertedForTheWindow) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    struct Case {
        int display;
        DWORD shown[4];
    } cases[] = {
        {Tamberlo::SURFACE_RGB565, {0xF80000, 0x00FC00, 0x0000F8, 0xF8FC00}},
        {Tamberlo::SURFACE_RGB555, {0xF80000, 0x00F800, 0x0000F8, 0xF8F800}},
        {Tamberlo::SURFACE_PAL8, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00}},
    };
    CTempLaunchDir launchDir;
    for (const Case& c : cases) {
        Platform::SetFakeDisplayPixelType(c.display);
        SShared shared;
        std::memcpy(shared.shown, c.shown, sizeof c.shown);
        auto* app = new CPatternApp(&shared);
        ASSERT_EQ(Tamberlo::CThreadManager::StartThread(app), 0);
        EXPECT_TRUE(WaitUntil([&] { return shared.matches > 2; })) << c.display;
        EXPECT_EQ(shared.mismatches, 0) << c.display;
        app->Close();
        Tamberlo::CThreadManager::EnsureInstance()->WaitAll();
    }
    Platform::SetFakeDisplayPixelType(0);
}

TEST(GameFramePresentDisplay, ScreenshotShowsThePattern) {
    using TestSupport::RunCommand;
    if (!TestSupport::HasProgram("xdotool") || !TestSupport::HasProgram("xwd"))
        GTEST_SKIP() << "xdotool or xwd missing";
    TestSupport::CXvfb x;
    ASSERT_TRUE(x.IsRunning());
    TestSupport::CDisplayEnvironment display(x);
    auto env = x.Environment();
    CTempLaunchDir launchDir;
    SShared shared;
    auto* app = new CPatternApp(&shared);
    ASSERT_EQ(Tamberlo::CThreadManager::StartThread(app), 0);
    ASSERT_TRUE(WaitUntil([&] { return shared.draws > 5; }));
    std::string window = RunCommand({"xdotool", "search", "--class", "ARCBOLT_BY_TOLM"}, env);
    window = window.substr(0, window.find('\n'));
    ASSERT_FALSE(window.empty());
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
    // The window's contents can lag its mapping: look until the pattern shows.
    bool shown = WaitUntil(
        [&] {
            std::string dump = RunCommand({"xwd", "-silent", "-id", window}, env);
            if (!TestSupport::ReadXwd(dump, width, height, pixels) || width != 800 || height != 600)
                return false;
            for (LONG y : {0, 150, 299, 300, 599})
                for (LONG x : {0, 200, 399, 400, 799})
                    if (pixels[std::size_t(y) * width + x] != PatternAt(x, y)) return false;
            return true;
        },
        60000, 100);
    EXPECT_TRUE(shown) << "window " << window << " is " << width << " x " << height;
    app->Close();
    Tamberlo::CThreadManager::EnsureInstance()->WaitAll();
}

} // namespace
