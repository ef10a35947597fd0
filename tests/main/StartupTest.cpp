// The program under a private X server: its window, the single-instance guard and the
// close protocol, seen from outside as a user (or a window manager) would.
#include "engine/base/AppStartup.h"
#include "support/BuildPaths.h"
#include "engine/base/Mutex.h"
#include "support/DemoTreeCopy.h"
#include "support/Xvfb.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

using namespace TestSupport;

namespace {

// The bound of every wait for something that should happen: generous, for a loaded machine.
constexpr int kPatienceMs = 120000;

// Polls test (which may run an X client) until it holds or the patience runs out.
bool WaitFor(const std::function<bool()>& test) {
    return WaitUntil(test, kPatienceMs, 20);
}

std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

class StartupTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HasProgram("xdotool") || !HasProgram("xwininfo") || !HasProgram("xprop"))
            GTEST_SKIP() << "x11-utils or xdotool missing";
        m_x = std::make_unique<CXvfb>();
        ASSERT_TRUE(m_x->IsRunning());
        char dir[] = "/tmp/arcbolt-startup-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        m_dir = dir;
    }

    void TearDown() override {
        for (pid_t pid : m_pids) KillProcess(pid);
        // The copies' single-instance lock files would stay behind in the temporary folder.
        for (const std::string& program : m_programs)
            unlink(Tamberlo::CMutex::LockFilePath(Tamberlo::CAppStartup::MakeMutexName(program))
                       .c_str());
        if (!m_dir.empty()) RunCommand({"rm", "-rf", m_dir}, {});
    }

    // A copy of the program in a folder of its own (the single-instance lock is named after
    // the program's path) that holds a copy of the demo tree.
    std::string CopyProgram(const std::string& folder) {
        std::string dir = m_dir + "/" + folder;
        EXPECT_TRUE(CopyDemoTree(dir));
        std::string path = dir + "/arcbolt";
        int code = -1;
        RunCommand({"cp", TestSupport::BinaryDir() + "/arcbolt", path}, {}, &code);
        EXPECT_EQ(code, 0);
        m_programs.push_back(path);
        return path;
    }

    pid_t Start(const std::string& program, const std::string& answer, const std::string& log,
                const std::vector<std::string>& extraEnv = {}) {
        std::vector<std::string> env = m_x->Environment();
        env.push_back("ARCBOLT_MESSAGEBOX_ANSWER=" + answer);
        env.insert(env.end(), extraEnv.begin(), extraEnv.end());
        // Started in its own folder, the data tree.
        pid_t pid =
            StartProcess({"/bin/sh", "-c", "cd \"${0%/*}\" && exec \"$0\"", program}, env, log);
        EXPECT_GT(pid, 0);
        m_pids.push_back(pid);
        return pid;
    }

    void Forget(pid_t pid) { std::erase(m_pids, pid); }

    std::string X(const std::vector<std::string>& argv) {
        return RunCommand(argv, m_x->Environment());
    }

    std::vector<std::string> GameWindows() {
        std::vector<std::string> ids;
        std::stringstream out(X({"xdotool", "search", "--class", "ARCBOLT_BY_TOLM"}));
        std::string line;
        while (std::getline(out, line))
            if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos)
                ids.push_back(line);
        return ids;
    }

    std::vector<std::string> WaitForWindows(size_t count) {
        std::vector<std::string> ids;
        WaitFor([&] { return (ids = GameWindows()).size() >= count; });
        return ids;
    }

    bool WaitForText(const std::string& path, const std::string& text) {
        return WaitFor([&] { return ReadFileText(path).find(text) != std::string::npos; });
    }

    bool IsViewable(const std::string& id) {
        return X({"xwininfo", "-id", id}).find("IsViewable") != std::string::npos;
    }

    // Hides a window once the program has shown it (as minimising it would).
    void Hide(const std::string& id) {
        WaitFor([&] { return IsViewable(id); });
        X({"xdotool", "windowunmap", "--sync", id});
    }

    bool HasFocus(const std::string& id) {
        std::string focus = X({"xdotool", "getwindowfocus"});
        return focus.substr(0, focus.find('\n')) == id;
    }

    std::unique_ptr<CXvfb> m_x;
    std::string m_dir;
    std::vector<pid_t> m_pids;
    std::vector<std::string> m_programs;
};

