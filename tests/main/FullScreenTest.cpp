// Full screen under a private X server without a window manager (as xvfb-run gives): nobody
// carries out the request, so the window keeps its 800 x 600 while SDL takes the desktop's
// 1024 x 768. The program must lay its picture out for the window it really has: what the
// window shows is the frame the game drew, whole and unscaled, in full screen and after it.
#include "engine/base/AppStartup.h"
#include "support/BuildPaths.h"
#include "engine/base/File.h"
#include "engine/base/Mutex.h"
#include "engine/graphics/GraphicLoader.h"
#include "engine/graphics/SurfaceInfo.h"
#include "game/game/FrameShots.h"
#include "support/TempDir.h"
#include "support/Xvfb.h"
#include "support/Xwd.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace TestSupport;

namespace {

// The title after its fade-in: F4 once (full screen), or twice (and back to the window).
constexpr int kShotFrame = 400;
// Per channel, as the screenshot test allows for font edges.
constexpr int kTolerance = 8;

// A frame the program saved, read by the engine's own loader.
bool ReadShot(const std::string& path, int& width, int& height, std::vector<std::uint32_t>& out) {
    Tamberlo::CFile file;
    if (file.Read(path) != 0) return false;
    Tamberlo::CGraphicLoader loader;
    LONG w = 0, h = 0;
    if (loader.Load(&file) != 0 || loader.GetSize(w, h) != 0 || w <= 0 || h <= 0) return false;
    width = w;
    height = h;
    out.assign(std::size_t(w) * h, 0);
    Tamberlo::CSurfaceInfo info;
    info.Set(reinterpret_cast<BYTE*>(out.data()), w * 4, SIZE{w, h}, Tamberlo::SURFACE_XRGB8888);
    if (loader.Decode(&info) != 0 && loader.Draw(&info) != 0) return false;
    for (auto& p : out) p &= 0xFFFFFF;
    return true;
}

// Pixels of two pictures of one size that differ by more than the tolerance in a channel.
std::size_t Differing(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        for (int shift : {0, 8, 16})
            if (std::abs(int(a[i] >> shift & 255) - int(b[i] >> shift & 255)) > kTolerance) {
                ++n;
                break;
            }
    return n;
}

class FullScreen : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HasProgram("Xvfb") || !HasProgram("xdotool") || !HasProgram("xwd"))
            GTEST_SKIP() << "Xvfb, xdotool or xwd missing (bash tools/setup.sh installs them)";
        ASSERT_TRUE(m_dir.IsValid());
    }
    void TearDown() override {
        for (const auto& p : m_programs)
            unlink(Tamberlo::CMutex::LockFilePath(Tamberlo::CAppStartup::MakeMutexName(p)).c_str());
    }

    CTempDir m_dir;
    std::vector<std::string> m_programs;
};

TEST_F(FullScreen, WithoutAWindowManagerTheWindowShowsTheWholeFrame) {
    struct SCase {
        const char* name;
        const char* keys;
    } cases[] = {
        {"full", "260 F4\n"},
        {"back", "260 F4\n300 F4\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CXvfb x;
        ASSERT_TRUE(x.IsRunning());
        const std::string root = m_dir.Path(c.name);
        int code = -1;
        RunCommand({"cp", "-r", TestSupport::SourceDir() + "/data", root}, {}, &code);
        ASSERT_EQ(code, 0);
        const std::string program = root + "/arcbolt";
        RunCommand({"cp", TestSupport::BinaryDir() + "/arcbolt", program}, {}, &code);
        ASSERT_EQ(code, 0);
        m_programs.push_back(program);
        const std::string shots = root + "/shots";
        RunCommand({"mkdir", "-p", shots}, {}, &code);
        m_dir.Write(std::string(c.name) + "/keys.txt", c.keys);
        std::vector<std::string> env = x.Environment();
        env.insert(env.end(),
                   {"SDL_AUDIODRIVER=dummy", "ARCBOLT_INPUT_SCRIPT=" + root + "/keys.txt",
                    "ARCBOLT_SHOT_FRAMES=" + std::to_string(kShotFrame),
                    "ARCBOLT_SHOT_DIR=" + shots});
        const std::string log = root + "/run.log";
        const pid_t pid =
            StartProcess({"/bin/sh", "-c", "cd \"$0\" && exec ./arcbolt", root}, env, log);
        ASSERT_GT(pid, 0);

        const std::string shotPath = ArcBolt::Game::CFrameShots::FileName(shots, kShotFrame);
        int width = 0, height = 0;
        std::vector<std::uint32_t> frame;
        EXPECT_TRUE(WaitUntil([&] { return ReadShot(shotPath, width, height, frame); }, 120000, 50))
            << ReadFileText(log);
        std::string window = RunCommand({"xdotool", "search", "--class", "ARCBOLT_BY_TOLM"}, env);
        window = window.substr(0, window.find('\n'));
        // The window: as large as before, showing the frame whole (it may lag the frame saved).
        int shownWidth = 0, shownHeight = 0;
        std::vector<std::uint32_t> shown;
        std::size_t differing = 0;
        const bool same = !frame.empty() && !window.empty() && WaitUntil(
            [&] {
                if (!ReadXwd(RunCommand({"xwd", "-silent", "-id", window}, env), shownWidth,
                             shownHeight, shown) ||
                    shownWidth != width || shownHeight != height)
                    return false;
                differing = Differing(frame, shown);
                return differing == 0;
            },
            120000, 100);
        EXPECT_TRUE(same) << "window " << shownWidth << " x " << shownHeight << ", frame " << width
                          << " x " << height << ", " << differing << " pixels differ\n"
                          << ReadFileText(log);
        KillProcess(pid);
    }
}

} // namespace
