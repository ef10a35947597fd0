#include "platform/MemoryShortage.h"

#include "platform/EndRequest.h"
#include "platform/Time.h"

#include <poll.h>
#include <sys/mman.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>
#include <new>

namespace Platform {
namespace {

std::atomic<void*> g_room{nullptr};
std::atomic<bool> g_shortage{false};
std::new_handler g_handlerBefore = nullptr;

std::atomic<const char*> g_lineWritten{nullptr};
std::atomic<const char*> g_lineNotWritten{nullptr};
// The program's sayings of the line under way; whether one ended; the backstop says it.
std::atomic<int> g_programSays{0};
std::atomic<bool> g_programSaid{false};
std::atomic<bool> g_backstopSays{false};

// True when the room was still there.
bool LetGoOfRoom() {
    void* room = g_room.exchange(nullptr);
    if (!room) return false;
    munmap(room, kEndRoomBytes);
    return true;
}

void OnRefusal() {
    const bool hadRoom = g_room.load() != nullptr;
    NoteShortage();
    // Asked again with the room let go.
    if (hadRoom) return;
    if (g_handlerBefore) {
        g_handlerBefore();
        return;
    }
    throw std::bad_alloc();
}

} // namespace

bool SetAsideEndRoom() {
    static const bool made = [] {
        // Writable and accounted: under strict overcommit its commit comes back for the end too
        // (that limit counts it with MAP_NORESERVE as well).
        void* room = mmap(nullptr, kEndRoomBytes, PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (room != MAP_FAILED) g_room.store(room);
        g_handlerBefore = std::set_new_handler(OnRefusal);
        return room != MAP_FAILED;
    }();
    return made;
}

void NoteShortage() {
    LetGoOfRoom();
    g_shortage.store(true);
    RequestEnd(kEndOutOfMemory);
}

bool IsEndingForShortage() {
    return g_shortage.load();
}

void SetShortageLines(const char* written, const char* notWritten) {
    g_lineWritten.store(written);
    g_lineNotWritten.store(notWritten);
}

bool BeginShortageLine() {
    // Either this sees the backstop's claim, or the backstop sees this saying and waits for it.
    g_programSays.fetch_add(1);
    if (!g_backstopSays.load()) return true;
    g_programSays.fetch_sub(1);
    return false;
}

void EndShortageLine() {
    g_programSaid.store(true);
    g_programSays.fetch_sub(1);
}

bool SayShortageLineInPlace(bool written) {
    const char* line = written ? g_lineWritten.load() : g_lineNotWritten.load();
    if (!line) return false;
    g_backstopSays.store(true);
    const long sinceMs = MonotonicMs();
    while (g_programSays.load() > 0 && MonotonicMs() - sinceMs < kWriteStallMs)
        poll(nullptr, 0, kEndPollMs);
    // A line of the program's still under way is not doubled.
    if (g_programSaid.load() || g_programSays.load() > 0) return true;
    std::size_t length = 0;
    while (line[length] != '\0') ++length;
    char newline = '\n';
    iovec parts[] = {{const_cast<char*>(line), length}, {&newline, 1}};
    const ssize_t n = writev(STDERR_FILENO, parts, 2);
    (void)n;
    return true;
}

} // namespace Platform
