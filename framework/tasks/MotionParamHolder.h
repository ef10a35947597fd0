// Gives a task class its own draw values: the setters store into them, and the getter
// composes them with the parent's global values on request.
#pragma once

#include "framework/tasks/MotionParam.h"
#include "framework/tasks/TaskList.h"

namespace Brim::Movie {

template <class Base> class CMotionParamHolder : public Base {
public:
    // With global and a parent: the own values composed with the parent's global ones.
    SMotionParam& getMotionParam(SMotionParam& out, bool global) override {
        const auto& parent = this->getParent();
        if (global && !parent.IsNull()) {
            SMotionParam parentParam;
            parent->getMotionParam(parentParam, true);
            out = ComposeMotionParam(m_motion, parentParam);
        } else {
            out = m_motion;
        }
        return out;
    }
    void setMotionParam(const SMotionParam& param) override { m_motion = param; }
    void setX(int v) override { m_motion.x = v; }
    void setY(int v) override { m_motion.y = v; }
    void setAlpha(int v) override { m_motion.alpha = v; }
    void setScaleX(int v) override { m_motion.scaleX = v; }
    void setScaleY(int v) override { m_motion.scaleY = v; }
    void setAngle(int v) override { m_motion.angle = v; }

protected:
    SMotionParam m_motion;
};

} // namespace Brim::Movie
