/*
 * Reserves private, anonymous, read-write address space with mmap and MAP_NORESERVE, so untouched
 * pages cost nothing; failure throws bad_alloc, and a zero size maps one byte.
 */
#include "platform/xtal/Reserved.h"

#include <sys/mman.h>

namespace xtal {

void* reserveRoom(std::size_t bytes) {
    if (bytes == 0) bytes = 1;
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    return p;
}

void releaseRoom(void* p, std::size_t bytes) {
    if (p) munmap(p, bytes == 0 ? 1 : bytes);
}

} // namespace xtal
