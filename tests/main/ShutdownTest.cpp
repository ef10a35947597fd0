// The program under a private X server, ended from outside: a signal (what kill, a terminal's
// Ctrl-C or a session's end sends) or the X server going away, at several moments of a run and
// while the quit question is up. The game ends as a quit does (its save written with the
// session's change), every process of it ends, and the next start opens its window.
#include "engine/base/AppStartup.h"
#include "support/BuildPaths.h"
#include "engine/base/Mutex.h"
#include "game/game/FrameShots.h"
#include "platform/EndRequest.h"
#include "support/DemoTreeCopy.h"
#include "support/SaveImage.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"
#include "support/Xvfb.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace TestSupport;

namespace {

constexpr int kPatienceMs = 120000;

struct SProcess {
    pid_t pid, parent, group;
};

// The processes that have not ended (zombies left to a parent that does not reap count as
// ended).
std::vector<SProcess> LiveProcesses() {
    std::vector<SProcess> out;
    DIR* proc = opendir("/proc");
    if (!proc) return out;
    while (dirent* e = readdir(proc)) {
        const std::string name = e->d_name;
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string stat = ReadFileText("/proc/" + name + "/stat");
        const std::size_t close = stat.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream fields(stat.substr(close + 1));
        char state = 0;
        SProcess p{std::atoi(name.c_str()), 0, 0};
        if (!(fields >> state >> p.parent >> p.group) || state == 'Z' || state == 'X') continue;
        out.push_back(p);
    }
    closedir(proc);
    return out;
}

// The game's processes: the program and whatever it forked (each started in its own group).
std::vector<pid_t> GroupOf(pid_t leader) {
    std::vector<pid_t> pids;
    for (const SProcess& p : LiveProcesses())
        if (p.group == leader) pids.push_back(p.pid);
    return pids;
}

std::string Describe(const std::vector<pid_t>& pids) {
    std::string text;
    for (pid_t pid : pids)
        text += std::to_string(pid) + " " + ReadFileText("/proc/" + std::to_string(pid) + "/comm");
    return text;
}

constexpr char kLostLine[] = "ArcBolt lost its display (the X server ";

std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

std::int32_t Rank(int e) {
    return 1000 + e;
}

// The save the game starts with (windowed), and the one F4 makes of it (full screen).
std::string SaveBefore() {
    return SaveImage(SSaveFields{.fullScreen = 0}, Rank);
}
std::string SaveAfterF4() {
    return SaveImage(SSaveFields{.fullScreen = 1}, Rank);
}

// Top-level windows named "ArcBolt" on the server: the game's, and the quit question's.
std::size_t ArcBoltWindows(const CXvfb& x) {
    return Count(RunCommand({"xwininfo", "-root", "-children"}, x.Environment()), "\"ArcBolt\": ");
}

// One copy of the game in a folder of its own (the single-instance lock is named after the
// program's path), with its save, its keys and the frame whose shot tells that it got there.
struct SGame {
    std::string root, program, log, shots;
    pid_t pid = -1;

    bool Prepare(const std::string& folder, const std::string& keys) {
        root = folder;
        program = root + "/arcbolt";
        log = root + "/first.log";
        shots = root + "/shots";
        int code = -1;
        if (!CopyDemoTree(root)) return false;
        RunCommand({"cp", TestSupport::BinaryDir() + "/arcbolt", program}, {}, &code);
        if (code != 0) return false;
        // The Ogg plug-in beside it, so that a start where nothing fails prints nothing.
        RunCommand({"sh", "-c", "[ ! -e \"$0\" ] || cp \"$0\" \"$1\"",
                    TestSupport::BinaryDir() + "/ogg.so", root + "/ogg.so"},
                   {}, &code);
        RunCommand({"mkdir", "-p", shots}, {}, &code);
        return WriteFile("arcbolt.sav", SaveBefore()) && WriteFile("keys.txt", keys);
    }
    bool WriteFile(const std::string& name, const std::string& bytes) const {
        FILE* f = std::fopen((root + "/" + name).c_str(), "wb");
        if (!f) return false;
        const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
        return std::fclose(f) == 0 && ok;
    }
    // The environment of a start with the game's keys and shot.
    std::vector<std::string> Environment(const CXvfb& x, int shotFrame) const {
        std::vector<std::string> env = x.Environment();
        env.insert(env.end(),
                   {"SDL_AUDIODRIVER=dummy", "ARCBOLT_INPUT_SCRIPT=" + root + "/keys.txt",
                    "ARCBOLT_SHOT_FRAMES=" + std::to_string(shotFrame),
                    "ARCBOLT_SHOT_DIR=" + shots});
        return env;
    }
    bool Shot(int frame) const {
        return access(ArcBolt::Game::CFrameShots::FileName(shots, frame).c_str(), F_OK) == 0;
    }
    std::string Save() const { return ReadFileText(root + "/arcbolt.sav"); }
};

// Starts a program as a user would: no video driver named (the display is probed), the run-time
// folder only when one is given, and no answer set for the quit question unless one is given.
pid_t StartGame(const std::string& program, std::vector<std::string> env,
                const std::string& runtime, const std::string& log,
                const std::string& answer = "") {
    env.push_back("ARCBOLT_RUNTIME=" + runtime);
    env.push_back("ARCBOLT_ANSWER=" + answer);
    const char* script =
        "unset SDL_VIDEODRIVER ARCBOLT_MESSAGEBOX_ANSWER XDG_RUNTIME_DIR; "
        "[ -n \"$ARCBOLT_RUNTIME\" ] && export XDG_RUNTIME_DIR=\"$ARCBOLT_RUNTIME\"; "
        "[ -n \"$ARCBOLT_ANSWER\" ] && export ARCBOLT_MESSAGEBOX_ANSWER=\"$ARCBOLT_ANSWER\"; "
        "cd \"${0%/*}\" && exec \"$0\"";
    return StartProcess({"/bin/sh", "-c", script, program}, env, log);
}

struct SCase {
    const char* name;
    bool question; // the quit question is up
    int signal;    // 0: the X server ends
    bool runtimeFolder;
};

// Frames of the keyboard script: F4 (the session's change, kept in the save) once the title
// is up, and for the quit question Escape after it.
constexpr int kShotFrame = 300;

class Shutdown : public ::testing::TestWithParam<SCase> {
protected:
    void SetUp() override {
        if (!HasProgram("xdotool") || !HasProgram("xwininfo") || !HasProgram("Xvfb"))
            GTEST_SKIP() << "xdotool, x11-utils or Xvfb missing";
        ASSERT_TRUE(m_dir.IsValid());
        ASSERT_TRUE(m_game.Prepare(m_dir.Path("game"),
                                   GetParam().question ? "250 F4\n270 ESC\n" : "250 F4\n"));
        if (GetParam().runtimeFolder) {
            m_runtime = m_dir.Path("run");
            ASSERT_EQ(mkdir(m_runtime.c_str(), 0700), 0);
        }
        m_x = std::make_unique<CXvfb>();
        ASSERT_TRUE(m_x->IsRunning());
    }

