/*
 * Checks CMonitor's rules: Wait, the notify calls and RemoveWaiters all raise
 * CIllegalMonitorStateException unless the calling thread holds the monitor. Wait returns 1 on
 * timeout and 0 when notified. Because a waiting thread lets go of the monitor, AwaitWaiters can
 * take it and poll GetWaiterCount, which lets the main thread notify only once each waiter is
 * registered. Notify, NotifyAll, NotifyThread and CThread::Interrupt each decide which waiters
 * wake.
 */
#include "engine/base/Monitor.h"

#include "engine/base/Exception.h"
#include "engine/base/Thread.h"
#include "platform/ThreadId.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace Tamberlo;

namespace {

// Waits until the monitor has n waiters registered.
void AwaitWaiters(CMonitor& monitor, std::size_t n) {
    // The lock is dropped before yielding so waiter threads can enter the monitor and register.
    for (;;) {
        {
            CScopedLock lock(monitor);
            if (monitor.GetWaiterCount() >= n) return;
        }
        std::this_thread::yield();
    }
}

TEST(MonitorTest, OperationsWithoutHoldingTheMonitorRaise) {
    CMonitor monitor;
    EXPECT_THROW(monitor.Wait(0), DTL::CIllegalMonitorStateException);
    EXPECT_THROW(monitor.Notify(), DTL::CIllegalMonitorStateException);
    EXPECT_THROW(monitor.NotifyAll(), DTL::CIllegalMonitorStateException);
    EXPECT_THROW(monitor.NotifyThread(1), DTL::CIllegalMonitorStateException);
    EXPECT_THROW(monitor.RemoveWaiters(1), DTL::CIllegalMonitorStateException);
    monitor.Enter();
    // The monitor is held, but by the main thread, so another thread's Notify still raises.
    std::thread other([&] { EXPECT_THROW(monitor.Notify(), DTL::CIllegalMonitorStateException); });
    other.join();
    monitor.Leave();
}

TEST(MonitorTest, WaitWithoutNotifyTimesOut) {
    CMonitor monitor;
    CScopedLock lock(monitor);
    // After a timeout the waiter is deregistered and the monitor is held again with the single
    // count from this CScopedLock.
    EXPECT_EQ(monitor.Wait(0), 1);
    EXPECT_EQ(monitor.Wait(5), 1);
    EXPECT_EQ(monitor.GetWaiterCount(), 0u);
    EXPECT_TRUE(monitor.IsLockedByThisThread());
    EXPECT_EQ(monitor.GetCount(), 1);
}

// Notify wakes the most recently registered waiter first, and the older one keeps waiting.
TEST(MonitorTest, NotifyWakesTheNewestWaiter) {
    CMonitor monitor;
    std::atomic<int> firstResult{-1}, secondResult{-1};
    std::thread first([&] {
        CScopedLock lock(monitor);
        firstResult = monitor.Wait(Platform::kInfinite);
    });
    AwaitWaiters(monitor, 1);
    std::thread second([&] {
        CScopedLock lock(monitor);
        secondResult = monitor.Wait(Platform::kInfinite);
    });
    AwaitWaiters(monitor, 2);
    {
        CScopedLock lock(monitor);
        monitor.Notify();
    }
    second.join();
    EXPECT_EQ(secondResult.load(), 0);
    EXPECT_EQ(firstResult.load(), -1);
    {
        CScopedLock lock(monitor);
        EXPECT_EQ(monitor.GetWaiterCount(), 1u);
        monitor.Notify();
    }
    first.join();
    EXPECT_EQ(firstResult.load(), 0);
}

TEST(MonitorTest, NotifyAllWakesEveryWaiter) {
    CMonitor monitor;
    std::atomic<int> woken{0};
    auto waiter = [&] {
        CScopedLock lock(monitor);
        if (monitor.Wait(Platform::kInfinite) == 0) ++woken;
    };
    std::thread a(waiter), b(waiter), c(waiter);
    AwaitWaiters(monitor, 3);
    {
        CScopedLock lock(monitor);
        monitor.NotifyAll();
    }
    a.join();
    b.join();
    c.join();
    EXPECT_EQ(woken.load(), 3);
}

TEST(MonitorTest, NotifyRightAfterTheWaiterLeavesIsNotLost) {
    // The notifier takes the monitor as soon as the waiter has registered and left it, often
    // before the waiter blocks; the notification must still wake it.
    CMonitor monitor;
    for (int round = 0; round < 200; ++round) {
        int result = -1;
        std::thread waiter([&] {
            CScopedLock lock(monitor);
            // A finite timeout makes a lost notification fail the round with 1 instead of hanging
            // the test.
            result = monitor.Wait(120000);
        });
        AwaitWaiters(monitor, 1);
        {
            CScopedLock lock(monitor);
            monitor.Notify();
        }
        waiter.join();
        ASSERT_EQ(result, 0) << "round " << round;
    }
}

TEST(MonitorTest, NotifyThreadWakesOnlyThatThreadsWaiters) {
    CMonitor monitor;
    std::atomic<int> targetId{0};
    std::atomic<int> targetResult{-1}, otherResult{-1};
    std::thread target([&] {
        CScopedLock lock(monitor);
        // The id is stored before Wait while the monitor is held, so it is set by the time
        // AwaitWaiters sees this waiter.
        targetId = static_cast<int>(GetCurrentThreadId());
        targetResult = monitor.Wait(Platform::kInfinite);
    });
    AwaitWaiters(monitor, 1);
    std::thread other([&] {
        CScopedLock lock(monitor);
        otherResult = monitor.Wait(Platform::kInfinite);
    });
    AwaitWaiters(monitor, 2);
    {
        CScopedLock lock(monitor);
        // Only the waiter registered by targetId's thread wakes.
        monitor.NotifyThread(targetId);
    }
    target.join();
    EXPECT_EQ(targetResult.load(), 0);
    {
        CScopedLock lock(monitor);
        EXPECT_EQ(monitor.GetWaiterCount(), 1u); // the other one still waits
        EXPECT_EQ(otherResult.load(), -1);
        monitor.Notify();
    }
    other.join();
    EXPECT_EQ(otherResult.load(), 0);
}

// Wait on any monitor throws CInterruptedException when the thread object is interrupted, and this
// thread records that.
class WaitingThread : public CThread {
public:
    std::atomic<bool> interrupted{false};
    CMonitor* monitor = nullptr;
    void ThreadProc() override {
        CScopedLock lock(*monitor);
        try {
            monitor->Wait(Platform::kInfinite);
        } catch (const DTL::CInterruptedException&) {
            interrupted = true;
        }
    }
};

TEST(MonitorTest, InterruptWakesAThreadObjectWaitingOnAnyMonitor) {
    CMonitor monitor;
    WaitingThread thread;
    thread.monitor = &monitor;
    ASSERT_EQ(thread.Start(), 0);
    AwaitWaiters(monitor, 1);
    // The interrupt ends the infinite wait, so StopAndJoin returns 0 and the flag is set.
    thread.Interrupt();
    EXPECT_EQ(thread.StopAndJoin(), 0);
    EXPECT_TRUE(thread.interrupted.load());
}

} // namespace
