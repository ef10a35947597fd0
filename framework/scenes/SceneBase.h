// The scene base classes: a task list that owns one screen's tasks, and the scene that runs
// its children with a task context of its own.
#pragma once

#include "framework/tasks/TaskContext.h"
#include "framework/tasks/TaskHandle.h"
#include "framework/tasks/TaskList.h"

#include <memory>
#include <vector>

namespace ArcBolt::GUI {
class CInterfaceDB;
}

namespace Brim::Task {

class CSceneBase : public CTaskList {
public:
    // An empty interface DB.
    CSceneBase();
    // Clears every handle bound through BindHandle, so a fade or menu that still holds one
    // calls nothing once the scene is gone.
    // The interface DB goes first, then the children.
    ~CSceneBase() override;

    // A handle that calls member on self until this scene is destroyed.
    template <class T> CTaskHandle BindHandle(T* self, void (T::*member)(CTaskContext&)) {
        CTaskHandle handle(self, member);
        m_handles.push_back(handle);
        return handle;
    }

    // The scene's interface definitions and the symbols they use.
    ArcBolt::GUI::CInterfaceDB& getInterfaceDB() { return *m_interfaceDB; }

protected:
    // A scene with a context of its own: takes the outer pass flag; update pass: OnMove with
    // the outer context, then the children with the own one; draw pass: the children with
    // the own one.
    void RunWithOwnContext(CTaskContext& outer, CTaskContext& own);
    // The own context shares the outer one's game frame, draw target, music player, input and
    // sound controls; its container and owner scene become this scene.
    void ShareContext(CTaskContext& outer, CTaskContext& own);

private:
    std::vector<CTaskHandle> m_handles;
    std::unique_ptr<ArcBolt::GUI::CInterfaceDB> m_interfaceDB;
};

class CContextScene : public CSceneBase {
public:
    // Takes the outer context's pass flag; update pass: OnMove with the outer context, then
    // the children with the own one; draw pass: the children with the own one. The valid and
    // visible flags are not consulted.
    void Run(CTaskContext& context) override;
    // The children in order; the container being run stays as attachContext set it.
    void moveTasks(CTaskContext& context) override;
    // Shares the outer context's game frame, draw target, music player, input and sound
    // controls; the own
    // context's container and owning scene become this scene.
    virtual void attachContext(CTaskContext& context);

    CTaskContext& getContext() { return m_context; }

private:
    CTaskContext m_context;
};

} // namespace Brim::Task
