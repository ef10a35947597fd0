// One counted pointer per thread id: the per-thread plane and sound factories.
#pragma once

#include "engine/base/CallbackList.h"
#include "engine/base/CriticalSection.h"
#include "engine/base/RefPtr.h"
#include "engine/base/ThreadLocal.h"
#include "platform/ThreadId.h"

#include <atomic>
#include <map>

namespace Tamberlo {

template <class T> class CThreadLocalRefPtr : public IThreadLocal {
public:
    using Holder = DTL::CRefPtr<T>;

    CThreadLocalRefPtr() {
        if (CCallbackList* list = EnsureThreadLocalList()) list->Add(this);
    }
    ~CThreadLocalRefPtr() override {
        Clear();
        if (!m_detached.load(std::memory_order_acquire)) {
            if (CCallbackList* list = EnsureThreadLocalList()) list->Del(this);
        }
    }
    CThreadLocalRefPtr(const CThreadLocalRefPtr&) = delete;
    CThreadLocalRefPtr& operator=(const CThreadLocalRefPtr&) = delete;

    // Drops the calling thread's entry (nothing when it has none).
    void Erase() override {
        Holder* victim = nullptr;
        {
            CScopedLock lock(m_lock);
            auto it = m_entries.find(GetCurrentThreadId());
            if (it == m_entries.end()) return;
            victim = it->second;
            m_entries.erase(it);
        }
        delete victim; // outside the lock: the target's destructor may use this holder
    }
    // Drops every entry.
    void Clear() override {
        std::map<DWORD, Holder*> entries;
        {
            CScopedLock lock(m_lock);
            entries.swap(m_entries);
        }
        for (auto& entry : entries) delete entry.second;
    }
    void SetDetached(bool detached) override {
        m_detached.store(detached, std::memory_order_release);
    }
    bool IsDetached() const { return m_detached.load(std::memory_order_acquire); }

    // Sets the calling thread's entry (made when missing) to a copy of holder.
    void Store(const Holder& holder) {
        Holder old;
        CScopedLock lock(m_lock);
        Holder*& slot = m_entries[GetCurrentThreadId()];
        if (!slot) slot = new Holder;
        old = *slot; // the old target is let go after the lock
        *slot = holder;
        lock.Leave();
    }
    // The calling thread's entry, made empty on first use; valid until the entry is dropped.
    Holder* GetSlot() {
        CScopedLock lock(m_lock);
        Holder*& slot = m_entries[GetCurrentThreadId()];
        if (!slot) slot = new Holder;
        return slot;
    }
    // A counted copy of the calling thread's entry.
    Holder Get() {
        CScopedLock lock(m_lock);
        Holder*& slot = m_entries[GetCurrentThreadId()];
        if (!slot) slot = new Holder;
        return *slot;
    }
    Holder Set(const Holder& holder) {
        Store(holder);
        return Get();
    }
    // Whether the calling thread has an entry (empty or not).
    bool HasEntry() {
        CScopedLock lock(m_lock);
        return m_entries.count(GetCurrentThreadId()) != 0;
    }

private:
    std::map<DWORD, Holder*> m_entries;
    CCriticalSection m_lock;
    std::atomic<bool> m_detached{false};
};

} // namespace Tamberlo
