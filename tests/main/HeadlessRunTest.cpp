// The program run headless in a copy of the demo tree with its keys from a script file: it
// quits on the scripted Escape (the quit question answered OK), exits 0 and leaves its save
// file behind; a script it cannot use ends the run at once.
#include "engine/base/AppStartup.h"
#include "engine/base/Mutex.h"
#include "support/DemoTreeCopy.h"
#include "support/SaveImage.h"
#include "support/TempDir.h"
#include "support/Xvfb.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>

using namespace TestSupport;

namespace {

class HeadlessRun : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.IsValid());
        ASSERT_TRUE(CopyDemoTree(m_dir.Root()));
        // An own copy: the single-instance lock is named after the program's path.
        m_program = m_dir.Path("arcbolt");
        int code = -1;
        RunCommand({"cp", std::string(ARCBOLT_BINARY_DIR) + "/arcbolt", m_program}, {}, &code);
        ASSERT_EQ(code, 0);
    }
    void TearDown() override {
        unlink(Tamberlo::CMutex::LockFilePath(Tamberlo::CAppStartup::MakeMutexName(m_program))
                   .c_str());
    }
    // Runs the program in its folder with the script; its exit code (-1 when it hung). What
    // it printed goes to m_output.
    // With a cap, under that address-space limit (KiB).
    int Run(const std::string& script, long capKiB = 0) {
        m_dir.Write("keys.txt", script);
        int code = -1;
        const std::string cap = capKiB > 0 ? "ulimit -v " + std::to_string(capKiB) + " && " : "";
        m_output = RunCommand({"/bin/sh", "-c", cap + "cd \"$0\" && exec ./arcbolt", m_dir.Root()},
                              {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy",
                               "ARCBOLT_MESSAGEBOX_ANSWER=ok",
                               "ARCBOLT_INPUT_SCRIPT=" + m_dir.Path("keys.txt")},
                              &code, 120000);
        return code;
    }

    CTempDir m_dir;
    std::string m_program;
    std::string m_output;
};

std::int32_t Rank(int e) {
    return 42 * e;
}

TEST_F(HeadlessRun, FirstStartQuitsOnEscapeWithTheDefaultSave) {
    // The logo scene fades for its first 180 frames and the title's fade-in for 30 more,
    // which hold the system keys back.
    EXPECT_EQ(Run("260 ESC\n"), 0);
    EXPECT_EQ(m_dir.Read("arcbolt.sav"), SaveImage());
}

TEST_F(HeadlessRun, F4IsKeptInTheSaveAndTheRestLeftAsItWas) {
    SSaveFields f{.fullScreen = 0, .bpp = 16, .pause = 10, .music = 0};
    m_dir.Write("arcbolt.sav", SaveImage(f, Rank));
    EXPECT_EQ(Run("250 F4\n270 ESC\n"), 0);
    f.fullScreen = 1;
    EXPECT_EQ(m_dir.Read("arcbolt.sav"), SaveImage(f, Rank));
}

TEST_F(HeadlessRun, CommentsInTheScriptAreSkipped) {
    EXPECT_EQ(Run("# the title is up from frame 210\n260 ESC   # quit\n"), 0) << m_output;
    EXPECT_EQ(m_dir.Read("arcbolt.sav"), SaveImage());
}

TEST_F(HeadlessRun, AScriptItCannotUseEndsTheRunWithTheReason) {
    const struct {
        const char* script;
        const char* said;
    } cases[] = {
        {"260 ESCAPE\n", "keys.txt: bad line 1\n"},
        {"10 Z\n260 ESC quit\n", "keys.txt: bad line 2\n"},
        {"", "keys.txt holds no keys\n"},
        {"# keys to come\n\n", "keys.txt holds no keys\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(Run(c.script), 1) << m_output;
        EXPECT_NE(m_output.find(c.said), std::string::npos) << m_output;
        EXPECT_EQ(m_dir.Read("arcbolt.sav"), "") << "it ran on";
    }
    // A script that cannot be read at all: none there, a folder, or a FIFO nobody writes to
    // (opening it to read would wait for a writer).
    m_dir.Write("keys.txt", "");
    m_dir.Write("keys/1.txt", "260 ESC\n");
    ASSERT_EQ(mkfifo(m_dir.Path("fifo").c_str(), 0600), 0);
    for (const char* name : {"missing.txt", "keys", "fifo"}) {
        SCOPED_TRACE(name);
        int code = -1;
        m_output = RunCommand({"/bin/sh", "-c", "cd \"$0\" && exec ./arcbolt", m_dir.Root()},
                              {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy",
                               "ARCBOLT_INPUT_SCRIPT=" + m_dir.Path(name)},
                              &code);
        EXPECT_EQ(code, 1) << m_output;
        EXPECT_NE(m_output.find(std::string(name) + " cannot be read"), std::string::npos)
            << m_output;
        EXPECT_EQ(m_dir.Read("arcbolt.sav"), "") << "it ran on";
    }
}

// RLIMIT_AS does not hold under the sanitizers (their shadow memory takes the address space).
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
constexpr char kOutOfMemoryLine[] =
    "ArcBolt ran out of memory: the game ends after writing the save file";

// Caps that run out while the game starts (the save read, the screen, the script environment)
// or in its first frames: the game ends through its own path, the save written back as read.
TEST_F(HeadlessRun, RunningOutOfMemoryEndsTheGameWithOneLineAndTheSave) {
    SSaveFields f{.fullScreen = 0, .bpp = 16, .pause = 10, .music = 0};
    auto count = [&](const std::string& part) {
        int n = 0;
        for (std::size_t at = m_output.find(part); at != std::string::npos;
             at = m_output.find(part, at + 1))
            ++n;
        return n;
    };
    for (long cap = 60000; cap <= 260000; cap += 20000) {
        SCOPED_TRACE(cap);
        m_dir.Write("arcbolt.sav", SaveImage(f, Rank));
        const int code = Run("260 ESC\n", cap);
        EXPECT_EQ(m_dir.Read("arcbolt.sav"), SaveImage(f, Rank));
        // Fontconfig, out of memory while it reads its configuration, may crash by itself.
        if (code != 0 && code != 1 && count("Fontconfig") > 0) continue;
        ASSERT_TRUE(code == 0 || code == 1) << code << "\n" << m_output;
        EXPECT_EQ(count("CApplication::Run"), 0) << m_output;
        EXPECT_EQ(count(kOutOfMemoryLine), code) << m_output;
    }
}
#endif

} // namespace
