// Fixed-point trigonometry: 512 steps per turn in 16.16, and the angle of a vector in 65536
// steps per turn from an arctangent table.
#pragma once

#include <cstdint>

namespace Tamberlo {

class CSinTable {
public:
    static constexpr int STEPS = 512;
    static constexpr int ATAN_ENTRIES = 256;

    // The global tables, filled before first use.
    static const CSinTable& Instance();

    // Entry i = sin(i * pi / 256) * 65536, truncated toward zero.
    const std::int32_t* SineTable() const { return m_sine; }
    // Entry i = cos(i * pi / 256) * 65536, truncated toward zero.
    const std::int32_t* CosineTable() const { return m_cosine; }
    // Entry i = atan(i / 256) * 32768 / pi, truncated toward zero.
    const std::uint16_t* AtanTable() const { return m_atan; }

    // Sine and cosine of an angle in 512 steps per turn (only the low nine bits count).
    static std::int32_t Sin(int angle) { return Instance().m_sine[angle & (STEPS - 1)]; }
    static std::int32_t Cos(int angle) { return Instance().m_cosine[angle & (STEPS - 1)]; }

    // Angle of (x, y) from the positive x axis towards the positive y axis, 0 .. 0xFFFF.
    // (0, 0) throws CRuntimeException.
    static int Atan(int x, int y);

private:
    CSinTable();

    std::int32_t m_sine[STEPS];
    std::uint16_t m_atan[ATAN_ENTRIES];
    std::int32_t m_cosine[STEPS];
};

} // namespace Tamberlo
