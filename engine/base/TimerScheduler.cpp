/*
 * Schedules timers against a stopwatch's millisecond clock. Add appends a reference-counted entry,
 * Kill only marks entries, and Run, called repeatedly, fires every due entry. Run catches up on
 * missed intervals and erases killed or exhausted entries. Time comparisons stay correct when the
 * clock wraps.
 */
#include "engine/base/TimerScheduler.h"

namespace Tamberlo {

namespace {
// The signed difference keeps the order across wraparound: now 0xFFFFFFF0 and due 0x10 give a
// difference of -32, so now is still before due.
bool Before(DWORD now, DWORD due) {
    return static_cast<std::int32_t>(now - due) < 0;
}
} // namespace

CTimerScheduler::CTimerScheduler() : m_stopwatch(new CStopwatch) {}

int CTimerScheduler::Add(TimerId id, DWORD delay, DWORD interval, DWORD count,
                         const DTL::CRefPtr<function_callback>& callback) {
    if (interval == 0 && count == 0) return 1;
    // The due time is taken from this moment. An entry added during Run is appended and reached
    // later in the same Run, so with delay 0 it fires at once.
    DTL::CRefPtr<STimer> timer(
        new STimer{id, m_stopwatch->Get() + delay, interval, count, callback, false});
    m_timers.push_back(timer);
    return 0;
}

void CTimerScheduler::Kill(TimerId id) {
    for (auto& timer : m_timers) {
        if (timer->id == id) timer->killed = true;
    }
}

void CTimerScheduler::Run() {
    const DWORD now = m_stopwatch->Get();
    for (auto it = m_timers.begin(); it != m_timers.end();) {
        // Keeps the entry alive while its callback runs, even if that adds or kills timers.
        DTL::CRefPtr<STimer> holder = *it;
        STimer& t = *holder;
        if (Before(now, t.due)) {
            it = t.killed ? m_timers.erase(it) : std::next(it);
            continue;
        }
        // A kill from inside the callback takes effect at the next run.
        const bool killed = t.killed;
        bool finished = false;
        bool remove = false;
        // Catch-up loop: with interval 10, due 100 and now 125, the timer fires with due at 100,
        // 110 and 120, then stops at 130.
        for (;;) {
            if (killed || finished) {
                remove = true;
                break;
            }
            t.callback->invoke();
            if (t.count != 0 && --t.count == 0) {
                finished = true;
            } else {
                t.due += t.interval;
            }
            if (Before(now, t.due)) {
                // When the count runs out, due is left unchanged, so the loop repeats and the
                // finished check removes the entry.
                remove = finished;
                break;
            }
        }
        it = remove ? m_timers.erase(it) : std::next(it);
    }
}

void CTimerScheduler::SetStopwatch(const DTL::CRefPtr<CStopwatch>& stopwatch) {
    m_stopwatch = stopwatch;
}

} // namespace Tamberlo
