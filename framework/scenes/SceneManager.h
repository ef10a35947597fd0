// The scene stack: runs the top scene and changes scenes on request, at the start of its
// next update.
#pragma once

#include "engine/base/RefPtr.h"
#include "framework/scenes/SceneFactory.h"
#include "framework/tasks/TaskList.h"

#include <vector>

namespace Brim::Task {

enum ESceneCommand : int {
    SCENE_CMD_NONE = 0,
    SCENE_CMD_CALL = 1,
    SCENE_CMD_CALL_KEEP = 2,
    SCENE_CMD_RETURN = 3,
    SCENE_CMD_JUMP = 4,
    SCENE_CMD_EXIT = 5,
};

enum ESceneId : int {
    SCENE_ID_LOGO = 1,
    SCENE_ID_TITLE = 2,
    SCENE_ID_STAGE = 4,
    SCENE_ID_ED = 5,
};

struct SSceneEntry {
    int id = 0;
    // May be empty: an id without a scene, or a caller whose object was freed.
    Tamberlo::DTL::CRefPtr<ITaskList> scene;
};

// The pending command is the task state. A scene that asks for another command while it
// runs has it carried out in the same update, up to kMaxCommandsPerMove commands; the rest
// wait for the next update.
class CSceneManager : public ITaskBase {
public:
    static constexpr int kMaxCommandsPerMove = 16;

    explicit CSceneManager(const Tamberlo::DTL::CRefPtr<CSceneFactory>& factory);
    // Releases the stack from the bottom up, then the factory and parent links.
    ~CSceneManager() override;

    void OnMove(CTaskContext& context) override;
    void OnDraw(CTaskContext& context) override;

    const Tamberlo::DTL::CRefPtr<CSceneFactory>& getFactory() const { return m_factory; }
    void setFactory(const Tamberlo::DTL::CRefPtr<CSceneFactory>& factory) { m_factory = factory; }

    // Each replaces a command still pending.
    void CallScene(int id, bool keep);
    void ReturnScene() { setState(SCENE_CMD_RETURN); }
    void JumpScene(int id);
    void Exit() { setState(SCENE_CMD_EXIT); }

    // The top entry's id; -1 when the stack is empty.
    int getCurrentSceneId() const;
    // The top entry's scene; callers ask IsEmpty first (an empty stack answers an empty link).
    Tamberlo::DTL::CRefPtr<ITaskList> getCurrentScene() const;
    bool IsEmpty() const { return m_stack.empty(); }
    int getPendingSceneId() const { return m_pendingId; }

    // Sends the game frame's window close request.
    virtual void OnExit(CTaskContext& context);

private:
    void CarryOut(int command, int id, CTaskContext& context);
    void PushScene(int id, CTaskContext& context);
    void PopScene();
    // Runs the top scene, holding it for the length of the run.
    void RunTop(CTaskContext& context);

    Tamberlo::DTL::CRefPtr<CSceneFactory> m_factory;
    int m_pendingId = 0;
    std::vector<Tamberlo::DTL::CRefPtr<SSceneEntry>> m_stack;
};

} // namespace Brim::Task
