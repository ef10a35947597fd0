// Per-thread values kept in a map keyed by the OS thread id.
#pragma once

#include "engine/base/CriticalSection.h"
#include "platform/WinTypes.h"

#include <atomic>
#include <cstdint>
#include <map>

namespace Tamberlo {

// Every per-thread holder: registered with the thread-local registry while it lives.
class IThreadLocal {
public:
    virtual ~IThreadLocal() = default;
    // Removes the calling thread's entry.
    virtual void Erase() = 0;
    // Removes every entry.
    virtual void Clear() = 0;
    // A detached holder no longer tells the registry of its destruction.
    virtual void SetDetached(bool detached) = 0;
};

// One value per thread, wide enough for a pointer.
class CThreadLocal : public IThreadLocal {
public:
    using Value = std::intptr_t;

    CThreadLocal();
    ~CThreadLocal() override;
    CThreadLocal(const CThreadLocal&) = delete;
    CThreadLocal& operator=(const CThreadLocal&) = delete;

    // Whether the calling thread has no cell.
    bool IsEmpty();
    // The calling thread's cell, made holding 0 when missing.
    Value* Get();
    void Set(Value value);
    void Erase() override;
    void Clear() override;
    void SetDetached(bool detached) override;
    bool IsDetached() const { return m_detached.load(std::memory_order_acquire); }

    template <class T> void SetPtr(T* p) { Set(reinterpret_cast<Value>(p)); }
    // The calling thread's value as a pointer; null without a cell (none is made).
    template <class T> T* GetPtr() { return reinterpret_cast<T*>(Peek()); }

private:
    Value Peek();

    std::map<DWORD, Value*> m_cells;
    CCriticalSection m_lock;
    std::atomic<bool> m_detached{false};
};

} // namespace Tamberlo
