/*
 * Composes a child's motion onto its parent's: the child's offset is rotated by the parent's
 * angle, scaled by the parent's scales and added to the parent's position, while alpha and scales
 * multiply and angles add.
 */
#include "framework/movie/BornCompose.h"

#include "engine/base/SinTable.h"
#include "framework/movie/FixedPoint.h"

namespace Brim::Movie {

SMotionParam ComposeMotionParamBorn(const SMotionParam& own, const SMotionParam& parent) {
    using I64 = std::int64_t;
    const I64 c = Tamberlo::CSinTable::Cos(parent.angle & 511);
    // A quarter turn back (128 of 512 steps) makes the cosine table give the sine.
    const I64 s = Tamberlo::CSinTable::Cos((parent.angle - 128) & 511);
    const I64 tx = Floor16(own.x * c) - Floor16(own.y * s);
    const I64 ty = Floor16(own.x * s) + Floor16(own.y * c);
    SMotionParam r;
    r.x = Narrow(parent.x + RoundShift8_64(parent.scaleX * tx));
    r.y = Narrow(parent.y + RoundShift8_64(parent.scaleY * ty));
    r.alpha = Narrow(static_cast<I64>(parent.alpha) * own.alpha / 255);
    r.scaleX = Narrow(RoundShift8_64(static_cast<I64>(parent.scaleX) * own.scaleX));
    r.scaleY = Narrow(RoundShift8_64(static_cast<I64>(parent.scaleY) * own.scaleY));
    r.angle = static_cast<std::int32_t>((static_cast<I64>(parent.angle) + own.angle) % 511);
    return r;
}

} // namespace Brim::Movie