    void TearDown() override {
        for (pid_t leader : m_started) {
            // Whatever of the game is left (its own process group) goes, then the program.
            for (pid_t pid : GroupOf(leader)) kill(pid, SIGKILL);
            KillProcess(leader);
        }
        CScopedEnv runtime("XDG_RUNTIME_DIR", m_runtime.empty() ? nullptr : m_runtime.c_str());
        unlink(Tamberlo::CMutex::LockFilePath(Tamberlo::CAppStartup::MakeMutexName(m_game.program))
                   .c_str());
    }

    pid_t Start(const std::vector<std::string>& env, const std::string& log) {
        pid_t pid = StartGame(m_game.program, env, m_runtime, log);
        EXPECT_GT(pid, 0);
        if (pid > 0) m_started.push_back(pid);
        return pid;
    }

    std::string WaitForGameWindow() {
        std::vector<std::string> ids;
        WaitUntil(
            [&] {
                std::stringstream out(RunCommand(
                    {"xdotool", "search", "--class", "ARCBOLT_BY_TOLM"}, m_x->Environment()));
                ids.clear();
                for (std::string line; std::getline(out, line);)
                    if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos)
                        ids.push_back(line);
                return !ids.empty();
            },
            kPatienceMs, 20);
        return ids.empty() ? "" : ids[0];
    }

    CTempDir m_dir;
    SGame m_game;
    std::string m_runtime;
    std::unique_ptr<CXvfb> m_x;
    std::vector<pid_t> m_started;
};

TEST_P(Shutdown, TheGameEndsAsAQuitDoesAndTheNextStartShowsItsWindow) {
    const SCase& c = GetParam();
    const pid_t game = Start(m_game.Environment(*m_x, kShotFrame), m_game.log);
    ASSERT_GT(game, 0);
    if (c.question) {
        // Two top-level windows of that name: the game's and the question's. A sanitizer
        // build's start beside the suite's other games may take minutes.
        ASSERT_TRUE(WaitUntil([&] { return ArcBoltWindows(*m_x) >= 2; }, kPatienceMs * 2, 20))
            << "the quit question did not come up\n"
            << ReadFileText(m_game.log);
    } else {
        ASSERT_TRUE(WaitUntil([&] { return m_game.Shot(kShotFrame); }, kPatienceMs * 2, 20))
            << ReadFileText(m_game.log);
    }

    if (c.signal != 0)
        ASSERT_EQ(kill(game, c.signal), 0);
    else
        m_x->Stop();

    int code = -1;
    EXPECT_TRUE(WaitProcess(game, kPatienceMs, &code))
        << "the game did not end: " << Describe(GroupOf(game)) << ReadFileText(m_game.log);
    std::vector<pid_t> left;
    EXPECT_TRUE(WaitUntil([&] { return (left = GroupOf(game)).empty(); }, kPatienceMs, 20))
        << "left behind: " << Describe(left) << ReadFileText(m_game.log);
    // The signal's own status (the shell's 128 + n), or 1 for the display's loss with one line
    // (the question's process says nothing of it); nothing else is printed.
    const std::string said = ReadFileText(m_game.log);
    if (c.signal != 0) {
        EXPECT_EQ(code, 128 + c.signal);
        EXPECT_EQ(said, "");
    } else {
        EXPECT_EQ(code, 1);
        EXPECT_EQ(Count(said, kLostLine), 1u) << said;
        EXPECT_EQ(said.substr(0, said.find(kLostLine)), "") << said;
    }
    EXPECT_TRUE(m_game.Save() == SaveAfterF4()) << "the session's change is not in the save";

    // Nothing holds the single-instance lock or answers in its place: the next start runs.
    if (!m_x->IsRunning()) {
        m_x = std::make_unique<CXvfb>();
        ASSERT_TRUE(m_x->IsRunning());
    }
    const std::string again = m_dir.Path("again.log");
    std::vector<std::string> env = m_x->Environment();
    env.push_back("SDL_AUDIODRIVER=dummy");
    const pid_t next = Start(env, again);
    EXPECT_FALSE(WaitForGameWindow().empty()) << ReadFileText(again);
    EXPECT_FALSE(WaitProcess(next, 0, &code)) << "the next start ended\n" << ReadFileText(again);
}

