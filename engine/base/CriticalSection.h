// A recursive lock that records its owner thread and entry count, and its scope guard.
#pragma once

#include <atomic>
#include <mutex>

namespace Tamberlo {

class ILock {
public:
    virtual ~ILock() = default;
    virtual void Enter() = 0;
    virtual void Leave() = 0;
    virtual bool IsLockedByThisThread() const = 0;
};

class CCriticalSection : public ILock {
public:
    CCriticalSection() = default;
    // A lock still entered is reported to the failure-message sink (never thrown).
    ~CCriticalSection() override;
    CCriticalSection(const CCriticalSection&) = delete;
    CCriticalSection& operator=(const CCriticalSection&) = delete;

    void Enter() override;
    // Throws CRuntimeException when the calling thread has not entered the lock.
    void Leave() override;
    bool IsLockedByThisThread() const override;

    // Owner thread id, -1 when free.
    int GetOwner() const { return m_owner.load(std::memory_order_acquire); }
    // Entries not yet left.
    int GetCount() const { return m_count.load(std::memory_order_acquire); }

    // Leaves every entry of the calling thread (which must hold the lock) and returns how many
    // there were; EnterTimes takes them again. Lets a holder block without keeping the lock.
    int LeaveAll();
    void EnterTimes(int count);

private:
    std::recursive_mutex m_section;
    std::atomic<int> m_owner{-1};
    std::atomic<int> m_count{0};
};

class CScopedLock {
public:
    explicit CScopedLock(CCriticalSection& lock);
    explicit CScopedLock(CCriticalSection* lock) : CScopedLock(*lock) {}
    ~CScopedLock();
    CScopedLock(const CScopedLock&) = delete;
    CScopedLock& operator=(const CScopedLock&) = delete;

    void Enter();
    // Leaves once when this guard still holds an entry; does nothing otherwise.
    void Leave();
    int GetCount() const { return m_count; }

private:
    CCriticalSection* m_lock;
    int m_count = 0;
};

} // namespace Tamberlo
