// The runtime's thread object: an OS thread running ThreadProc or a runnable, with a stop
// request the body polls, a one-shot interrupt that makes waits raise CInterruptedException,
// and a monitor of its own.
#pragma once

#include "engine/base/Event.h"
#include "engine/base/LockedRefPtr.h"
#include "engine/base/Monitor.h"
#include "engine/base/RefPtr.h"
#include "engine/base/ThreadLocal.h"
#include "platform/ThreadHandle.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace Tamberlo {

class IRunnable {
public:
    virtual void Run() = 0;
    virtual ~IRunnable() = default;
};

class IThread {
public:
    virtual int Start(const DTL::CRefPtr<IRunnable>& runnable) = 0;
    virtual int Start() = 0;
    virtual void SetRunnable(const DTL::CRefPtr<IRunnable>& runnable) = 0;
    virtual int StopAndJoin() = 0;
    virtual int RunHere() = 0;
    virtual bool IsRunning() = 0;
    virtual bool ShouldContinue() = 0;
    virtual void RequestStop() = 0;
    virtual int GetThreadId() = 0;
    virtual int Wait(DWORD milliseconds) = 0;
    virtual bool InterruptibleWait(DWORD milliseconds) = 0;
    virtual void NotifyOne() = 0;
    virtual void NotifyAll() = 0;
    virtual void Interrupt() = 0;
    virtual bool IsInterrupted() = 0;
    virtual bool TestInterrupted() = 0;
    virtual ~IThread() = default;
    virtual CEvent* GetInterruptEvent() = 0;
};

class CThread : public IThread {
public:
    CThread();
    // Stops and joins the thread (as CThread::StopAndJoin).
    ~CThread() override;
    CThread(const CThread&) = delete;
    CThread& operator=(const CThread&) = delete;

    // Joins an earlier run, stores the runnable, then Start.
    int Start(const DTL::CRefPtr<IRunnable>& runnable) override;
    // Joins an earlier run, then starts a new OS thread and waits until it runs: 0 started,
    // -1 the thread could not be made (memory ran out: CAppStartup::OnOutOfMemory), 2 the wait
    // for the start failed (or, on the object's own thread, another caller is starting or
    // stopping it: nothing is started). Starts and stops of one object are serialised: a second
    // caller waits until the first has joined and started.
    int Start() override;
    void SetRunnable(const DTL::CRefPtr<IRunnable>& runnable) override;
    // Requests a stop and joins: 0 done, 2 called by the thread itself (the handle stays),
    // 1 the join failed.
    int StopAndJoin() override;
    // Runs the body on the calling thread.
    int RunHere() override;
    bool IsRunning() override;
    // True while no stop was requested.
    bool ShouldContinue() override;
    void RequestStop() override;
    int GetThreadId() override;
    // Waits on the own monitor (the caller must hold it).
    int Wait(DWORD milliseconds) override;
    // Sleeps until a stop request, an interrupt or the time: true if woken before the time ran
    // out. Raises CInterruptedException when the interrupt flag is found set.
    bool InterruptibleWait(DWORD milliseconds) override;
    void NotifyOne() override;
    void NotifyAll() override;
    void Interrupt() override;
    bool IsInterrupted() override;
    // Reads and clears the interrupt flag.
    bool TestInterrupted() override;
    CEvent* GetInterruptEvent() override;

    virtual void ThreadProc() {}
    virtual Platform::CThreadHandle* GetHandle();

    CMonitor& GetMonitor() { return m_monitor; }
    CCriticalSection& GetThreadLock() { return m_runnable.GetLock(); }

    // The calling thread's thread object: null on a thread not started by a CThread.
    static CThread* GetCurrent();
    // The per-thread cell that holds it.
    static CThreadLocal& GetCurrentThreadCell();

private:
    static unsigned ThreadEntry(void* arg);
    // True on the thread this object currently runs.
    bool IsOwnThread();
    // The start-stop lock for Start: taken; on the own thread given up when its holder is
    // joining that thread.
    class StartStopGuard : public std::unique_lock<std::recursive_mutex> {
    public:
        explicit StartStopGuard(CThread& thread);
    };
    int StopAndJoinImpl();
    // Clears the four events and the started-by-start flag before a new run.
    void ResetForRun();

    std::unique_ptr<Platform::CThreadHandle> m_handle;
    std::atomic<int> m_threadId{-1};
    CEvent m_stop;
    CEvent m_running;
    CEvent m_interrupt;
    CEvent m_started;
    CLockedRefPtr<IRunnable> m_runnable; // its lock is the thread lock
    // Held by Start and StopAndJoin across the join; the ending thread never waits for it.
    std::recursive_mutex m_startStopLock;
    // Set while a holder of the start-stop lock waits for this object's thread to end.
    std::atomic<bool> m_joining{false};
    CMonitor m_monitor;
    std::atomic<bool> m_startedByStart{false};
};

} // namespace Tamberlo
