#include "platform/WriteInProgress.h"

#include <limits.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace Platform {
namespace {

enum ESlotState { kFree, kTaken, kRunning };

struct SSlot {
    std::atomic<int> state{kFree};
    char path[PATH_MAX];
    dev_t dev = 0;
    ino_t ino = 0;
};

SSlot g_slots[kMaxWritesInProgress];
std::atomic<int> g_running{0};
std::atomic<long> g_lastProgressMs{0};
std::atomic<long> g_lastEndMs{0};
// The calling thread's writes running (a plain value: nothing to make as a thread starts).
// Counted within g_running, so that a handler that comes between never takes one of another
// thread for its own.
thread_local int t_running = 0;

} // namespace

long MonotonicMs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000L + t.tv_nsec / 1000000L;
}

CWriteInProgress::CWriteInProgress() {
    g_lastProgressMs.store(MonotonicMs());
    g_running.fetch_add(1);
    ++t_running;
}

CWriteInProgress::CWriteInProgress(const char* tempPath, int fd) : CWriteInProgress() {
    SetFile(tempPath, fd);
}

void CWriteInProgress::SetFile(const char* tempPath, int fd) {
    Progress();
    if (m_slot >= 0) return;
    struct stat st;
    const std::size_t length = std::strlen(tempPath);
    if (length >= PATH_MAX || fstat(fd, &st) != 0) return;
    for (int i = 0; i < kMaxWritesInProgress; ++i) {
        int expected = kFree;
        if (!g_slots[i].state.compare_exchange_strong(expected, kTaken)) continue;
        std::memcpy(g_slots[i].path, tempPath, length + 1);
        g_slots[i].dev = st.st_dev;
        g_slots[i].ino = st.st_ino;
        g_slots[i].state.store(kRunning);
        m_slot = i;
        return;
    }
}

CWriteInProgress::~CWriteInProgress() {
    if (m_slot >= 0) g_slots[m_slot].state.store(kFree);
    g_lastEndMs.store(MonotonicMs());
    --t_running;
    g_running.fetch_sub(1);
}

void CWriteInProgress::Progress() {
    g_lastProgressMs.store(MonotonicMs());
}

SWriteActivity GetWriteActivity() {
    return SWriteActivity{g_running.load(), g_lastProgressMs.load(), g_lastEndMs.load()};
}

int RunningWritesOfThisThread() {
    return t_running;
}

void RemoveUnfinishedWriteFiles() {
    for (SSlot& slot : g_slots) {
        int expected = kRunning;
        // Taken from the write, so that it is not reused while looked at.
        if (!slot.state.compare_exchange_strong(expected, kTaken)) continue;
        struct stat st;
        if (lstat(slot.path, &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == slot.dev &&
            st.st_ino == slot.ino)
            unlink(slot.path);
        expected = kTaken;
        slot.state.compare_exchange_strong(expected, kRunning);
    }
}

} // namespace Platform
