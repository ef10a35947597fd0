// Room for a vector that is reserved in one piece and never moves: the address space comes
// straight from the system, and only the pages in use cost memory.
#pragma once

#include <cstddef>
#include <new>

namespace xtal {

void* reserveRoom(std::size_t bytes);
void releaseRoom(void* p, std::size_t bytes);

template <class T> struct ReservedAllocator {
    using value_type = T;
    ReservedAllocator() = default;
    template <class U> ReservedAllocator(const ReservedAllocator<U>&) {}
    T* allocate(std::size_t n) { return static_cast<T*>(reserveRoom(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) { releaseRoom(p, n * sizeof(T)); }
    template <class U> bool operator==(const ReservedAllocator<U>&) const { return true; }
    template <class U> bool operator!=(const ReservedAllocator<U>&) const { return false; }
};

} // namespace xtal