TEST_F(StartupTest, WindowClientAreaClassAndCaption) {
    std::string program = CopyProgram("a");
    Start(program, "cancel", m_dir + "/a.log");
    auto ids = WaitForWindows(1);
    ASSERT_EQ(ids.size(), 1u) << ReadFileText(m_dir + "/a.log");
    std::string info = X({"xwininfo", "-id", ids[0]});
    EXPECT_NE(info.find("Width: 800\n"), std::string::npos) << info;
    EXPECT_NE(info.find("Height: 600\n"), std::string::npos) << info;
    EXPECT_NE(info.find("Absolute upper-left X:  112\n"), std::string::npos) << "centred: " << info;
    EXPECT_NE(info.find("Absolute upper-left Y:  84\n"), std::string::npos) << "centred: " << info;
    std::string props = X({"xprop", "-id", ids[0], "WM_CLASS", "WM_NAME"});
    EXPECT_NE(props.find("WM_CLASS(STRING) = \"ARCBOLT_BY_TOLM\", \"ARCBOLT_BY_TOLM\""),
              std::string::npos)
        << props;
    EXPECT_NE(props.find("WM_NAME(STRING) = \"ArcBolt\""), std::string::npos) << props;
}

TEST_F(StartupTest, SecondStartActivatesTheFirstAndExits) {
    std::string program = CopyProgram("a");
    pid_t first = Start(program, "cancel", m_dir + "/first.log");
    auto ids = WaitForWindows(1);
    ASSERT_EQ(ids.size(), 1u) << ReadFileText(m_dir + "/first.log");
    Hide(ids[0]);
    ASSERT_FALSE(IsViewable(ids[0])) << X({"xwininfo", "-id", ids[0]});

    pid_t second = Start(program, "cancel", m_dir + "/second.log");
    int code = -1;
    ASSERT_TRUE(WaitProcess(second, kPatienceMs, &code)) << "the second start did not end in time\n"
                                                         << ReadFileText(m_dir + "/second.log");
    Forget(second);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(WaitFor([&] { return IsViewable(ids[0]); }))
        << "the first instance did not show its window again\n"
        << ReadFileText(m_dir + "/first.log") << X({"xwininfo", "-id", ids[0]});
    EXPECT_EQ(GameWindows().size(), 1u) << "the second start made a window";
    EXPECT_FALSE(WaitProcess(first, 0, &code)) << "the first instance still runs";
}

TEST_F(StartupTest, ActivationRaisesTheCopyThatHoldsTheLockNotAnotherOne) {
    std::string a = CopyProgram("a"), b = CopyProgram("b");
    pid_t first = Start(a, "cancel", m_dir + "/a.log");
    ASSERT_EQ(WaitForWindows(1).size(), 1u) << ReadFileText(m_dir + "/a.log");
    std::string aWindow = WaitForWindows(1)[0];
    pid_t other = Start(b, "cancel", m_dir + "/b.log");
    auto ids = WaitForWindows(2);
    ASSERT_EQ(ids.size(), 2u);
    std::string bWindow = ids[0] == aWindow ? ids[1] : ids[0];
    Hide(aWindow);
    Hide(bWindow);
    ASSERT_FALSE(IsViewable(bWindow));

    pid_t again = Start(a, "cancel", m_dir + "/again.log");
    int code = -1;
    ASSERT_TRUE(WaitProcess(again, kPatienceMs, &code));
    Forget(again);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(WaitFor([&] { return IsViewable(aWindow); }));
    EXPECT_FALSE(IsViewable(bWindow)) << "the copy in another folder was raised";
    EXPECT_FALSE(WaitProcess(first, 0, &code));
    EXPECT_FALSE(WaitProcess(other, 0, &code));
}

TEST_F(StartupTest, CopiesAtTwoPathsBothRun) {
    pid_t a = Start(CopyProgram("a"), "cancel", m_dir + "/a.log");
    pid_t b = Start(CopyProgram("b"), "cancel", m_dir + "/b.log");
    EXPECT_EQ(WaitForWindows(2).size(), 2u);
    int code;
    EXPECT_FALSE(WaitProcess(a, 0, &code));
    EXPECT_FALSE(WaitProcess(b, 0, &code));
}

