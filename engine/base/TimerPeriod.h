// The process-wide raised timer resolution, held while at least one stopwatch exists.
#pragma once

#include "platform/WinTypes.h"

namespace Tamberlo {

class CTimerPeriod {
public:
    CTimerPeriod();
    ~CTimerPeriod();
    CTimerPeriod(const CTimerPeriod&) = delete;
    CTimerPeriod& operator=(const CTimerPeriod&) = delete;

    bool IsActive() const { return m_active; }
    UINT GetPeriodMin() const { return m_periodMin; }

    // The live object, or nullptr while no stopwatch exists.
    static CTimerPeriod* GetInstance();

    // Counting of live stopwatches: the first creates the object, the last destroys it.
    static void AddUser();
    static void RemoveUser();
    static int GetUserCount();

private:
    bool m_active = false;
    UINT m_periodMin = 0;
};

} // namespace Tamberlo
