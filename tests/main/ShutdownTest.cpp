// The program under a private X server, ended from outside: a signal (what kill, a terminal's
// Ctrl-C or a session's end sends) or the X server going away, on the title and while the
// quit question is up. Every process of the game ends, and the next start opens its window.
#include "engine/base/AppStartup.h"
#include "engine/base/Mutex.h"
#include "support/DemoTreeCopy.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"
#include "support/Xvfb.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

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

struct SCase {
    const char* name;
    bool question; // the quit question is up
    int signal;    // 0: the X server ends
    bool runtimeFolder;
};

class Shutdown : public ::testing::TestWithParam<SCase> {
protected:
    void SetUp() override {
        if (!HasProgram("xdotool") || !HasProgram("xwininfo") || !HasProgram("Xvfb"))
            GTEST_SKIP() << "xdotool, x11-utils or Xvfb missing";
        ASSERT_TRUE(m_dir.IsValid());
        ASSERT_TRUE(CopyDemoTree(m_dir.Path("game")));
        m_program = m_dir.Path("game/arcbolt");
        int code = -1;
        RunCommand({"cp", std::string(ARCBOLT_BINARY_DIR) + "/arcbolt", m_program}, {}, &code);
        ASSERT_EQ(code, 0);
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
        unlink(Tamberlo::CMutex::LockFilePath(Tamberlo::CAppStartup::MakeMutexName(m_program))
                   .c_str());
    }

    // Starts the game in its tree as a user would: no video driver named (the display is
    // probed), no answer set for the quit question, and the private run-time folder only
    // when the case has one.
    pid_t Start(const std::string& log) {
        std::vector<std::string> env = m_x->Environment();
        env.push_back("SDL_AUDIODRIVER=dummy");
        env.push_back("ARCBOLT_RUNTIME=" + m_runtime);
        const char* script =
            "unset SDL_VIDEODRIVER ARCBOLT_MESSAGEBOX_ANSWER XDG_RUNTIME_DIR; "
            "[ -n \"$ARCBOLT_RUNTIME\" ] && export XDG_RUNTIME_DIR=\"$ARCBOLT_RUNTIME\"; "
            "cd \"${0%/*}\" && exec \"$0\"";
        pid_t pid = StartProcess({"/bin/sh", "-c", script, m_program}, env, log);
        EXPECT_GT(pid, 0);
        if (pid > 0) m_started.push_back(pid);
        return pid;
    }

    std::string X(const std::vector<std::string>& argv) {
        return RunCommand(argv, m_x->Environment());
    }

    std::vector<std::string> Windows(const std::vector<std::string>& search) {
        std::vector<std::string> argv = {"xdotool", "search"};
        argv.insert(argv.end(), search.begin(), search.end());
        std::vector<std::string> ids;
        std::stringstream out(X(argv));
        std::string line;
        while (std::getline(out, line))
            if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos)
                ids.push_back(line);
        return ids;
    }

    std::string WaitForGameWindow() {
        std::vector<std::string> ids;
        WaitUntil(
            [&] {
                return !(ids = Windows({"--class", "ARCBOLT_BY_TOLM"})).empty();
            },
            kPatienceMs, 20);
        return ids.empty() ? "" : ids[0];
    }

    CTempDir m_dir;
    std::string m_program, m_runtime;
    std::unique_ptr<CXvfb> m_x;
    std::vector<pid_t> m_started;
};

TEST_P(Shutdown, EveryProcessOfTheGameEndsAndTheNextStartShowsItsWindow) {
    const SCase& c = GetParam();
    const std::string log = m_dir.Path("first.log");
    const pid_t game = Start(log);
    const std::string window = WaitForGameWindow();
    ASSERT_FALSE(window.empty()) << ReadFileText(log);
    if (c.question) {
        // Esc, held until the game has read it, asks the question in a box of its own.
        ASSERT_TRUE(WaitUntil(
            [&] {
                std::string focus = X({"xdotool", "getwindowfocus"});
                return focus.substr(0, focus.find('\n')) == window;
            },
            kPatienceMs, 20));
        X({"xdotool", "keydown", "Escape"});
        // Two top-level windows of that name: the game's and the question's.
        const bool asked = WaitUntil(
            [&] {
                const std::string tree = X({"xwininfo", "-root", "-children"});
                std::size_t n = 0;
                for (std::size_t at = tree.find("\"ArcBolt\": "); at != std::string::npos;
                     at = tree.find("\"ArcBolt\": ", at + 1))
                    ++n;
                return n >= 2;
            },
            kPatienceMs, 20);
        X({"xdotool", "keyup", "Escape"});
        ASSERT_TRUE(asked) << "the quit question did not come up\n" << ReadFileText(log);
    }

    if (c.signal != 0)
        ASSERT_EQ(kill(game, c.signal), 0);
    else
        m_x->Stop();

    int code = -1;
    EXPECT_TRUE(WaitProcess(game, kPatienceMs, &code))
        << "the game did not end: " << Describe(GroupOf(game)) << ReadFileText(log);
    std::vector<pid_t> left;
    EXPECT_TRUE(WaitUntil([&] { return (left = GroupOf(game)).empty(); }, kPatienceMs, 20))
        << "left behind: " << Describe(left) << ReadFileText(log);

    // Nothing holds the single-instance lock or answers in its place: the next start runs.
    if (!m_x->IsRunning()) {
        m_x = std::make_unique<CXvfb>();
        ASSERT_TRUE(m_x->IsRunning());
    }
    const std::string again = m_dir.Path("again.log");
    const pid_t next = Start(again);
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

} // namespace
