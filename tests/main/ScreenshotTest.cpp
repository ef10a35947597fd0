// The real program under a private X server on the demo tree, loose and packed: chosen frames
// are saved by the program (ARCBOLT_SHOT_FRAMES, ARCBOLT_SHOT_DIR) and compared with the
// reference pictures in tests/main/screenshots/, with a small tolerance per channel.
// ARCBOLT_UPDATE_SHOTS=1 writes the references from the loose run instead of comparing.
#include "engine/base/AppStartup.h"
#include "support/BuildPaths.h"
#include "engine/base/File.h"
#include "engine/base/Mutex.h"
#include "engine/graphics/GraphicLoader.h"
#include "engine/graphics/SurfaceInfo.h"
#include "game/game/FrameShots.h"
#include "support/TempDir.h"
#include "support/Xvfb.h"

#include <gtest/gtest.h>
#include <png.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace TestSupport;

namespace {

// Draw pass -> reference picture. Add a row for each new picture (and its input below).
struct SShot {
    int frame;
    const char* name;
};
constexpr SShot kShots[] = {
    {30, "logo-fading-in"}, // half way through the logo's fade from black
    {90, "logo"},           // the logo shown
    {250, "title"},         // the title's main menu, its fade-in over
    {420, "stage"},         // stage 1: the first line of the dialogue in the text window
    {900, "pause"},         // the pause window over the fight
};
// Keys of the run (counted in update passes): OK on "start" and on the first difficulty, the
// attack key through the three lines of the dialogue, right for a second of the fight, the
// pause key, and Escape after the last shot, the quit question answered OK.
constexpr const char* kInput = "270 Z\n"
                               "310 Z\n"
                               "490 Z\n"
                               "530 Z\n"
                               "570 Z\n"
                               "710-770 RIGHT\n"
                               "790 C\n"
                               "1000 ESC\n";
// Per channel, for font edges.
constexpr int kTolerance = 8;
constexpr int kPatienceMs = 600000;

const std::string kReferences = TestSupport::SourceDir() + "/tests/main/screenshots/";

struct SPicture {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels; // 0xRRGGBB
};

// A saved frame, read by the engine's own loader.
bool ReadBitmap(const std::string& path, SPicture& out) {
    Tamberlo::CFile file;
    if (file.Read(path) != 0) return false;
    Tamberlo::CGraphicLoader loader;
    LONG w = 0, h = 0;
    if (loader.Load(&file) != 0 || loader.GetSize(w, h) != 0 || w <= 0 || h <= 0) return false;
    out.width = w;
    out.height = h;
    out.pixels.assign(std::size_t(w) * h, 0);
    Tamberlo::CSurfaceInfo info;
    info.Set(reinterpret_cast<BYTE*>(out.pixels.data()), w * 4, SIZE{w, h},
             Tamberlo::SURFACE_XRGB8888);
    if (loader.Decode(&info) != 0 && loader.Draw(&info) != 0) return false;
    for (auto& p : out.pixels) p &= 0xFFFFFF;
    return true;
}

bool ReadPng(const std::string& path, SPicture& out) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_BGRA;
    out.width = int(image.width);
    out.height = int(image.height);
    out.pixels.assign(std::size_t(out.width) * out.height, 0);
    if (!png_image_finish_read(&image, nullptr, out.pixels.data(), out.width * 4, nullptr))
        return false;
    for (auto& p : out.pixels) p &= 0xFFFFFF;
    return true;
}

bool WritePng(const std::string& path, const SPicture& picture) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = picture.width;
    image.height = picture.height;
    image.format = PNG_FORMAT_BGRA;
    std::vector<std::uint32_t> opaque(picture.pixels);
    for (auto& p : opaque) p |= 0xFF000000u;
    return png_image_write_to_file(&image, path.c_str(), 0, opaque.data(), picture.width * 4,
                                   nullptr) != 0;
}

// Empty when alike; else how they differ.
std::string Difference(const SPicture& want, const SPicture& got) {
    if (want.width != got.width || want.height != got.height)
        return "size " + std::to_string(got.width) + "x" + std::to_string(got.height) +
               " instead of " + std::to_string(want.width) + "x" + std::to_string(want.height);
    std::size_t count = 0, first = 0;
    for (std::size_t i = 0; i < want.pixels.size(); ++i)
        for (int shift : {0, 8, 16}) {
            const int a = int(want.pixels[i] >> shift & 255), b = int(got.pixels[i] >> shift & 255);
            if (std::abs(a - b) > kTolerance) {
                if (count++ == 0) first = i;
                break;
            }
        }
    if (count == 0) return "";
    char text[160];
    std::snprintf(text, sizeof text, "%zu pixels differ; first at (%zu, %zu): %06X instead of %06X",
                  count, first % want.width, first / want.width, got.pixels[first],
                  want.pixels[first]);
    return text;
}

