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

// A stack of at most a fixed number of elements in reserved room: pushes never move it, and
// being this small the compiler inlines them. Pushing past the capacity is the caller's check.
template <class T> class ReservedStack {
public:
    explicit ReservedStack(std::size_t capacity)
        : data_(static_cast<T*>(reserveRoom(capacity * sizeof(T)))), capacity_(capacity) {}
    ~ReservedStack() {
        clear();
        releaseRoom(data_, capacity_ * sizeof(T));
    }
    ReservedStack(const ReservedStack&) = delete;
    ReservedStack& operator=(const ReservedStack&) = delete;

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T& operator[](std::size_t i) { return data_[i]; }
    const T& operator[](std::size_t i) const { return data_[i]; }
    T& back() { return data_[size_ - 1]; }
    const T& back() const { return data_[size_ - 1]; }

    void push_back(T&& v) { new (data_ + size_++) T(static_cast<T&&>(v)); }
    void pop_back() { data_[--size_].~T(); }
    // Drops the elements from n up.
    void resize(std::size_t n) {
        while (size_ > n) pop_back();
    }
    void clear() { resize(0); }

private:
    T* data_;
    std::size_t capacity_;
    std::size_t size_ = 0;
};

} // namespace xtal
