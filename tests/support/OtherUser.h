// Checks of what a file's mode refuses. Root reads and writes past every mode, so a test run as
// root hands such a check to a child process that drops to "nobody" (uid and gid 65534);
// anyone else runs it as itself, in a child all the same.
#pragma once

#include <grp.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>

namespace TestSupport {

constexpr uid_t kUnprivilegedId = 65534;

// Gives a file or folder to the user the checks run as (a no-op unless root).
inline bool GiveToUnprivileged(const std::string& path) {
    return ::geteuid() != 0 || ::chown(path.c_str(), kUnprivilegedId, kUnprivilegedId) == 0;
}

// Runs check in a child process as that user and answers, in *answer, what it answered (or how
// the child ended when it did not answer). False, with the reason in *answer, when the child
// could not become the user: the caller skips then. Whatever the child reaches (the folders on
// the way too) must be open to that user.
inline bool RunAsUnprivileged(const std::function<std::string()>& check, std::string* answer) {
    answer->clear();
    int fds[2];
    if (::pipe(fds) != 0) {
        *answer = "no pipe to the child";
        return false;
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        *answer = "no child process";
        return false;
    }
    if (pid == 0) {
        ::close(fds[0]);
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(kUnprivilegedId) != 0 ||
                                 ::setuid(kUnprivilegedId) != 0 || ::geteuid() != kUnprivilegedId))
            ::_exit(2);
        const std::string out = check();
        for (std::size_t done = 0; done < out.size();) {
            const ssize_t n = ::write(fds[1], out.data() + done, out.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) ::_exit(3);
            done += std::size_t(n);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        answer->append(buf, std::size_t(n));
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 2) {
        *answer = "root could not become user " + std::to_string(kUnprivilegedId);
        return false;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        *answer += WIFSIGNALED(status)
                       ? "\n(the check ended by signal " + std::to_string(WTERMSIG(status)) + ")"
                       : "\n(the check's child exited " + std::to_string(WEXITSTATUS(status)) + ")";
    return true;
}

} // namespace TestSupport
