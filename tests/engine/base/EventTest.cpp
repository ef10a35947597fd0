/*
 * Tests CEvent as an auto-reset event: Wait returns 0 when it consumes a signal and 1 on timeout.
 * IsSet stays true from Set until Reset, even after a wait consumed the signal. Helper threads
 * check that Set wakes an unlimited wait and that each signal wakes exactly one waiter. WaitAny
 * returns the index of the lowest signalled event, or kWaitTimeout.
 */
#include "engine/base/Event.h"

#include "support/Xvfb.h"

#include <gtest/gtest.h>

#include <thread>

using namespace Tamberlo;

namespace {

using Clock = std::chrono::steady_clock;

TEST(EventTest, AutoResetWaitConsumesTheSignalButIsSetStaysTrue) {
    CEvent e;
    EXPECT_FALSE(e.IsSet());
    // A zero timeout polls without blocking; 1 means no signal was pending.
    EXPECT_EQ(e.Wait(0), 1);
    e.Set();
    e.Set(); // two sets before a wait are one signal
    EXPECT_TRUE(e.IsSet());
    EXPECT_EQ(e.Wait(0), 0);
    EXPECT_EQ(e.Wait(0), 1);
    EXPECT_TRUE(e.IsSet()); // until Reset
    e.Reset();
    EXPECT_FALSE(e.IsSet());
}

TEST(EventTest, ResetDropsAPendingSignal) {
    CEvent e;
    e.Set();
    e.Reset();
    EXPECT_EQ(e.Wait(0), 1);
}

TEST(EventTest, WaitTimesOutAfterItsTime) {
    CEvent e;
    auto start = Clock::now();
    EXPECT_EQ(e.Wait(30), 1);
    // The timed-out wait must have lasted at least the 30 ms it was given.
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(30));
}

TEST(EventTest, SetFromAnotherThreadWakesAnUnlimitedWait) {
    CEvent e;
    std::thread setter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        e.Set();
    });
    EXPECT_EQ(e.Wait(Platform::kInfinite), 0);
    setter.join();
}

TEST(EventTest, OneSignalWakesExactlyOneOfTwoWaiters) {
    CEvent e;
    std::atomic<int> woken{0};
    auto waiter = [&] {
        if (e.Wait(Platform::kInfinite) == 0) ++woken;
    };
    std::thread a(waiter), b(waiter);
    e.Set();
    // At least one waiter must wake before the count is read, and exactly one is expected.
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return woken.load() >= 1; }));
    EXPECT_EQ(woken.load(), 1);
    // The second waiter still waits: a second signal is what wakes it.
    e.Set();
    a.join();
    b.join();
    EXPECT_EQ(woken.load(), 2);
    // Each of the two signals went to one waiter, so none remains to consume.
    EXPECT_EQ(e.Wait(0), 1) << "a signal was left over";
}

TEST(EventTest, WaitAnyConsumesOnlyTheLowestSignalledEvent) {
    CEvent first, second;
    CEvent* events[] = {&first, &second};
    EXPECT_EQ(CEvent::WaitAny(events, 2, 0), Platform::kWaitTimeout);
    second.Set();
    first.Set();
    // Both are set, and index 0 wins; the second event keeps its signal, so the next call returns
    // 1.
    EXPECT_EQ(CEvent::WaitAny(events, 2, 0), 0u);
    EXPECT_EQ(CEvent::WaitAny(events, 2, 0), 1u);
    EXPECT_EQ(CEvent::WaitAny(events, 2, 0), Platform::kWaitTimeout);
    std::thread setter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        second.Set();
    });
    // The long limit only bounds a failing run, since the setter signals after about 10 ms.
    EXPECT_EQ(CEvent::WaitAny(events, 2, 120000), 1u);
    setter.join();
}

} // namespace
