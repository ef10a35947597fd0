/*
 * Composes a task's draw values with its parent's global ones.
 */
#include "framework/tasks/MotionParam.h"

namespace Brim::Movie {

std::int32_t RoundShift8(std::int32_t v) {
    // Example: 384 gives 2, -384 gives -2, -128 gives -1.
    return v >= 0 ? (v + 128) >> 8 : (v + 127) >> 8;
}

SMotionParam ComposeMotionParam(const SMotionParam& own, const SMotionParam& parent) {
    // Products in 64 bits, narrowed like the 32-bit arithmetic of the stored values.
    auto mul = [](std::int32_t a, std::int32_t b) {
        return static_cast<std::int32_t>(static_cast<std::int64_t>(a) * b);
    };
    SMotionParam r;
    r.x = own.x + parent.x;
    r.y = own.y + parent.y;
    // Example: alpha 128 under 128 gives 64; scale 512 under 384 gives RoundShift8(196608) = 768.
    r.alpha = mul(own.alpha, parent.alpha) / 255;
    r.scaleX = RoundShift8(mul(own.scaleX, parent.scaleX));
    r.scaleY = RoundShift8(mul(own.scaleY, parent.scaleY));
    r.angle = (own.angle + parent.angle) % 511;
    return r;
}

} // namespace Brim::Movie
