// The program run headless in a copy of the demo tree with its keys from a script file: it
// quits on the scripted Escape (the quit question answered OK), exits 0 and leaves its save
// file behind; a script it cannot use ends the run at once.
#include "engine/base/AppStartup.h"
#include "support/FaultCases.h"
#include "support/BrokenSoundList.h"
#include "support/BuildPaths.h"
#include "engine/base/Mutex.h"
#include "platform/EndRequest.h"
#include "support/DemoTreeCopy.h"
#include "support/SaveImage.h"
#include "support/TempDir.h"
#include "support/Xvfb.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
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

// The demo without its music names and its effect list: the game names each missing list
// once with its config id, before the title asks for music by a name the empty list lacks.
TEST_F(HeadlessRun, SoundListsThatAreGoneAreNamedAtTheStart) {
    ASSERT_EQ(unlink(m_dir.Path("data1/sound/bgm_id.txt").c_str()), 0);
    ASSERT_EQ(unlink(m_dir.Path("data1/sound/se.txt").c_str()), 0);
    EXPECT_EQ(Run("260 ESC\n"), 0) << m_output;
    const std::string lines[] = {
        "data1/sound/bgm_id.txt (config id \"BGM_ID\"): cannot be read (not found), so no "
        "music plays\n",
        "data1/sound/se.txt (config id \"SE\"): cannot be read (not found), so no effect "
        "plays\n",
        "data1/script/title.xtal:64: bgmPlay: no music is named \"TITLE\" in the music name "
        "list (BGM_ID)\n"};
    std::size_t after = 0;
    for (const std::string& line : lines) {
        const std::size_t at = m_output.find(line);
        ASSERT_NE(at, std::string::npos) << line << m_output;
        EXPECT_EQ(at, m_output.rfind(line)) << line << m_output;
        EXPECT_GE(at, after) << line << m_output;
        after = at;
    }
}

// The demo's four lists saved as a Windows editor saves "Unicode" (UTF-16LE with a mark, CR
// LF), or holding Japanese names saved as UTF-16 without a mark: the game names each once, in
// one whole line with the hint definition files and scripts get; nothing else names them, and
// no line is cut at a NUL byte.
TEST_F(HeadlessRun, SoundListsSavedAsUtf16AreNamedAtTheStart) {
    std::map<std::string, std::string> demo;
    for (const SSoundList& list : kSoundLists) demo[list.file] = m_dir.Read(list.file);
    for (const EListFault fault : {EListFault::kUtf16, EListFault::kJapaneseUtf16Le,
                                   EListFault::kJapaneseUtf16Be, EListFault::kJapaneseUtf16LeLf}) {
        SCOPED_TRACE(ListFaultName(fault));
        for (const SSoundList& list : kSoundLists) {
            m_dir.Write(list.file, demo[list.file]);
            std::string why;
            ASSERT_EQ(BreakSoundList(m_dir.Root(), list, fault, why), list.file) << why;
        }
        EXPECT_EQ(Run("260 ESC\n"), 0) << m_output;
        EXPECT_EQ(m_output.find('\0'), std::string::npos) << m_output;
        for (const SSoundList& list : kSoundLists) {
            const std::string line = "\n" + UnreadableListLine(list, list.file, fault) + "\n";
            EXPECT_NE(("\n" + m_output).find(line), std::string::npos) << line << m_output;
        }
        std::size_t lines = 0;
        for (std::size_t at = 0; (at = m_output.find("data1/sound/", at)) != std::string::npos;
             ++at)
            ++lines;
        EXPECT_EQ(lines, std::size(kSoundLists)) << m_output;
    }
}

// RLIMIT_AS does not hold under the sanitizers (their shadow memory takes the address space).
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define ARCBOLT_CAPS_HOLD 1
#else
#define ARCBOLT_CAPS_HOLD 0
#endif

