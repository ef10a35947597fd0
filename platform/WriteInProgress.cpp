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
// The calling thread's writes running (a plain value: nothing to make as a thread starts):
// each counted from its start (or TakeOn) to its end, both on the thread that makes it.
// Counted within g_running, so that a handler that comes between never takes one of another
// thread for its own.
thread_local int t_running = 0;

// Removes the slot's file while it is still the file the write made.
void RemoveIfSame(const SSlot& slot) {
    struct stat st;
    if (lstat(slot.path, &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == slot.dev &&
        st.st_ino == slot.ino)
        unlink(slot.path);
}

// Takes the slot from its write (running) for a look at its file: false when it cannot be had
// within a hundred tries, a millisecond apart (another look holds it only for that look).
bool TakeRunningSlot(SSlot& slot) {
    for (int tries = 0;; ++tries) {
        int expected = kRunning;
        if (slot.state.compare_exchange_strong(expected, kTaken)) return true;
        if (tries == 100) return false;
        const timespec ms{0, 1000000};
        nanosleep(&ms, nullptr);
    }
}

} // namespace

CWriteInProgress::CWriteInProgress(EHandOver) {
    g_lastProgressMs.store(MonotonicMs());
    g_running.fetch_add(1);
}

CWriteInProgress::CWriteInProgress() : CWriteInProgress(kToBeTakenOn) {
    TakeOn();
}

CWriteInProgress::CWriteInProgress(const char* tempPath, int fd) : CWriteInProgress() {
    SetFile(tempPath, fd);
}

void CWriteInProgress::TakeOn() {
    if (m_own) return;
    ++t_running;
    m_own = true;
}

void CWriteInProgress::SetFile(const char* tempPath, int fd) {
    Progress();
    struct stat st {};
    const std::size_t length = std::strlen(tempPath);
    const bool known = length < PATH_MAX && fstat(fd, &st) == 0;
    int slot = m_slot;
    if (slot >= 0) {
        // The file of the write before, which a fault cut.
        if (!TakeRunningSlot(g_slots[slot])) return;
        RemoveIfSame(g_slots[slot]);
        if (!known) {
            g_slots[slot].state.store(kFree);
            m_slot = -1;
            return;
        }
    } else {
        if (!known) return;
        for (int i = 0; i < kMaxWritesInProgress && slot < 0; ++i) {
            int expected = kFree;
            if (g_slots[i].state.compare_exchange_strong(expected, kTaken)) slot = i;
        }
        if (slot < 0) return;
    }
    std::memcpy(g_slots[slot].path, tempPath, length + 1);
    g_slots[slot].dev = st.st_dev;
    g_slots[slot].ino = st.st_ino;
    g_slots[slot].state.store(kRunning);
    m_slot = slot;
}

CWriteInProgress::~CWriteInProgress() {
    if (m_slot >= 0) g_slots[m_slot].state.store(kFree);
    g_lastEndMs.store(MonotonicMs());
    if (m_own) --t_running;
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
        RemoveIfSame(slot);
        expected = kTaken;
        slot.state.compare_exchange_strong(expected, kRunning);
    }
}

} // namespace Platform
