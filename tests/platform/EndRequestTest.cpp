#include "platform/EndRequest.h"

#include "platform/InstanceChannel.h"
#include "platform/KeptFile.h"
#include "platform/MemoryShortage.h"
#include "support/BuildPaths.h"
#include "support/TempDir.h"
#include "support/Xvfb.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr char kBackstopLine[] = "ArcBolt was ended at once: its end did not finish in time\n";

// Starts body in a child process whose end requests are watched, whose run-time folder is
// dir and whose standard error goes to dir/stderr; the body asks for an end and never ends
// by itself. Answers the child's id.
pid_t StartEndingChild(const CTempDir& dir, const std::function<void()>& body) {
    const pid_t pid = fork();
    if (pid == 0) {
        const int err = open(dir.Path("stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (err < 0 || dup2(err, STDERR_FILENO) < 0) _exit(3);
        setenv("XDG_RUNTIME_DIR", dir.Root().c_str(), 1);
        Platform::WatchEndRequests();
        if (!Platform::ListenForActivation("backstop-test-" + dir.Root())) _exit(4);
        body();
        for (;;) pause();
    }
    return pid;
}

// The child's wait status.
int WaitForChild(pid_t pid) {
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid ? status : -1;
}

int RunEndingChild(const CTempDir& dir, const std::function<void()>& body) {
    return WaitForChild(StartEndingChild(dir, body));
}

// The socket files in the folder.
int SocketFiles(const CTempDir& dir) {
    int n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Root()))
        n += entry.is_socket();
    return n;
}

// A program stuck in its end (a library's wait that never returns) is ended by the backstop:
// as the request would (the signal's default action), with one line, and leaving nothing of
// its own behind (its socket file).
TEST(EndRequest, TheBackstopEndsAStuckEndAndRemovesTheSocketFile) {
    CTempDir dir;
    ASSERT_TRUE(dir.IsValid());
    const int status = RunEndingChild(dir, [] { Platform::RequestEnd(SIGTERM); });
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_EQ(TestSupport::ReadFileText(dir.Path("stderr")), kBackstopLine);
    EXPECT_EQ(SocketFiles(dir), 0);
}

// A write that goes on past the grace (a slow disk) is waited for: the backstop ends the
// program only after it, so the file is whole.
TEST(EndRequest, TheBackstopWaitsForAWriteThatGoesOn) {
    CTempDir dir;
    ASSERT_TRUE(dir.IsValid());
    const std::string temp = dir.Path("save.arcbolt-tmp-abcdef"), done = dir.Path("done");
    const int status = RunEndingChild(dir, [&] {
        const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        {
            Platform::CWriteInProgress write(temp.c_str(), fd);
            Platform::RequestEnd(SIGTERM);
            // Steps a second apart, past the grace.
            for (int ms = 0; ms <= Platform::kEndGraceMs + 1000; ms += 1000) {
                TestSupport::SleepMs(1000);
                write.Progress();
            }
            close(fd);
            rename(temp.c_str(), done.c_str());
        }
    });
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_TRUE(std::filesystem::exists(done)) << "the write was cut";
    EXPECT_FALSE(std::filesystem::exists(temp));
    EXPECT_EQ(SocketFiles(dir), 0);
}

