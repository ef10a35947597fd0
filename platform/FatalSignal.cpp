#include "platform/FatalSignal.h"

#include "platform/EndRequest.h"
#include "platform/InstanceChannel.h"
#include "platform/KeptFile.h"
#include "platform/SignalAction.h"
#include "platform/ThreadId.h"
#include "platform/WriteInProgress.h"

#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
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

// Each thread's own signal stack (its mapping, guard page first), let go as the thread ends.
pthread_key_t g_stackKey;
std::atomic<bool> g_giveStacks{false};
std::size_t g_page = 4096;

void DropFaultStack(void* mapping) {
    stack_t off{};
    off.ss_flags = SS_DISABLE;
    sigaltstack(&off, nullptr);
    munmap(mapping, g_page + kFaultStackBytes);
}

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
    const long self = ThisThreadId();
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
        const long page = sysconf(_SC_PAGESIZE);
        if (page > 0) g_page = static_cast<std::size_t>(page);
        if (pthread_key_create(&g_stackKey, DropFaultStack) == 0) g_giveStacks.store(true);
        GiveThreadFaultStack();
        for (const auto& s : kFatalSignals) SetIfDefault(s.sig, OnFatalSignal, SA_ONSTACK);
    });
}

void GiveThreadFaultStack() {
    if (!g_giveStacks.load() || pthread_getspecific(g_stackKey)) return;
    stack_t now{};
    if (sigaltstack(nullptr, &now) != 0 || !(now.ss_flags & SS_DISABLE)) return;
    void* mapping = mmap(nullptr, g_page + kFaultStackBytes, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (mapping == MAP_FAILED) return;
    stack_t own{};
    own.ss_sp = static_cast<char*>(mapping) + g_page;
    own.ss_size = kFaultStackBytes;
    if (mprotect(mapping, g_page, PROT_NONE) != 0 || sigaltstack(&own, nullptr) != 0) {
        munmap(mapping, g_page + kFaultStackBytes);
        return;
    }
    if (pthread_setspecific(g_stackKey, mapping) != 0) DropFaultStack(mapping);
}

} // namespace Platform