const SCase kCases[] = {
    {"SigtermOnTheTitle", false, SIGTERM, false},
    {"SigintOnTheTitle", false, SIGINT, false},
    {"SighupOnTheTitle", false, SIGHUP, false},
    {"XServerEndsOnTheTitle", false, 0, false},
    {"SigtermOnTheQuestion", true, SIGTERM, false},
    {"SigintOnTheQuestion", true, SIGINT, false},
    {"SighupOnTheQuestion", true, SIGHUP, false},
    {"XServerEndsOnTheQuestion", true, 0, false},
    {"SigtermOnTheTitleWithARuntimeFolder", false, SIGTERM, true},
    {"SigtermOnTheQuestionWithARuntimeFolder", true, SIGTERM, true},
};

INSTANTIATE_TEST_SUITE_P(Ways, Shutdown, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Many copies at once (a busy machine), each under an X server that resets when its last
// client leaves (as xvfb-run's does: a connection made just then is refused), each server
// ended at another moment of its game: every game ends with the one line, its save written.
TEST(ShutdownAtEveryMoment, EndingTheXServerEndsEveryCopy) {
    if (!HasProgram("xwininfo") || !HasProgram("Xvfb")) GTEST_SKIP() << "x11-utils or Xvfb missing";
    constexpr const char* kToStage = "250 F4\n270 Z\n310 Z\n";
    // A script needs a key; this one comes long after the server has ended.
    constexpr const char* kNoKeyInTime = "100000 X\n";
    const struct SMoment {
        const char* name;
        const char* keys;
        int shot;     // the frame whose shot ends the server; 0: the quit question is up
        bool changed; // F4 came before
    } moments[] = {
        {"the logo fading in", kNoKeyInTime, 20, false},
        {"the logo", kNoKeyInTime, 120, false},
        {"the title fading in", kNoKeyInTime, 215, false},
        {"the title", "250 F4\n", 260, true},
        {"the fade to the stage", kToStage, 330, true},
        {"the stage", kToStage, 450, true},
        {"the question on the title", "250 F4\n270 ESC\n", 0, true},
        {"the question in the stage", "250 F4\n270 Z\n310 Z\n450 ESC\n", 0, true},
    };
    constexpr std::size_t kCount = std::size(moments);
    // Eight copies share the machine with everything else that runs (a sanitizer build took a
    // minute and a half alone): their moments come late.
    constexpr int kCopiesPatienceMs = 600000;
    CTempDir dir;
    ASSERT_TRUE(dir.IsValid());
    SGame games[kCount];
    std::unique_ptr<CXvfb> servers[kCount];
    bool ended[kCount] = {};
    for (std::size_t i = 0; i < kCount; ++i) {
        ASSERT_TRUE(games[i].Prepare(dir.Path("game" + std::to_string(i)), moments[i].keys));
        servers[i] = std::make_unique<CXvfb>(true);
        ASSERT_TRUE(servers[i]->IsRunning());
    }
    for (std::size_t i = 0; i < kCount; ++i) {
        games[i].pid = StartGame(games[i].program,
                                 games[i].Environment(*servers[i], std::max(moments[i].shot, 1)),
                                 "", games[i].log);
        ASSERT_GT(games[i].pid, 0);
    }
    // Each server ends once its game got to its moment. Its windows are looked at all the
    // while (a client that comes and goes, as a desktop's tools do: the server resets after it
    // when the game is not connected yet).
    WaitUntil(
        [&] {
            for (std::size_t i = 0; i < kCount; ++i) {
                if (!servers[i]->IsRunning()) continue;
                const std::size_t windows = ArcBoltWindows(*servers[i]);
                const bool there = moments[i].shot ? games[i].Shot(moments[i].shot) : windows >= 2;
                if (there) servers[i]->Stop();
            }
            return std::none_of(std::begin(servers), std::end(servers),
                                [](const auto& x) { return x->IsRunning(); });
        },
        kCopiesPatienceMs, 20);
    for (std::size_t i = 0; i < kCount; ++i) {
        SCOPED_TRACE(moments[i].name);
        EXPECT_FALSE(servers[i]->IsRunning()) << "it did not get there\n"
                                              << ReadFileText(games[i].log);
        int code = -1;
        ended[i] = WaitProcess(games[i].pid, kPatienceMs, &code);
        EXPECT_TRUE(ended[i]) << "the game did not end: " << Describe(GroupOf(games[i].pid))
                              << ReadFileText(games[i].log);
        std::vector<pid_t> left;
        EXPECT_TRUE(
            WaitUntil([&] { return (left = GroupOf(games[i].pid)).empty(); }, kPatienceMs, 20))
            << "left behind: " << Describe(left);
        EXPECT_EQ(code, 1);
        const std::string said = ReadFileText(games[i].log);
        EXPECT_EQ(Count(said, kLostLine), 1u) << said;
        EXPECT_EQ(said.substr(0, said.find(kLostLine)), "") << said;
        EXPECT_TRUE(games[i].Save() == (moments[i].changed ? SaveAfterF4() : SaveBefore()))
            << "the save does not hold the session";
    }
    for (std::size_t i = 0; i < kCount; ++i) {
        for (pid_t pid : GroupOf(games[i].pid)) kill(pid, SIGKILL);
        if (!ended[i]) KillProcess(games[i].pid);
        CScopedEnv runtime("XDG_RUNTIME_DIR", nullptr);
        unlink(
            Tamberlo::CMutex::LockFilePath(Tamberlo::CAppStartup::MakeMutexName(games[i].program))
                .c_str());
    }
}

// The files left in a folder whose names hold part.
std::vector<std::string> FilesWith(const std::string& folder, const std::string& part) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* e = readdir(dir))
            if (std::string(e->d_name).find(part) != std::string::npos) names.push_back(e->d_name);
        closedir(dir);
    }
    return names;
}

