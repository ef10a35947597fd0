// A growable array of values that may be moved bitwise (script values, map entries, slot
// numbers): small ones live in the block pool; larger ones grow and shrink with realloc, which
// keeps the pages it already has (the allocator moves them instead of copying into new ones),
// as Lua's tables do.
#pragma once

#include "platform/xtal/BlockPool.h"

#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace xtal {

template <class T> class Buffer {
public:
    using value_type = T;
    using iterator = T*;
    using const_iterator = const T*;

    Buffer() = default;
    Buffer(const Buffer& o) { assign(o.begin(), o.end()); }
    Buffer(Buffer&& o) noexcept : p_(o.p_), size_(o.size_), cap_(o.cap_) {
        o.p_ = nullptr;
        o.size_ = o.cap_ = 0;
    }
    explicit Buffer(std::vector<T>&& v) {
        reserve(v.size());
        for (T& x : v) new (p_ + size_++) T(std::move(x));
    }
    Buffer& operator=(Buffer o) noexcept {
        swap(o);
        return *this;
    }
    ~Buffer() {
        clear();
        BlockPool::give(p_, cap_ * sizeof(T));
    }
    // A copy as a std::vector (what built-ins hand to new arrays).
    operator std::vector<T>() const { return std::vector<T>(begin(), end()); }

    void swap(Buffer& o) noexcept {
        std::swap(p_, o.p_);
        std::swap(size_, o.size_);
        std::swap(cap_, o.cap_);
    }

    std::size_t size() const { return size_; }
    std::size_t capacity() const { return cap_; }
    bool empty() const { return size_ == 0; }
    T* data() { return p_; }
    const T* data() const { return p_; }
    T* begin() { return p_; }
    T* end() { return p_ + size_; }
    const T* begin() const { return p_; }
    const T* end() const { return p_ + size_; }
    std::reverse_iterator<T*> rbegin() { return std::reverse_iterator<T*>(end()); }
    std::reverse_iterator<T*> rend() { return std::reverse_iterator<T*>(begin()); }
    T& operator[](std::size_t i) { return p_[i]; }
    const T& operator[](std::size_t i) const { return p_[i]; }
    T& front() { return p_[0]; }
    T& back() { return p_[size_ - 1]; }
    const T& back() const { return p_[size_ - 1]; }

    // The room for exactly n (at least size()): grows or shrinks in place where it can.
    void reallocate(std::size_t n) {
        if (n < size_) n = size_;
        if (n == cap_) return;
        if (n == 0) {
            BlockPool::give(p_, cap_ * sizeof(T));
            p_ = nullptr;
            cap_ = 0;
            return;
        }
        void* q = BlockPool::resize(p_, cap_ * sizeof(T), n * sizeof(T));
        if (!q) throw std::bad_alloc();
        p_ = static_cast<T*>(q);
        cap_ = n;
    }
    void reserve(std::size_t n) {
        if (n > cap_) reallocate(n);
    }
    void push_back(const T& v) {
        if (size_ == cap_) {
            T copy(v); // v may be one of ours
            grow(size_ + 1);
            new (p_ + size_++) T(std::move(copy));
            return;
        }
        new (p_ + size_++) T(v);
    }
    void push_back(T&& v) {
        if (size_ == cap_) {
            T moved(std::move(v));
            grow(size_ + 1);
            new (p_ + size_++) T(std::move(moved));
            return;
        }
        new (p_ + size_++) T(std::move(v));
    }
    // Made in place from args (which may be ours); an aggregate takes them as its members.
    template <class... A> T& emplace_back(A&&... args) {
        if (size_ == cap_) [[unlikely]] {
            T made = make(std::forward<A>(args)...);
            grow(size_ + 1);
            return *new (p_ + size_++) T(std::move(made));
        }
        if constexpr (std::is_aggregate_v<T>)
            return *new (p_ + size_++) T{std::forward<A>(args)...};
        else
            return *new (p_ + size_++) T(std::forward<A>(args)...);
    }
    void pop_back() { p_[--size_].~T(); }
    void clear() {
        // Destroyed from the back, each off the buffer before it goes.
        while (size_ > 0) pop_back();
    }
    void resize(std::size_t n) {
        if (n > cap_) grow(n);
        while (size_ < n) new (p_ + size_++) T();
        while (size_ > n) pop_back();
    }
    void resize(std::size_t n, const T& v) {
        if (n > cap_) grow(n);
        while (size_ < n) new (p_ + size_++) T(v);
        while (size_ > n) pop_back();
    }
    // Shortens to n without destroying what lies past it (moved away bitwise, or empty).
    void forget(std::size_t n) {
        if (n < size_) size_ = n;
    }
    T* erase(T* at) {
        std::size_t i = static_cast<std::size_t>(at - p_);
        for (std::size_t j = i; j + 1 < size_; ++j) p_[j] = std::move(p_[j + 1]);
        pop_back();
        return p_ + i;
    }
    T* insert(T* at, T v) {
        std::size_t i = static_cast<std::size_t>(at - p_);
        if (size_ == cap_) grow(size_ + 1);
        new (p_ + size_) T();
        ++size_;
        for (std::size_t j = size_ - 1; j > i; --j) p_[j] = std::move(p_[j - 1]);
        p_[i] = std::move(v);
        return p_ + i;
    }
    void assign(const T* from, const T* to) {
        clear();
        reserve(static_cast<std::size_t>(to - from));
        for (; from != to; ++from) new (p_ + size_++) T(*from);
    }

private:
    template <class... A> static T make(A&&... args) {
        if constexpr (std::is_aggregate_v<T>)
            return T{std::forward<A>(args)...};
        else
            return T(std::forward<A>(args)...);
    }

    void grow(std::size_t need) {
        std::size_t n = cap_ * 2;
        if (n < need) n = need;
        reallocate(n);
    }

    T* p_ = nullptr;
    std::size_t size_ = 0;
    std::size_t cap_ = 0;
};

} // namespace xtal
