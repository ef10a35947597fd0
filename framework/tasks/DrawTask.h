// A task with its own draw values, composed with its parents' on request.
#pragma once

#include "framework/tasks/MotionParamHolder.h"
#include "framework/tasks/TaskList.h"

namespace Brim::Movie {

class CDrawTask : public CMotionParamHolder<Task::ITaskBase> {};

} // namespace Brim::Movie