// A program stuck before its own write of the file it keeps (the save): the backstop writes the
// kept content, whole, unless the program's last write holds it already; a file the program
// wrote is never replaced by older content. The children run at once.
TEST(EndRequest, TheBackstopWritesTheKeptFileUnlessTheProgramWroteIt) {
    const struct {
        const char* name;
        const char* wrote; // the program's write (nullptr: none)
        const char* kept;  // kept after it (nullptr: nothing more)
        const char* file;  // the file at the end
    } cases[] = {
        {"nothing kept", nullptr, nullptr, "old"},
        {"a change never written", nullptr, "new", "new"},
        {"the change written", "new", nullptr, "other"},
        {"a change after the write", "new", "newer", "newer"},
    };
    constexpr std::size_t kCount = std::size(cases);
    CTempDir dirs[kCount];
    pid_t pids[kCount];
    for (std::size_t i = 0; i < kCount; ++i) {
        ASSERT_TRUE(dirs[i].IsValid());
        const std::string path = dirs[i].Path("save");
        dirs[i].Write("save", "old");
        const auto& c = cases[i];
        pids[i] = StartEndingChild(dirs[i], [&] {
            if (c.wrote) {
                if (Platform::WriteKeptFile(path, c.wrote, std::strlen(c.wrote)) != 0) _exit(5);
                // Another write since (none of the program's): left as it is unless a newer
                // change is kept.
                dirs[i].Write("save", "other");
            }
            if (c.kept) Platform::KeepFile(path, c.kept, std::strlen(c.kept));
            Platform::RequestEnd(SIGTERM);
        });
        ASSERT_GT(pids[i], 0);
    }
    for (std::size_t i = 0; i < kCount; ++i) {
        SCOPED_TRACE(cases[i].name);
        const int status = WaitForChild(pids[i]);
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(WTERMSIG(status), SIGTERM);
        EXPECT_EQ(TestSupport::ReadFileText(dirs[i].Path("save")), cases[i].file);
        EXPECT_EQ(TestSupport::ReadFileText(dirs[i].Path("stderr")), kBackstopLine);
        int left = 0;
        for (const auto& entry : std::filesystem::directory_iterator(dirs[i].Root()))
            left += entry.path().filename().string().find("arcbolt-tmp") != std::string::npos;
        EXPECT_EQ(left, 0) << "a temporary file is left";
        EXPECT_EQ(SocketFiles(dirs[i]), 0);
    }
}

// A shortage's end held up past the grace (the game still at its work after the refusal): the
// backstop ends it as the shortage's own end would, with the shortage's line in place of its
// own, as the file went (the kept change written by the backstop, or nothing written), and with
// that end's status; no line of its own after the program's. The children run at once.
TEST(EndRequest, TheBackstopOfAShortagesEndSaysTheShortagesLine) {
    const struct {
        const char* name;
        bool lines;       // the program set its shortage lines
        bool kept;        // a change kept
        bool dropped;     // the file may not be written
        int signal;       // asked for first (0: none)
        bool said;        // the program said its line before it got stuck
        const char* file; // the file at the end
        const char* out;  // what was said
        int status;       // exit status (-signal for a signal)
    } cases[] = {
        {"a change kept", true, true, false, 0, false, "new", "written\n", 1},
        {"nothing kept", true, false, false, 0, false, "old", "not written\n", 1},
        {"the file may not be written", true, true, true, 0, false, "old", "not written\n", 1},
        {"a signal asked for first", true, true, false, SIGTERM, false, "new", "written\n",
         -SIGTERM},
        {"the program said its line", true, true, false, 0, true, "new", "said\n", 1},
        {"no lines set", false, true, false, 0, false, "new", kBackstopLine, 1},
    };
    constexpr std::size_t kCount = std::size(cases);
    CTempDir dirs[kCount];
    pid_t pids[kCount];
    for (std::size_t i = 0; i < kCount; ++i) {
        ASSERT_TRUE(dirs[i].IsValid());
        const std::string path = dirs[i].Path("save");
        dirs[i].Write("save", "old");
        const auto& c = cases[i];
        pids[i] = StartEndingChild(dirs[i], [&] {
            if (c.lines) Platform::SetShortageLines("written", "not written");
            if (c.kept) Platform::KeepFile(path, "new", 3);
            if (c.dropped) Platform::DropKeptFile();
            if (c.signal) Platform::RequestEnd(c.signal);
            Platform::NoteShortage();
            if (c.said && Platform::BeginShortageLine()) {
                if (write(STDERR_FILENO, "said\n", 5) != 5) _exit(5);
                Platform::EndShortageLine();
            }
        });
        ASSERT_GT(pids[i], 0);
    }
    for (std::size_t i = 0; i < kCount; ++i) {
        SCOPED_TRACE(cases[i].name);
        const int status = WaitForChild(pids[i]);
        if (cases[i].status < 0) {
            ASSERT_TRUE(WIFSIGNALED(status)) << status;
            EXPECT_EQ(WTERMSIG(status), -cases[i].status);
        } else {
            ASSERT_TRUE(WIFEXITED(status)) << status;
            EXPECT_EQ(WEXITSTATUS(status), cases[i].status);
        }
        EXPECT_EQ(TestSupport::ReadFileText(dirs[i].Path("save")), cases[i].file);
        EXPECT_EQ(TestSupport::ReadFileText(dirs[i].Path("stderr")), cases[i].out);
        EXPECT_EQ(SocketFiles(dirs[i]), 0);
    }
}