// A copy of the game in a folder of its own (the single-instance lock is named after the
// program's path; linked where it can be, so that many copies do not fill a small disk), with
// its keys and its save, started under an address-space cap (KiB, 0 none) with the
// environment given, its output to output.txt.
struct SOwnGame {
    std::unique_ptr<CTempDir> dir = std::make_unique<CTempDir>();
    pid_t pid = -1;
    ino_t inode = 0;

    bool Prepare(const std::string& keys, const std::string& save) {
        if (!dir->IsValid() || !CopyDemoTree(dir->Root())) return false;
        for (const char* file : {"arcbolt", "ogg.so"}) {
            int code = -1;
            RunCommand({"/bin/sh", "-c", "ln \"$0\" \"$1\" 2>/dev/null || cp \"$0\" \"$1\"",
                        TestSupport::BinaryDir() + "/" + file, dir->Path(file)},
                       {}, &code);
            if (code != 0) return false;
        }
        dir->Write("keys.txt", keys);
        dir->Write("arcbolt.sav", save);
        struct stat st {};
        if (stat(dir->Path("arcbolt.sav").c_str(), &st) != 0) return false;
        inode = st.st_ino;
        return true;
    }
    void Start(long capKiB, std::vector<std::string> env = {}) {
        env.insert(env.end(), {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy",
                               "ARCBOLT_MESSAGEBOX_ANSWER=ok",
                               "ARCBOLT_INPUT_SCRIPT=" + dir->Path("keys.txt")});
        const std::string cap = capKiB > 0 ? "ulimit -v " + std::to_string(capKiB) + " && " : "";
        pid = StartProcess(
            {"/bin/sh", "-c", "ulimit -c 0 && " + cap + "cd \"$0\" && exec ./arcbolt", dir->Root()},
            env, dir->Path("output.txt"));
    }
    // The exit code (128 + the signal's number for a signal; -1 when it did not end in time).
    int Wait(int patienceMs) {
        int code = -1;
        if (pid > 0 && !WaitProcess(pid, patienceMs, &code)) {
            KillProcess(pid);
            code = -1;
        }
        return code;
    }
    // Its lines but the quit question's answer.
    std::vector<std::string> Said() const {
        const std::string output = ReadFileText(dir->Path("output.txt"));
        std::vector<std::string> lines;
        std::size_t from = 0;
        for (std::size_t end; (end = output.find('\n', from)) != std::string::npos;
             from = end + 1) {
            const std::string line = output.substr(from, end - from);
            if (line.find("message box") != 0) lines.push_back(line);
        }
        return lines;
    }
    // The save was written anew (a whole new file).
    bool SaveWritten() const {
        struct stat st {};
        return stat(dir->Path("arcbolt.sav").c_str(), &st) == 0 && st.st_ino != inode;
    }
    // The setting of a private run-time folder of its own, where its socket file goes.
    std::string RuntimeSetting() const {
        mkdir(dir->Path("run").c_str(), 0700);
        return "XDG_RUNTIME_DIR=" + dir->Path("run");
    }
    // What it left behind: a temporary file of the save's write, its socket file.
    std::string LeftBehind() const {
        return RunCommand({"/bin/sh", "-c",
                           "ls \"$0\" | grep arcbolt-tmp; ls \"$0/run\" | grep arcbolt-instance",
                           dir->Root()},
                          {});
    }
};

// The test library tests/NAME.so preloaded into the program, with its settings.
std::vector<std::string> Preload(const std::string& name, std::vector<std::string> settings) {
    const char* asan = std::getenv("ASAN_OPTIONS");
    settings.push_back("LD_PRELOAD=" + TestSupport::BinaryDir() + "/tests/" + name + ".so");
    // A sanitized program takes the preloaded library after its runtime.
    settings.push_back(std::string("ASAN_OPTIONS=") + (asan ? asan : "") +
                       ":verify_asan_link_order=0");
    return settings;
}

