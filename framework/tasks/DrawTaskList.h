// A task list with its own draw values: the base of movie clips, menus and windows.
#pragma once

#include "framework/tasks/MotionParamHolder.h"
#include "framework/tasks/TaskList.h"

namespace Brim::Movie {

class CDrawTaskList : public CMotionParamHolder<Task::CTaskList> {};

} // namespace Brim::Movie
