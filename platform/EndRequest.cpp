#include "platform/EndRequest.h"

#include "platform/FatalSignal.h"
#include "platform/InstanceChannel.h"
#include "platform/KeptFile.h"
#include "platform/MemoryShortage.h"
#include "platform/MessageBox.h"
#include "platform/SignalAction.h"
#include "platform/WriteInProgress.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

namespace Platform {
namespace {

constexpr int kWatchedSignals[] = {SIGHUP, SIGINT, SIGTERM};

std::atomic<int> g_request{0};
std::atomic<bool> g_watching{false};
// The backstop's write of the kept file has ended.
std::atomic<bool> g_keptWritten{false};
// Who ends the process: the backstop, or the program's end at its last step (its save written
// and its files removed, nothing is left for the backstop to keep). The first to claim it.
enum EEnder { kNoEnder, kBackstopEnds, kLastStepEnds };
std::atomic<int> g_ender{kNoEnder};
// The handler's wake-up for the watching thread: the write end never blocks.
int g_pipe[2] = {-1, -1};

void OnEndSignal(int sig) {
    const int savedErrno = errno;
    RequestEnd(sig);
    errno = savedErrno;
}

// sig is handled here (not by default, as in a process forked from the program).
bool IsOwnHandler(int sig) {
    struct sigaction now {};
    return sigaction(sig, nullptr, &now) == 0 && !(now.sa_flags & SA_SIGINFO) &&
           now.sa_handler == OnEndSignal;
}

// A signal sent is a request from then on, not from when its handler runs: on a busy machine
// the thread the kernel picked for it may not run before another end (the display's loss, a
// shortage) is met. One that waits is recorded now, as its handler will record it.
void RecordSentEndSignal() {
    if (!g_watching.load()) return;
    const sigset_t pending = GetPendingSignals(kWatchedSignals);
    for (int sig : kWatchedSignals)
        if (sigismember(&pending, sig) == 1 && IsOwnHandler(sig)) {
            RequestEnd(sig);
            return;
        }
}

// Another thread ends the process (a fatal signal's handler): its end comes.
[[noreturn]] void WaitForTheEnd() {
    for (;;) pause();
}

// Ends the process as the request would have (a signal's default action), else with status,
// without the program's own teardown; once the end is this thread's (ClaimProcessEnd).
[[noreturn]] void EndAtOnce(int reason, int status) {
    if (!ClaimProcessEnd()) WaitForTheEnd();
    // An end that lost the save is no success, whatever asked for it.
    if ((reason > 0 || status == 0) && IsKeptContentMissingFromFile()) {
        reason = 0;
        status = kFileNotWrittenStatus;
    }
    if (reason > 0) EndWithDefaultAction(reason);
    _exit(status);
}

bool ClaimEnd(EEnder ender) {
    int none = kNoEnder;
    return g_ender.compare_exchange_strong(none, ender);
}

// The program's own end did not finish: one line, its files removed, then the end at once.
// Nothing when the end is at its last step already: it ends the process. A shortage's end
// that did not finish is told as the shortage's (its line as the file went), as its own end
// would have told it.
void TakeEnd(int reason) {
    if (IsProcessEndClaimedElsewhere() || !ClaimEnd(kBackstopEnds)) return;
    const bool shortage = IsEndingForShortage() || reason == kEndOutOfMemory;
    if (!shortage || !SayShortageLineInPlace(IsKeptContentInFile())) {
        static const char kLine[] = "ArcBolt was ended at once: its end did not finish in time\n";
        const ssize_t written = write(STDERR_FILENO, kLine, sizeof kLine - 1);
        (void)written;
    }
    RemoveUnfinishedWriteFiles();
    RemoveOwnSocketFile();
    EndAtOnce(reason, 1);
}

void WakeWatch() {
    const char byte = 1;
    const ssize_t written = write(g_pipe[1], &byte, 1);
    (void)written;
}

void OnKeptFileWritten() {
    g_keptWritten.store(true);
    WakeWatch();
}

// Waits for the pipe's next byte (or at most ms).
void WaitForWakeUp(long ms) {
    char byte;
    pollfd p{g_pipe[0], POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(ms)) == 1 && read(g_pipe[0], &byte, 1) < 0) {
    }
}

void Watch() {
    GiveThreadFaultStack();
    char byte;
    for (;;) {
        const ssize_t n = read(g_pipe[0], &byte, 1);
        if (n == 1 && g_request.load() != 0) break;
        if (n < 0 && errno != EINTR) return;
    }
    // A box's own loop would keep the game thread from seeing the request.
    CloseShownMessageBoxes();
    const long requestMs = MonotonicMs();
    const auto waitForTheEnd = [requestMs] {
        for (long left; (left = BackstopWaitMs(MonotonicMs(), requestMs, GetWriteActivity())) > 0;)
            WaitForWakeUp(left);
    };
    waitForTheEnd();
    // The program's own write of its file (the save) never came: the content it keeps is
    // written, for as long as that write goes on. A write of the program's that holds the one
    // write is waited for first; the rest of the end then has its time after it.
    if (StartKeptFileWrite(&OnKeptFileWritten)) {
        const long startMs = MonotonicMs();
        while (!g_keptWritten.load() &&
               MonotonicMs() - std::max(startMs, GetWriteActivity().lastProgressMs) < kWriteStallMs)
            WaitForWakeUp(kEndPollMs);
    } else {
        waitForTheEnd();
    }
    TakeEnd(g_request.load());
}

} // namespace

