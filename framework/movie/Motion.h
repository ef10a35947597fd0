// Value animators: a motion steps a set of draw values from a start to an end over a number
// of steps, optionally eased ("edging" in percent: positive starts fast and ends slow).
#pragma once

#include "framework/tasks/MotionParam.h"

#include <cstdint>

namespace Brim::Movie {

// A motion that never moves.
class IMotion {
public:
    IMotion() = default;
    IMotion(const IMotion&) = delete;
    IMotion& operator=(const IMotion&) = delete;
    virtual ~IMotion() = default;

    // 0 for the linear motion, 1 for the circle.
    virtual int getType() const { return 0; }
    // One step towards the end; true when already there.
    virtual bool inc() { return true; }
    // One step towards the start; true when already there.
    virtual bool dec() { return true; }
    virtual bool IsStart() const { return true; }
    virtual bool IsEnd() const { return true; }
    // Jumps to the end (fromEnd) or to the start.
    virtual void reset(bool fromEnd) { m_frame = fromEnd ? m_step : 0; }
    // Recomputes the current value from the step counter.
    virtual void compute() {}

    int getStep() const { return m_step; }
    void setStep(int step) { m_step = step; }
    int getEdging() const { return m_edging; }
    void setEdging(int edging) { m_edging = edging; }
    int getFrame() const { return m_frame; }
    const SMotionParam& getCurrent() const { return m_current; }
    SMotionParam& getCurrent() { return m_current; }
    void setCurrent(const SMotionParam& param) { m_current = param; }
    int getX() const { return m_current.x; }
    int getY() const { return m_current.y; }
    int getAlpha() const { return m_current.alpha; }

protected:
    // The eased progress of the current step in 16.16 (0 at the start, 65536 at the end).
    std::int64_t EasedProgress() const;

    int m_step = 1;
    int m_edging = 0;
    SMotionParam m_current;
    int m_frame = 0;
};

// Every draw value moves in a straight line from start to end.
class CMotion : public IMotion {
public:
    bool inc() override;
    bool dec() override;
    bool IsStart() const override { return m_current == m_start; }
    bool IsEnd() const override { return m_current == m_end; }
    void reset(bool fromEnd) override;
    void compute() override;

    const SMotionParam& getStart() const { return m_start; }
    const SMotionParam& getEnd() const { return m_end; }
    void setStartParam(const SMotionParam& p) { m_start = p; }
    void setEndParam(const SMotionParam& p) { m_end = p; }
    // In script units: pixels, alpha and scales in percent, angle in degrees.
    void setStart(int x, int y, int alpha, int scaleX, int scaleY, int angle);
    void setEnd(int x, int y, int alpha, int scaleX, int scaleY, int angle);

    // A draw value from script units (see setStart).
    static SMotionParam FromPercent(int x, int y, int alpha, int scaleX, int scaleY, int angle);

private:
    SMotionParam m_start;
    SMotionParam m_end;
};

// The position runs along a circular arc; the other draw values stay as they are. Angles in
// 512 steps per turn; angle 0 lies right of the centre, 128 below it.
class CCircleMotion : public IMotion {
public:
    int getType() const override { return 1; }
    bool inc() override;
    bool dec() override;
    bool IsStart() const override { return m_angle == m_startAngle; }
    bool IsEnd() const override { return m_angle == m_endAngle; }
    void reset(bool fromEnd) override;
    void compute() override;

    // The current angle starts at the start angle.
    void setCircle(int centreX, int centreY, int radius, int startAngle, int endAngle);
    int getAngle() const { return m_angle; }
    int getStartAngle() const { return m_startAngle; }
    int getEndAngle() const { return m_endAngle; }
    int getRadius() const { return m_radius; }

private:
    void Place();

    int m_startAngle = 0;
    int m_endAngle = 0;
    int m_radius = 1;
    int m_centreX = 0;
    int m_centreY = 0;
    int m_angle = 0;
};

} // namespace Brim::Movie
