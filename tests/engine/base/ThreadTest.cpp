#include "engine/base/Thread.h"

#include "engine/base/AppStartup.h"
#include "engine/base/Exception.h"
#include "engine/base/ThreadManager.h"
#include "platform/EndRequest.h"
#include "platform/ThreadId.h"
#include "support/AddressSpace.h"
#include "support/Xvfb.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <new>
#include <thread>

using namespace Tamberlo;

namespace {

class CountingThread : public CThread {
public:
    std::atomic<int> runs{0};
    std::atomic<CThread*> current{nullptr};
    std::atomic<int> idInBody{0};
    void ThreadProc() override {
        current = CThread::GetCurrent();
        idInBody = static_cast<int>(GetCurrentThreadId());
        ++runs;
    }
};

TEST(ThreadTest, StartReturnsOnceTheBodyRunsEvenIfItEndsAtOnce) {
    CountingThread thread;
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_EQ(thread.GetThreadId(), -1);
    ASSERT_EQ(thread.Start(), 0);
    EXPECT_TRUE(thread.IsRunning()); // set before the body ran, not reset when it ends
    EXPECT_NE(thread.GetHandle(), nullptr);
    EXPECT_EQ(thread.StopAndJoin(), 0);
    EXPECT_EQ(thread.runs.load(), 1);
    EXPECT_EQ(thread.current.load(), &thread);
    EXPECT_NE(thread.idInBody.load(), static_cast<int>(GetCurrentThreadId()));
    EXPECT_EQ(thread.GetHandle(), nullptr);
    EXPECT_EQ(thread.GetThreadId(), -1);
    EXPECT_EQ(CThread::GetCurrent(), nullptr);
}

TEST(ThreadTest, RestartJoinsTheOldThreadFirst) {
    CountingThread thread;
    ASSERT_EQ(thread.Start(), 0);
    // The first body may still be ending (it needs the thread lock for its stop request).
    ASSERT_EQ(thread.Start(), 0);
    ASSERT_EQ(thread.Start(), 0);
    EXPECT_EQ(thread.StopAndJoin(), 0);
    EXPECT_EQ(thread.runs.load(), 3);
}

// Counts its runs; with untilStop it then runs on until its thread is asked to stop.
class RunnableCounter : public IRunnable {
public:
    explicit RunnableCounter(std::atomic<int>* runs, bool untilStop = false)
        : m_runs(runs), m_untilStop(untilStop) {}
    void Run() override {
        ++*m_runs;
        if (!m_untilStop) return;
        CThread* self = CThread::GetCurrent();
        while (self->ShouldContinue()) std::this_thread::yield();
    }

private:
    std::atomic<int>* m_runs;
    bool m_untilStop;
};

TEST(ThreadTest, RunnableRunsInPlaceOfTheBodyAndIsDroppedAfterwards) {
    std::atomic<int> runs{0};
    DTL::CRefPtr<IRunnable> runnable(new RunnableCounter(&runs));
    CountingThread thread;
    ASSERT_EQ(thread.Start(runnable), 0);
    EXPECT_EQ(thread.StopAndJoin(), 0);
    EXPECT_EQ(runs.load(), 1);
    EXPECT_EQ(thread.runs.load(), 0);
    EXPECT_EQ(runnable.GetRefCount(), 1); // the thread let go of it
    ASSERT_EQ(thread.Start(), 0);         // without a runnable: the body
    EXPECT_EQ(thread.StopAndJoin(), 0);
    EXPECT_EQ(thread.runs.load(), 1);
}

// A body that runs until a stop is requested, counting how many bodies of the object run at
// once.
class OverlapProbe : public CThread {
public:
    std::atomic<int> active{0};
    std::atomic<int> mostActive{0};
    std::atomic<int> runs{0};
    void ThreadProc() override {
        int now = ++active;
        int most = mostActive.load();
        while (now > most && !mostActive.compare_exchange_weak(most, now)) {
        }
        ++runs;
        while (ShouldContinue()) std::this_thread::yield();
        --active;
    }
};

TEST(ThreadTest, ConcurrentStartsRunOneBodyAtATimeAndJoinEveryThread) {
    OverlapProbe thread;
    constexpr int kRounds = 100;
    for (int round = 0; round < kRounds; ++round) {
        ASSERT_EQ(thread.Start(), 0);
        std::atomic<int> first{-1}, second{-1};
        std::thread a([&] { first = thread.Start(); });
        std::thread b([&] { second = thread.Start(); });
        a.join();
        b.join();
        ASSERT_EQ(first.load(), 0);
        ASSERT_EQ(second.load(), 0);
        ASSERT_EQ(thread.StopAndJoin(), 0);
        // Every body this object started was joined by the stop.
        ASSERT_EQ(thread.active.load(), 0) << "round " << round;
    }
    EXPECT_EQ(thread.mostActive.load(), 1);
    EXPECT_EQ(thread.runs.load(), 3 * kRounds);
    EXPECT_TRUE(TestSupport::WaitUntil([&] { return thread.active.load() == 0; }));
}

TEST(ThreadTest, StartWithARunnableWhileTheLastRunEndsRunsThatRunnable) {
    std::atomic<int> runs{0};
    DTL::CRefPtr<IRunnable> runnable(new RunnableCounter(&runs, true));
    CountingThread thread;
    constexpr int kStarts = 20;
    for (int i = 0; i < kStarts; ++i) ASSERT_EQ(thread.Start(runnable), 0);
    EXPECT_EQ(thread.StopAndJoin(), 0);
    EXPECT_EQ(runs.load(), kStarts);
    EXPECT_EQ(thread.runs.load(), 0) << "the empty body ran in place of the runnable";
    EXPECT_EQ(runnable.GetRefCount(), 1);
}

class SleepingThread : public CThread {
public:
    std::atomic<bool> entered{false};
    std::atomic<bool> firstWoke{false};
    std::atomic<bool> secondWoke{true};
    std::atomic<bool> continueAfter{true};
    std::atomic<bool> done{false};
    void ThreadProc() override {
        entered = true;
        firstWoke = InterruptibleWait(120000);
        secondWoke = InterruptibleWait(20);
        continueAfter = ShouldContinue();
        done = true;
    }
};

TEST(ThreadTest, StopRequestWakesAnInterruptibleWaitOnce) {
    SleepingThread thread;
    ASSERT_EQ(thread.Start(), 0);
    while (!thread.entered.load()) std::this_thread::yield();
    EXPECT_TRUE(thread.ShouldContinue());
    thread.RequestStop();
    // Joining requests a stop again, so the body must be done first.
    while (!thread.done.load()) std::this_thread::yield();
    EXPECT_EQ(thread.StopAndJoin(), 0);
    EXPECT_TRUE(thread.firstWoke.load());
    EXPECT_FALSE(thread.secondWoke.load()); // the signal was consumed: it ran its time
    EXPECT_FALSE(thread.continueAfter.load());
}

TEST(ThreadTest, InterruptIsOneShot) {
    CThread thread; // never started: its waits run on the calling thread
    EXPECT_FALSE(thread.IsInterrupted());
    thread.Interrupt();
    EXPECT_TRUE(thread.IsInterrupted());
    try {
        thread.InterruptibleWait(10000);
        FAIL() << "no throw";
    } catch (const DTL::CInterruptedException& e) {
        EXPECT_EQ(e.GetMessage(), "InterruptedException例外が発生");
    }
    EXPECT_FALSE(thread.IsInterrupted());
    EXPECT_FALSE(thread.InterruptibleWait(10)); // waits normally and times out
    thread.Interrupt();
    EXPECT_TRUE(thread.TestInterrupted());
    EXPECT_FALSE(thread.TestInterrupted());
    thread.Interrupt();
    CScopedLock lock(thread.GetMonitor());
    EXPECT_THROW(thread.Wait(10000), DTL::CInterruptedException);
}

class InterruptedSleeper : public CThread {
public:
    std::atomic<bool> entered{false};
    std::atomic<bool> interrupted{false};
    void ThreadProc() override {
        entered = true;
        try {
            InterruptibleWait(Platform::kInfinite);
        } catch (const DTL::CInterruptedException&) {
            interrupted = true;
        }
    }
};

TEST(ThreadTest, InterruptWakesASleepingThreadWithAnException) {
    InterruptedSleeper thread;
    ASSERT_EQ(thread.Start(), 0);
    while (!thread.entered.load()) std::this_thread::yield();
    thread.Interrupt();
    EXPECT_EQ(thread.StopAndJoin(), 0);
    EXPECT_TRUE(thread.interrupted.load());
}

class MonitorWaiter : public CThread {
public:
    std::atomic<bool> waiting{false};
    std::atomic<int> result{-1};
    void ThreadProc() override {
        CScopedLock lock(GetMonitor());
        waiting = true;
        result = Wait(Platform::kInfinite);
    }
};

TEST(ThreadTest, StopRequestWakesAWaitOnTheOwnMonitor) {
    MonitorWaiter thread;
    ASSERT_EQ(thread.Start(), 0);
    for (;;) {
        CScopedLock lock(thread.GetMonitor());
        if (thread.waiting.load() && thread.GetMonitor().GetWaiterCount() == 1) break;
        lock.Leave();
        std::this_thread::yield();
    }
    EXPECT_EQ(thread.StopAndJoin(), 0);
    EXPECT_EQ(thread.result.load(), 0);
}

class SelfJoiner : public CThread {
public:
    std::atomic<int> result{-1};
    void ThreadProc() override { result = StopAndJoin(); }
};

TEST(ThreadTest, ThreadJoiningItselfAnswersTwo) {
    SelfJoiner thread;
    ASSERT_EQ(thread.Start(), 0);
    while (thread.result.load() == -1) std::this_thread::yield();
    EXPECT_NE(thread.GetHandle(), nullptr); // the handle stays
    EXPECT_EQ(thread.StopAndJoin(), 0);
    EXPECT_EQ(thread.result.load(), 2);
}

class SelfRestarter : public CThread {
public:
    std::atomic<int> runs{0};
    std::atomic<int> restartResult{-1};
    void ThreadProc() override {
        if (++runs == 1) restartResult = Start(); // replaces (and detaches) its own handle
    }
};

TEST(ThreadTest, RestartFromItsOwnBodyDoesNotEndTheProcess) {
    std::size_t before = CThreadManager::EnsureInstance()->GetRunningCount();
    {
        SelfRestarter thread;
        ASSERT_EQ(thread.Start(), 0);
        while (thread.restartResult.load() == -1) std::this_thread::yield();
        EXPECT_EQ(thread.restartResult.load(), 0);
        EXPECT_EQ(thread.StopAndJoin(), 0);
        EXPECT_EQ(thread.runs.load(), 2);
        // The detached first thread is done with the object once it left the manager.
        while (CThreadManager::EnsureInstance()->GetRunningCount() > before) {
            std::this_thread::yield();
        }
    }
}

// A body that, once asked to stop, tries to start its own object again.
class RestartOnStop : public CThread {
public:
    std::atomic<int> runs{0};
    std::atomic<int> restartResult{-1};
    void ThreadProc() override {
        if (++runs > 1) return;
        while (ShouldContinue()) std::this_thread::yield();
        restartResult = Start();
    }
};

TEST(ThreadTest, RestartFromTheBodyWhileAnotherThreadJoinsItStartsNothing) {
    RestartOnStop thread;
    ASSERT_EQ(thread.Start(), 0);
    // The join holds the start-stop lock; the body's Start must not wait for it.
    EXPECT_EQ(thread.StopAndJoin(), 0);
    EXPECT_EQ(thread.restartResult.load(), 2);
    EXPECT_EQ(thread.runs.load(), 1);
    EXPECT_EQ(thread.GetHandle(), nullptr);
}

class RunHereThread : public CThread {
public:
    std::atomic<int> idInBody{0};
    bool runningInBody = false;
    void ThreadProc() override {
        idInBody = GetThreadId();
        runningInBody = IsRunning();
    }
};

TEST(ThreadTest, RunHereRunsTheBodyOnTheCallingThread) {
    RunHereThread thread;
    EXPECT_EQ(thread.RunHere(), 0);
    EXPECT_EQ(thread.idInBody.load(), static_cast<int>(GetCurrentThreadId()));
    EXPECT_TRUE(thread.runningInBody);
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_EQ(thread.GetThreadId(), -1);
}

} // namespace

