// The root of every task and display object: priority, valid and visible flags, a state and a
// link to the container it lives in.
#pragma once

#include "engine/base/AliveToken.h"
#include "engine/base/RefPtr.h"
#include "framework/tasks/MotionParam.h"

#include <cstdint>

namespace Brim::Task {

class CTaskContext;
class ITaskList;

class ITaskBase {
public:
    ITaskBase() = default;
    ITaskBase(const ITaskBase&) = delete;
    ITaskBase& operator=(const ITaskBase&) = delete;
    virtual ~ITaskBase();

    // Update pass: OnMove while valid. Draw pass: OnDraw while visible.
    virtual void Run(CTaskContext& context);
    virtual void OnMove(CTaskContext&) {}
    virtual void OnDraw(CTaskContext&) {}
    virtual void OnReset(CTaskContext&) {}

    virtual int getTaskPriority() const { return m_taskPriority; }
    virtual void setTaskPriority(int priority) { m_taskPriority = priority; }
    virtual bool IsValid() const { return m_valid; }
    virtual void valid(bool flag) { m_valid = flag; }
    virtual int getState() const { return m_state; }
    virtual void setState(int state) { m_state = state; }
    virtual bool IsVisible() const { return m_visible; }
    virtual void visible(bool flag) { m_visible = flag; }

    // The default record, whatever global says.
    virtual Movie::SMotionParam& getMotionParam(Movie::SMotionParam& out, bool global);
    virtual void setMotionParam(const Movie::SMotionParam&) {}
    virtual void setX(int) {}
    virtual void setY(int) {}
    virtual void setAlpha(int) {}
    virtual void setScaleX(int) {}
    virtual void setScaleY(int) {}
    virtual void setAngle(int) {}
    virtual void getSize(int& width, int& height) { width = height = 0; }
    virtual void getDrawSize(int& width, int& height) { width = height = 0; }

    // The container this task lives in; never owned.
    const Tamberlo::DTL::CRefPtr<ITaskList>& getParent() const { return m_parent; }
    void setParent(const Tamberlo::DTL::CRefPtr<ITaskList>& parent) { m_parent = parent; }
    // False once the task is destroyed (weak references from scripts).
    const Tamberlo::CAliveToken& GetAliveToken() const { return m_aliveToken; }

private:
    std::int32_t m_taskPriority = 0;
    bool m_valid = true;
    std::int32_t m_state = 0;
    bool m_visible = true;
    Tamberlo::DTL::CRefPtr<ITaskList> m_parent;
    Tamberlo::CAliveToken m_aliveToken;
};

} // namespace Brim::Task
