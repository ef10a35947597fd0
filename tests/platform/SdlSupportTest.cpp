#include "platform/SdlSupport.h"
#include "support/BuildPaths.h"

#include "support/AddressSpace.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"
#include "support/Xvfb.h"

#include <gtest/gtest.h>

#include <memory>

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

namespace {

bool HasDefaultAction(int sig) {
    struct sigaction now {};
    return sigaction(sig, nullptr, &now) == 0 && !(now.sa_flags & SA_SIGINFO) &&
           now.sa_handler == SIG_DFL;
}

// The signal's default action for the object's life (SDL installs its handler only over the
// default; other tests of this program may have handled the signal), then what it was.
class CDefaultAction {
public:
    explicit CDefaultAction(int sig) : m_sig(sig) {
        struct sigaction act {};
        act.sa_handler = SIG_DFL;
        sigemptyset(&act.sa_mask);
        sigaction(sig, &act, &m_old);
    }
    ~CDefaultAction() { sigaction(m_sig, &m_old, nullptr); }
    CDefaultAction(const CDefaultAction&) = delete;
    CDefaultAction& operator=(const CDefaultAction&) = delete;

private:
    int m_sig;
    struct sigaction m_old {};
};

// Standard error goes to a file for the object's life; Text() reads what came.
class CCapturedStderr {
public:
    CCapturedStderr() {
        std::fflush(stderr);
        m_saved = dup(STDERR_FILENO);
        int fd = mkstemp(m_path);
        if (fd >= 0) {
            dup2(fd, STDERR_FILENO);
            close(fd);
        }
    }
    ~CCapturedStderr() {
        Restore();
        unlink(m_path);
    }
    CCapturedStderr(const CCapturedStderr&) = delete;
    CCapturedStderr& operator=(const CCapturedStderr&) = delete;

