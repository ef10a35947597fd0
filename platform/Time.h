// Millisecond clock, sleeping and the timer-resolution calls, with a replaceable time source.
#pragma once

#include "platform/WinTypes.h"

namespace Platform {

// Where the clock readings and the sleeps go. The default reads CLOCK_MONOTONIC and sleeps with
// clock_nanosleep; tests install a fake one.
class ITimeSource {
public:
    virtual ~ITimeSource() = default;
    virtual DWORD Now() = 0;
    virtual void Sleep(DWORD ms) = 0;
};

// Installs a time source (nullptr restores the system clock). The caller keeps it alive while it
// is installed.
void SetTimeSource(ITimeSource* source);
ITimeSource* GetTimeSource();

// Milliseconds of the monotonic clock, wrapping at 2^32.
DWORD GetTickCount();
DWORD timeGetTime();
void Sleep(DWORD ms);

// The system's monotonic clock in ms, never a time source installed: the bounds of the
// process's ends run on it. Async-signal-safe.
long MonotonicMs();

// Timer resolution: the clock already has a 1 ms resolution here, so raising it does nothing.
struct TIMECAPS {
    UINT wPeriodMin;
    UINT wPeriodMax;
};
constexpr UINT TIMERR_NOERROR = 0;
constexpr UINT TIMERR_NOCANDO = 97;

UINT timeGetDevCaps(TIMECAPS* caps, UINT size);
UINT timeBeginPeriod(UINT period);
UINT timeEndPeriod(UINT period);

} // namespace Platform