long BackstopWaitMs(long nowMs, long requestMs, const SWriteActivity& writes) {
    if (writes.running > 0) {
        // A write that goes on is never cut; one that stalls holds the end only so long.
        const long stalled = nowMs - writes.lastProgressMs;
        const long grace = requestMs + kEndGraceMs - nowMs;
        if (stalled >= kWriteStallMs) return grace;
        return std::max(grace, std::min<long>(kWriteStallMs - stalled, kEndPollMs));
    }
    // The rest of the end gets its time after the last write, as after the request.
    return std::max(requestMs, writes.lastEndMs) + kEndGraceMs - nowMs;
}

void WatchEndRequests() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (pipe2(g_pipe, O_CLOEXEC) != 0) return;
        fcntl(g_pipe[1], F_SETFL, fcntl(g_pipe[1], F_GETFL) | O_NONBLOCK);
        try {
            std::thread(Watch).detach();
        } catch (const std::system_error&) {
            // No room for the thread's stack: nothing installed, the start takes the
            // shortage's path.
            close(g_pipe[0]);
            close(g_pipe[1]);
            g_pipe[0] = g_pipe[1] = -1;
            throw std::bad_alloc();
        }
        g_watching.store(true);
        // A write to a connection whose other end went away (the X server's, as it ends)
        // fails with EPIPE instead of killing the process, so the display's loss takes its
        // own path: one line, the save written.
        SetIfDefault(SIGPIPE, SIG_IGN);
        for (int sig : kWatchedSignals) SetIfDefault(sig, OnEndSignal);
    });
}

bool IsWatchingEndRequests() {
    return g_watching.load();
}

void DropEndRequestHandlers() {
    for (int sig : kWatchedSignals)
        if (IsOwnHandler(sig)) signal(sig, SIG_DFL);
}

void RequestEnd(int reason) {
    // A signal sent before stands, though its handler has not run yet.
    if (reason < 0 && g_request.load() == 0) RecordSentEndSignal();
    int none = 0;
    if (reason == 0 || !g_request.compare_exchange_strong(none, reason)) return;
    if (g_pipe[1] >= 0) WakeWatch();
}

int GetEndRequest() {
    if (g_request.load() == 0) RecordSentEndSignal();
    return g_request.load();
}

void EndProcess(int status) {
    // A fatal signal's handler ends the process with its signal and its line.
    if (IsProcessEndClaimedElsewhere()) WaitForTheEnd();
    // An end before the program wrote its file (a connection lost that nothing could wait
    // for) keeps the content it keeps, as the backstop would.
    WriteKeptFileNow();
    // Another thread's write that goes on is never cut.
    for (SWriteActivity w;
         (w = GetWriteActivity()).running > 0 && MonotonicMs() - w.lastProgressMs < kWriteStallMs;)
        poll(nullptr, 0, kEndPollMs);
    RemoveUnfinishedWriteFiles();
    RemoveOwnSocketFile();
    std::fflush(nullptr);
    // The last step: nothing is left for the backstop to keep, and a sanitizer build's leak
    // check may take longer than its grace. A backstop that came first ends the process.
    if (!ClaimEnd(kLastStepEnds))
        for (;;) pause();
#if defined(__SANITIZE_ADDRESS__)
    // The exit-time leak check does not run on _exit.
    __lsan_do_leak_check();
#endif
    EndAtOnce(g_request.load(), status);
}

} // namespace Platform
