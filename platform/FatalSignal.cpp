#include "platform/FatalSignal.h"

#include "platform/EndRequest.h"
#include "platform/InstanceChannel.h"
#include "platform/KeptFile.h"
#include "platform/SignalAction.h"
#include "platform/WriteInProgress.h"

#include <signal.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>

namespace Platform {
namespace {

constexpr struct {
    int sig;
    const char* name;
} kFatalSignals[] = {{SIGABRT, "SIGABRT"}, {SIGSEGV, "SIGSEGV"}, {SIGBUS, "SIGBUS"},
                     {SIGFPE, "SIGFPE"},   {SIGILL, "SIGILL"}};

// The thread whose fault the handler is ending the process for (0: none yet).
std::atomic<long> g_handling{0};
// The program's process: a child forked from it (the message box's) writes nothing of its.
pid_t g_program = 0;

void Append(char* line, std::size_t& at, std::size_t size, const char* text) {
    const std::size_t n = std::strlen(text);
    if (at + n >= size) return;
    std::memcpy(line + at, text, n);
    at += n;
}

void SayFault(int sig, bool written) {
    const char* name = "a fatal signal";
    for (const auto& s : kFatalSignals)
        if (s.sig == sig) name = s.name;
    char line[160];
    std::size_t at = 0;
    Append(line, at, sizeof line, "ArcBolt crashed (");
    Append(line, at, sizeof line, name);
    Append(line, at, sizeof line, ")");
    Append(line, at, sizeof line, written ? kFaultSavedLine : kFaultNotSavedLine);
    Append(line, at, sizeof line, "\n");
    const ssize_t n = write(STDERR_FILENO, line, at);
    (void)n;
}

void OnFatalSignal(int sig) {
    if (getpid() != g_program) EndWithDefaultAction(sig);
    const long self = syscall(SYS_gettid);
    long none = 0;
    if (!g_handling.compare_exchange_strong(none, self)) {
        // A fault of the handler itself: no second try.
        if (none == self) EndWithDefaultAction(sig);
        // Another thread's: the end the first one makes comes.
        for (;;) pause();
    }
    // Every other end waits for this one; one that got there first ends the process.
    if (!ClaimProcessEnd())
        for (;;) pause();
    // Another thread's write that goes on is never cut; one that stopped makes no progress.
    // The faulting thread's own writes go on only once the handler returns: none is waited for.
    for (SWriteActivity w; (w = GetWriteActivity()).running > RunningWritesOfThisThread() &&
                           MonotonicMs() - w.lastProgressMs < kEndGraceMs;) {
        const timespec step{0, kEndPollMs * 1000000L};
        nanosleep(&step, nullptr);
    }
    const bool written = WriteKeptFileInHandler();
    RemoveUnfinishedWriteFiles();
    RemoveOwnSocketFile();
    SayFault(sig, written);
    EndWithDefaultAction(sig);
}

} // namespace

void HandleFatalSignals() {
    static std::once_flag once;
    std::call_once(once, [] {
        g_program = getpid();
        for (const auto& s : kFatalSignals) SetIfDefault(s.sig, OnFatalSignal);
    });
}

} // namespace Platform
