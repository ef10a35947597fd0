/*
 * Default task behaviour: the pass dispatch, and a motion record with no values of its own.
 */
#include "framework/tasks/TaskBase.h"

#include "framework/tasks/TaskContext.h"
#include "framework/tasks/TaskList.h"

namespace Brim::Task {

ITaskBase::~ITaskBase() = default;

void ITaskBase::Run(CTaskContext& context) {
    if (context.passFlag) {
        if (IsValid()) OnMove(context);
    } else {
        if (IsVisible()) OnDraw(context);
    }
}

// Resets out to the default record: position 0, opaque, scale 256, angle 0.
Movie::SMotionParam& ITaskBase::getMotionParam(Movie::SMotionParam& out, bool) {
    out = Movie::SMotionParam{};
    return out;
}

} // namespace Brim::Task
