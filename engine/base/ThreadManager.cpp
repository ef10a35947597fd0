/*
 * Tracks thread objects under one monitor in two sets. m_running holds the objects whose bodies
 * run; the thread's entry calls Add and Remove. m_held holds counted records of objects handed
 * over by StartThread. Remove marks the matching record dead and notifies. WaitAll and
 * StopAllAndWait loop on the monitor, calling Purge, which drops dead records and so deletes their
 * objects.
 */
#include "engine/base/ThreadManager.h"

#include "engine/base/Singleton.h"
#include "engine/base/Thread.h"
#include "platform/Event.h"
#include "platform/ThreadId.h"

#include <algorithm>

namespace Tamberlo {

// Records are cleared outside the monitor: deleting a held object joins its thread, and the end of
// that thread calls Remove, which takes the monitor.
CThreadManager::~CThreadManager() {
    std::list<DTL::CRefPtr<SHeldThread>> held;
    {
        CScopedLock lock(m_monitor);
        held.swap(m_held);
    }
    held.clear();
}

CThreadManager* CThreadManager::EnsureInstance() {
    return CSingleton<CThreadManager>::Ensure();
}

int CThreadManager::StartThread(CThread* thread) {
    // AddHolder stores its own counted copy, so the object stays alive after this holder is
    // released below.
    CLockedRefPtr<CThread> holder{DTL::CRefPtr<CThread>(thread)};
    CThreadManager* manager = EnsureInstance();
    if (manager) manager->AddHolder(holder);
    int result = holder.Get()->Start();
    if (result == -1 && manager) {
        // The thread never ran: no Remove will come, so let the next purge delete it.
        CScopedLock lock(manager->m_monitor);
        for (auto& record : manager->m_held) {
            if (record->holder.GetPointer() == thread) record->alive = false;
        }
        manager->m_monitor.NotifyAll();
    }
    holder.Release();
    return result;
}

void CThreadManager::Add(CThread* thread) {
    CScopedLock lock(m_monitor);
    m_running.push_back(thread);
    m_monitor.NotifyAll();
}

void CThreadManager::Remove(CThread* thread) {
    CScopedLock lock(m_monitor);
    auto it = std::find(m_running.begin(), m_running.end(), thread);
    if (it != m_running.end()) m_running.erase(it);
    for (auto& record : m_held) {
        if (record->holder.GetPointer() == thread) record->alive = false;
    }
    m_monitor.NotifyAll();
}

void CThreadManager::Purge() {
    // Records are moved out first, so that deleting a thread object (which joins its OS
    // thread) does not run while the list is being edited.
    std::list<DTL::CRefPtr<SHeldThread>> dead;
    for (auto it = m_held.begin(); it != m_held.end();) {
        auto next = std::next(it);
        // The next iterator is taken first because splice moves the node into dead.
        if (!(*it)->alive) dead.splice(dead.end(), m_held, it);
        it = next;
    }
    dead.clear();
}

void CThreadManager::WaitAll() {
    CScopedLock lock(m_monitor);
    for (;;) {
        Purge();
        // Returns only when both sets are empty; each Remove or failed start notifies and wakes
        // this loop.
        if (m_running.empty() && m_held.empty()) return;
        m_monitor.Wait(Platform::kInfinite);
    }
}

bool CThreadManager::StopAllAndWait() {
    {
        CScopedLock flagLock(m_flagLock);
        // Reads and sets the flag in one locked step: a second call returns false without waiting.
        bool was = m_stoppedAll;
        m_stoppedAll = true;
        if (was) return false;
    }
    const int selfId = static_cast<int>(GetCurrentThreadId());
    // The caller's own thread object is known by the thread cell too: another thread that
    // joins it meanwhile takes its id away (-1) before the wait ends.
    CThread* selfObject = CThread::GetCurrent();
    auto isCaller = [&](CThread* thread) {
        return thread && (thread == selfObject || thread->GetThreadId() == selfId);
    };
    CScopedLock lock(m_monitor);
    Purge();
    for (;;) {
        // The caller counts as done: one running entry that is the caller itself, plus at most one
        // held record for it, ends the wait.
        bool onlySelfRuns = m_running.empty() || (m_running.size() == 1 && isCaller(m_running[0]));
        if (onlySelfRuns) {
            bool onlySelfHeld = m_held.empty();
            if (m_held.size() == 1) onlySelfHeld = isCaller(m_held.front()->holder.GetPointer());
            if (onlySelfHeld) return true;
        }
        // The stop is requested again after every wake, so threads added since the last pass are
        // told as well.
        for (CThread* thread : m_running) thread->RequestStop();
        m_monitor.Wait(Platform::kInfinite);
        Purge();
    }
}

void CThreadManager::AddHolder(const CLockedRefPtr<CThread>& holder) {
    DTL::CRefPtr<SHeldThread> record(new SHeldThread);
    // The record keeps its own count of the object until Purge drops the record.
    record->holder.Set(holder.Copy());
    record->alive = true;
    CScopedLock lock(m_monitor);
    m_held.push_back(record);
}

std::size_t CThreadManager::GetRunningCount() {
    CScopedLock lock(m_monitor);
    return m_running.size();
}

std::size_t CThreadManager::GetHeldCount() {
    CScopedLock lock(m_monitor);
    return m_held.size();
}

} // namespace Tamberlo
