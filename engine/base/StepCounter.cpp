/*
 * Steps a bounded integer. Inc and Dec pick Up or Down by the order of the bounds, so Inc always
 * moves from start toward end and Dec away from it. Up and Down wrap past a bound to the other
 * bound. A non-positive step slows movement by counting calls in m_calls.
 */
#include "engine/base/StepCounter.h"

#include <algorithm>
#include <cstdint>

namespace Tamberlo {

void CStepCounter::Init(int start, int end, int step) {
    m_value = start;
    m_start = start;
    m_end = end;
    m_step = step;
    m_calls = 0;
}

void CStepCounter::Serialize(CSerialStream& stream) {
    stream.SerializeInt(m_value).SerializeInt(m_start).SerializeInt(m_end);
    stream.SerializeInt(m_step).SerializeInt(m_calls);
}

void CStepCounter::Inc() {
    if (m_start <= m_end)
        Up();
    else
        Down();
}

void CStepCounter::Dec() {
    if (m_start > m_end)
        Up();
    else
        Down();
}

// The value moves in 64 bits, so passing a bound near the int limits still wraps.
void CStepCounter::Up() {
    std::int64_t v = m_value;
    if (m_step > 0) {
        v += m_step;
    } else {
        const std::int64_t calls = static_cast<std::int64_t>(m_calls) + 1;
        // Example: step -3 moves once every third call; m_calls goes 1, 2, then the third call
        // reaches 3 and steps. A step of 0 passes on every call, acting as 1.
        if (calls >= -static_cast<std::int64_t>(m_step)) {
            v += 1;
            m_calls = 0;
        } else {
            m_calls = static_cast<int>(calls);
        }
    }
    const int high = std::max(m_start, m_end);
    // Past the top it wraps to the lower bound. Example: start 0, end 9, step 4, value 8 gives 12,
    // which wraps to 0.
    if (v > high)
        m_value = m_start < m_end ? m_start : m_end;
    else
        m_value = static_cast<int>(v);
}

void CStepCounter::Down() {
    std::int64_t v = m_value;
    if (m_step > 0) {
        v -= m_step;
    } else {
        const std::int64_t calls = static_cast<std::int64_t>(m_calls) - 1;
        // Mirrors Up with m_calls counting downward: for step -3 it goes -1, -2, and the third
        // call moves.
        if (calls <= m_step) {
            v -= 1;
            m_calls = 0;
        } else {
            m_calls = static_cast<int>(calls);
        }
    }
    const int low = std::min(m_start, m_end);
    if (v < low)
        m_value = m_start < m_end ? m_end : m_start;
    else
        m_value = static_cast<int>(v);
}

} // namespace Tamberlo
