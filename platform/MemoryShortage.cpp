#include "platform/MemoryShortage.h"

#include "platform/EndRequest.h"

#include <sys/mman.h>

#include <atomic>
#include <new>

namespace Platform {
namespace {

std::atomic<void*> g_room{nullptr};
std::atomic<bool> g_shortage{false};
std::new_handler g_handlerBefore = nullptr;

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

} // namespace Platform