    std::string Text() {
        Restore();
        return TestSupport::ReadFileText(m_path);
    }

private:
    void Restore() {
        if (m_saved < 0) return;
        std::fflush(stderr);
        dup2(m_saved, STDERR_FILENO);
        close(m_saved);
        m_saved = -1;
    }
    char m_path[32] = "/tmp/arcbolt-stderr-XXXXXX";
    int m_saved = -1;
};

// The display probe ends SDL (SDL_Quit forgets every hint); the window's start afterwards must
// still leave SIGINT and SIGTERM alone, or SDL would turn them into a quit event nobody ends
// the process for.
TEST(SdlSupport, NoSignalHandlersAfterTheDisplayProbe) {
    TestSupport::CXvfb x;
    ASSERT_TRUE(x.IsRunning());
    TestSupport::CScopedEnv display("DISPLAY", x.Display().c_str());
    TestSupport::CScopedEnv driver("SDL_VIDEODRIVER", nullptr);
    CDefaultAction interrupt(SIGINT), terminate(SIGTERM);
    std::string reason;
    ASSERT_TRUE(Platform::HasDisplay(&reason)) << reason;
    EXPECT_EQ(SDL_WasInit(SDL_INIT_EVERYTHING), 0u) << "the probe left SDL running";

    Platform::PrepareSdl();
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    EXPECT_TRUE(HasDefaultAction(SIGINT));
    EXPECT_TRUE(HasDefaultAction(SIGTERM));
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_Quit();
}

// With no display named the reason says so (not only which drivers that show nothing start),
// with a run-time folder (where Wayland is tried) and without one, and with the variables set
// but empty.
TEST(SdlSupport, WithoutADisplayTheProbeSaysWhy) {
    CTempDir runtime;
    ASSERT_TRUE(runtime.IsValid());
    const struct {
        const char* name;
        const char* display;
        const char* runtime;
    } cases[] = {{"unset", nullptr, nullptr},
                 {"unset, with a run-time folder", nullptr, runtime.Root().c_str()},
                 {"empty", "", nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::CScopedEnv display("DISPLAY", c.display);
        TestSupport::CScopedEnv wayland("WAYLAND_DISPLAY", c.display);
        TestSupport::CScopedEnv socket("WAYLAND_SOCKET", nullptr);
        TestSupport::CScopedEnv folder("XDG_RUNTIME_DIR", c.runtime);
        TestSupport::CScopedEnv driver("SDL_VIDEODRIVER", nullptr);
        std::string reason;
        EXPECT_FALSE(Platform::HasDisplay(&reason));
        EXPECT_EQ(reason, Platform::kNoDisplaySet);
        EXPECT_EQ(SDL_WasInit(SDL_INIT_EVERYTHING), 0u);
    }
}

// A display number no server listens on (neither its socket file nor its abstract name).
std::string UnusedDisplay() {
    const std::string sockets = TestSupport::ReadFileText("/proc/net/unix");
    for (int n = 5000;; ++n) {
        const std::string name = "/tmp/.X11-unix/X" + std::to_string(n);
        if (sockets.find(name + "\n") == std::string::npos && access(name.c_str(), F_OK) != 0)
            return ":" + std::to_string(n);
    }
}

// The "offscreen" driver still starts there: the reason names the server, not the drivers.
TEST(SdlSupport, AnXServerThatCannotBeReachedIsNamedAsTheReason) {
    const std::string unused = UnusedDisplay();
    TestSupport::CScopedEnv display("DISPLAY", unused.c_str());
    TestSupport::CScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
    TestSupport::CScopedEnv driver("SDL_VIDEODRIVER", nullptr);
    std::string reason;
    EXPECT_FALSE(Platform::HasDisplay(&reason));
    EXPECT_EQ(reason, "the X server " + unused + " could not be reached");
    EXPECT_EQ(SDL_WasInit(SDL_INIT_EVERYTHING), 0u);
}

// The probe found X; the window's start comes when that server refuses (it went away, or is
// resetting): it must not fall to another driver (Wayland's library would print its complaint
// about the missing run-time folder, and the "offscreen" driver would run the game unseen).
TEST(SdlSupport, TheVideoStartsOnlyWithTheDriverTheProbeFound) {
    auto x = std::make_unique<TestSupport::CXvfb>();
    ASSERT_TRUE(x->IsRunning());
    TestSupport::CScopedEnv display("DISPLAY", x->Display().c_str());
    TestSupport::CScopedEnv driver("SDL_VIDEODRIVER", nullptr);
    TestSupport::CScopedEnv runtime("XDG_RUNTIME_DIR", nullptr);
    TestSupport::CScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
    std::string reason;
    ASSERT_TRUE(Platform::HasDisplay(&reason)) << reason;
    x.reset();

    CCapturedStderr err;
    const bool started = Platform::StartVideo();
    const std::string current = started ? SDL_GetCurrentVideoDriver() : "";
    if (started) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_Quit();
    EXPECT_FALSE(started) << "started the \"" << current << "\" driver";
    EXPECT_EQ(err.Text(), "");
}

// A protocol error (a request about a window the server no longer has, as a window manager's
// teardown can cause) is neither printed nor the end of the program; Xlib's own handler would
// print it and exit with status 1. In a process of its own, which that would end.
TEST(SdlSupport, AProtocolErrorIsNeitherPrintedNorTheEnd) {
    TestSupport::CXvfb x;
    ASSERT_TRUE(x.IsRunning());
    TestSupport::CDisplayEnvironment environment(x);
    CCapturedStderr err;
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        Platform::PrepareSdl();
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) _exit(3);
        SDL_Window* window = SDL_CreateWindow("t", 0, 0, 64, 64, SDL_WINDOW_HIDDEN);
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (!window || !SDL_GetWindowWMInfo(window, &info)) _exit(4);
        Display* d = info.info.x11.display;
        int atX = 0, atY = 0;
        ::Window child = 0;
        XTranslateCoordinates(d, 0x1fffffff, DefaultRootWindow(d), 0, 0, &atX, &atY, &child);
        XSync(d, False);
        SDL_DestroyWindow(window);
        SDL_Quit();
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(err.Text(), "");
}

// RLIMIT_AS does not hold under the sanitizers (their shadow memory takes the address space).
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// The X libraries do not check every allocation as the video starts: a start without room to
// spare is the game's shortage (std::bad_alloc), and nothing is started. In a process of its
// own, capped a little above its use.
TEST(SdlSupport, AVideoStartWithoutRoomIsAShortageAndStartsNothing) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        if (!TestSupport::CapAddressSpace(std::size_t(12) << 20)) _exit(3);
        try {
            const bool started = Platform::StartVideo();
            _exit(started ? 4 : 5);
        } catch (const std::bad_alloc&) {
            _exit(SDL_WasInit(SDL_INIT_VIDEO) == 0 ? 0 : 6);
        }
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0);
}
#endif