// The stage, its pause window, down through the pause menu into the options to the music
// level, and one step lower (80 to 70): the session's change.
constexpr char kStageOptionChange[] =
    "270 Z\n310 Z\n460 C\n500 DOWN\n520 DOWN\n540 DOWN\n560 DOWN\n580 DOWN\n600 DOWN\n"
    "620 DOWN\n650 LEFT\n";
// The frame whose shot, once written, makes the preloaded library's next event pump fault.
constexpr char kFaultAfterShot[] = "ARCBOLT_SHOT_FRAMES=680";
// Room for the whole run to the stage with the change (KiB).
constexpr long kRoomyCap = 400000;
// A game is slow to start beside busy loops, and slower under a cap.
constexpr int kPatienceMs = 600000;

// The game ended with the fault's signal and its one line, the save file as given, and nothing
// left behind: no temporary file of the write, no socket file.
void ExpectFaultEndAfterTheSave(SOwnGame& game, int signal, const char* name,
                                const std::string& save) {
    EXPECT_EQ(game.Wait(kPatienceMs), 128 + signal);
    EXPECT_EQ(game.Said(),
              std::vector<std::string>{std::string("ArcBolt crashed (") + name +
                                       "): the game ends after writing the save file"});
    EXPECT_EQ(game.dir->Read("arcbolt.sav"), save);
    EXPECT_EQ(game.LeftBehind(), "");
}

// A library's fault (an abort where memory ran out, a crash) in a stage after an option
// change: the session's save is written from the image kept in memory (also when the fault
// came with no memory left at all), one line says so, and the process ends with the signal.
TEST(HeadlessRunFault, AFaultInAStageKeepsTheSessionsChangeAndEndsWithItsSignal) {
    struct SCase {
        const char* fault;
        int signal;
        const char* name;
        bool starved;
    };
    std::vector<SCase> cases;
    for (bool starved : {false, true}) {
        if (starved && !ARCBOLT_CAPS_HOLD) continue;
        cases.push_back({"abort", SIGABRT, "SIGABRT", starved});
        cases.push_back({"ill", SIGILL, "SIGILL", starved});
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
        // The sanitizers take these themselves, with their own report (a stack overflow too).
        cases.push_back({"segv", SIGSEGV, "SIGSEGV", starved});
        cases.push_back({"bus", SIGBUS, "SIGBUS", starved});
        cases.push_back({"fpe", SIGFPE, "SIGFPE", starved});
        // The game thread's stack runs out: the handler runs on a stack of its own.
        cases.push_back({"overflow", SIGSEGV, "SIGSEGV", starved});
#endif
    }
    SSaveFields changed;
    changed.music = 70;
    std::vector<SOwnGame> games(cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        ASSERT_TRUE(games[i].Prepare(kStageOptionChange, SaveImage()));
        games[i].Start(
            cases[i].starved ? kRoomyCap : 0,
            Preload("faultat",
                    {std::string("ARCBOLT_TEST_FAULT=") + cases[i].fault,
                     cases[i].starved ? "ARCBOLT_TEST_STARVE=1" : "ARCBOLT_TEST_STARVE=0",
                     kFaultAfterShot, "ARCBOLT_SHOT_DIR=" + games[i].dir->Root(),
                     games[i].RuntimeSetting()}));
    }
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(std::string(cases[i].fault) + (cases[i].starved ? ", starved" : ""));
        ExpectFaultEndAfterTheSave(games[i], cases[i].signal, cases[i].name, SaveImage(changed));
    }
}

