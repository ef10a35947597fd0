/*
 * Tests the recursive lock: the owning thread may Enter again and again, and the lock is free,
 * with owner -1, once every Enter has a matching Leave. A Leave by a thread that does not hold it
 * throws CRuntimeException and changes nothing. Destroying it while entered reports once to the
 * debug-log sink instead of throwing, and stays silent when there is no sink. CScopedLock enters
 * on construction and leaves only the entries it made, and LeaveAll with EnterTimes gives up the
 * whole depth and takes it back.
 */
#include "engine/base/CriticalSection.h"

#include "engine/base/Exception.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

using namespace Tamberlo;

namespace {

// Compared exactly against the exception text and the logged message.
const char* const kLeaveWithoutEnter = "CCriticalSectionをEnterしていないのにLeaveしている";
const char* const kDestroyedEntered =
    "CCriticalSectionをEnterした回数だけLeaveしないまま終了している";

TEST(CriticalSectionTest, BalancedEntriesFreeTheLockAndAnExtraLeaveThrows) {
    CCriticalSection cs;
    for (int i = 0; i < 3; ++i) cs.Enter();
    EXPECT_TRUE(cs.IsLockedByThisThread());
    EXPECT_EQ(cs.GetCount(), 3);
    for (int i = 0; i < 3; ++i) cs.Leave();
    EXPECT_EQ(cs.GetOwner(), -1);
    EXPECT_EQ(cs.GetCount(), 0);
    EXPECT_FALSE(cs.IsLockedByThisThread());
    try {
        cs.Leave();
        FAIL() << "no throw";
    } catch (const DTL::CRuntimeException& e) {
        EXPECT_EQ(e.GetMessage(), kLeaveWithoutEnter);
    }
    EXPECT_EQ(cs.GetOwner(), -1);
    EXPECT_EQ(cs.GetCount(), 0);
}

TEST(CriticalSectionTest, LeaveByAThreadThatDoesNotOwnItThrows) {
    CCriticalSection cs;
    cs.Enter();
    bool threw = false;
    std::thread other([&] {
        try {
            cs.Leave();
        } catch (const DTL::CRuntimeException& e) {
            threw = e.GetMessage() == kLeaveWithoutEnter;
        }
    });
    other.join();
    EXPECT_TRUE(threw);
    // The refused Leave left the owner's count and ownership untouched.
    EXPECT_EQ(cs.GetCount(), 1);
    EXPECT_TRUE(cs.IsLockedByThisThread());
    cs.Leave();
}

TEST(CriticalSectionTest, DestroyedWhileEnteredReportsToTheSinkWithoutThrowing) {
    TestSupport::CLogCapture capture;
    {
        auto cs = std::make_unique<CCriticalSection>();
        cs->Enter();
        cs->Enter();
        // Destroyed with two entries still held; the balanced lock below reports nothing, so
        // exactly one message is expected.
        cs.reset();
    }
    {
        CCriticalSection balanced;
        balanced.Enter();
        balanced.Leave();
    }
    auto messages = capture.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], kDestroyedEntered);
}

TEST(CriticalSectionTest, ScopedLockLeftEarlyDoesNotLeaveAgain) {
    CCriticalSection cs;
    {
        CScopedLock lock(cs);
        lock.Enter();
        EXPECT_EQ(cs.GetCount(), 2);
        lock.Leave();
        // The lock holds two entries, its construction and Enter, so two Leaves bring the count to
        // 0.
        lock.Leave();
        EXPECT_EQ(cs.GetCount(), 0);
        lock.Leave(); // nothing left to leave
        EXPECT_EQ(lock.GetCount(), 0);
    }
    EXPECT_EQ(cs.GetCount(), 0);
    EXPECT_EQ(cs.GetOwner(), -1);
    {
        CScopedLock lock(cs);
        lock.Enter();
    }
    // The destructor left the Enter it made explicitly as well as the one from construction.
    EXPECT_EQ(cs.GetCount(), 0);
}

TEST(CriticalSectionTest, LockExcludesOtherThreads) {
    CCriticalSection cs;
    int counter = 0;
    std::atomic<int> inside{0};
    bool overlap = false;
    auto work = [&] {
        for (int i = 0; i < 2000; ++i) {
            CScopedLock lock(cs);
            // inside catches two threads in the section at once, and the plain int counter reaches
            // 4000 only if the increments never interleave.
            if (inside.fetch_add(1) != 0) overlap = true;
            ++counter;
            inside.fetch_sub(1);
        }
    };
    std::thread a(work), b(work);
    a.join();
    b.join();
    EXPECT_FALSE(overlap);
    EXPECT_EQ(counter, 4000);
}

TEST(CriticalSectionTest, LeaveAllAndEnterTimesRestoreTheEntries) {
    CCriticalSection cs;
    cs.Enter();
    cs.Enter();
    // LeaveAll returns the depth it dropped so EnterTimes can restore exactly that many entries.
    EXPECT_EQ(cs.LeaveAll(), 2);
    EXPECT_EQ(cs.GetOwner(), -1);
    cs.EnterTimes(2);
    EXPECT_EQ(cs.GetCount(), 2);
    cs.Leave();
    cs.Leave();
}

} // namespace

namespace {

TEST(CriticalSectionTest, DestroyedWhileEnteredWithoutASinkStaysQuiet) {
    auto previous = CDebugLog::GetInstance().GetSink();
    // An empty CRefPtr leaves the log without a sink; destruction while entered must then write
    // nothing anywhere and install no sink of its own.
    CDebugLog::GetInstance().SetSink(DTL::CRefPtr<ILogSink>());
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    EXPECT_NO_THROW({
        CCriticalSection cs;
        cs.Enter();
    });
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(CDebugLog::GetInstance().GetSink().IsNull()) << "a sink was put in place";
    CDebugLog::GetInstance().SetSink(previous);
}

} // namespace
