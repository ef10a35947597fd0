// The six draw values of a task and their composition with the parent's.
#pragma once

#include <cstdint>

namespace Brim::Movie {

struct SMotionParam {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t alpha = 255;  // 0 transparent .. 255 opaque
    std::int32_t scaleX = 256; // 256 = 1.0
    std::int32_t scaleY = 256;
    std::int32_t angle = 0; // 512 steps per turn

    friend bool operator==(const SMotionParam&, const SMotionParam&) = default;
};

// v / 256 to the nearest integer, halves away from zero.
std::int32_t RoundShift8(std::int32_t v);

// Own values placed in the parent's global ones: positions added, alpha and scales
// multiplied, angles added modulo 511.
SMotionParam ComposeMotionParam(const SMotionParam& own, const SMotionParam& parent);

} // namespace Brim::Movie
