/*
 * Computes motion values in fixed point. EasedProgress turns the step counter into 16.16 progress
 * plus an easing term scaled by edging, and each motion's compute interpolates from it. CMotion
 * blends every draw value between start and end, while CCircleMotion blends only the angle and
 * Place then sets the position from table lookups. inc and dec move the counter one step and
 * recompute, or snap to the end or start once there.
 */
#include "framework/movie/Motion.h"

#include "engine/base/SinTable.h"
#include "framework/movie/FixedPoint.h"

namespace Brim::Movie {

std::int64_t IMotion::EasedProgress() const {
    // A step count of zero or less means the motion is already at its end.
    if (m_step <= 0) return 65536;
    const std::int64_t t = static_cast<std::int64_t>(m_frame) * 65536 / m_step;
    // k is t shifted down 8 bits, so progress 0 .. 65536 spans table steps 0 .. 256, half of a
    // 512-step turn.
    const std::int64_t k = RoundShift8_64(t);
    const std::int64_t b =
        static_cast<std::int64_t>(Tamberlo::CSinTable::Cos(static_cast<int>((k - 128) & 511))) *
        m_edging;
    return t + static_cast<std::int64_t>(static_cast<double>(b) / 314.1592653589793);
}

bool CMotion::inc() {
    if (m_frame < m_step) {
        ++m_frame;
        compute();
        return false;
    }
    m_current = m_end;
    return true;
}

bool CMotion::dec() {
    if (m_frame > 0) {
        --m_frame;
        compute();
        return false;
    }
    m_current = m_start;
    return true;
}

void CMotion::reset(bool fromEnd) {
    m_frame = fromEnd ? m_step : 0;
    m_current = fromEnd ? m_end : m_start;
}

// With edging 0 the easing term vanishes: step 4 and frame 1 give a = 16384, so x running from 0
// to 100 becomes 25.
void CMotion::compute() {
    const std::int64_t a = EasedProgress();
    auto field = [a](std::int32_t s, std::int32_t e) {
        return Narrow(RoundShift16_64((static_cast<std::int64_t>(e) - s) * a +
                                      static_cast<std::int64_t>(s) * 65536));
    };
    m_current.x = field(m_start.x, m_end.x);
    m_current.y = field(m_start.y, m_end.y);
    m_current.alpha = field(m_start.alpha, m_end.alpha);
    m_current.scaleX = field(m_start.scaleX, m_end.scaleX);
    m_current.scaleY = field(m_start.scaleY, m_end.scaleY);
    m_current.angle = field(m_start.angle, m_end.angle);
}

// Integer division truncates: alpha 50% gives 127, and scale 150% gives 384 (256 being 100%).
SMotionParam CMotion::FromPercent(int x, int y, int alpha, int scaleX, int scaleY, int angle) {
    SMotionParam p;
    p.x = x;
    p.y = y;
    p.alpha = Narrow(static_cast<std::int64_t>(alpha) * 255 / 100);
    p.scaleX = Narrow(static_cast<std::int64_t>(scaleX) * 256 / 100);
    p.scaleY = Narrow(static_cast<std::int64_t>(scaleY) * 256 / 100);
    p.angle = DegreesToSteps(angle);
    return p;
}

void CMotion::setStart(int x, int y, int alpha, int scaleX, int scaleY, int angle) {
    m_start = FromPercent(x, y, alpha, scaleX, scaleY, angle);
}

void CMotion::setEnd(int x, int y, int alpha, int scaleX, int scaleY, int angle) {
    m_end = FromPercent(x, y, alpha, scaleX, scaleY, angle);
}

void CCircleMotion::setCircle(int centreX, int centreY, int radius, int startAngle, int endAngle) {
    m_centreX = centreX;
    m_centreY = centreY;
    m_radius = radius;
    m_startAngle = startAngle;
    m_endAngle = endAngle;
    m_angle = startAngle;
}

void CCircleMotion::compute() {
    const std::int64_t a = EasedProgress();
    m_angle = Narrow(RoundShift16_64((static_cast<std::int64_t>(m_endAngle) - m_startAngle) * a +
                                     static_cast<std::int64_t>(m_startAngle) * 65536));
}

// The y lookup is shifted a quarter turn (128 steps), matching the header's layout with angle 128
// below the centre.
void CCircleMotion::Place() {
    const std::int64_t c = Tamberlo::CSinTable::Cos(m_angle & 511);
    const std::int64_t s = Tamberlo::CSinTable::Cos((m_angle - 128) & 511);
    m_current.x = Narrow(Floor16(c * m_radius) + m_centreX);
    m_current.y = Narrow(Floor16(s * m_radius) + m_centreY);
}

bool CCircleMotion::inc() {
    if (m_frame < m_step) {
        ++m_frame;
        compute();
        Place();
        return false;
    }
    m_angle = m_endAngle;
    return true;
}

bool CCircleMotion::dec() {
    if (m_frame < 1) {
        m_angle = m_startAngle;
        return true;
    }
    --m_frame;
    compute();
    Place();
    return false;
}

// Place sets the position at once, so a reset circle shows at its start or end angle.
void CCircleMotion::reset(bool fromEnd) {
    m_angle = fromEnd ? m_endAngle : m_startAngle;
    m_frame = fromEnd ? m_step : 0;
    Place();
}

} // namespace Brim::Movie
