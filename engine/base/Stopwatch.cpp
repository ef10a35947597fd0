/*
 * Measures elapsed milliseconds as Now() minus m_start in unsigned DWORD arithmetic, so a clock
 * wrap between the readings still gives the right difference. Pauses nest: only the first Pause
 * freezes the reading, and only the last matching Resume moves m_start forward by the paused time.
 * Each stopwatch counts as a user of the timer period while it lives.
 */
#include "engine/base/Stopwatch.h"

#include "engine/base/TimerPeriod.h"
#include "platform/Time.h"

namespace Tamberlo {

CStopwatch::CStopwatch() {
    CTimerPeriod::AddUser();
    Reset();
}

CStopwatch::~CStopwatch() {
    CTimerPeriod::RemoveUser();
}

DWORD CStopwatch::Now() {
    const CTimerPeriod* period = CTimerPeriod::GetInstance();
    if (period && period->IsActive()) return Platform::timeGetTime();
    return Platform::GetTickCount();
}

void CStopwatch::Reset() {
    m_start = Now();
    m_pauseCount = 0;
}

DWORD CStopwatch::Get() {
    if (m_pauseCount > 0) return m_frozen - m_start;
    return Now() - m_start;
}

void CStopwatch::Set(DWORD ms) {
    if (m_pauseCount > 0)
        m_start = m_frozen - ms;
    else
        m_start = Now() - ms;
}

void CStopwatch::Pause() {
    if (m_pauseCount++ == 0) m_frozen = Now();
}

void CStopwatch::Resume() {
    // A resume without a pause is ignored, so that it cannot cancel the next pause.
    if (m_pauseCount <= 0) return;
    if (m_pauseCount-- == 1) m_start += Now() - m_frozen;
}

} // namespace Tamberlo