std::string Join(const std::vector<std::string>& names) {
    std::string text;
    for (const auto& n : names) text += n + " ";
    return text;
}

constexpr char kBackstopLine[] = "ArcBolt was ended at once";

// Waits for a game sent SIGTERM (when it got there): it ends with the signal's status and
// leaves neither a temporary file of the save nor its socket file in the run-time folder.
// Answers what it said.
// Waits for the game's end (ended at once when it does not come): its status. Neither the
// save's temporary file nor the socket file may be left.
int WaitForAnEnd(const SGame& g, const std::string& runtime) {
    int code = -1;
    const bool ended = WaitProcess(g.pid, kPatienceMs, &code);
    EXPECT_TRUE(ended) << "the game did not end: " << ReadFileText(g.log);
    if (!ended) KillProcess(g.pid);
    EXPECT_EQ(Join(FilesWith(g.root, "arcbolt-tmp")), "");
    EXPECT_EQ(Join(FilesWith(runtime, "arcbolt-instance")), "") << "the socket file is left";
    return code;
}

std::string ExpectEndedBySigterm(const SGame& g, bool signalled, const std::string& runtime) {
    EXPECT_TRUE(signalled) << "it did not get there\n" << ReadFileText(g.log);
    EXPECT_EQ(WaitForAnEnd(g, runtime), 128 + SIGTERM);
    return ReadFileText(g.log);
}

// On the title: down to OPTION, in, down to the music level and one step lower (70); the same
// after F4.
constexpr const char* kOptionChange = "250 DOWN\n260 Z\n290 DOWN\n300 DOWN\n310 DOWN\n320 LEFT\n";
constexpr const char* kF4AndOptionChange =
    "250 F4\n260 DOWN\n270 Z\n300 DOWN\n310 DOWN\n320 DOWN\n330 LEFT\n";
// "Map State: ..." of the game's window ("IsViewable" once shown), empty without one.
std::string GameWindowState(const CXvfb& x) {
    const std::string tree = RunCommand({"xwininfo", "-root", "-tree"}, x.Environment());
    const std::size_t name = tree.find("\"ArcBolt\": (\"ARCBOLT_BY_TOLM\"");
    if (name == std::string::npos) return "";
    const std::size_t start = tree.rfind("0x", name);
    const std::string id = tree.substr(start, tree.find(' ', start) - start);
    const std::string info = RunCommand({"xwininfo", "-id", id}, x.Environment());
    const std::size_t state = info.find("Map State: ");
    return state == std::string::npos
               ? ""
               : info.substr(state + 11, info.find('\n', state) - state - 11);
}

// A game with a run-time folder and an X server of its own.
struct SOwnServer {
    SGame game;
    std::string runtime;
    std::unique_ptr<CXvfb> server;
};

// A copy of the game in folder i of dir with its keys, its run-time folder and its server.
void PrepareOnItsOwnServer(const CTempDir& dir, std::size_t i, const std::string& keys,
                           SOwnServer& own) {
    ASSERT_TRUE(own.game.Prepare(dir.Path("game" + std::to_string(i)), keys));
    own.runtime = dir.Path("run" + std::to_string(i));
    ASSERT_EQ(mkdir(own.runtime.c_str(), 0700), 0);
    own.server = std::make_unique<CXvfb>();
    ASSERT_TRUE(own.server->IsRunning());
}

// Waits until each of n games got to its moment (there(i)), acting on it then (act(i)), once
// each: which ones got there.
template <class There, class Act>
std::vector<bool> ActWhenThere(std::size_t n, There there, Act act) {
    std::vector<bool> done(n, false);
    WaitUntil(
        [&] {
            for (std::size_t i = 0; i < n; ++i) {
                if (done[i] || !there(i)) continue;
                act(i);
                done[i] = true;
            }
            return std::all_of(done.begin(), done.end(), [](bool b) { return b; });
        },
        kPatienceMs * 2, 20);
    return done;
}

// Waits for a game started with its run-time folder to end; its status (-1: it did not end and
// is killed). The end kept the session's change in the save and left neither the save's
// temporary file nor the socket file; the lock file goes.
int WaitForAnEndThatLeavesNothing(const SGame& g, const std::string& runtime) {
    const int code = WaitForAnEnd(g, runtime);
    EXPECT_TRUE(g.Save() == SaveAfterF4()) << "the session's change is not in the save";
    CScopedEnv env("XDG_RUNTIME_DIR", runtime.c_str());
    unlink(Tamberlo::CMutex::LockFilePath(Tamberlo::CAppStartup::MakeMutexName(g.program)).c_str());
    return code;
}

