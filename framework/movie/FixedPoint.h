// Fixed-point rounding shared by the movie-clip composition, motion and draw code.
#pragma once

#include <cstdint>
#include <limits>

namespace Brim::Movie {

// v / 256 to the nearest integer, halves away from zero.
inline std::int64_t RoundShift8_64(std::int64_t v) {
    return v >= 0 ? (v + 128) >> 8 : (v + 127) >> 8;
}
// v / 65536 to the nearest integer, halves away from zero.
inline std::int64_t RoundShift16_64(std::int64_t v) {
    return v >= 0 ? (v + 32768) >> 16 : (v + 32767) >> 16;
}
// floor((v + 32768) / 65536).
inline std::int64_t Floor16(std::int64_t v) {
    return (v + 32768) >> 16;
}
// Clamped into 32 bits.
inline std::int32_t Narrow(std::int64_t v) {
    if (v > std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    if (v < std::numeric_limits<std::int32_t>::min())
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}
// Degrees to 512ths of a turn as stored: degrees × 511 / 360, truncated.
inline std::int32_t DegreesToSteps(std::int32_t degrees) {
    return Narrow(static_cast<std::int64_t>(degrees) * 511 / 360);
}

} // namespace Brim::Movie