// The quit's save (the session's change: F4) on a slow disk, and a fault on the first thread
// while the write goes on (sent as the file's first sync begins; each sync takes two seconds,
// less than the handler's wait for a write making progress): the write is waited for and
// not made again, the game's own end after it waits for the handler's, and the process ends
// with the fault's signal and its line.
TEST(HeadlessRunFault, AFaultDuringTheQuitsWriteEndsWithItsSignalOnceTheWriteIsDone) {
    struct SCase {
        int signal;
        const char* name;
    };
    std::vector<SCase> cases = {{SIGABRT, "SIGABRT"}};
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    // The sanitizers take SIGSEGV themselves, with their own report.
    cases.push_back({SIGSEGV, "SIGSEGV"});
#endif
    SSaveFields before;
    before.fullScreen = 0;
    std::vector<SOwnGame> games(cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        ASSERT_TRUE(games[i].Prepare("250 F4\n270 ESC\n", SaveImage(before)));
        games[i].Start(0, Preload("slowfsync", {"ARCBOLT_TEST_FSYNC_MS=2000",
                                                "ARCBOLT_TEST_FSYNC_SIGNAL=" +
                                                    std::to_string(cases[i].signal),
                                                games[i].RuntimeSetting()}));
    }
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        ExpectFaultEndAfterTheSave(games[i], cases[i].signal, cases[i].name, SaveImage());
    }
}

// A fault in the thread that writes the quit's save, as it syncs the file (the session's
// change: F4): that write cannot go on and is not waited for; the handler writes the session's
// save itself, says so, and the process ends with the signal. A stack overflow there too: the
// handler has a stack of its own.
TEST(HeadlessRunFault, AFaultInTheSavesWriteIsMadeGoodByTheHandler) {
    const auto cases = TestSupport::WriteFaults(true);
    SSaveFields before;
    before.fullScreen = 0;
    std::vector<SOwnGame> games(cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        ASSERT_TRUE(games[i].Prepare("250 F4\n270 ESC\n", SaveImage(before)));
        games[i].Start(0, Preload("faultat", {std::string("ARCBOLT_TEST_FAULT=") + cases[i].fault,
                                              "ARCBOLT_TEST_FAULT_AT=save",
                                              games[i].RuntimeSetting()}));
    }
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].fault);
        ExpectFaultEndAfterTheSave(games[i], cases[i].signal, cases[i].name, SaveImage());
    }
}

#if ARCBOLT_CAPS_HOLD
constexpr char kOutOfMemoryLine[] =
    "ArcBolt ran out of memory: the game ends after writing the save file";
constexpr char kOutOfMemoryNoSaveLine[] =
    "ArcBolt ran out of memory: the game ends without writing the save file";