// A lost X connection that no window watches (one of the video's own, the probe's) ends the
// program there, as its end request asks, writes the file content it keeps (the session's
// save) and removes its socket file; after a request the loss is part of that end and is not
// said (Xlib alone would print and exit with status 1). The program's own write of that file,
// begun and still making its temporary file (a home folder on a network), is waited for.
// A signal counts from when it was sent: the server's end comes right after it, and a signal
// held back in every thread (its handler has not run as the loss is met) is a request too.
// Each way in copies at once, each under its own X server.
TEST(SdlSupport, AnUnwatchedConnectionLostEndsTheProgramAsItsRequestAsks) {
    const struct SWay {
        const char* name;
        int signal;       // sent just before the server ends; 0: none
        const char* when; // xlost's WHEN: "start" (its write begins at once), "held"
        int status;
        bool said; // the display's loss is said
    } ways[] = {
        {"SIGTERM, then the server's end", SIGTERM, "", 128 + SIGTERM, false},
        {"SIGINT, then the server's end", SIGINT, "", 128 + SIGINT, false},
        {"the server's end alone", 0, "", 1, true},
        {"SIGTERM, then the server's end, during a write", SIGTERM, "start", 128 + SIGTERM,
         false},
        {"the server's end alone, during a write", 0, "start", 1, true},
        {"SIGTERM held back, then the server's end", SIGTERM, "held", 128 + SIGTERM, false},
    };
    const auto writes = [](const SWay& w) { return std::string(w.when) == "start"; };
    // Making the write's temporary file takes longer than all the servers take to end.
    constexpr int kMakeMs = 20000;
    constexpr std::size_t kCopies = 2;
    constexpr std::size_t kCount = std::size(ways) * kCopies;
    CTempDir dir;
    ASSERT_TRUE(dir.IsValid());
    std::unique_ptr<TestSupport::CXvfb> servers[kCount];
    pid_t pids[kCount] = {};
    for (std::size_t i = 0; i < kCount; ++i) {
        servers[i] = std::make_unique<TestSupport::CXvfb>();
        ASSERT_TRUE(servers[i]->IsRunning());
        const std::string runtime = dir.Path("run" + std::to_string(i));
        ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
        std::vector<std::string> env = servers[i]->Environment();
        env.push_back("XDG_RUNTIME_DIR=" + runtime);
        std::vector<std::string> argv = {TestSupport::BinaryDir() + "/tests/xlost",
                                         std::to_string(i), dir.Path("save" + std::to_string(i))};
        const SWay& w = ways[i % std::size(ways)];
        if (*w.when) argv.push_back(w.when);
        if (writes(w))
            TestSupport::Preload(env, "slowfsync",
                                 "ARCBOLT_TEST_MKSTEMP_MS=" + std::to_string(kMakeMs));
        pids[i] = TestSupport::StartProcess(argv, env, dir.Path("log" + std::to_string(i)));
        ASSERT_GT(pids[i], 0);
    }
    // Each server ends once its program is ready (all before the writes could end), then each
    // end is looked at.
    for (std::size_t i = 0; i < kCount; ++i) {
        const SWay& w = ways[i % std::size(ways)];
        SCOPED_TRACE(w.name);
        const std::string log = dir.Path("log" + std::to_string(i));
        ASSERT_TRUE(TestSupport::WaitUntil(
            [&] { return TestSupport::ReadFileText(log) == "ready\n"; }, 120000, 20))
            << TestSupport::ReadFileText(log);
        if (w.signal != 0) {
            ASSERT_EQ(kill(pids[i], w.signal), 0);
        }
        servers[i]->Stop();
    }
    for (std::size_t i = 0; i < kCount; ++i) {
        const SWay& w = ways[i % std::size(ways)];
        SCOPED_TRACE(w.name);
        const std::string log = dir.Path("log" + std::to_string(i));
        const std::string runtime = dir.Path("run" + std::to_string(i));
        int code = -1;
        EXPECT_TRUE(TestSupport::WaitProcess(pids[i], 120000, &code));
        EXPECT_EQ(code, w.status);
        const std::string said = TestSupport::ReadFileText(log);
        EXPECT_EQ(said.find("ArcBolt lost its display") != std::string::npos, w.said) << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), w.said ? 2 : 1) << said;
        int sockets = 0;
        for (const auto& entry : std::filesystem::directory_iterator(runtime))
            sockets += entry.is_socket();
        EXPECT_EQ(sockets, 0) << "the socket file is left";
        EXPECT_EQ(TestSupport::ReadFileText(dir.Path("save" + std::to_string(i))),
                  writes(w) ? "written\n" : "kept\n");
    }
    int temporary = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Root()))
        temporary += entry.path().filename().string().find("arcbolt-tmp") != std::string::npos;
    EXPECT_EQ(temporary, 0) << "a temporary file is left";
}

} // namespace
