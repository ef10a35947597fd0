// Lazily created process-wide objects: each type has its own instance pointer and its own
// lock; the object is made on first use and destroyed at normal process exit.
#pragma once

#include "engine/base/CriticalSection.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace Tamberlo {

// The process-wide multi-thread flag: set from start-up to shutdown of the application.
bool IsMultiThreadFlag();
void SetMultiThreadFlag(bool on);

template <class T> class CSingleton {
public:
    // The instance, made on first use (double-checked under the type's own lock, so that
    // exactly one object is made even when the first uses race). Null when making it failed.
    static T* Ensure() {
        T* p = s_instance.load(std::memory_order_acquire);
        if (p) return p;
        CScopedLock lock(Lock());
        p = s_instance.load(std::memory_order_acquire);
        if (p) return p;
        try {
            p = new T;
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
        s_instance.store(p, std::memory_order_release);
        if (!s_releaseRegistered) {
            s_releaseRegistered = true;
            std::atexit(&Release);
        }
        return p;
    }

    // The instance if it was made, without making it.
    static T* Peek() { return s_instance.load(std::memory_order_acquire); }

    // Destroys the instance (run at process exit; the next Ensure makes a new one).
    static void Release() {
        if (!s_instance.load(std::memory_order_acquire)) return;
        T* p = nullptr;
        {
            CScopedLock lock(Lock());
            p = s_instance.exchange(nullptr, std::memory_order_acq_rel);
        }
        delete p;
    }

private:
    static CCriticalSection& Lock() {
        static CCriticalSection lock;
        return lock;
    }

    static inline std::atomic<T*> s_instance{nullptr};
    static inline bool s_releaseRegistered = false; // guarded by Lock()
};

} // namespace Tamberlo