// The program under address-space caps (KiB) across its run: its start (the end-request
// watcher's thread, the game's thread), the start-up, the title's texts and sound, a stage,
// closely where the title's pictures and the stage's load meet the cap. Each run either plays
// to the scripted quit (status 0, the save written anew) or ends with status 1, the save's
// content as it was and one line, the out-of-memory line, which tells the truth: the save
// written anew (a new file) after "after writing the save file", the file untouched after
// "without writing the save file"; never a silent status 0, a signal, a second line (what
// the shortage made fail on the way), a missing font or a lost display. The runs go six at a
// time, each in a folder of its own. ARCBOLT_CAP_SWEEP=1 sweeps from 100,000 to 200,000 KiB
// instead, closely from 150,000 on, four at a time (a long run: meant beside busy loops, where
// a shortage's end is held up past the backstop's grace); the outcomes are counted at the end.
TEST(HeadlessRunOutOfMemory, EveryCapPlaysOnOrEndsWithOneLineAndTheSave) {
    std::vector<long> caps = {40000,  45000,  50000,  55000,  60000,  100000, 140000,
                              155000, 157500, 160000, 162500, 165000, 167500, 170000,
                              175000, 180000, 200000, 210000, 260000};
    const char* sweep = std::getenv("ARCBOLT_CAP_SWEEP");
    const bool sweeping = sweep && *sweep && std::string(sweep) != "0";
    if (sweeping) {
        caps.clear();
        for (long cap = 100000; cap < 150000; cap += 5000) caps.push_back(cap);
        for (long cap = 150000; cap <= 195000; cap += 2500) caps.push_back(cap);
        caps.push_back(200000);
    }
    const struct {
        const char* name;
        const char* keys;
    } places[] = {{"title", "260 ESC\n"}, {"stage", "270 Z\n310 Z\n450 ESC\n"}};
    const SSaveFields f{.fullScreen = 0, .bpp = 16, .pause = 10, .music = 0};
    const std::string save = SaveImage(f, Rank);
    struct SRun {
        long cap;
        const char* place;
        SOwnGame game;
    };
    std::vector<SRun> runs;
    for (long cap : caps)
        for (const auto& place : places) {
            runs.push_back(SRun{cap, place.name, SOwnGame()});
            ASSERT_TRUE(runs.back().game.Prepare(place.keys, save));
        }
    const std::size_t kAtOnce = sweeping ? 4 : 6;
    std::map<std::string, int> outcomes;
    for (std::size_t i = 0; i < runs.size() && i < kAtOnce; ++i) runs[i].game.Start(runs[i].cap);
    for (std::size_t i = 0; i < runs.size(); ++i) {
        SRun& run = runs[i];
        SCOPED_TRACE(std::string(run.place) + " under " + std::to_string(run.cap) + " KiB");
        // Every run is waited for, whatever one of them did.
        const int code = run.game.Wait(kPatienceMs);
        if (i + kAtOnce < runs.size()) runs[i + kAtOnce].game.Start(runs[i + kAtOnce].cap);
        const std::vector<std::string> said = run.game.Said();
        EXPECT_TRUE(code == 0 || code == 1) << code;
        EXPECT_EQ(run.game.dir->Read("arcbolt.sav"), save);
        const bool written = run.game.SaveWritten();
        std::string outcome = "status " + std::to_string(code) + (written ? ", written" : "");
        for (const std::string& line : said) outcome += ", \"" + line + "\"";
        ++outcomes[outcome];
        if (code == 0) {
            EXPECT_TRUE(said.empty()) << said[0];
            EXPECT_TRUE(written) << "status 0, but the save was not written";
        } else if (code == 1) {
            EXPECT_EQ(said, std::vector<std::string>{written ? kOutOfMemoryLine
                                                             : kOutOfMemoryNoSaveLine});
        }
    }
    for (const auto& [outcome, count] : outcomes) std::printf("%3d x %s\n", count, outcome.c_str());
}

// Every byte of address space taken in a stage after an option change, at each event pump
// from then on (as other programs might): the game ends for want of memory, its save written
// with the change (from the room set aside, else from the image kept in memory), and then
// the line that says so. The same when the game's end is held up after the refusal past the
// backstop's grace, with no room left for a thread (the backstop ends it, writing the kept
// change): the shortage's line, not the backstop's.
TEST(HeadlessRunOutOfMemory, MemoryGoneInAStageEndsWithTheSessionsChangeWrittenAndThenSaid) {
    const char* const faults[] = {"none", "hold"};
    SOwnGame games[std::size(faults)];
    for (std::size_t i = 0; i < std::size(faults); ++i) {
        ASSERT_TRUE(games[i].Prepare(kStageOptionChange, SaveImage()));
        games[i].Start(kRoomyCap,
                       Preload("faultat", {std::string("ARCBOLT_TEST_FAULT=") + faults[i],
                                           kFaultAfterShot,
                                           "ARCBOLT_SHOT_DIR=" + games[i].dir->Root()}));
    }
    SSaveFields changed;
    changed.music = 70;
    for (std::size_t i = 0; i < std::size(faults); ++i) {
        SCOPED_TRACE(faults[i]);
        EXPECT_EQ(games[i].Wait(kPatienceMs), 1);
        EXPECT_EQ(games[i].Said(), std::vector<std::string>{kOutOfMemoryLine});
        EXPECT_EQ(games[i].dir->Read("arcbolt.sav"), SaveImage(changed));
    }
}
#endif

} // namespace