// A write begun as the end was asked for and still making its temporary file when the backstop's
// time comes (a home folder on a network) is waited for as any write in progress: the program's
// own write of the file it keeps (the save), which the backstop then does not write over, and a
// write of another file (nothing kept). The program never ends by itself, so the backstop ends
// it after them.
// Each under its own X server, at once.
TEST(EndRequest, TheBackstopWaitsForAWriteFromItsFirstStep) {
    if (!TestSupport::HasProgram("Xvfb")) GTEST_SKIP() << "Xvfb missing";
    const struct {
        const char* name;
        const char* when; // xlost's write
        const char* save; // the kept file at the end
        const char* other; // the other file at the end
    } cases[] = {
        {"the kept file's own write", "request", "written\n", ""},
        {"another file's write", "other", "old", "written\n"},
    };
    constexpr std::size_t kCount = std::size(cases);
    CTempDir dirs[kCount];
    std::unique_ptr<TestSupport::CXvfb> servers[kCount];
    pid_t pids[kCount] = {};
    for (std::size_t i = 0; i < kCount; ++i) {
        ASSERT_TRUE(dirs[i].IsValid());
        servers[i] = std::make_unique<TestSupport::CXvfb>();
        ASSERT_TRUE(servers[i]->IsRunning());
        dirs[i].Write("save", "old");
        std::vector<std::string> env = servers[i]->Environment();
        env.push_back("XDG_RUNTIME_DIR=" + dirs[i].Root());
        TestSupport::Preload(env, "slowfsync",
                             "ARCBOLT_TEST_MKSTEMP_MS=" +
                                 std::to_string(Platform::kEndGraceMs + 2000));
        pids[i] = TestSupport::StartProcess({TestSupport::BinaryDir() + "/tests/xlost",
                                             "backstop", dirs[i].Path("save"), cases[i].when},
                                            env, dirs[i].Path("log"));
        ASSERT_GT(pids[i], 0);
    }
    for (std::size_t i = 0; i < kCount; ++i) {
        SCOPED_TRACE(cases[i].name);
        const std::string log = dirs[i].Path("log");
        ASSERT_TRUE(TestSupport::WaitUntil(
            [&] { return TestSupport::ReadFileText(log) == "ready\n"; }, 120000, 20))
            << TestSupport::ReadFileText(log);
        ASSERT_EQ(kill(pids[i], SIGTERM), 0);
    }
    for (std::size_t i = 0; i < kCount; ++i) {
        SCOPED_TRACE(cases[i].name);
        int code = -1;
        ASSERT_TRUE(TestSupport::WaitProcess(pids[i], 120000, &code));
        EXPECT_EQ(code, 128 + SIGTERM);
        EXPECT_EQ(TestSupport::ReadFileText(dirs[i].Path("save")), cases[i].save);
        EXPECT_EQ(TestSupport::ReadFileText(dirs[i].Path("save.other")), cases[i].other);
        EXPECT_EQ(TestSupport::ReadFileText(dirs[i].Path("log")),
                  std::string("ready\n") + kBackstopLine);
        int left = 0;
        for (const auto& entry : std::filesystem::directory_iterator(dirs[i].Root()))
            left += entry.path().filename().string().find("arcbolt-tmp") != std::string::npos;
        EXPECT_EQ(left, 0) << "a temporary file is left";
        EXPECT_EQ(SocketFiles(dirs[i]), 0);
    }
}

