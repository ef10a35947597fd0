#include "platform/SignalAction.h"

#include "platform/ThreadId.h"

#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace Platform {
namespace {

// The thread that ends the process (0: none yet).
std::atomic<long> g_ender{0};

// A thread of this process (a child forked from it holds its parent's claim, of a thread it
// does not have).
bool IsThreadOfThisProcess(long tid) {
    return syscall(SYS_tgkill, getpid(), tid, 0) == 0 || errno != ESRCH;
}

} // namespace

bool SetIfDefault(int sig, void (*handler)(int), int flags) {
    struct sigaction old {};
    if (sigaction(sig, nullptr, &old) != 0 || old.sa_handler != SIG_DFL ||
        (old.sa_flags & SA_SIGINFO))
        return false;
    struct sigaction act {};
    act.sa_handler = handler;
    sigemptyset(&act.sa_mask);
    act.sa_flags = SA_RESTART | flags;
    return sigaction(sig, &act, nullptr) == 0;
}

bool ClaimProcessEnd() {
    const int savedErrno = errno;
    const long self = ThisThreadId();
    long holder = 0;
    bool claimed = false;
    while (!(claimed = g_ender.compare_exchange_strong(holder, self))) {
        if (holder == self) {
            claimed = true;
            break;
        }
        if (IsThreadOfThisProcess(holder)) break;
    }
    errno = savedErrno;
    return claimed;
}

bool IsProcessEndClaimedElsewhere() {
    const int savedErrno = errno;
    const long holder = g_ender.load();
    const bool elsewhere = holder != 0 && holder != ThisThreadId() && IsThreadOfThisProcess(holder);
    errno = savedErrno;
    return elsewhere;
}

sigset_t GetPendingSignals(std::span<const int> sigs) {
    const int savedErrno = errno;
    sigset_t asked, before, all, pending;
    sigemptyset(&asked);
    sigemptyset(&pending);
    for (int sig : sigs) sigaddset(&asked, sig);
    // sigpending shows only what the calling thread holds back: held back for the look, then
    // let through again (one that waits may then be handled on this thread).
    if (pthread_sigmask(SIG_BLOCK, &asked, &before) == 0) {
        if (sigpending(&all) == 0) sigandset(&pending, &all, &asked);
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
    }
    errno = savedErrno;
    return pending;
}

void EndWithDefaultAction(int sig) {
    if (!ClaimProcessEnd())
        for (;;) pause();
    signal(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
    // A signal whose default action does not end the process: it ends all the same.
    _exit(128 + sig);
}

} // namespace Platform