TEST_F(StartupTest, CloseAsksCancelKeepsRunningOkEndsTheProgram) {
    std::string xclose = TestSupport::BinaryDir() + "/tests/xclose";
    std::string program = CopyProgram("a");
    std::string log = m_dir + "/cancel.log";
    pid_t cancel = Start(program, "cancel", log);
    auto ids = WaitForWindows(1);
    ASSERT_EQ(ids.size(), 1u) << ReadFileText(log);
    X({xclose, ids[0]});
    ASSERT_TRUE(WaitForText(log, "message box")) << ReadFileText(log);
    EXPECT_NE(ReadFileText(log).find("Cancel"), std::string::npos);
    // Still running after Cancel: a second close is asked again.
    X({xclose, ids[0]});
    EXPECT_TRUE(WaitFor([&] { return Count(ReadFileText(log), "message box") == 2; }))
        << "Cancel ended the program\n"
        << ReadFileText(log);
    int code = -1;
    EXPECT_FALSE(WaitProcess(cancel, 0, &code)) << "Cancel ended the program";
    KillProcess(cancel);
    Forget(cancel);

    log = m_dir + "/ok.log";
    pid_t ok = Start(program, "ok", log);
    ids = WaitForWindows(1);
    ASSERT_EQ(ids.size(), 1u) << ReadFileText(log);
    X({xclose, ids[0]});
    ASSERT_TRUE(WaitProcess(ok, kPatienceMs, &code)) << ReadFileText(log);
    Forget(ok);
    EXPECT_EQ(code, 0) << ReadFileText(log);
    EXPECT_NE(ReadFileText(log).find("OK"), std::string::npos);
}

// A sanitizer build played by hand, without the tests' suppressions file: the program carries
// the suppression of the block the D-Bus library keeps from SDL's X11 start-up, so a quit
// ends with status 0, not with the leak check's failure.
TEST_F(StartupTest, ASanitizerBuildEndsWithItsOwnStatusWithoutASuppressionsFile) {
#if !defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "not a sanitizer build";
#endif
    std::string xclose = TestSupport::BinaryDir() + "/tests/xclose";
    const std::string program = CopyProgram("a");
    const std::string log = m_dir + "/quit.log";
    std::vector<std::string> env = m_x->Environment();
    std::erase_if(env, [](const std::string& v) { return v.starts_with("LSAN_OPTIONS="); });
    env.insert(env.end(), {"LSAN_OPTIONS=", "ARCBOLT_MESSAGEBOX_ANSWER=ok"});
    const pid_t pid =
        StartProcess({"/bin/sh", "-c", "cd \"${0%/*}\" && exec \"$0\"", program}, env, log);
    ASSERT_GT(pid, 0);
    m_pids.push_back(pid);
    const auto ids = WaitForWindows(1);
    ASSERT_EQ(ids.size(), 1u) << ReadFileText(log);
    X({xclose, ids[0]});
    int code = -1;
    ASSERT_TRUE(WaitProcess(pid, kPatienceMs, &code)) << ReadFileText(log);
    Forget(pid);
    EXPECT_EQ(code, 0) << ReadFileText(log);
    EXPECT_EQ(ReadFileText(log).find("LeakSanitizer"), std::string::npos) << ReadFileText(log);
}

TEST_F(StartupTest, EscapeAsksTheQuitQuestion) {
    std::string log = m_dir + "/esc.log";
    pid_t pid = Start(CopyProgram("a"), "ok", log);
    auto ids = WaitForWindows(1);
    ASSERT_EQ(ids.size(), 1u) << ReadFileText(log);
    // The window takes the focus as it opens; the key is held until the program has read it
    // (it asks, is answered OK and ends).
    ASSERT_TRUE(WaitFor([&] { return HasFocus(ids[0]); })) << X({"xdotool", "getwindowfocus"});
    X({"xdotool", "keydown", "Escape"});
    int code = -1;
    bool ended = WaitProcess(pid, kPatienceMs, &code);
    X({"xdotool", "keyup", "Escape"});
    ASSERT_TRUE(ended) << ReadFileText(log);
    Forget(pid);
    EXPECT_EQ(code, 0);
    EXPECT_NE(ReadFileText(log).find("message box"), std::string::npos);
}

TEST_F(StartupTest, EveryEscapeTappedWhileAFrameStallsAsksOnce) {
    std::string log = m_dir + "/tap.log";
    // The frame saved tells when the opening fades (which hold the system keys back) are over.
    pid_t pid = Start(CopyProgram("a"), "cancel", log,
                      {"ARCBOLT_SHOT_FRAMES=300", "ARCBOLT_SHOT_DIR=" + m_dir});
    auto ids = WaitForWindows(1);
    ASSERT_EQ(ids.size(), 1u) << ReadFileText(log);
    ASSERT_TRUE(WaitFor([&] { return HasFocus(ids[0]); })) << X({"xdotool", "getwindowfocus"});
    struct stat st;
    ASSERT_TRUE(WaitFor([&] { return stat((m_dir + "/frame300.bmp").c_str(), &st) == 0; }))
        << ReadFileText(log);
    // Taps (press and release sent together) while the program stands still reach it in one
    // batch, both before its next look at the keyboard.
    auto tapWhileStopped = [&](int taps) {
        ASSERT_EQ(kill(pid, SIGSTOP), 0);
        for (int i = 0; i < taps; ++i) X({"xdotool", "key", "Escape"});
        ASSERT_EQ(kill(pid, SIGCONT), 0);
    };
    tapWhileStopped(1);
    EXPECT_TRUE(WaitFor([&] { return Count(ReadFileText(log), "message box") == 1; }))
        << "the tap was lost\n"
        << ReadFileText(log);
    tapWhileStopped(2);
    EXPECT_TRUE(WaitFor([&] { return Count(ReadFileText(log), "message box") == 3; }))
        << "two taps did not ask twice\n"
        << ReadFileText(log);
    int code = -1;
    EXPECT_FALSE(WaitProcess(pid, 0, &code)) << "Cancel ended the program";
}