// The game on a desktop that is slow in its own ways, ended by SIGTERM: a window manager that
// never maps its window or maps it late, openbox still starting, a logout (100 ms after the
// signal the X server stops answering as it ends, then it is gone), a disk whose syncs take
// longer than the end's grace, a home folder on a network where making the save's temporary
// file takes as long. Each copy under its own X server, all at once. Every end is the game's own
// (the backstop's line never comes), keeps the session's change in the save, and leaves neither the
// save's temporary file nor the socket file.
TEST(ShutdownOnADesktop, EveryEndKeepsTheSaveAndLeavesNothing) {
    if (!HasProgram("xwininfo") || !HasProgram("Xvfb") || !HasProgram("openbox"))
        GTEST_SKIP() << "x11-utils, Xvfb or openbox missing (bash tools/setup.sh installs them)";
    enum EWindowManager { kNone, kNeverMaps, kMapsLate, kOpenbox };
    // Longer than the end's grace: a backstop that cut the write would lose the save.
    constexpr int kSlowSyncMs = 7000;
    const struct SCase {
        const char* name;
        EWindowManager manager;
        int syncMs;        // each sync of the save's temporary file
        int makeMs;        // making the save's temporary file
        const char* keys;  // F4 is the session's change; Esc asks, answered OK
        bool quits;        // the signal comes 0.3 s into the quit's save instead of at frame 300
        int xEndsAfterMs;  // the X server stops answering this long after the signal, then
                           // ends (-1: it stays)
    } cases[] = {
        {"a window manager that never maps the window", kNeverMaps, 0, 0, "250 F4\n", false, -1},
        {"a window manager that maps it a second after the game starts", kMapsLate, 0, 0,
         "250 F4\n", false, -1},
        {"openbox started a second before the game", kOpenbox, 0, 0, "250 F4\n", false, -1},
        // The server has surely stopped answering before the window is hidden (the save takes
        // a second): SDL would wait for the window's unmap notice, and spin once it has gone.
        {"a logout", kNone, 1000, 0, "250 F4\n", false, 100},
        {"a slow disk", kNone, kSlowSyncMs, 0, "250 F4\n", false, -1},
        {"a slow disk during the quit's save", kNone, kSlowSyncMs, 0, "250 F4\n270 ESC\n", true,
         -1},
        // The write has begun before its temporary file is there: the backstop waits for it.
        {"a home folder on a network", kNone, 0, kSlowSyncMs, "250 F4\n", false, -1},
    };
    constexpr std::size_t kCount = std::size(cases);
    CTempDir dir;
    ASSERT_TRUE(dir.IsValid());
    SOwnServer own[kCount];
    pid_t managers[kCount] = {};
    for (std::size_t i = 0; i < kCount; ++i) {
        SCOPED_TRACE(cases[i].name);
        ASSERT_NO_FATAL_FAILURE(
            PrepareOnItsOwnServer(dir, i, cases[i].keys, own[i]));
        if (cases[i].manager == kNone) continue;
        if (cases[i].manager == kOpenbox) {
            // A real window manager, still starting as the game starts (an autostart entry).
            managers[i] = StartProcess({"openbox", "--sm-disable"}, own[i].server->Environment(),
                                       dir.Path("openbox.log"));
            ASSERT_GT(managers[i], 0);
            continue;
        }
        // The manager holds the server's redirection before the game starts.
        const std::string log = dir.Path("manager" + std::to_string(i) + ".log");
        std::vector<std::string> argv = {TestSupport::BinaryDir() + "/tests/xnomap"};
        if (cases[i].manager == kMapsLate) argv.push_back("2000");
        managers[i] = StartProcess(argv, own[i].server->Environment(), log);
        ASSERT_GT(managers[i], 0);
        ASSERT_TRUE(WaitUntil([&] { return ReadFileText(log) == "ready\n"; }, kPatienceMs, 20))
            << ReadFileText(log);
    }
    // The window managers start a second before the games.
    SleepMs(1000);
    for (std::size_t i = 0; i < kCount; ++i) {
        std::vector<std::string> env = own[i].game.Environment(*own[i].server, kShotFrame);
        if (cases[i].syncMs > 0 || cases[i].makeMs > 0) {
            Preload(env, "slowfsync", "ARCBOLT_TEST_FSYNC_MS=" + std::to_string(cases[i].syncMs));
            env.push_back("ARCBOLT_TEST_MKSTEMP_MS=" + std::to_string(cases[i].makeMs));
        }
        own[i].game.pid = StartGame(own[i].game.program, env, own[i].runtime, own[i].game.log,
                                    cases[i].quits ? "ok" : "");
        ASSERT_GT(own[i].game.pid, 0);
    }
    // Each game is sent SIGTERM once it got to its moment (and its server ended after it).
    bool signalled[kCount] = {};
    std::string shownState[kCount];
    WaitUntil(
        [&] {
            for (std::size_t i = 0; i < kCount; ++i) {
                if (signalled[i]) continue;
                const SGame& g = own[i].game;
                const bool there = cases[i].quits
                                       ? !FilesWith(g.root, "arcbolt.sav.arcbolt-tmp-").empty()
                                       : g.Shot(kShotFrame);
                if (!there) continue;
                shownState[i] = GameWindowState(*own[i].server);
                // A window mapped late must have appeared.
                if (cases[i].manager >= kMapsLate && shownState[i] != "IsViewable") continue;
                if (cases[i].quits) SleepMs(300);
                kill(g.pid, SIGTERM);
                signalled[i] = true;
                if (cases[i].xEndsAfterMs >= 0) {
                    SleepMs(cases[i].xEndsAfterMs);
                    own[i].server->Freeze();
                    own[i].server->Stop();
                }
            }
            return std::all_of(std::begin(signalled), std::end(signalled),
                               [](bool b) { return b; });
        },
        kPatienceMs * 2, 20);
    for (std::size_t i = 0; i < kCount; ++i) {
        SCOPED_TRACE(cases[i].name);
        const SGame& g = own[i].game;
        EXPECT_TRUE(signalled[i]) << "it did not get there\n" << ReadFileText(g.log);
        EXPECT_EQ(WaitForAnEndThatLeavesNothing(g, own[i].runtime), 128 + SIGTERM);
        const std::string said = ReadFileText(g.log);
        EXPECT_EQ(said.find(kBackstopLine), std::string::npos) << said;
        // Only the quit's answer may be said: the display's loss after the signal is part of
        // the signal's end.
        EXPECT_EQ(Count(said, "\n"), cases[i].quits ? 1u : 0u) << said;
        if (managers[i] > 0) KillProcess(managers[i]);
    }
    // The window that was never mapped stayed so: the game ran on without it.
    EXPECT_EQ(shownState[0], "IsUnMapped");
}

