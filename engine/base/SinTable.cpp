#include "engine/base/SinTable.h"

#include "engine/base/Exception.h"

#include <cmath>

namespace Tamberlo {

namespace {

const CSinTable& g_fillAtStartup = CSinTable::Instance();

} // namespace

CSinTable::CSinTable() {
    const double pi = 3.14159265358979323846;
    for (int i = 0; i < STEPS; ++i) {
        const double a = i * pi * (1.0 / 256.0);
        m_sine[i] = static_cast<std::int32_t>(std::sin(a) * 65536.0);
        m_cosine[i] = static_cast<std::int32_t>(std::cos(a) * 65536.0);
    }
    for (int i = 0; i < ATAN_ENTRIES; ++i) {
        m_atan[i] = static_cast<std::uint16_t>(std::atan(i / 256.0) * 32768.0 / pi);
    }
}

const CSinTable& CSinTable::Instance() {
    static const CSinTable table;
    return table;
}

namespace {

// Arctangent of n / d for 0 <= n < d, as an angle where pi = 0x8000.
int Ratio(std::uint32_t d, std::uint32_t n) {
    if (d == 0) return 0;
    const std::uint64_t index = (static_cast<std::uint64_t>(n) * 256u) / d;
    return CSinTable::Instance().AtanTable()[index];
}

// Angle of (x, y) for y >= 0; x and y as magnitudes in 64 bits so that INT_MIN negates.
int Half(std::int64_t x, std::int64_t y) {
    if (x >= 0) {
        if (y == x) return 0x2000;
        if (y < x) return Ratio(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
        return 0x4000 - Ratio(static_cast<std::uint32_t>(y), static_cast<std::uint32_t>(x));
    }
    const std::int64_t a = -x;
    if (a == y) return 0x6000;
    if (a < y) return 0x4000 + Ratio(static_cast<std::uint32_t>(y), static_cast<std::uint32_t>(a));
    return 0x8000 - Ratio(static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(y));
}

} // namespace

int CSinTable::Atan(int x, int y) {
    if (x == 0 && y == 0) throw DTL::CRuntimeException("CSinTable::Atanで(x,y)==(0,0)");
    // The lower half is the upper half turned by half a turn; 0x10000 (just below the positive x
    // axis, rounded) is the same angle as 0.
    if (y < 0)
        return (Half(-static_cast<std::int64_t>(x), -static_cast<std::int64_t>(y)) + 0x8000) &
               0xFFFF;
    return Half(x, y);
}

} // namespace Tamberlo
