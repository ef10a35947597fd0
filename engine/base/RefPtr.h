// Reference-counted holder: {pointer, element index, counter block}. The counter block knows
// the share count, ownership, element size and count, and how to destroy its target.
#pragma once

#include "engine/base/Exception.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

namespace Tamberlo::DTL {

// The counter block shared by every holder of one target. Subclasses say how the target is
// destroyed; a caller may pass its own subclass to CRefPtr::Reset or CRefPtr::AdoptArray.
class CRefCount {
public:
    CRefCount() = default;
    explicit CRefCount(void* target) : m_target(target) {}
    CRefCount(const CRefCount&) = delete;
    CRefCount& operator=(const CRefCount&) = delete;
    virtual ~CRefCount() = default;

    virtual void DestroyTarget() = 0;

    int GetRefCount() const { return m_refCount.load(std::memory_order_acquire); }
    bool IsOwner() const { return m_owns; }
    int GetElementSize() const { return m_elementSize; }
    unsigned int GetElementCount() const { return m_elementCount; }
    void* GetTarget() const { return m_target; }

    void Set(bool owns, int elementSize, unsigned int elementCount) {
        m_refCount.store(1, std::memory_order_relaxed);
        m_owns = owns;
        m_elementSize = elementSize;
        m_elementCount = elementCount;
    }
    void AddRef() { m_refCount.fetch_add(1, std::memory_order_relaxed); }
    // Counts one holder down; true when it was the last.
    bool DropRef() { return m_refCount.fetch_sub(1, std::memory_order_acq_rel) == 1; }

protected:
    std::atomic<int> m_refCount{1};
    bool m_owns = true;
    int m_elementSize = 0;
    unsigned int m_elementCount = 0;
    void* m_target = nullptr;
};

namespace Detail {

template <class T> constexpr int ElementSize() {
    if constexpr (std::is_void_v<T>) {
        return 1;
    } else {
        return static_cast<int>(sizeof(T));
    }
}

// A single object made with new (a polymorphic one goes through its virtual destructor).
template <class T> class CRefCountSingle final : public CRefCount {
public:
    explicit CRefCountSingle(T* p) : CRefCount(const_cast<std::remove_cv_t<T>*>(p)) {}
    void DestroyTarget() override {
        if (m_target) delete static_cast<T*>(m_target);
    }
};

// An array of objects made with new[].
template <class T> class CRefCountArray final : public CRefCount {
public:
    explicit CRefCountArray(T* p) : CRefCount(const_cast<std::remove_cv_t<T>*>(p)) {}
    void DestroyTarget() override {
        if (m_target) delete[] static_cast<T*>(m_target);
    }
};

// A byte array made with new std::uint8_t[]: freed without destructors.
class CRefCountRaw final : public CRefCount {
public:
    explicit CRefCountRaw(void* p) : CRefCount(p) {}
    void DestroyTarget() override {
        if (m_target) delete[] static_cast<std::uint8_t*>(m_target);
    }
};

} // namespace Detail

template <class T> class CRefPtr {
public:
    using element_type = T;

    CRefPtr() = default;

    // A null p gives an empty holder; otherwise a single object with a new counter block.
    explicit CRefPtr(T* p, bool owns = true) {
        if (!p) return;
        m_counter = new Detail::CRefCountSingle<T>(p);
        m_counter->Set(owns, Detail::ElementSize<T>(), 1);
        m_ptr = p;
    }

    CRefPtr(const CRefPtr& other)
        : m_ptr(other.m_ptr), m_index(other.m_index), m_counter(other.m_counter) {
        if (m_counter) m_counter->AddRef();
    }

    CRefPtr(CRefPtr&& other) noexcept
        : m_ptr(other.m_ptr), m_index(other.m_index), m_counter(other.m_counter) {
        other.m_ptr = nullptr;
        other.m_index = 0;
        other.m_counter = nullptr;
    }

    // Conversion to a holder of a base type: shares the counter block.
    template <class U>
    requires std::is_convertible_v<U*, T*> CRefPtr(const CRefPtr<U>& other)
        : m_ptr(other.GetPointer()), m_index(other.GetIndex()), m_counter(other.GetCounter()) {
        if (m_counter) m_counter->AddRef();
    }

    ~CRefPtr() { Release(); }

    CRefPtr& operator=(const CRefPtr& other) { return Assign(other); }

    CRefPtr& operator=(CRefPtr&& other) noexcept {
        if (this != &other) {
            Release();
            m_ptr = other.m_ptr;
            m_index = other.m_index;
            m_counter = other.m_counter;
            other.m_ptr = nullptr;
            other.m_index = 0;
            other.m_counter = nullptr;
        }
        return *this;
    }

    // Releases this holder, then shares other's target.
    CRefPtr& Assign(const CRefPtr& other) {
        if (this == &other) return *this;
        Release();
        m_ptr = other.m_ptr;
        m_index = other.m_index;
        m_counter = other.m_counter;
        if (m_counter) m_counter->AddRef();
        return *this;
    }

    // Without a counter nothing happens; otherwise counts down, destroying the target (when
    // owned) and the block with the last holder. The index is left as it is.
    void Release() {
        if (!m_counter) return;
        CRefCount* counter = m_counter;
        m_counter = nullptr;
        m_ptr = nullptr;
        if (counter->DropRef()) {
            if (counter->IsOwner()) counter->DestroyTarget();
            delete counter;
        }
    }

    // Checked access to the element at the holder's index.
    T* Get() const { return At(0); }

    // Checked access: only the holder's own index is checked, not the offset.
    T* At(int offset) const {
        if (!m_ptr) throw CNullPointerException();
        unsigned int count = m_counter ? m_counter->GetElementCount() : 0;
        if (static_cast<unsigned int>(m_index) >= count) throw CIndexOutOfBoundsException();
        return Element(offset);
    }

    T* operator->() const { return Get(); }
    template <class U = T>
    requires(!std::is_void_v<U>) U& operator*() const { return *Get(); }

    // Unchecked address of the element at index + offset.
    T* Element(int offset) const {
        if (!m_ptr) return nullptr;
        if (!m_counter) return m_ptr;
        std::ptrdiff_t bytes = static_cast<std::ptrdiff_t>(m_index + offset) *
                               static_cast<std::ptrdiff_t>(m_counter->GetElementSize());
        using Byte = std::conditional_t<std::is_const_v<T>, const char, char>;
        return reinterpret_cast<T*>(reinterpret_cast<Byte*>(m_ptr) + bytes);
    }

    // Re-points the holder (released first when it still holds a reference). A count of 0
    // keeps p without a counter. A deleter with owns false throws CSyntaxException and leaves
    // p held without a counter; the refused deleter block is freed (its target untouched).
    void Reset(T* p, bool owns = true, int count = 1, bool isArray = false,
               CRefCount* deleter = nullptr) {
        Release();
        m_ptr = p;
        m_index = 0;
        if (count == 0) {
            delete deleter;
            return;
        }
        if (deleter && !owns) {
            delete deleter;
            throw CSyntaxException("所有権が無いのに解体オブジェクトが指定されている");
        }
        CRefCount* counter = deleter;
        if (!counter) {
            if (isArray) {
                counter = new Detail::CRefCountArray<T>(p);
            } else {
                counter = new Detail::CRefCountSingle<T>(p);
            }
        }
        counter->Set(owns, Detail::ElementSize<T>(), static_cast<unsigned int>(count));
        m_counter = counter;
    }

    // A new zeroed byte array of n bytes, element size 1; n <= 0 leaves the holder empty.
    void AllocArray(int n) {
        Release();
        if (n <= 0) return;
        auto* bytes = new std::uint8_t[static_cast<std::size_t>(n)]();
        auto* counter = new Detail::CRefCountRaw(bytes);
        counter->Set(true, 1, static_cast<unsigned int>(n));
        m_ptr = reinterpret_cast<T*>(bytes);
        m_index = 0;
        m_counter = counter;
    }

    // Takes a byte buffer made with new std::uint8_t[] (or one the given deleter frees);
    // n <= 0 leaves the holder empty and does not take p.
    void AdoptArray(void* p, int n, CRefCount* deleter = nullptr) {
        Release();
        if (n <= 0) return;
        CRefCount* counter = deleter ? deleter : new Detail::CRefCountRaw(p);
        counter->Set(true, 1, static_cast<unsigned int>(n));
        m_ptr = static_cast<T*>(p);
        m_index = 0;
        m_counter = counter;
    }

    // Shares this target with dst, a holder of another (base) type.
    template <class U> void Convert(CRefPtr<U>& dst) const {
        CRefPtr<U> tmp(*this);
        dst.Assign(tmp);
    }

    bool IsNull() const { return m_ptr == nullptr; }
    explicit operator bool() const { return m_ptr != nullptr; }
    // True when Get would not throw.
    bool IsValid() const {
        return m_ptr && m_counter &&
               static_cast<unsigned int>(m_index) < m_counter->GetElementCount();
    }

    T* GetPointer() const { return m_ptr; }
    int GetIndex() const { return m_index; }
    void SetIndex(int index) { m_index = index; }
    CRefCount* GetCounter() const { return m_counter; }
    unsigned int GetElementCount() const { return m_counter ? m_counter->GetElementCount() : 0; }
    int GetRefCount() const { return m_counter ? m_counter->GetRefCount() : 0; }

    friend bool operator==(const CRefPtr& a, const CRefPtr& b) {
        return a.Element(0) == b.Element(0);
    }

private:
    template <class U> friend class CRefPtr;

    T* m_ptr = nullptr;
    int m_index = 0;
    CRefCount* m_counter = nullptr;
};

} // namespace Tamberlo::DTL
