// The scene base classes: a task list that owns one screen's tasks, and the scene that runs
// its children with a task context of its own.
#pragma once

#include "framework/tasks/TaskContext.h"
#include "framework/tasks/TaskHandle.h"
#include "framework/tasks/TaskList.h"

#include <vector>

namespace Brim::Task {

class CSceneBase : public CTaskList {
public:
    // Clears every handle bound through BindHandle, so a fade or menu that still holds one
    // calls nothing once the scene is gone.
    ~CSceneBase() override;

    // A handle that calls member on self until this scene is destroyed.
    template <class T> CTaskHandle BindHandle(T* self, void (T::*member)(CTaskContext&)) {
        CTaskHandle handle(self, member);
        m_handles.push_back(handle);
        return handle;
    }

private:
    std::vector<CTaskHandle> m_handles;
};

class CContextScene : public CSceneBase {
public:
    // Takes the outer context's pass flag; update pass: OnMove with the outer context, then
    // the children with the own one; draw pass: the children with the own one. The valid and
    // visible flags are not consulted.
    void Run(CTaskContext& context) override;
    // The children in order; the container being run stays as attachContext set it.
    void moveTasks(CTaskContext& context) override;
    // Shares the outer context's game frame, draw target, music player and input; the own
    // context's container and owning scene become this scene.
    virtual void attachContext(CTaskContext& context);

    CTaskContext& getContext() { return m_context; }

private:
    CTaskContext m_context;
};

} // namespace Brim::Task
