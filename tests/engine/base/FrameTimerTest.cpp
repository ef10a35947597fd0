#include "engine/base/FrameTimer.h"
#include "engine/base/Stopwatch.h"
#include "engine/base/TimerPeriod.h"
#include "support/FakeClock.h"

#include <gtest/gtest.h>

#include <vector>

using Tamberlo::CFrameTimer;
using Tamberlo::CStopwatch;

namespace {

// Runs n frames whose work takes `work` ms each; returns the sleeps the timer made.
std::vector<DWORD> RunFrames(CFakeClock& clock, CFrameTimer& timer, int n, DWORD work) {
    clock.ClearSleeps();
    for (int i = 0; i < n; ++i) {
        clock.Advance(work);
        timer.WaitFrame();
    }
    return clock.Sleeps();
}

} // namespace

TEST(FrameTimer, PeriodIsSixteenSixteenMilliseconds) {
    CFakeClock clock;
    CFrameTimer timer;
    EXPECT_EQ(timer.GetFPS(), 60u);
    EXPECT_EQ(timer.GetPeriod(), 1092266u);
    timer.SetFPS(30);
    EXPECT_EQ(timer.GetPeriod(), 2184533u);
}

TEST(FrameTimer, FrameLengthsFollowTheFractionalGridAtSixtyFps) {
    CFakeClock clock;
    CFrameTimer timer;
    const std::vector<DWORD> expected{16, 17, 16, 17, 17, 16, 17, 17, 16, 17, 17, 16};
    EXPECT_EQ(RunFrames(clock, timer, 12, 0), expected);
    // 60 frames take one second, less the period's truncated fraction.
    CFrameTimer second;
    const DWORD start = clock.Now();
    RunFrames(clock, second, 60, 0);
    EXPECT_EQ(clock.Now() - start, 999u);
}

TEST(FrameTimer, WorkIsSubtractedFromTheSleep) {
    CFakeClock clock;
    CFrameTimer timer;
    for (DWORD s : RunFrames(clock, timer, 20, 5)) {
        EXPECT_TRUE(s == 11 || s == 12) << s;
    }
    EXPECT_EQ(timer.GetBusyTime(), 100u);
    EXPECT_FALSE(timer.IsSkip());
}

TEST(FrameTimer, WaitFrameReadsTheClockOnceAndSleepsAtMostOnce) {
    CFakeClock clock;
    CFrameTimer timer;
    for (DWORD work : {5u, 40u, 300u, 0u}) {
        clock.Advance(work);
        clock.ClearSleeps();
        const int reads = clock.Reads();
        timer.WaitFrame();
        EXPECT_EQ(clock.Reads() - reads, 1) << work;
        EXPECT_LE(clock.Sleeps().size(), 1u) << work;
    }
}

TEST(FrameTimer, MeasuredRateNeedsSixteenFrames) {
    CFakeClock clock;
    CFrameTimer timer;
    RunFrames(clock, timer, 15, 5);
    EXPECT_EQ(timer.GetRealFPS(), 0u);
    RunFrames(clock, timer, 1, 5);
    EXPECT_EQ(timer.GetRealFPS(), 60u);
    // Past the end of the ring (index wraps from 63 to 32) it keeps measuring.
    RunFrames(clock, timer, 100, 5);
    EXPECT_EQ(timer.GetRealFPS(), 60u);
    EXPECT_EQ(timer.GetFrameCount(), 116u);
}

TEST(FrameTimer, IdlePercentFromTheBusyTimes) {
    CFakeClock clock;
    CFrameTimer timer;
    RunFrames(clock, timer, 15, 5);
    EXPECT_EQ(timer.GetIdlePercent(), 0);
    RunFrames(clock, timer, 20, 5);
    // 16 frames busy 5 ms each: 100 - 60 * 80 / 160.
    EXPECT_EQ(timer.GetIdlePercent(), 70);
}

struct LateCase {
    DWORD work;
    bool skip;
    DWORD nextSleep; // sleep of a following frame that works 5 ms
};

class FrameTimerLate : public ::testing::TestWithParam<LateCase> {};

