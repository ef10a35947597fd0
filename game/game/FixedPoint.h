// Positions, velocities and accelerations of the game world are kept in 1/1024 pixel.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace ArcBolt::Game {

inline constexpr std::int32_t kFixedOne = 1024;

inline std::int32_t SaturateToInt(std::int64_t v) {
    constexpr std::int64_t lo = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t hi = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(v < lo ? lo : (v > hi ? hi : v));
}

// The nearest whole pixel, halves away from zero: -512 -> -1, -511 -> 0, 511 -> 0, 512 -> 1.
inline std::int64_t ToPixel64(std::int64_t v) {
    const std::int64_t s = v < 0 ? 1 : 0;
    return (v - s + 512) >> 10;
}
inline std::int32_t ToPixel(std::int64_t v) {
    return SaturateToInt(ToPixel64(v));
}

// The value moved to the nearest whole-pixel multiple.
inline std::int32_t SnapToPixel(std::int64_t v) {
    return SaturateToInt(ToPixel64(v) * kFixedOne);
}

// Whole pixels to fixed point, saturating.
inline std::int32_t PixelToFixed(std::int64_t pixels) {
    return SaturateToInt(pixels * kFixedOne);
}

// f x 1024 truncated toward zero, saturating; NaN gives 0.
inline std::int32_t FloatToFixed(double f) {
    if (std::isnan(f)) return 0;
    const double v = std::trunc(f * kFixedOne);
    if (v <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    if (v >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(v);
}

inline float FixedToFloat(std::int32_t v) {
    return static_cast<float>(v) / kFixedOne;
}

} // namespace ArcBolt::Game
