/*
 * Tests CTimerScheduler against a fake clock advanced by hand. Add takes an id, a first delay, an
 * interval, a count (0 meaning unlimited) and a callback. Run fires each due timer once for every
 * interval that has passed, then drops timers whose count is spent or that were killed. The cases
 * cover catch-up after missed intervals, Kill by id, refusing an endless zero-interval timer,
 * callbacks adding timers during Run, clock wrap-around, and swapping the stopwatch without moving
 * due times.
 */
#include "engine/base/TimerScheduler.h"
#include "support/FakeClock.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using Tamberlo::CStopwatch;
using Tamberlo::CTimerScheduler;
using Tamberlo::function_callback;
using Tamberlo::DTL::CRefPtr;

namespace {

// A callback that runs a lambda.
class CLambdaCallback : public function_callback {
public:
    explicit CLambdaCallback(std::function<void()> f) : m_f(std::move(f)) {}
    void invoke() override { m_f(); }
    void bind(void*) override {}

private:
    std::function<void()> m_f;
};

// Wraps a lambda in a ref-counted function_callback; bind is ignored.
CRefPtr<function_callback> Callback(std::function<void()> f) {
    return CRefPtr<function_callback>(new CLambdaCallback(std::move(f)));
}

} // namespace

TEST(TimerScheduler, CountedTimerFiresThatManyTimesAndIsGone) {
    CFakeClock clock;
    CTimerScheduler s;
    int fired = 0;
    ASSERT_EQ(s.Add(1, 0, 100, 3, Callback([&] { ++fired; })), 0);
    std::vector<int> perRun;
    // Clock readings are 0, 50, 100, 200 and 300: it fires at 0 and 100, then the third time at
    // 200, after which its count is spent and 300 adds nothing.
    for (DWORD step : {0u, 50u, 50u, 100u, 100u}) {
        clock.Advance(step);
        s.Run();
        perRun.push_back(fired);
    }
    EXPECT_EQ(perRun, (std::vector<int>{1, 1, 2, 3, 3}));
    EXPECT_EQ(s.GetTimerCount(), 0u);
}

TEST(TimerScheduler, OverdueTimerCatchesUpOncePerMissedInterval) {
    CFakeClock clock;
    CTimerScheduler s;
    int fired = 0;
    s.Add(1, 100, 100, 0, Callback([&] { ++fired; }));
    clock.Advance(99);
    s.Run();
    EXPECT_EQ(fired, 0);
    // At 450 it was due at 100, 200, 300 and 400, hence four firings; the next is due at 500, so
    // 499 fires nothing and 500 the fifth.
    clock.Advance(351); // 350 ms after it was due
    s.Run();
    EXPECT_EQ(fired, 4);
    clock.Advance(49);
    s.Run();
    EXPECT_EQ(fired, 4);
    clock.Advance(1);
    s.Run();
    EXPECT_EQ(fired, 5);
}

TEST(TimerScheduler, CountedCatchUpStopsAtTheCount) {
    CFakeClock clock;
    CTimerScheduler s;
    int fired = 0;
    s.Add(1, 0, 10, 3, Callback([&] { ++fired; }));
    // About a hundred intervals have passed, but the count of 3 caps the catch-up.
    clock.Advance(1000);
    s.Run();
    EXPECT_EQ(fired, 3);
    EXPECT_EQ(s.GetTimerCount(), 0u);
}

TEST(TimerScheduler, KillFromItsOwnCallbackTakesEffectAtTheNextRun) {
    CFakeClock clock;
    CTimerScheduler s;
    int fired = 0;
    // Kill inside the callback only marks the timer; this Run still works through 100, 200, 300
    // and 400.
    s.Add(7, 100, 100, 0, Callback([&] {
              ++fired;
              s.Kill(7);
          }));
    clock.Advance(450);
    s.Run();
    EXPECT_EQ(fired, 4); // still fires for each missed interval of this run
    EXPECT_EQ(s.GetTimerCount(), 1u);
    clock.Advance(1000);
    s.Run();
    EXPECT_EQ(fired, 4);
    EXPECT_EQ(s.GetTimerCount(), 0u);
}

TEST(TimerScheduler, KillMarksEveryTimerWithTheId) {
    CFakeClock clock;
    CTimerScheduler s;
    int a = 0, b = 0;
    s.Add(1, 0, 10, 0, Callback([&] { ++a; }));
    s.Add(2, 500, 10, 0, Callback([&] { ++b; }));
    s.Add(2, 0, 10, 0, Callback([&] { ++b; }));
    // Kill(2) marks both timers with id 2, including the one not due until 500.
    s.Kill(2);
    s.Kill(99); // no such timer: nothing happens
    s.Run();
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(s.GetTimerCount(), 1u); // the not-yet-due killed one is removed too
}

TEST(TimerScheduler, UnlimitedTimerWithoutIntervalIsRefused) {
    CFakeClock clock;
    CTimerScheduler s;
    int fired = 0;
    // An interval of 0 with no count would be due again at once on every firing, so Add answers 1
    // and stores nothing.
    EXPECT_EQ(s.Add(1, 0, 0, 0, Callback([&] { ++fired; })), 1);
    EXPECT_EQ(s.GetTimerCount(), 0u);
    // With a count it is fine: every firing happens at once.
    EXPECT_EQ(s.Add(1, 0, 0, 5, Callback([&] { ++fired; })), 0);
    s.Run();
    EXPECT_EQ(fired, 5);
    EXPECT_EQ(s.GetTimerCount(), 0u);
}

TEST(TimerScheduler, CallbackMayAddTimers) {
    CFakeClock clock;
    CTimerScheduler s;
    int inner = 0;
    // The inner timer is appended during Run and is due at once, so the same Run fires it both
    // times.
    s.Add(1, 0, 0, 1, Callback([&] { s.Add(2, 0, 0, 2, Callback([&] { ++inner; })); }));
    s.Run();
    EXPECT_EQ(inner, 2); // appended while running and due at once
    EXPECT_EQ(s.GetTimerCount(), 0u);
}

TEST(TimerScheduler, DueTimesSurviveTheClockWrapping) {
    CFakeClock clock(0xFFFFFF00u);
    CTimerScheduler s;
    int fired = 0;
    // Due at 0xFFFFFF80; after 0x7F the clock reads 0xFFFFFF7F, one short, and after 0x181 more it
    // wraps to 0x100, past the due times 0xFFFFFF80 and 0x80 but not 0x180.
    s.Add(1, 0x80, 0x100, 0, Callback([&] { ++fired; }));
    clock.Advance(0x7F);
    s.Run();
    EXPECT_EQ(fired, 0);
    clock.Advance(0x181); // past the wrap: due at 0x80 and 0x180
    s.Run();
    EXPECT_EQ(fired, 2);
}

TEST(TimerScheduler, SetStopwatchKeepsDueTimes) {
    CFakeClock clock;
    CTimerScheduler s;
    int fired = 0;
    s.Add(1, 100, 100, 0, Callback([&] { ++fired; }));
    CRefPtr<CStopwatch> other(new CStopwatch);
    other->Set(90);
    // The new stopwatch reads 90 and the due time of 100 is kept, so the timer fires after 10 more
    // ms instead of 100.
    s.SetStopwatch(other);
    s.Run();
    EXPECT_EQ(fired, 0);
    clock.Advance(10);
    s.Run();
    EXPECT_EQ(fired, 1);
}