TEST_P(FrameTimerLate, SkipFlagAndGrid) {
    const LateCase& c = GetParam();
    CFakeClock clock;
    CFrameTimer timer; // the first frame slot is 16 ms long
    clock.Advance(c.work);
    clock.ClearSleeps();
    timer.WaitFrame();
    EXPECT_TRUE(clock.Sleeps().empty());
    EXPECT_EQ(timer.IsSkip(), c.skip);
    const std::vector<DWORD> next = RunFrames(clock, timer, 1, 5);
    if (c.nextSleep == 0) {
        EXPECT_TRUE(next.empty());
    } else {
        ASSERT_EQ(next.size(), 1u);
        EXPECT_EQ(next[0], c.nextSleep);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FrameTimerLate,
    ::testing::Values(LateCase{60, false, 0},    // 44 ms over: keeps the grid, catches up
                      LateCase{70, true, 0},     // 54 ms over 3 frames: skip
                      LateCase{300, false, 12},  // a long stall restarts the grid now
                      LateCase{16, false, 12})); // exactly on the slot's end: no sleep, on grid

TEST(FrameTimer, LateFramesCatchUpOnTheGrid) {
    CFakeClock clock;
    CFrameTimer timer;
    const DWORD start = clock.Now();
    clock.Advance(40); // frame 1 ends 24 ms late
    timer.WaitFrame();
    RunFrames(clock, timer, 9, 1);
    // Ten frames still end on the grid: 16+17+16+17+17+16+17+17+16+17 ms.
    EXPECT_EQ(clock.Now() - start, 166u);
}

TEST(FrameTimer, SkipCountReportsThePreviousSecond) {
    CFakeClock clock;
    CFrameTimer timer;
    timer.SetFPS(50); // 20 ms frames: a frame 60 to 249 ms behind its slot is a skip
    int flagged = 0;
    for (int frame = 1; frame <= 50; ++frame) {
        clock.Advance(frame <= 3 ? 100 : 0); // three slow frames, then catch-up frames
        timer.WaitFrame();
        if (timer.IsSkip()) ++flagged;
        EXPECT_EQ(timer.GetSkipCount(), 0);
    }
    // 80, 160, 240 ms behind, then 220 down to 60 while catching up: twelve skips.
    EXPECT_EQ(flagged, 12);
    timer.WaitFrame(); // the first wait of the next second publishes the count
    EXPECT_EQ(timer.GetSkipCount(), 12);
    timer.ResetTime();
    EXPECT_EQ(timer.GetSkipCount(), 0);
}

TEST(FrameTimer, NoSkipAtLowRates) {
    // At 10 fps three frame times are 300 ms, beyond the 250 ms grid reset.
    CFakeClock clock;
    CFrameTimer timer;
    timer.SetFPS(10);
    for (DWORD work : {150u, 390u, 500u}) {
        timer.ResetTime();
        clock.Advance(work);
        timer.WaitFrame();
        EXPECT_FALSE(timer.IsSkip()) << work;
    }
}

TEST(FrameTimer, FpsZeroTurnsPacingOff) {
    CFakeClock clock;
    CFrameTimer timer;
    timer.SetFPS(0);
    EXPECT_EQ(timer.GetPeriod(), 1092266u); // kept from 60 fps
    const std::vector<DWORD> sleeps = RunFrames(clock, timer, 20, 10);
    EXPECT_TRUE(sleeps.empty());
    EXPECT_EQ(timer.GetFrameCount(), 20u);
    EXPECT_EQ(timer.GetRealFPS(), 100u); // the frame times are still recorded
    EXPECT_FALSE(timer.IsSkip());
    EXPECT_EQ(timer.GetBusyTime(), 0u);
}

TEST(FrameTimer, SetFpsRestartsMeasurement) {
    CFakeClock clock;
    CFrameTimer timer;
    RunFrames(clock, timer, 20, 5);
    timer.SetFPS(30);
    EXPECT_EQ(timer.GetFrameCount(), 0u);
    EXPECT_EQ(timer.GetBusyTime(), 0u);
    EXPECT_EQ(timer.GetRealFPS(), 0u);
    RunFrames(clock, timer, 16, 5);
    EXPECT_EQ(timer.GetRealFPS(), 30u);
}

TEST(Stopwatch, PausesNestAndExcludeThePausedSpan) {
    CFakeClock clock;
    CStopwatch sw;
    clock.Advance(100);
    sw.Pause();
    clock.Advance(30);
    sw.Pause();
    clock.Advance(20);
    EXPECT_EQ(sw.Get(), 100u);
    EXPECT_EQ(sw.Get(), 100u);
    sw.Resume();
    clock.Advance(10);
    EXPECT_EQ(sw.Get(), 100u);
    sw.Resume();
    clock.Advance(5);
    EXPECT_EQ(sw.Get(), 105u);
}

TEST(Stopwatch, SetAndReset) {
    CFakeClock clock;
    CStopwatch sw;
    sw.Set(500);
    clock.Advance(7);
    EXPECT_EQ(sw.Get(), 507u);
    sw.Pause();
    sw.Set(50);
    clock.Advance(7);
    EXPECT_EQ(sw.Get(), 50u);
    sw.Reset(); // also ends the pause
    EXPECT_FALSE(sw.IsPaused());
    clock.Advance(3);
    EXPECT_EQ(sw.Get(), 3u);
}

TEST(Stopwatch, ResumeWithoutPauseIsIgnored) {
    CFakeClock clock;
    CStopwatch sw;
    sw.Resume();
    sw.Pause();
    clock.Advance(40);
    EXPECT_EQ(sw.Get(), 0u);
    sw.Resume();
    clock.Advance(2);
    EXPECT_EQ(sw.Get(), 2u);
}

TEST(Stopwatch, WrapsAroundTheThirtyTwoBitClock) {
    CFakeClock clock(0xFFFFFFF0u);
    CStopwatch sw;
    clock.Advance(0x20);
    EXPECT_EQ(sw.Get(), 0x20u);
}

TEST(Stopwatch, TimerPeriodLivesWithTheStopwatches) {
    const int before = Tamberlo::CTimerPeriod::GetUserCount();
    {
        CStopwatch a;
        ASSERT_NE(Tamberlo::CTimerPeriod::GetInstance(), nullptr);
        EXPECT_TRUE(Tamberlo::CTimerPeriod::GetInstance()->IsActive());
        CStopwatch b;
        EXPECT_EQ(Tamberlo::CTimerPeriod::GetUserCount(), before + 2);
    }
    EXPECT_EQ(Tamberlo::CTimerPeriod::GetUserCount(), before);
    if (before == 0) {
        EXPECT_EQ(Tamberlo::CTimerPeriod::GetInstance(), nullptr);
    }
}