constexpr char kTeardownLine[] = "slowteardown: ";

// The end once the save is written does nothing that only frees memory or tears a library down:
// with each such step after the save made slower than the end's grace (a loaded machine), a
// quit, a signal and the display's loss end the game as before, reaching none of those steps and
// never the backstop. The process's own last call is as slow (a sanitizer build's leak check
// comes just before it): with the save written and its files removed, that end is not one the
// backstop calls unfinished. Each copy under its own X server, all at once.
TEST(ShutdownAfterTheSave, NothingButTheEndFollowsTheSave) {
    if (!HasProgram("xwininfo") || !HasProgram("Xvfb")) GTEST_SKIP() << "x11-utils or Xvfb missing";
    const struct SCase {
        const char* name;
        const char* keys;   // F4 is the session's change; Esc asks, answered OK
        const char* answer; // the quit question's answer
        int signal;         // sent at frame 300; 0: none
        bool xEnds;         // the X server ends at frame 300
        int status;
    } cases[] = {
        {"a quit", "250 F4\n270 ESC\n", "ok", 0, false, 0},
        {"SIGTERM", "250 F4\n", "", SIGTERM, false, 128 + SIGTERM},
        {"SIGHUP", "250 F4\n", "", SIGHUP, false, 128 + SIGHUP},
        {"the X server's end", "250 F4\n", "", 0, true, 1},
    };
    constexpr std::size_t kCount = std::size(cases);
    CTempDir dir;
    ASSERT_TRUE(dir.IsValid());
    SOwnServer own[kCount];
    for (std::size_t i = 0; i < kCount; ++i) {
        SCOPED_TRACE(cases[i].name);
        ASSERT_NO_FATAL_FAILURE(
            PrepareOnItsOwnServer(dir, i, cases[i].keys, own[i]));
        std::vector<std::string> env = own[i].game.Environment(*own[i].server, kShotFrame);
        Preload(env, "slowteardown",
                "ARCBOLT_TEST_TEARDOWN_MS=" + std::to_string(Platform::kEndGraceMs * 2));
        own[i].game.pid =
            StartGame(own[i].game.program, env, own[i].runtime, own[i].game.log, cases[i].answer);
        ASSERT_GT(own[i].game.pid, 0);
    }
    // A quit ends by itself; the others are ended at frame 300.
    const std::vector<bool> sent = ActWhenThere(
        kCount,
        [&](std::size_t i) {
            return (cases[i].signal == 0 && !cases[i].xEnds) || own[i].game.Shot(kShotFrame);
        },
        [&](std::size_t i) {
            if (cases[i].signal != 0) kill(own[i].game.pid, cases[i].signal);
            if (cases[i].xEnds) own[i].server->Stop();
        });
    for (std::size_t i = 0; i < kCount; ++i) {
        SCOPED_TRACE(cases[i].name);
        const SGame& g = own[i].game;
        EXPECT_TRUE(sent[i]) << "it did not get there\n" << ReadFileText(g.log);
        EXPECT_EQ(WaitForAnEndThatLeavesNothing(g, own[i].runtime), cases[i].status);
        const std::string said = ReadFileText(g.log);
        EXPECT_EQ(said.find(kTeardownLine), std::string::npos) << said;
        EXPECT_EQ(said.find(kBackstopLine), std::string::npos) << said;
        // The display's loss is said once; a quit's answer is said; a signal says nothing.
        EXPECT_EQ(Count(said, kLostLine), cases[i].xEnds ? 1u : 0u) << said;
        EXPECT_EQ(Count(said, "\n"), cases[i].signal ? 0u : 1u) << said;
    }
}