TEST_F(StartupTest, WithoutADisplayItSaysSoAndFailsBeforeTakingTheLock) {
    std::string program = CopyProgram("a");
    std::string log = m_dir + "/nodisplay.log";
    // No X server, no Wayland, and no driver asked for: SDL would fall back to drawing nowhere.
    pid_t pid = Start(program, "cancel", log,
                      {"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER=", "XDG_RUNTIME_DIR="});
    int code = -1;
    ASSERT_TRUE(WaitProcess(pid, kPatienceMs, &code)) << "it runs without a window\n"
                                                      << ReadFileText(log);
    Forget(pid);
    EXPECT_NE(code, 0);
    // Its own line only: no library adds one of its own (Wayland's, for the missing run-time
    // folder).
    const std::string said = ReadFileText(log);
    EXPECT_EQ(said.rfind("ArcBolt needs a display (", 0), 0u) << said;
    EXPECT_EQ(Count(said, "\n"), 1u) << said;
    struct stat st;
    EXPECT_NE(
        stat(Tamberlo::CMutex::LockFilePath(Tamberlo::CAppStartup::MakeMutexName(program)).c_str(),
             &st),
        0)
        << "the single-instance lock file was made";
    // A proper start afterwards opens its window.
    pid_t proper = Start(program, "cancel", m_dir + "/proper.log");
    EXPECT_EQ(WaitForWindows(1).size(), 1u) << ReadFileText(m_dir + "/proper.log");
    EXPECT_FALSE(WaitProcess(proper, 0, &code));
}

TEST_F(StartupTest, OutsideADataTreeItSaysSoWritesNothingAndFails) {
    // The program alone in a folder, started there (as from the build folder).
    const std::string dir = m_dir + "/bare";
    mkdir(dir.c_str(), 0755);
    const std::string program = dir + "/arcbolt";
    int code = -1;
    RunCommand({"cp", TestSupport::BinaryDir() + "/arcbolt", program}, {}, &code);
    ASSERT_EQ(code, 0);
    m_programs.push_back(program);
    const std::string log = m_dir + "/bare.log";
    pid_t pid = Start(program, "ok", log);
    ASSERT_TRUE(WaitProcess(pid, kPatienceMs, &code)) << "it runs outside a data tree\n"
                                                      << ReadFileText(log);
    Forget(pid);
    EXPECT_EQ(code, 1);
    const std::string said = ReadFileText(log);
    EXPECT_EQ(said, "ArcBolt found no data tree in \"" + dir +
                        "/\": \"data1/config.xml\" not found; "
                        "start it in its data folder (cd data && ../build/arcbolt)\n");
    std::string files = RunCommand({"ls", "-A", dir}, {});
    EXPECT_EQ(files, "arcbolt\n") << "it wrote into the folder";
    struct stat st;
    EXPECT_NE(
        stat(Tamberlo::CMutex::LockFilePath(Tamberlo::CAppStartup::MakeMutexName(program)).c_str(),
             &st),
        0)
        << "the single-instance lock file was made";
    EXPECT_TRUE(GameWindows().empty());
}

TEST_F(StartupTest, AFailedWindowCreationFailsWithSdlsReason) {
    std::string log = m_dir + "/nowindow.log";
    // A driver asked for by name is not second-guessed; making the window then fails.
    pid_t pid = Start(CopyProgram("a"), "cancel", log, {"SDL_VIDEODRIVER=no-such-driver"});
    int code = -1;
    ASSERT_TRUE(WaitProcess(pid, kPatienceMs, &code)) << ReadFileText(log);
    Forget(pid);
    EXPECT_NE(code, 0) << ReadFileText(log);
    EXPECT_NE(ReadFileText(log).find("CreateWindow"), std::string::npos) << ReadFileText(log);
    EXPECT_NE(ReadFileText(log).find("no-such-driver not available"), std::string::npos)
        << ReadFileText(log);
}

} // namespace
