// A counted holder whose every access takes its own lock.
#pragma once

#include "engine/base/CriticalSection.h"
#include "engine/base/RefPtr.h"

namespace Tamberlo {

template <class T> class CLockedRefPtr {
public:
    CLockedRefPtr() = default;
    explicit CLockedRefPtr(const DTL::CRefPtr<T>& holder) : m_holder(holder) {}
    CLockedRefPtr(const CLockedRefPtr& other) : m_holder(other.Copy()) {}
    CLockedRefPtr& operator=(const CLockedRefPtr& other) {
        if (this != &other) Set(other.Copy());
        return *this;
    }

    // A copy of the holder, taken under the lock.
    DTL::CRefPtr<T> Copy() const {
        CScopedLock lock(m_lock);
        return m_holder;
    }
    // A copy taken without the lock, for a reader that knows the lock's holder keeps writers
    // out (a new thread reading what its starter, blocked under the lock, stored).
    DTL::CRefPtr<T> CopyUnlocked() const { return m_holder; }
    void Set(const DTL::CRefPtr<T>& holder) {
        DTL::CRefPtr<T> old;
        CScopedLock lock(m_lock);
        old = m_holder;
        m_holder = holder;
    }
    void Release() {
        DTL::CRefPtr<T> old;
        CScopedLock lock(m_lock);
        old = m_holder;
        m_holder.Release();
    }
    // Releases the holder only while it still holds pointer (a later Set stays).
    void ReleaseIf(const T* pointer) {
        DTL::CRefPtr<T> old;
        CScopedLock lock(m_lock);
        if (m_holder.GetPointer() != pointer) return;
        old = m_holder;
        m_holder.Release();
    }
    // Checked element access, as CRefPtr::Get.
    T* Get() const {
        CScopedLock lock(m_lock);
        return m_holder.Get();
    }
    // The pointer without checks (null when empty).
    T* GetPointer() const {
        CScopedLock lock(m_lock);
        return m_holder.GetPointer();
    }
    bool IsNull() const { return GetPointer() == nullptr; }

    CCriticalSection& GetLock() const { return m_lock; }

private:
    mutable CCriticalSection m_lock;
    DTL::CRefPtr<T> m_holder;
};

} // namespace Tamberlo
