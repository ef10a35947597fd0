#include "engine/base/LerpCounter.h"

#include <cstdint>

namespace Tamberlo {

void CLerpCounter::Init(int start, int end, int steps) {
    m_value = start;
    m_start = start;
    m_end = end;
    m_steps = steps;
    m_index = 0;
}

void CLerpCounter::Serialize(CSerialStream& stream) {
    stream.SerializeInt(m_value).SerializeInt(m_start).SerializeInt(m_end);
    stream.SerializeInt(m_steps).SerializeInt(m_index);
}

void CLerpCounter::Set(int value) {
    m_start = value;
    m_value = value;
    m_index = 0;
}

// start + (end - start) * index / steps, truncating toward zero; the product is taken in 64 bits
// so that wide ranges do not overflow.
void CLerpCounter::Recompute() {
    if (m_steps == 0) {
        m_value = m_index == 0 ? m_start : m_end;
        return;
    }
    const std::int64_t span = static_cast<std::int64_t>(m_end) - m_start;
    m_value = static_cast<int>(m_start + span * m_index / m_steps);
}

void CLerpCounter::Inc() {
    if (m_index >= m_steps) {
        m_value = m_end;
        return;
    }
    ++m_index;
    Recompute();
}

void CLerpCounter::Dec() {
    // A negative index only comes from damaged data; it stays where it is.
    if (m_index <= 0) return;
    --m_index;
    Recompute();
}

} // namespace Tamberlo
