/*
 * Paces frames on a millisecond grid. WaitFrame stamps each frame into a 32-entry ring, then
 * either sleeps out the rest of its slot or, when the frame is late, moves the grid and may flag a
 * skip. SetFPS resets the grid and every measure. GetRealFPS and GetIdlePercent read what
 * WaitFrame records.
 */
#include "engine/base/FrameTimer.h"

#include "platform/Time.h"

namespace Tamberlo {

namespace {
// A frame late by this much or more restarts the slot grid instead of catching up.
constexpr DWORD GRID_RESET_MS = 250;
} // namespace

CFrameTimer::CFrameTimer() {
    SetFPS(60);
}

void CFrameTimer::SetFPS(DWORD fps) {
    ResetTime();
    ResetBusyTime();
    m_frameCount = 0;
    m_ringIndex = 0;
    m_fps = fps;
    if (fps != 0) {
        m_accumulator = 0;
        // At 60 fps this is 65536000 / 60 = 1092266, about 16.67 ms.
        m_period = 65536000u / fps;
    }
}

void CFrameTimer::ResetTime() {
    m_slotStart = m_stopwatch.Get();
    m_skip = false;
    m_skipsLastSecond = 0;
    m_skipCounter = 0;
}

void CFrameTimer::WaitFrame() {
    const DWORD now = m_stopwatch.Get();
    if (m_fps != 0 && m_frameCount % m_fps == 0) {
        m_skipsLastSecond = m_skipCounter;
        m_skipCounter = 0;
    }
    m_frameTimes[m_ringIndex % RING_SIZE] = now;
    if (++m_ringIndex == 2 * RING_SIZE) m_ringIndex = RING_SIZE;
    ++m_frameCount;

    const DWORD slot = m_ringIndex % RING_SIZE;
    if (m_fps == 0) {
        m_busyTimes[slot] = 0;
        return;
    }

    // Carrying the fraction from frame to frame varies the whole-millisecond lengths; at 60 fps
    // they run 16, 17, 16, 17, 17 and so on.
    m_accumulator = (m_accumulator % 65536u) + m_period;
    const DWORD frameLength = m_accumulator / 65536u;
    const DWORD elapsed = now - m_slotStart;

    if (elapsed < frameLength) {
        m_busyTotal += elapsed;
        m_busyTimes[slot] = elapsed;
        m_skip = false;
        Platform::Sleep(frameLength - elapsed);
        m_slotStart += frameLength;
    } else {
        DWORD over = elapsed - frameLength;
        if (over >= GRID_RESET_MS) over = 0;
        m_skip = over >= 3 * frameLength;
        if (m_skip) ++m_skipCounter;
        // now - over equals the old start plus frameLength, so the grid holds; when over was
        // zeroed, the grid restarts at now.
        m_slotStart = now - over;
        m_busyTimes[slot] = 0;
    }
}

DWORD CFrameTimer::GetRealFPS() {
    const DWORD n = m_ringIndex;
    if (n < 16) return 0;
    DWORD d;
    DWORD frames;
    if (n < RING_SIZE) {
        d = m_frameTimes[n - 1] - m_frameTimes[n - 16];
        frames = 15000;
    } else {
        d = m_frameTimes[(n - 1) % RING_SIZE] - m_frameTimes[n % RING_SIZE];
        frames = 31000;
    }
    if (d == 0) return 0;
    // The result is rounded: 31 intervals spanning 517 ms give (258 + 31000) / 517 = 60.
    return (d / 2 + frames) / d;
}

int CFrameTimer::GetIdlePercent() {
    if (m_ringIndex < 16) return 0;
    unsigned long long sum = 0;
    for (int i = 0; i < 16; ++i) sum += m_busyTimes[i];
    // At 60 fps with 8 busy ms per frame, the sum is 128, and 60 * 128 / 160 = 48 percent busy, so
    // 52 idle.
    return 100 - static_cast<int>((static_cast<unsigned long long>(m_fps) * sum) / 160u);
}

} // namespace Tamberlo
