// The program run headless in a copy of the demo tree with its keys from a script file: it
// quits on the scripted Escape (the quit question answered OK), exits 0 and leaves its save
// file behind; a script it cannot use ends the run at once.
#include "engine/base/AppStartup.h"
#include "support/BuildPaths.h"
#include "engine/base/Mutex.h"
#include "platform/EndRequest.h"
#include "support/DemoTreeCopy.h"
#include "support/SaveImage.h"
#include "support/TempDir.h"
#include "support/Xvfb.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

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
        RunCommand({"cp", TestSupport::BinaryDir() + "/arcbolt", m_program}, {}, &code);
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

// A save folder that takes no file (the save's link leads into /proc, which takes none
// whoever runs the test): the failure is told with its reason and the quit is no success.
TEST_F(HeadlessRun, AQuitWhoseSaveCannotBeWrittenEndsWithItsStatus) {
    ASSERT_EQ(::symlink("/proc/arcbolt.sav", m_dir.Path("arcbolt.sav").c_str()), 0);
    EXPECT_EQ(Run("250 F4\n270 ESC\n"), Platform::kFileNotWrittenStatus) << m_output;
    EXPECT_NE(m_output.find(m_dir.Path("arcbolt.sav") + " "), std::string::npos) << m_output;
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
constexpr char kOutOfMemoryNoSaveLine[] =
    "ArcBolt ran out of memory: the game ends without writing the save file";

// The program under address-space caps (KiB) across its run: its start (the end-request
// watcher's thread, the game's thread), the start-up, the title's texts and sound, a stage.
// Each run either plays to the scripted quit (status 0, the save written anew) or ends with
// status 1, the save's content as it was and one out-of-memory line that tells the truth:
// the save written anew (a new file) after "after writing the save file", the file untouched
// after "without writing the save file"; never a silent status 0, a signal, a missing font or
// a lost display. The runs go six at a time, each in a folder of
// its own with its own copy of the program (the single-instance lock is named after it).
TEST(HeadlessRunOutOfMemory, EveryCapPlaysOnOrEndsWithOneLineAndTheSave) {
    const long caps[] = {40000,  45000,  50000,  55000,  60000,  100000, 140000,
                         170000, 175000, 180000, 200000, 210000, 260000};
    const struct {
        const char* name;
        const char* keys;
    } places[] = {{"title", "260 ESC\n"}, {"stage", "270 Z\n310 Z\n450 ESC\n"}};
    const SSaveFields f{.fullScreen = 0, .bpp = 16, .pause = 10, .music = 0};
    const std::string save = SaveImage(f, Rank);
    struct SRun {
        long cap;
        const char* place;
        std::unique_ptr<CTempDir> dir;
        pid_t pid = -1;
        ino_t inode = 0;
    };
    std::vector<SRun> runs;
    for (long cap : caps)
        for (const auto& place : places) {
            SRun run{cap, place.name, std::make_unique<CTempDir>()};
            CTempDir& dir = *run.dir;
            ASSERT_TRUE(dir.IsValid() && CopyDemoTree(dir.Root()));
            // Linked where it can be (26 copies of the program would fill a small disk).
            for (const char* file : {"arcbolt", "ogg.so"}) {
                int code = -1;
                RunCommand({"/bin/sh", "-c", "ln \"$0\" \"$1\" 2>/dev/null || cp \"$0\" \"$1\"",
                            TestSupport::BinaryDir() + "/" + file, dir.Path(file)},
                           {}, &code);
                ASSERT_EQ(code, 0);
            }
            dir.Write("keys.txt", place.keys);
            dir.Write("arcbolt.sav", save);
            struct stat st {};
            ASSERT_EQ(stat(dir.Path("arcbolt.sav").c_str(), &st), 0);
            run.inode = st.st_ino;
            runs.push_back(std::move(run));
        }
    auto start = [&](SRun& run) {
        run.pid = StartProcess(
            {"/bin/sh", "-c",
             "ulimit -v " + std::to_string(run.cap) + " && cd \"$0\" && exec ./arcbolt",
             run.dir->Root()},
            {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "ARCBOLT_MESSAGEBOX_ANSWER=ok",
             "ARCBOLT_INPUT_SCRIPT=" + run.dir->Path("keys.txt")},
            run.dir->Path("output.txt"));
    };
    constexpr std::size_t kAtOnce = 6;
    // A start under a cap is slow on a loaded machine (a thread whose allocator finds no room
    // for an arena maps each small block on its own): minutes beside busy loops.
    constexpr int kPatienceMs = 600000;
    for (std::size_t i = 0; i < runs.size() && i < kAtOnce; ++i) start(runs[i]);
    for (std::size_t i = 0; i < runs.size(); ++i) {
        SRun& run = runs[i];
        SCOPED_TRACE(std::string(run.place) + " under " + std::to_string(run.cap) + " KiB");
        int code = -1;
        if (run.pid > 0 && !WaitProcess(run.pid, kPatienceMs, &code)) {
            KillProcess(run.pid);
            code = -1;
        }
        if (i + kAtOnce < runs.size()) start(runs[i + kAtOnce]);
        const std::string output = ReadFileText(run.dir->Path("output.txt"));
        int said = 0, saidWritten = 0;
        std::size_t from = 0;
        for (std::size_t end; (end = output.find('\n', from)) != std::string::npos;
             from = end + 1) {
            const std::string line = output.substr(from, end - from);
            if (line == kOutOfMemoryLine || line == kOutOfMemoryNoSaveLine) {
                ++said;
                saidWritten += line == kOutOfMemoryLine;
            } else if (line.find("message box") != 0) {
                // What memory made fail on the way (a picture) may be named as such.
                EXPECT_NE(line.find("memory"), std::string::npos) << output;
            }
        }
        // Every run is waited for, whatever one of them did.
        EXPECT_TRUE(code == 0 || code == 1) << code << "\n" << output;
        EXPECT_EQ(said, code) << output;
        EXPECT_EQ(run.dir->Read("arcbolt.sav"), save);
        // A quit writes the save anew (a whole new file): a run that ended 0 played.
        struct stat st {};
        EXPECT_EQ(stat(run.dir->Path("arcbolt.sav").c_str(), &st), 0);
        const bool written = st.st_ino != run.inode;
        if (code == 0) {
            EXPECT_TRUE(written) << "status 0, but the save was not written";
        } else if (code == 1) {
            EXPECT_EQ(saidWritten, written ? 1 : 0) << output;
        }
    }
}
#endif

} // namespace
