#include "platform/EndRequest.h"

#include "platform/InstanceChannel.h"
#include "support/TempDir.h"
#include "support/Xvfb.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>

namespace {

constexpr char kBackstopLine[] = "ArcBolt was ended at once: its end did not finish in time\n";

// Runs body in a child process whose end requests are watched, whose run-time folder is
// dir and whose standard error goes to dir/stderr; the body asks for an end and never ends
// by itself. Answers the child's wait status.
int RunEndingChild(const CTempDir& dir, const std::function<void()>& body) {
    const pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        const int err = open(dir.Path("stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (err < 0 || dup2(err, STDERR_FILENO) < 0) _exit(3);
        setenv("XDG_RUNTIME_DIR", dir.Root().c_str(), 1);
        Platform::WatchEndRequests();
        if (!Platform::ListenForActivation("backstop-test-" + dir.Root())) _exit(4);
        body();
        for (;;) pause();
    }
    int status = 0;
    return waitpid(pid, &status, 0) == pid ? status : -1;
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
