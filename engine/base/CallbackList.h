// The thread-local registry: every per-thread holder registers here, and at shutdown the
// registry marks them all detached so that their destruction at process exit leaves it alone.
#pragma once

#include "engine/base/CriticalSection.h"

#include <vector>

namespace Tamberlo {

class IThreadLocal;

class CCallbackList {
public:
    // Registers DetachAll among the exit hooks.
    CCallbackList();
    CCallbackList(const CCallbackList&) = delete;
    CCallbackList& operator=(const CCallbackList&) = delete;

    void Add(IThreadLocal* holder);
    // Removes the first occurrence.
    void Del(IThreadLocal* holder);
    // Marks every registered holder detached and forgets them (a detached holder no longer
    // deregisters, so keeping it listed would leave a dangling entry).
    void DetachAll();

    bool Contains(IThreadLocal* holder);

private:
    CCriticalSection m_lock;
    std::vector<IThreadLocal*> m_holders;
};

// The registry, made on first use.
CCallbackList* EnsureThreadLocalList();

} // namespace Tamberlo
