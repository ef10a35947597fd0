#include "engine/base/ThreadManager.h"

#include "engine/base/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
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
