/*
 * Checks for free address space by reserving an inaccessible mapping of the given size with no
 * backing store, then releasing it at once.
 */
#include "platform/AddressRoom.h"

#include <sys/mman.h>

namespace Platform {

bool HasAddressRoom(std::size_t bytes) {
    void* room =
        mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (room == MAP_FAILED) return false;
    munmap(room, bytes);
    return true;
}

} // namespace Platform
