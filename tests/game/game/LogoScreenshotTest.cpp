// The logo scene on a private X server: held on a frame while the logo is fully shown, the
// window's picture matches the committed reference around the logo and is black elsewhere.
// The reference (tests/fixtures/screens/logo_screen.ppm) is the demo logo picture over black.
#include "game/game/LogoScene.h"
#include "support/BuildPaths.h"

#include "engine/base/File.h"
#include "engine/base/ThreadManager.h"
#include "framework/scenes/SceneManager.h"
#include "game/game/GameApp.h"
#include "game/game/GameFrame.h"
#include "support/DemoTreeCopy.h"
#include "support/Xvfb.h"
#include "support/Xwd.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

using ArcBolt::Game::CLogoScene;

namespace {

// The compared region: the logo (256 x 64, centred) with a 16-pixel margin.
constexpr int kLeft = 256, kTop = 252, kWidth = 288, kHeight = 96;
constexpr int kTolerance = 8; // per channel
const std::string kReference = TestSupport::SourceDir() + "/tests/fixtures/screens/logo_screen.ppm";

// Stops moving once the logo has been fully shown for ten updates; it goes on presenting.
class CHeldFrame : public ArcBolt::Game::CGameFrame {
public:
    explicit CHeldFrame(std::atomic<bool>* held) : m_held(held) {}

protected:
    void UpdatePass() override {
        if (*m_held) return;
        CGameFrame::UpdatePass();
        auto scene = GetSceneManager()->getCurrentScene();
        auto* logo = scene.IsNull() ? nullptr : dynamic_cast<CLogoScene*>(scene.Get());
        if (logo && logo->getState() == CLogoScene::kShowing && logo->getFrameCount() >= 10)
            *m_held = true;
    }

private:
    std::atomic<bool>* m_held;
};

class CHeldApp : public ArcBolt::Game::CGameApp {
public:
    explicit CHeldApp(std::atomic<bool>* held) : m_held(held) {}
    void Run() override {
        CHeldFrame frame(m_held);
        frame.Start();
    }

private:
    std::atomic<bool>* m_held;
};

// A binary PPM ("P6", 8 bits a channel) as 0xRRGGBB values.
bool ReadPpm(const std::string& path, int& w, int& h, std::vector<std::uint32_t>& pixels) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxValue = 0;
    if (!(in >> magic >> w >> h >> maxValue) || magic != "P6" || maxValue != 255) return false;
    in.get();
    pixels.assign(static_cast<std::size_t>(w) * h, 0);
    for (auto& p : pixels) {
        unsigned char rgb[3];
        if (!in.read(reinterpret_cast<char*>(rgb), 3)) return false;
        p = std::uint32_t(rgb[0]) << 16 | std::uint32_t(rgb[1]) << 8 | rgb[2];
    }
    return true;
}

void WritePpm(const std::string& path, int w, int h, const std::vector<std::uint32_t>& pixels) {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << w << " " << h << "\n255\n";
    for (std::uint32_t p : pixels) {
        const char rgb[3] = {char(p >> 16), char(p >> 8), char(p)};
        out.write(rgb, 3);
    }
}

int ChannelDistance(std::uint32_t a, std::uint32_t b) {
    int worst = 0;
    for (int shift : {0, 8, 16})
        worst = std::max(worst, std::abs(int(a >> shift & 255) - int(b >> shift & 255)));
    return worst;
}

TEST(LogoScreenshot, MatchesTheReferenceAroundTheLogo) {
    using TestSupport::RunCommand;
    if (!TestSupport::HasProgram("xdotool") || !TestSupport::HasProgram("xwd"))
        GTEST_SKIP() << "xdotool or xwd missing";
    int refW = 0, refH = 0;
    std::vector<std::uint32_t> reference;
    ASSERT_TRUE(ReadPpm(kReference, refW, refH, reference));
    ASSERT_EQ(refW, kWidth);
    ASSERT_EQ(refH, kHeight);

    TestSupport::CXvfb x;
    ASSERT_TRUE(x.IsRunning());
    TestSupport::CDisplayEnvironment display(x);
    // The launch folder (where the game writes its save file) is a copy of the demo tree.
    TestSupport::CDemoTreeCopy tree;
    ASSERT_TRUE(tree.IsValid());
    const auto env = x.Environment();
    std::atomic<bool> held{false};
    auto* app = new CHeldApp(&held);
    ASSERT_EQ(Tamberlo::CThreadManager::StartThread(app), 0);
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return held.load(); }, 60000));
    std::string window = RunCommand({"xdotool", "search", "--class", "ARCBOLT_BY_TOLM"}, env);
    window = window.substr(0, window.find('\n'));
    ASSERT_FALSE(window.empty());

    std::vector<std::uint32_t> region(static_cast<std::size_t>(kWidth) * kHeight);
    int worst = 256;
    bool blackAround = false;
    // The window's contents can lag: look until the held picture shows.
    TestSupport::WaitUntil(
        [&] {
            int w = 0, h = 0;
            std::vector<std::uint32_t> pixels;
            if (!TestSupport::ReadXwd(RunCommand({"xwd", "-silent", "-id", window}, env), w, h,
                                      pixels) ||
                w != 800 || h != 600)
                return false;
            worst = 0;
            for (int y = 0; y < kHeight; ++y)
                for (int xx = 0; xx < kWidth; ++xx) {
                    const std::size_t i = static_cast<std::size_t>(y) * kWidth + xx;
                    region[i] = pixels[static_cast<std::size_t>(kTop + y) * w + kLeft + xx];
                    worst = std::max(worst, ChannelDistance(region[i], reference[i]));
                }
            blackAround = pixels[0] == 0 && pixels[799] == 0 && pixels[599 * 800] == 0 &&
                          pixels[300 * 800 + 100] == 0 && pixels[300 * 800 + 700] == 0;
            return worst <= kTolerance && blackAround;
        },
        60000, 100);
    app->Close();
    Tamberlo::CThreadManager::EnsureInstance()->WaitAll();
    if (worst > kTolerance) WritePpm("logo_screen_seen.ppm", kWidth, kHeight, region);
    EXPECT_LE(worst, kTolerance) << "what was seen is in logo_screen_seen.ppm";
    EXPECT_TRUE(blackAround);
}

} // namespace