// An end asked for, then the X server lost while the game ends (a logout: the session's server
// goes soon after its signal, or stops answering first): the loss is part of that end. Nothing
// is said of it, the status is the signal's, the save holds the session's change and the socket
// file is gone. The signal counts from when it was sent, not from when its handler ran: a game
// whose threads all hold it back (its handler cannot run before the loss) ends the same way.
// Several copies of each way at once, each under its own X server.
TEST(ShutdownAfterTheSave, ALostDisplayAfterARequestIsPartOfThatEnd) {
    if (!HasProgram("xwininfo") || !HasProgram("Xvfb")) GTEST_SKIP() << "x11-utils or Xvfb missing";
    const struct SWay {
        const char* name;
        int frozenBeforeMs; // the server stops answering this long before the signal (-1: not)
        int frozenAfterMs;  // ... or this long after it (-1: not)
        int endsAfterMs;    // the server ends this long after the signal
        bool held;          // the game's threads hold the end signals back
    } ways[] = {
        {"the server ends 100 ms after SIGTERM", -1, -1, 100, false},
        {"the server stops answering 100 ms after SIGTERM and ends 100 ms later", -1, 100, 200,
         false},
        // The game waits on the server as the signal comes.
        {"the server stops answering, SIGTERM 100 ms later, the end 100 ms after it", 100, -1,
         100, false},
        {"SIGTERM held back, the server's end at once", -1, -1, 0, true},
    };
    constexpr std::size_t kCopies = 3;
    constexpr std::size_t kCount = std::size(ways) * kCopies;
    CTempDir dir;
    ASSERT_TRUE(dir.IsValid());
    SOwnServer own[kCount];
    for (std::size_t i = 0; i < kCount; ++i) {
        ASSERT_NO_FATAL_FAILURE(
            PrepareOnItsOwnServer(dir, i, "250 F4\n", own[i]));
        std::vector<std::string> env = own[i].game.Environment(*own[i].server, kShotFrame);
        if (ways[i % std::size(ways)].held)
            Preload(env, "holdsignals", "ARCBOLT_TEST_HOLD_SIGNALS=1");
        own[i].game.pid = StartGame(own[i].game.program, env, own[i].runtime, own[i].game.log);
        ASSERT_GT(own[i].game.pid, 0);
    }
    const std::vector<bool> signalled = ActWhenThere(
        kCount, [&](std::size_t i) { return own[i].game.Shot(kShotFrame); },
        [&](std::size_t i) {
            const SWay& w = ways[i % std::size(ways)];
            if (w.frozenBeforeMs >= 0) {
                own[i].server->Freeze();
                SleepMs(w.frozenBeforeMs);
            }
            kill(own[i].game.pid, SIGTERM);
            if (w.frozenAfterMs >= 0) {
                SleepMs(w.frozenAfterMs);
                own[i].server->Freeze();
            }
            SleepMs(w.endsAfterMs - std::max(w.frozenAfterMs, 0));
            own[i].server->Stop();
        });
    for (std::size_t i = 0; i < kCount; ++i) {
        SCOPED_TRACE(ways[i % std::size(ways)].name);
        const SGame& g = own[i].game;
        EXPECT_TRUE(signalled[i]) << "it did not get there\n" << ReadFileText(g.log);
        EXPECT_EQ(WaitForAnEndThatLeavesNothing(g, own[i].runtime), 128 + SIGTERM);
        EXPECT_EQ(ReadFileText(g.log), "");
    }
}

// The X server stops answering (suspended, never resumed) at the title or in a stage after the
// session's change, and SIGTERM comes half a second later: the game's thread, waiting on the
// server, never gets to its own end or save, so the backstop ends the game. The save still
// holds the change, the status is the signal's, and neither the save's temporary file nor the
// socket file is left. Each copy under its own X server, all at once.
TEST(ShutdownOnAFrozenServer, SigtermKeepsTheSessionsChange) {
    if (!HasProgram("Xvfb")) GTEST_SKIP() << "Xvfb missing";
    const struct SCase {
        const char* name;
        const char* keys;
        int shot; // the frame whose shot freezes the server
        SSaveFields save;
    } cases[] = {
        // No key after the shot: the game may run on a little after the server stopped.
        {"F4 on the title", "250 F4\n", 300, {.fullScreen = 1}},
        {"F4 and an option change on the title", kF4AndOptionChange, 400,
         {.fullScreen = 1, .music = 70}},
        {"an option change on the title", kOptionChange, 360, {.fullScreen = 0, .music = 70}},
        {"F4, then in a stage", "250 F4\n270 Z\n310 Z\n", 450, {.fullScreen = 1}},
    };
    constexpr std::size_t kCount = std::size(cases);
    CTempDir dir;
    ASSERT_TRUE(dir.IsValid());
    SOwnServer own[kCount];
    for (std::size_t i = 0; i < kCount; ++i)
        ASSERT_NO_FATAL_FAILURE(
            PrepareOnItsOwnServer(dir, i, cases[i].keys, own[i]));
    for (std::size_t i = 0; i < kCount; ++i) {
        own[i].game.pid =
            StartGame(own[i].game.program, own[i].game.Environment(*own[i].server, cases[i].shot),
                      own[i].runtime, own[i].game.log);
        ASSERT_GT(own[i].game.pid, 0);
    }
    const std::vector<bool> signalled = ActWhenThere(
        kCount, [&](std::size_t i) { return own[i].game.Shot(cases[i].shot); },
        [&](std::size_t i) {
            own[i].server->Freeze();
            SleepMs(500);
            kill(own[i].game.pid, SIGTERM);
        });
    for (std::size_t i = 0; i < kCount; ++i) {
        SCOPED_TRACE(cases[i].name);
        const SGame& g = own[i].game;
        const std::string said = ExpectEndedBySigterm(g, signalled[i], own[i].runtime);
        // The backstop's line, or nothing when the game got to its own end.
        EXPECT_TRUE(said.empty() || said == std::string(kBackstopLine) +
                                                ": its end did not finish in time\n")
            << said;
        const std::string save = g.Save();
        EXPECT_TRUE(save == SaveImage(cases[i].save, Rank))
            << "the session's change is not in the save: " << save.size()
            << " bytes, full screen " << (save.size() > 4 ? int(save[4]) : -1) << ", music "
            << (save.size() > 21 ? int(save[21]) : -1) << "\n"
            << said;
        for (pid_t pid : GroupOf(g.pid)) kill(pid, SIGKILL);
        own[i].server->Stop();
        CScopedEnv runtime("XDG_RUNTIME_DIR", own[i].runtime.c_str());
        unlink(Tamberlo::CMutex::LockFilePath(Tamberlo::CAppStartup::MakeMutexName(g.program))
                   .c_str());
    }
}