class Screenshot : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HasProgram("Xvfb"))
            GTEST_SKIP() << "Xvfb is missing (bash tools/setup.sh installs it)";
        m_x = std::make_unique<CXvfb>();
        ASSERT_TRUE(m_x->IsRunning());
        ASSERT_TRUE(m_dir.IsValid());
    }
    void TearDown() override {
        for (const auto& p : m_programs)
            unlink(Tamberlo::CMutex::LockFilePath(Tamberlo::CAppStartup::MakeMutexName(p)).c_str());
    }

    // Copies the tree and the program into a folder of its own, runs it there and answers the
    // folder of its shots.
    std::string Run(const std::string& tree, const std::string& name) {
        const std::string root = m_dir.Path(name);
        int code = -1;
        RunCommand({"cp", "-r", tree, root}, {}, &code);
        EXPECT_EQ(code, 0) << "copying " << tree;
        const std::string program = root + "/arcbolt";
        RunCommand({"cp", TestSupport::BinaryDir() + "/arcbolt", program}, {}, &code);
        EXPECT_EQ(code, 0);
        m_programs.push_back(program);
        const std::string shots = root + "/shots";
        RunCommand({"mkdir", "-p", shots}, {}, &code);
        m_dir.Write(name + "/keys.txt", kInput);

        std::string frames;
        for (const auto& s : kShots) frames += std::to_string(s.frame) + ",";
        std::vector<std::string> env = m_x->Environment();
        env.insert(env.end(), {"SDL_AUDIODRIVER=dummy", "ARCBOLT_MESSAGEBOX_ANSWER=ok",
                               "ARCBOLT_INPUT_SCRIPT=" + root + "/keys.txt",
                               "ARCBOLT_SHOT_FRAMES=" + frames, "ARCBOLT_SHOT_DIR=" + shots});
        const std::string log = root + "/run.log";
        const pid_t pid =
            StartProcess({"/bin/sh", "-c", "cd \"$0\" && exec ./arcbolt", root}, env, log);
        EXPECT_GT(pid, 0);
        int exitCode = -1;
        if (!WaitProcess(pid, kPatienceMs, &exitCode)) {
            KillProcess(pid);
            ADD_FAILURE() << name << ": the program did not end\n" << ReadFileText(log);
        } else {
            EXPECT_EQ(exitCode, 0) << name << "\n" << ReadFileText(log);
        }
        return shots;
    }

    std::unique_ptr<CXvfb> m_x;
    CTempDir m_dir;
    std::vector<std::string> m_programs;
};

TEST_F(Screenshot, LooseAndPackedTreesShowTheReferencePictures) {
    const std::string packed = TestSupport::BinaryDir() + "/data-packed";
    ASSERT_TRUE(ReadFileText(packed + "/data1/config.xml").size() > 0)
        << "the packed tree is built with the program";
    const std::string loose = Run(TestSupport::SourceDir() + "/data", "loose");
    const std::string fromArchives = Run(packed, "packed");
    const bool update = std::getenv("ARCBOLT_UPDATE_SHOTS") != nullptr;

    for (const auto& s : kShots) {
        SCOPED_TRACE(s.name);
        SPicture looseShot, packedShot, reference;
        ASSERT_TRUE(ReadBitmap(ArcBolt::Game::CFrameShots::FileName(loose, s.frame), looseShot));
        ASSERT_TRUE(
            ReadBitmap(ArcBolt::Game::CFrameShots::FileName(fromArchives, s.frame), packedShot));
        EXPECT_EQ(looseShot.pixels, packedShot.pixels) << "loose and packed trees differ";
        const std::string path = kReferences + s.name + ".png";
        if (update) {
            EXPECT_TRUE(WritePng(path, looseShot)) << path;
            continue;
        }
        ASSERT_TRUE(ReadPng(path, reference)) << path << " is missing (ARCBOLT_UPDATE_SHOTS=1)";
        const std::string diff = Difference(reference, looseShot);
        if (!diff.empty()) {
            const std::string actual =
                TestSupport::BinaryDir() + "/" + s.name + "-actual.png";
            WritePng(actual, looseShot);
            ADD_FAILURE() << diff << " (the frame drawn is " << actual << ")";
        }
    }
}

} // namespace
