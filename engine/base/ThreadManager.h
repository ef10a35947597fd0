// The registry of the threads the runtime runs, and of the thread objects handed to it, which
// it keeps alive while they run and deletes afterwards.
#pragma once

#include "engine/base/CriticalSection.h"
#include "engine/base/LockedRefPtr.h"
#include "engine/base/Monitor.h"
#include "engine/base/RefPtr.h"

#include <list>
#include <vector>

namespace Tamberlo {

class CThread;

struct SHeldThread {
    CLockedRefPtr<CThread> holder;
    bool alive = true;
};

class CThreadManager {
public:
    CThreadManager() = default;
    // Deletes the thread objects still held (each joins its thread) while the manager is
    // whole: an ending thread still reports to it.
    virtual ~CThreadManager();
    CThreadManager(const CThreadManager&) = delete;
    CThreadManager& operator=(const CThreadManager&) = delete;

    // The process-wide manager, made on first use.
    static CThreadManager* EnsureInstance();

    // Takes ownership of the thread object, starts it and returns the start result. The
    // object is deleted once its body has ended and a wait of the manager purges it.
    static int StartThread(CThread* thread);

    // A thread whose body starts running.
    virtual void Add(CThread* thread);
    // A thread whose body has ended.
    virtual void Remove(CThread* thread);
    // Once per manager: requests every other running thread to stop and waits until no thread
    // but the caller runs or is held. False when called a second time.
    virtual bool StopAllAndWait();
    // Waits until no thread runs and no thread object is held.
    virtual void WaitAll();
    virtual void AddHolder(const CLockedRefPtr<CThread>& holder);

    std::size_t GetRunningCount();
    std::size_t GetHeldCount();

private:
    // Drops the held records of threads that have ended (deleting their objects).
    void Purge();

    std::vector<CThread*> m_running;
    std::list<DTL::CRefPtr<SHeldThread>> m_held;
    CMonitor m_monitor;
    bool m_stoppedAll = false;
    CCriticalSection m_flagLock;
};

} // namespace Tamberlo
