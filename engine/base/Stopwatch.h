// Millisecond stopwatch with nested pauses.
#pragma once

#include "platform/WinTypes.h"

namespace Tamberlo {

class CStopwatch {
public:
    CStopwatch();
    virtual ~CStopwatch();
    CStopwatch(const CStopwatch&) = delete;
    CStopwatch& operator=(const CStopwatch&) = delete;

    virtual void Reset();
    // Milliseconds since the reset, not counting paused time.
    virtual DWORD Get();
    virtual void Set(DWORD ms);
    virtual void Pause();
    virtual void Resume();

    bool IsPaused() const { return m_pauseCount > 0; }

    // The clock reading: the fine timer while the raised resolution is active, else the tick count.
    static DWORD Now();

private:
    DWORD m_start = 0;
    DWORD m_frozen = 0;
    int m_pauseCount = 0;
};

} // namespace Tamberlo
