// Frame pacing: waits out each frame's time slot on a fractional 16.16 ms grid, flags frames
// that ran so late that work should be skipped, and measures the achieved rate.
#pragma once

#include "engine/base/Stopwatch.h"
#include "platform/WinTypes.h"

namespace Tamberlo {

class IFrameTimer {
public:
    virtual void SetFPS(DWORD fps) = 0;
    virtual DWORD GetFPS() = 0;
    virtual DWORD GetRealFPS() = 0;
    virtual int GetIdlePercent() = 0;
    virtual int GetSkipCount() = 0;
    virtual void ResetTime() = 0;
    virtual void WaitFrame() = 0;
    virtual bool IsSkip() = 0;
    virtual void ResetBusyTime() = 0;
    virtual DWORD GetBusyTime() = 0;
    virtual void ResetFrameCount() = 0;
    virtual DWORD GetFrameCount() = 0;
    virtual ~IFrameTimer() = default;
};

class CFrameTimer : public IFrameTimer {
public:
    static constexpr int RING_SIZE = 32;

    CFrameTimer();
    ~CFrameTimer() override = default;

    // fps 0 turns pacing off: WaitFrame then only records the frame times.
    void SetFPS(DWORD fps) override;
    DWORD GetFPS() override { return m_fps; }
    // Rounded frames per second over the last 16 or 32 frames; 0 before 16 frames.
    DWORD GetRealFPS() override;
    int GetIdlePercent() override;
    int GetSkipCount() override { return m_skipsLastSecond; }
    void ResetTime() override;
    void WaitFrame() override;
    bool IsSkip() override { return m_skip; }
    void ResetBusyTime() override { m_busyTotal = 0; }
    DWORD GetBusyTime() override { return m_busyTotal; }
    void ResetFrameCount() override { m_frameCount = 0; }
    DWORD GetFrameCount() override { return m_frameCount; }

    // Frame period in 16.16 milliseconds.
    DWORD GetPeriod() const { return m_period; }
    CStopwatch& GetStopwatch() { return m_stopwatch; }

private:
    DWORD m_fps = 0;
    DWORD m_period = 0;
    DWORD m_slotStart = 0;
    DWORD m_accumulator = 0;
    DWORD m_busyTotal = 0;
    DWORD m_frameTimes[RING_SIZE] = {};
    DWORD m_busyTimes[RING_SIZE] = {};
    // 0..63; after 63 it goes back to 32, so 32 or more means the ring is full.
    DWORD m_ringIndex = 0;
    DWORD m_frameCount = 0;
    bool m_skip = false;
    int m_skipsLastSecond = 0;
    int m_skipCounter = 0;
    CStopwatch m_stopwatch;
};

} // namespace Tamberlo
