// Timers run from the application's message pump: each fires its callback after a delay, then
// every interval, a given number of times or until killed.
#pragma once

#include "engine/base/FunctionCallback.h"
#include "engine/base/RefPtr.h"
#include "engine/base/Stopwatch.h"
#include "platform/WinTypes.h"

#include <cstdint>
#include <list>

namespace Tamberlo {

class CTimerScheduler {
public:
    // The caller's key for a timer: any value, an object's address for instance.
    using TimerId = std::uintptr_t;

    // Measures time on a stopwatch of its own.
    CTimerScheduler();
    virtual ~CTimerScheduler() = default;
    CTimerScheduler(const CTimerScheduler&) = delete;
    CTimerScheduler& operator=(const CTimerScheduler&) = delete;

    // First firing after delay ms, then every interval ms; count firings in all (0: no limit).
    // An unlimited timer with interval 0 would fire without end in one run: it is refused (1).
    virtual int Add(TimerId id, DWORD delay, DWORD interval, DWORD count,
                    const DTL::CRefPtr<function_callback>& callback);
    // Marks every timer with that id; they are removed at the next run.
    virtual void Kill(TimerId id);
    // Fires every due timer, once per interval that has passed since it was due.
    virtual void Run();
    // Replaces the time base; due times already set keep their values.
    virtual void SetStopwatch(const DTL::CRefPtr<CStopwatch>& stopwatch);

    std::size_t GetTimerCount() const { return m_timers.size(); }

private:
    struct STimer {
        TimerId id;
        DWORD due;
        DWORD interval;
        DWORD count;
        DTL::CRefPtr<function_callback> callback;
        bool killed;
    };

    std::list<DTL::CRefPtr<STimer>> m_timers;
    DTL::CRefPtr<CStopwatch> m_stopwatch;
};

} // namespace Tamberlo