// The ids of the game's windows on a server.
std::vector<std::string> GameWindows(const CXvfb& x) {
    std::vector<std::string> ids;
    std::stringstream out(
        RunCommand({"xdotool", "search", "--class", "ARCBOLT_BY_TOLM"}, x.Environment()));
    for (std::string line; std::getline(out, line);)
        if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos)
            ids.push_back(line);
    return ids;
}

// The X server stops answering and SIGTERM comes, so the game's thread never gets to its own end
// (the backstop ends the game); two copies are started right away, under another server. Neither
// is told that the ending copy was shown: each runs once the ending copy has ended (the second
// then shows the first), or says in one line that a copy is still ending and fails. Exit status
// 0 only with a copy's window on the screen.
TEST(ShutdownOnAFrozenServer, AStartBesideTheEndingCopyRunsOrSaysWhy) {
    if (!HasProgram("Xvfb") || !HasProgram("xdotool")) GTEST_SKIP() << "Xvfb or xdotool missing";
    CTempDir dir;
    ASSERT_TRUE(dir.IsValid());
    SOwnServer own;
    ASSERT_NO_FATAL_FAILURE(PrepareOnItsOwnServer(dir, 0, "250 F4\n", own));
    SGame& g = own.game;
    g.pid = StartGame(g.program, g.Environment(*own.server, kShotFrame), own.runtime, g.log);
    ASSERT_GT(g.pid, 0);
    struct SStarted {
        pid_t pid = -1;
        std::string log;
        bool ended = false;
        int code = -1;
    } starts[2];
    CXvfb other;
    ASSERT_TRUE(other.IsRunning());
    auto cleanUp = [&] {
        for (pid_t pid : GroupOf(g.pid)) kill(pid, SIGKILL);
        KillProcess(g.pid);
        for (const SStarted& s : starts)
            if (s.pid > 0 && !s.ended) KillProcess(s.pid);
        own.server->Stop();
        CScopedEnv runtime("XDG_RUNTIME_DIR", own.runtime.c_str());
        unlink(Tamberlo::CMutex::LockFilePath(Tamberlo::CAppStartup::MakeMutexName(g.program))
                   .c_str());
    };
    const bool there = WaitUntil([&] { return g.Shot(kShotFrame); }, kPatienceMs, 20);
    EXPECT_TRUE(there) << "it did not get there\n" << ReadFileText(g.log);
    if (!there) return cleanUp();
    // Half a second on, the game's thread surely waits on the server.
    own.server->Freeze();
    SleepMs(500);
    kill(g.pid, SIGTERM);
    std::vector<std::string> env = other.Environment();
    env.push_back("SDL_AUDIODRIVER=dummy");
    for (std::size_t i = 0; i < std::size(starts); ++i) {
        starts[i].log = dir.Path("start" + std::to_string(i) + ".log");
        starts[i].pid = StartGame(g.program, env, own.runtime, starts[i].log);
        EXPECT_GT(starts[i].pid, 0);
    }
    // Each start ends, or is the one copy that runs, its window up.
    std::vector<std::string> windows;
    WaitUntil(
        [&] {
            for (SStarted& s : starts)
                if (s.pid > 0 && !s.ended) s.ended = WaitProcess(s.pid, 0, &s.code);
            windows = GameWindows(other);
            const int running = std::count_if(std::begin(starts), std::end(starts),
                                              [](const SStarted& s) { return !s.ended; });
            return running == 0 || (running == 1 && windows.size() == 1);
        },
        kPatienceMs * 2, 20);
    // (The socket file there now is the running start's.)
    int code = -1;
    EXPECT_TRUE(WaitProcess(g.pid, kPatienceMs, &code)) << ReadFileText(g.log);
    EXPECT_EQ(code, 128 + SIGTERM);
    const int running = std::count_if(std::begin(starts), std::end(starts),
                                      [](const SStarted& s) { return !s.ended; });
    EXPECT_LE(running, 1);
    EXPECT_EQ(windows.size(), static_cast<std::size_t>(running));
    for (const SStarted& s : starts) {
        const std::string said = ReadFileText(s.log);
        if (!s.ended) continue;
        if (s.code == 0) {
            EXPECT_EQ(running, 1) << "it ended with status 0, and no copy shows a window\n"
                                  << said;
            EXPECT_EQ(said, "");
        } else {
            EXPECT_EQ(s.code, 1) << said;
            EXPECT_EQ(Count(said, "\n"), 1u) << said;
            EXPECT_NE(said.find("Another copy of ArcBolt is still ending"), std::string::npos)
                << said;
        }
    }
    cleanUp();
}

} // namespace