// When the backstop ends the program, at a moment ms after the request, given the writes.
TEST(EndRequest, TheBackstopWaitsForWritesOnlyWhileTheyGoOn) {
    using Platform::kEndGraceMs;
    using Platform::kWriteStallMs;
    constexpr long kRequest = 1000000;
    const struct {
        const char* name;
        long at;        // ms after the request
        int running;    // writes running
        long progress;  // their last progress, ms after the request
        long ended;     // the last write's end, ms after the request
        bool waits;     // the backstop waits on
    } cases[] = {
        {"no write, within the grace", kEndGraceMs - 1, 0, 0, -kRequest, true},
        {"no write, the grace over", kEndGraceMs, 0, 0, -kRequest, false},
        {"a write ended before the request", kEndGraceMs, 0, 0, -10, false},
        {"a write ended 1 s ago", kEndGraceMs + 4000, 0, 0, 5000, true},
        {"a write ended a grace ago", kEndGraceMs + 5000, 0, 0, 5000, false},
        {"a write going on past the grace", kEndGraceMs * 10, 1, kEndGraceMs * 10 - 3000, 0, true},
        {"a write stalled past the grace", kEndGraceMs + kWriteStallMs, 1, kEndGraceMs, 0, false},
        {"a write stalled long before the request", 100, 1, -kWriteStallMs * 2, 0, true},
        {"a write stalled, the grace over", kEndGraceMs, 1, -kWriteStallMs * 2, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Platform::SWriteActivity writes{c.running, kRequest + c.progress, kRequest + c.ended};
        EXPECT_EQ(Platform::BackstopWaitMs(kRequest + c.at, kRequest, writes) > 0, c.waits);
    }
}

// A signal sent while every thread of the process holds it back, then another end met.
struct SSentSignalCase {
    const char* name;
    int signal;
    bool ignored;   // the program ignores it: no handler of the end's
    void (*then)(); // another end met before the handler runs
    int request;
};

// Watches the end requests, sends the signal and meets the other end; ends with 0 when the
// request is the case's before the handler ran and stays once it did, else 10 to 13.
[[noreturn]] void SendWhileHeldBack(const SSentSignalCase& c) {
    sigset_t held, pending;
    sigemptyset(&held);
    sigaddset(&held, c.signal);
    // Before the watcher's thread starts: it holds the signal back too.
    pthread_sigmask(SIG_BLOCK, &held, nullptr);
    if (c.ignored) signal(c.signal, SIG_IGN);
    Platform::WatchEndRequests();
    kill(getpid(), c.signal);
    c.then();
    if (Platform::GetEndRequest() != c.request) _exit(10);
    if (sigpending(&pending) != 0 || sigismember(&pending, c.signal) != 1) _exit(11);
    // Let through on this thread alone: handled as it comes back.
    pthread_sigmask(SIG_UNBLOCK, &held, nullptr);
    pthread_sigmask(SIG_BLOCK, &held, nullptr);
    if (sigpending(&pending) != 0 || sigismember(&pending, c.signal) != 0) _exit(12);
    _exit(Platform::GetEndRequest() == c.request ? 0 : 13);
}

// A signal sent is an end request before its handler runs (on a busy machine the thread the
// kernel picked for it may run only after the game's thread met another end): asked for, it is
// there, and it comes before the display's loss or a shortage met meanwhile; one the program does
// not handle (ignored) asks for nothing. Nothing takes the signal: let through, it is handled
// and the request stays. Each in a process of its own, started afresh (the handlers are set once
// a process, and a child forked from this one has those of the tests before it), whose threads
// all hold the signal back, so its handler cannot run first.
TEST(EndRequest, ASignalSentIsARequestBeforeItsHandlerRuns) {
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto lost = [] { Platform::RequestEnd(Platform::kEndDisplayLost); };
    const SSentSignalCase cases[] = {
        {"SIGTERM, asked for", SIGTERM, false, [] {}, SIGTERM},
        {"SIGHUP, then the display's loss", SIGHUP, false, lost, SIGHUP},
        {"SIGINT, then a shortage", SIGINT, false, [] { Platform::NoteShortage(); }, SIGINT},
        {"an ignored SIGTERM, then the display's loss", SIGTERM, true, lost,
         Platform::kEndDisplayLost},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(SendWhileHeldBack(c), testing::ExitedWithCode(0), "")
            << "10: not the request; 11: the signal was taken; 12: not handled once let through; "
               "13: the request changed as it was handled";
    }
    GTEST_FLAG_SET(death_test_style, style);
}

// The child of the vfork in the test below, on the parent's memory and a stack of its own
// (raw system calls only): says it runs, through the first descriptor, and ends when the second
// says so (or after two minutes). Its parent stays parked in the vfork until it ends.
[[gnu::no_sanitize_address, gnu::no_sanitize_thread]] int ParkVforkParent(void* arg) {
    const int* fds = static_cast<const int*>(arg);
    char byte = 1;
    if (syscall(SYS_write, fds[0], &byte, 1) == 1) {
        pollfd release{fds[1], POLLIN, 0};
        syscall(SYS_poll, &release, 1, 120000);
    }
    syscall(SYS_exit_group, 0);
    return 0;
}

// In a process whose end requests are watched and whose threads let the end signals through:
// the first thread (the kernel's pick for a signal sent to the process) parked in a vfork,
// another sends SIGTERM and asks for the request at once. Says the request it got (-1: the
// vfork's child never ran) and ends.
[[noreturn]] void AskWhileTheFirstThreadIsParked() {
    sigset_t ends;
    sigemptyset(&ends);
    for (int sig : {SIGHUP, SIGINT, SIGTERM}) sigaddset(&ends, sig);
    // Let through on every thread (the watcher's and the asker's start from this mask).
    pthread_sigmask(SIG_UNBLOCK, &ends, nullptr);
    Platform::WatchEndRequests();
    int started[2], release[2];
    if (pipe(started) != 0 || pipe(release) != 0) _exit(3);
    int request = -1;
    std::thread asker([&] {
        // The vfork's child runs: the first thread is parked in the vfork until the child ends.
        char byte = 0;
        pollfd p{started[0], POLLIN, 0};
        if (poll(&p, 1, 120000) == 1 && read(started[0], &byte, 1) == 1) {
            kill(getpid(), SIGTERM);
            request = Platform::GetEndRequest();
        }
        if (write(release[1], &byte, 1) != 1) _exit(5);
    });
    int childFds[2] = {started[1], release[0]};
    alignas(64) static char stack[64 << 10];
    const pid_t child =
        clone(ParkVforkParent, stack + sizeof stack, CLONE_VM | CLONE_VFORK | SIGCHLD, childFds);
    // No child: the asker stops waiting for it.
    if (child < 0) close(started[1]);
    asker.join();
    if (child > 0) waitpid(child, nullptr, 0);
    std::fprintf(stderr, "request %d\n", request);
    _exit(0);
}

// The thread the kernel picked for a signal may be held up in the kernel (parked in a vfork)
// while another thread, which lets the end signals through, sent it and asks for the request
// at once: the signal waits for the first one, and is the request all the same. In a process of
// its own, started afresh: a child forked from this one has the handlers of the tests before.
TEST(EndRequest, ASignalSentIsARequestWhileItsPickedHandlerIsParked) {
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(AskWhileTheFirstThreadIsParked(), testing::ExitedWithCode(0),
                "request " + std::to_string(SIGTERM) + "\n")
        << "request -1: the vfork's child never ran";
    GTEST_FLAG_SET(death_test_style, style);
}

// The X server's connection as the server ends: writes after the other end closed. They must
// fail with EPIPE (Xlib then reports the lost display), not kill the program with SIGPIPE.
TEST(EndRequest, AWriteToAClosedConnectionFailsInsteadOfEndingTheProgram) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        signal(SIGPIPE, SIG_DFL);
        Platform::WatchEndRequests();
        int fds[2];
        if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) _exit(3);
        close(fds[1]);
        const char byte = 0;
        for (int i = 0; i < 2; ++i)
            if (write(fds[0], &byte, 1) != -1 || errno != EPIPE) _exit(4);
        _exit(Platform::GetEndRequest() == 0 ? 0 : 5);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0);
}

} // namespace
