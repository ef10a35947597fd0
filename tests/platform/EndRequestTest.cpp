#include "platform/EndRequest.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace {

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
