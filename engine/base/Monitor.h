// A lock with wait and notify: waiters register an event each; notify wakes the most recent.
#pragma once

#include "engine/base/CriticalSection.h"
#include "engine/base/Event.h"
#include "engine/base/RefPtr.h"

#include <vector>

namespace Tamberlo {

struct SMonitorWaiter {
    CEvent event;
    int threadId = -1;
};

class CMonitor : public CCriticalSection {
public:
    CMonitor() = default;

    // Called holding the monitor: waits for a notification, an interrupt of the calling
    // thread's thread object, or the time: 0 notified, 1 timed out, 2 the wait failed. Only
    // one entry is left during the wait. Raises CInterruptedException when the caller's
    // thread object was interrupted.
    int Wait(DWORD milliseconds);
    // Wakes the waiter registered last.
    void Notify();
    void NotifyAll();
    // Wakes the waiters of that thread.
    void NotifyThread(int threadId);
    // Forgets the waiters of that thread.
    void RemoveWaiters(int threadId);

    // Registered waiters (the caller must hold the monitor).
    std::size_t GetWaiterCount() const;

private:
    void CheckOwner() const;

    std::vector<DTL::CRefPtr<SMonitorWaiter>> m_waiters;
};

} // namespace Tamberlo
