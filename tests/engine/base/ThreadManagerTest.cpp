#include "engine/base/ThreadManager.h"

#include "engine/base/Thread.h"
#include "platform/Event.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

using namespace Tamberlo;

namespace {

std::atomic<int> g_deleted{0};

class LoopingThread : public CThread {
public:
    explicit LoopingThread(std::atomic<bool>* release = nullptr) : m_release(release) {}
    ~LoopingThread() override {
        StopAndJoin();
        ++g_deleted;
    }
    void ThreadProc() override {
        while (ShouldContinue()) {
            if (m_release && m_release->load()) return;
            InterruptibleWait(10); // short, so that a release is seen soon
        }
    }

private:
    std::atomic<bool>* m_release;
};

TEST(ThreadManagerTest, WaitAllWithNoThreadsReturnsAtOnce) {
    CThreadManager manager;
    manager.WaitAll();
    EXPECT_EQ(manager.GetRunningCount(), 0u);
}

TEST(ThreadManagerTest, SecondStopAllAndWaitDoesNothing) {
    CThreadManager manager;
    EXPECT_TRUE(manager.StopAllAndWait());
    EXPECT_FALSE(manager.StopAllAndWait());
}

TEST(ThreadManagerTest, AddAndRemoveTrackRunningThreads) {
    CThreadManager manager;
    CThread a, b;
    manager.Add(&a);
    manager.Add(&b);
    manager.Add(&a);
    EXPECT_EQ(manager.GetRunningCount(), 3u);
    manager.Remove(&a); // the first occurrence only
    EXPECT_EQ(manager.GetRunningCount(), 2u);
    manager.Remove(&a);
    manager.Remove(&b);
    manager.WaitAll();
}

TEST(ThreadManagerTest, StartThreadKeepsTheObjectUntilItEndsThenWaitAllDeletesIt) {
    g_deleted = 0;
    std::atomic<bool> release{false};
    CThreadManager* manager = CThreadManager::EnsureInstance();
    ASSERT_EQ(CThreadManager::StartThread(new LoopingThread(&release)), 0);
    EXPECT_EQ(manager->GetHeldCount(), 1u);
    EXPECT_EQ(g_deleted.load(), 0);
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        release = true;
    });
    manager->WaitAll();
    releaser.join();
    EXPECT_EQ(g_deleted.load(), 1);
    EXPECT_EQ(manager->GetHeldCount(), 0u);
    EXPECT_EQ(manager->GetRunningCount(), 0u);
}

// StopAllAndWait works once per process, so it runs in a child process of its own.
TEST(ThreadManagerDeathTest, StopAllAndWaitStopsEveryThreadAndDeletesTheHeldOnes) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            g_deleted = 0;
            for (int i = 0; i < 3; ++i) CThreadManager::StartThread(new LoopingThread);
            CThreadManager* manager = CThreadManager::EnsureInstance();
            bool first = manager->StopAllAndWait();
            bool second = manager->StopAllAndWait();
            manager->WaitAll();
            std::exit(first && !second && g_deleted.load() == 3 &&
                              manager->GetRunningCount() == 0 && manager->GetHeldCount() == 0
                          ? 0
                          : 1);
        },
        testing::ExitedWithCode(0), "");
}

class Stopper : public CThread {
public:
    std::atomic<int> result{-1};
    void ThreadProc() override { result = CThreadManager::EnsureInstance()->StopAllAndWait(); }
};

TEST(ThreadManagerDeathTest, StopAllAndWaitFromARunningThreadIgnoresItself) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::atomic<bool> never{false};
            CThreadManager::StartThread(new LoopingThread(&never));
            auto* stopper = new Stopper;
            std::atomic<int>* result = &stopper->result;
            CThreadManager::StartThread(stopper);
            while (result->load() == -1) std::this_thread::yield();
            bool ok = result->load() == 1;
            CThreadManager::EnsureInstance()->WaitAll();
            std::exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace

// A thread asked to stop that lingers until the stopper's thread object has been taken out
// by another thread's StopAndJoin (its id is then -1).
class Lingerer : public CThread {
public:
    explicit Lingerer(CThread* watched) : m_watched(watched) {}
    void ThreadProc() override {
        while (ShouldContinue()) InterruptibleWait(5);
        for (int i = 0; i < 120000 && m_watched->GetThreadId() != -1; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

private:
    CThread* m_watched;
};

class GatedStopper : public CThread {
public:
    std::atomic<bool> go{false};
    std::atomic<int> result{-1};
    void ThreadProc() override {
        while (!go) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        result = CThreadManager::EnsureInstance()->StopAllAndWait();
    }
};

// Another thread joining the thread that runs StopAllAndWait takes that thread's id away
// while it waits; the waiting thread still knows itself and returns.
TEST(ThreadManagerDeathTest, StopAllAndWaitEndsWhileAnotherThreadJoinsTheCaller) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::thread watchdog([] {
                std::this_thread::sleep_for(std::chrono::seconds(120));
                std::fprintf(stderr, "hung\n");
                std::_Exit(3);
            });
            watchdog.detach();
            GatedStopper stopper;
            Lingerer lingerer(&stopper);
            if (stopper.Start() != 0 || lingerer.Start() != 0) std::exit(4);
            stopper.go = true;
            // The lingerer is asked to stop once the stopper waits for it.
            while (lingerer.ShouldContinue())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            int joined = stopper.StopAndJoin();
            lingerer.StopAndJoin();
            std::exit(joined == 0 && stopper.result == 1 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// A thread that runs until it is stopped, and reports a successful join when deleted, once
// its body has still found itself in the current-thread cell on the way out. A cell destroyed
// before the exit handlers join the thread has been emptied by then: the body would find
// nothing there, whether or not a sanitizer watches the freed entries.
class HeldAtExit : public CThread {
public:
    ~HeldAtExit() override {
        if (StopAndJoin() == 0 && m_knewItself.load()) std::fputs("joined at exit\n", stderr);
    }
    void ThreadProc() override {
        while (ShouldContinue()) InterruptibleWait(Platform::kInfinite);
        m_knewItself.store(CThread::GetCurrent() == this);
    }

private:
    std::atomic<bool> m_knewItself{false};
};

// A thread object the manager still holds when the process exits is deleted by the exit
// handlers; stopping and joining it there uses the current-thread cell and the manager itself,
// which must both still be alive.
TEST(ThreadManagerDeathTest, ThreadStillHeldAtExitIsJoinedByTheExitHandlers) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            if (CThreadManager::StartThread(new HeldAtExit) != 0) std::exit(4);
            std::exit(0);
        },
        testing::ExitedWithCode(0), "joined at exit");
}
