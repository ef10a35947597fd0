#include "engine/base/Thread.h"

#include "engine/base/AppStartup.h"
#include "engine/base/DebugLog.h"
#include "engine/base/Exception.h"
#include "engine/base/ThreadManager.h"
#include "platform/Event.h"
#include "platform/ThreadId.h"

#include <new>
#include <thread>

namespace Tamberlo {

namespace {
int CallerId() {
    return static_cast<int>(GetCurrentThreadId());
}
} // namespace

CThread::CThread() = default;

CThread::~CThread() {
    StopAndJoinImpl();
}

CThreadLocal& CThread::GetCurrentThreadCell() {
    // Never destroyed: thread objects still held at exit are stopped and joined from the exit
    // handlers (the thread manager's release), which may run after this function's statics
    // are gone.
    static CThreadLocal* const cell = new CThreadLocal;
    return *cell;
}

CThread* CThread::GetCurrent() {
    return GetCurrentThreadCell().GetPtr<CThread>();
}

bool CThread::IsOwnThread() {
    // The current-thread cell still names this object while a joiner has already cleared the
    // thread id; the id alone covers a body run here.
    return GetCurrent() == this || GetThreadId() == CallerId();
}

CThread::StartStopGuard::StartStopGuard(CThread& thread)
    : std::unique_lock<std::recursive_mutex>(thread.m_startStopLock, std::defer_lock) {
    if (!thread.IsOwnThread()) {
        lock();
        return;
    }
    // The object's own thread waits only while the holder is not joining it (the starter of
    // this very run may still hold the lock for a moment).
    while (!try_lock()) {
        if (thread.m_joining.load()) return;
        std::this_thread::yield();
    }
}

int CThread::Start(const DTL::CRefPtr<IRunnable>& runnable) {
    StartStopGuard startStop(*this);
    if (!startStop.owns_lock()) return 2;
    // Join an ending run before storing: it lets go of its runnable as it ends.
    StopAndJoin();
    SetRunnable(runnable);
    return Start();
}

int CThread::Start() {
    StartStopGuard startStop(*this);
    if (!startStop.owns_lock()) return 2;
    CScopedLock lock(GetThreadLock());
    StopAndJoin();
    ResetForRun();

    m_startedByStart = true;
    Platform::CThreadHandle* handle = Platform::CThreadHandle::Begin(&CThread::ThreadEntry, this);
    if (!handle) {
        // No room for the thread (its stack, or its record): memory has run out.
        m_startedByStart = false;
        CAppStartup::OnOutOfMemory();
        return -1;
    }
    m_handle.reset(handle);
    return m_started.Wait(Platform::kInfinite) == 0 ? 0 : 2;
}

void CThread::ResetForRun() {
    m_stop.Reset();
    m_running.Reset();
    m_interrupt.Reset();
    m_started.Reset();
    m_startedByStart = false;
}

void CThread::SetRunnable(const DTL::CRefPtr<IRunnable>& runnable) {
    CScopedLock lock(GetThreadLock());
    m_runnable.Set(runnable);
}

unsigned CThread::ThreadEntry(void* arg) {
    auto* self = static_cast<CThread*>(arg);
    self->m_threadId = CallerId();
    CThreadManager* manager = CThreadManager::EnsureInstance();
    // Memory running out outside the body's own handling ends the run as after a quit; the
    // starter is let go first either way.
    bool outOfMemory = false;
    try {
        if (manager) manager->Add(self);
    } catch (const std::bad_alloc&) {
        outOfMemory = true;
    }
    // The starter holds the thread lock until the started event: nothing writes the runnable
    // meanwhile, and taking the lock here would deadlock.
    DTL::CRefPtr<IRunnable> runnable = self->m_runnable.CopyUnlocked();
    self->m_running.Set();
    self->m_started.Set();
    try {
        if (!outOfMemory) {
            GetCurrentThreadCell().SetPtr(self);
            if (runnable.IsNull())
                self->ThreadProc();
            else
                runnable.Get()->Run();
        }
    } catch (const DTL::CException& e) {
        // An exception escaping a thread would end the process: report it and end the
        // thread normally.
        CDebugLog::Print("%s", e.GetMessage().c_str());
    } catch (const std::bad_alloc&) {
        outOfMemory = true;
    }
    if (outOfMemory) CAppStartup::OnOutOfMemory();
    if (!runnable.IsNull()) self->m_runnable.ReleaseIf(runnable.GetPointer());
    GetCurrentThreadCell().Erase();
    self->RequestStop();
    if (manager) manager->Remove(self);
    runnable.Release();
    return 0;
}

int CThread::StopAndJoin() {
    return StopAndJoinImpl();
}

int CThread::StopAndJoinImpl() {
    if (IsOwnThread()) {
        // The thread itself (or a body run here): it never waits for the start-stop lock,
        // which a caller joining it may hold.
        CScopedLock lock(GetThreadLock());
        RequestStop();
        return m_handle ? 2 : 0;
    }
    std::lock_guard startStop(m_startStopLock);
    CScopedLock lock(GetThreadLock());
    RequestStop();
    if (!m_handle) return 0;
    std::unique_ptr<Platform::CThreadHandle> handle = std::move(m_handle);
    m_threadId = -1;
    if (m_startedByStart) {
        // Let go of the thread lock while joining: the ending thread takes it for its final
        // stop request. Every entry of the caller is left, so that a join inside Start (which
        // holds the lock too) cannot deadlock. The start-stop lock stays held, so no other
        // start or stop gets in meanwhile.
        int entries = GetThreadLock().LeaveAll();
        m_joining = true;
        DWORD r = handle->Join();
        m_joining = false;
        GetThreadLock().EnterTimes(entries);
        if (r != Platform::kWaitObject0) {
            // Not joined: the handle stays open (it detaches when destroyed).
            m_handle = std::move(handle);
            return 1;
        }
    }
    return 0;
}

int CThread::RunHere() {
    StopAndJoin();
    ResetForRun();
    m_threadId = CallerId();
    CThreadManager* manager = CThreadManager::EnsureInstance();
    if (manager) manager->Add(this);
    m_running.Set();
    ThreadProc();
    m_running.Reset();
    if (manager) manager->Remove(this);
    m_threadId = -1;
    return 0;
}

bool CThread::IsRunning() {
    return m_running.IsSet();
}

bool CThread::ShouldContinue() {
    return !m_stop.IsSet();
}

void CThread::RequestStop() {
    CScopedLock lock(GetThreadLock());
    CScopedLock monitorLock(m_monitor);
    m_monitor.NotifyThread(GetThreadId());
    m_stop.Set();
}

int CThread::GetThreadId() {
    return m_threadId.load(std::memory_order_acquire);
}

int CThread::Wait(DWORD milliseconds) {
    if (TestInterrupted()) throw DTL::CInterruptedException();
    return m_monitor.Wait(milliseconds);
}

bool CThread::InterruptibleWait(DWORD milliseconds) {
    if (TestInterrupted()) throw DTL::CInterruptedException();
    CEvent* events[] = {&m_stop, &m_interrupt};
    DWORD r = CEvent::WaitAny(events, 2, milliseconds);
    if (TestInterrupted()) throw DTL::CInterruptedException();
    return r != Platform::kWaitTimeout;
}

void CThread::NotifyOne() {
    m_monitor.Notify();
}

void CThread::NotifyAll() {
    m_monitor.NotifyAll();
}

void CThread::Interrupt() {
    CScopedLock monitorLock(m_monitor);
    m_monitor.RemoveWaiters(GetThreadId());
    m_interrupt.Set();
}

bool CThread::IsInterrupted() {
    return m_interrupt.IsSet();
}

bool CThread::TestInterrupted() {
    CScopedLock monitorLock(m_monitor);
    bool interrupted = m_interrupt.IsSet();
    m_interrupt.Reset();
    return interrupted;
}

CEvent* CThread::GetInterruptEvent() {
    return &m_interrupt;
}

Platform::CThreadHandle* CThread::GetHandle() {
    CScopedLock lock(GetThreadLock());
    return m_handle.get();
}

} // namespace Tamberlo
