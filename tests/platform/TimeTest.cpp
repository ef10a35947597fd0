/*
 * Checks that Platform's tick and sleep calls count milliseconds of the monotonic clock, that a
 * CFakeClock in scope stands in for that clock and records sleeps, and that the timer resolution
 * calls answer like the device. Real-clock tests read CLOCK_MONOTONIC around the calls so tick
 * differences can be bounded by real elapsed time.
 */
#include "platform/Time.h"
#include "support/FakeClock.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {
double MonotonicMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Kept as a double so fractions survive: 3 s and 500000 ns give 3000.5 ms.
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}
} // namespace

TEST(Time, SystemClockAdvancesAndSleepWaits) {
    const double t0 = MonotonicMs();
    const DWORD a = Platform::GetTickCount();
    Platform::Sleep(20);
    const DWORD b = Platform::timeGetTime();
    const double elapsed = MonotonicMs() - t0;
    // Bounds allow rounding: 19.9 rather than 20, and ticks may exceed elapsed by one, so 20.4 ms
    // elapsed permits b - a up to 21.
    EXPECT_GE(elapsed, 19.9);
    EXPECT_GE(b - a, 19u);
    EXPECT_LE(b - a, elapsed + 1) << "ticks are milliseconds of the same clock";
}

TEST(Time, FakeSourceReplacesAndRestoresTheClock) {
    {
        CFakeClock clock(42);
        EXPECT_EQ(Platform::GetTickCount(), 42u);
        Platform::Sleep(8);
        // The fake starts at 42, and the sleep of 8 advances it to 50 without waiting.
        EXPECT_EQ(Platform::timeGetTime(), 50u);
        EXPECT_EQ(clock.Sleeps(), std::vector<DWORD>{8});
    }
    // Back on the monotonic clock: a sleep really waits, and the ticks follow it.
    const double t0 = MonotonicMs();
    const DWORD a = Platform::GetTickCount();
    Platform::Sleep(5);
    const DWORD b = Platform::GetTickCount();
    const double elapsed = MonotonicMs() - t0;
    EXPECT_GE(elapsed, 4.9);
    EXPECT_GE(b - a, 4u);
    EXPECT_LE(b - a, elapsed + 1);
}

TEST(Time, ResolutionCallsAnswerAsTheDeviceDoes) {
    Platform::TIMECAPS caps{};
    EXPECT_EQ(Platform::timeGetDevCaps(&caps, sizeof(caps)), Platform::TIMERR_NOERROR);
    EXPECT_LT(caps.wPeriodMin, 10u);
    // A null caps pointer is refused with TIMERR_NOCANDO instead of succeeding.
    EXPECT_EQ(Platform::timeGetDevCaps(nullptr, sizeof(caps)), Platform::TIMERR_NOCANDO);
    EXPECT_EQ(Platform::timeBeginPeriod(caps.wPeriodMin), Platform::TIMERR_NOERROR);
    EXPECT_EQ(Platform::timeEndPeriod(caps.wPeriodMin), Platform::TIMERR_NOERROR);
}