namespace {

class StarvedBody : public CThread {
public:
    void ThreadProc() override { throw std::bad_alloc(); }
};

// In this (child) process: memory runs out in a thread's start (capped address space leaves
// no room for its stack) or in its body. Either way the process lives on, its status is 1 and
// the run is asked to end for want of memory; says what it saw.
void RunOutOfMemoryInAThread(bool inTheStart) {
    StarvedBody thread;
    int started = 0;
    if (inTheStart) {
        if (!TestSupport::CapAddressSpace(std::size_t(2) << 20)) std::_Exit(3);
        started = thread.Start();
    } else {
        started = thread.Start();
        thread.StopAndJoin();
    }
    std::fprintf(stderr, "start %d, status %d, end for memory %d\n", started,
                 CAppStartup::GetExitStatus(),
                 Platform::GetEndRequest() == Platform::kEndOutOfMemory ? 1 : 0);
    std::_Exit(0);
}

} // namespace

TEST(ThreadDeathTest, RunningOutOfMemoryInAThreadEndsTheRunForWantOfMemory) {
    // Processes of their own: the end request is the process's, once.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RunOutOfMemoryInAThread(false), testing::ExitedWithCode(0),
                "^start 0, status 1, end for memory 1\n$");
// RLIMIT_AS does not hold under the sanitizers (their shadow memory takes the address space).
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    EXPECT_EXIT(RunOutOfMemoryInAThread(true), testing::ExitedWithCode(0),
                "^start -1, status 1, end for memory 1\n$");
#endif
}
