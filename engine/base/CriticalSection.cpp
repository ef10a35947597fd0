/*
 * Wraps a recursive mutex with atomic owner-thread and entry-count fields. With these, Leave can
 * refuse a thread that never entered, the destructor can report a lock left entered, and LeaveAll
 * and EnterTimes can drop and retake a thread's whole nesting depth. CScopedLock counts its own
 * entries and leaves each of them when it goes out of scope.
 */
#include "engine/base/CriticalSection.h"

#include "engine/base/DebugLog.h"
#include "engine/base/Exception.h"
#include "platform/ThreadId.h"

namespace Tamberlo {

namespace {
int CallerId() {
    return static_cast<int>(GetCurrentThreadId());
}

// Reports from a destructor: never throws, even without a sink.
void ReportFromDestructor(const char* message) noexcept {
    // Any CException from the sink is swallowed, because an exception escaping this noexcept
    // function would call std::terminate.
    try {
        CDebugLog::Print("%s", message);
    } catch (const DTL::CException&) {
    }
}
} // namespace

CCriticalSection::~CCriticalSection() {
    int count = m_count.load(std::memory_order_acquire);
    if (count == 0) return;
    // Destroying a held mutex is undefined: let go of the caller's own entries first.
    if (m_owner.load(std::memory_order_acquire) == CallerId()) {
        for (int i = 0; i < count; ++i) m_section.unlock();
    }
    ReportFromDestructor("CCriticalSectionをEnterした回数だけLeaveしないまま終了している");
}

void CCriticalSection::Enter() {
    m_section.lock();
    // The owner is written only after the mutex is taken, so only the holding thread ever sets it
    // to its own id.
    m_owner.store(CallerId(), std::memory_order_release);
    m_count.fetch_add(1, std::memory_order_acq_rel);
}

void CCriticalSection::Leave() {
    if (m_count.load(std::memory_order_acquire) == 0 ||
        m_owner.load(std::memory_order_acquire) != CallerId()) {
        throw DTL::CRuntimeException("CCriticalSectionをEnterしていないのにLeaveしている");
    }
    // fetch_sub returns the old value, so 1 means this was the last entry. The lock is marked free
    // (-1) before the mutex is released.
    if (m_count.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        m_owner.store(-1, std::memory_order_release);
    }
    m_section.unlock();
}

bool CCriticalSection::IsLockedByThisThread() const {
    return m_owner.load(std::memory_order_acquire) == CallerId();
}

int CCriticalSection::LeaveAll() {
    int count = 0;
    // Each Leave lowers the count, and when the last entry goes the owner becomes -1 and the loop
    // stops. Example: a thread that entered three times gets 3, which EnterTimes(3) takes back.
    while (IsLockedByThisThread()) {
        Leave();
        ++count;
    }
    return count;
}

void CCriticalSection::EnterTimes(int count) {
    for (int i = 0; i < count; ++i) Enter();
}

CScopedLock::CScopedLock(CCriticalSection& lock) : m_lock(&lock) {
    m_lock->Enter();
    m_count = 1;
}

CScopedLock::~CScopedLock() {
    try {
        // The count is lowered before Leave, so a Leave that throws does not make the loop retry
        // the same entry.
        while (m_count > 0) {
            --m_count;
            m_lock->Leave();
        }
    } catch (const DTL::CException& e) {
        // The lock was left behind this guard's back; a destructor must not throw.
        ReportFromDestructor(e.GetMessage().c_str());
    }
}

void CScopedLock::Enter() {
    m_lock->Enter();
    ++m_count;
}

void CScopedLock::Leave() {
    if (m_count <= 0) return;
    m_lock->Leave();
    --m_count;
}

} // namespace Tamberlo
