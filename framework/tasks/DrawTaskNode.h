// A draw task that its parts and children name as their parent (a parent link needs a
// container), while it runs them itself: the base of panels, gauges, remain counters, state
// numbers and menu elements.
#pragma once

#include "framework/tasks/MotionParamHolder.h"
#include "framework/tasks/TaskList.h"

namespace Brim::Movie {

class CDrawTaskNode : public CMotionParamHolder<Task::ITaskList> {
public:
    ~CDrawTaskNode() override { ReleaseLinks(); }
    // As a plain task: update pass OnMove while valid, draw pass OnDraw while visible.
    void Run(Task::CTaskContext& context) override { Task::ITaskBase::Run(context); }

protected:
    // A link to this node for a part, never owning it.
    Tamberlo::DTL::CRefPtr<Task::ITaskList> SelfLink() {
        return Tamberlo::DTL::CRefPtr<Task::ITaskList>(this, false);
    }
};

} // namespace Brim::Movie
