/*
 * Adds wait and notify to a lock. Wait registers an entry with its own event, leaves the lock,
 * sleeps, then re-enters and removes every entry of its thread. Notify calls only set events, and
 * entries stay listed until their waiter removes them. A second Notify before the woken thread
 * re-enters therefore goes to that same waiter. Each call checks that the caller holds the
 * monitor.
 */
#include "engine/base/Monitor.h"

#include "engine/base/Exception.h"
#include "engine/base/Thread.h"
#include "platform/ThreadId.h"

#include <algorithm>

namespace Tamberlo {

void CMonitor::CheckOwner() const {
    if (!IsLockedByThisThread()) throw DTL::CIllegalMonitorStateException();
}

int CMonitor::Wait(DWORD milliseconds) {
    CheckOwner();
    const int self = static_cast<int>(GetCurrentThreadId());
    DTL::CRefPtr<SMonitorWaiter> waiter(new SMonitorWaiter);
    m_waiters.push_back(waiter);
    waiter->threadId = self;
    // Registered before the monitor is left, so a notify from now on is not lost.
    Leave();

    CThread* thread = CThread::GetCurrent();
    int result;
    if (thread) {
        CEvent* events[] = {thread->GetInterruptEvent(), &waiter->event};
        DWORD r = CEvent::WaitAny(events, 2, milliseconds);
        result = r == Platform::kWaitTimeout ? 1 : (r == Platform::kWaitFailed ? 2 : 0);
    } else {
        // A thread without a thread object cannot be interrupted and waits on its event alone.
        result = waiter->event.Wait(milliseconds);
    }

    Enter();
    // The interrupt check comes after re-entry and removal, so the exception leaves the monitor
    // held and the list without this entry.
    RemoveWaiters(self);
    if (thread && thread->TestInterrupted()) throw DTL::CInterruptedException();
    return result;
}

void CMonitor::Notify() {
    CheckOwner();
    if (m_waiters.empty()) return;
    m_waiters.back()->event.Set();
}

void CMonitor::NotifyAll() {
    CheckOwner();
    for (auto& waiter : m_waiters) waiter->event.Set();
}

void CMonitor::NotifyThread(int threadId) {
    CheckOwner();
    for (auto& waiter : m_waiters) {
        if (waiter->threadId == threadId) waiter->event.Set();
    }
}

void CMonitor::RemoveWaiters(int threadId) {
    CheckOwner();
    m_waiters.erase(std::remove_if(m_waiters.begin(), m_waiters.end(),
                                   [threadId](const DTL::CRefPtr<SMonitorWaiter>& waiter) {
                                       return waiter->threadId == threadId;
                                   }),
                    m_waiters.end());
}

std::size_t CMonitor::GetWaiterCount() const {
    CheckOwner();
    return m_waiters.size();
}

} // namespace Tamberlo
