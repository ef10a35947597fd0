/*
 * Holds the scene stack and changes it only inside OnMove. CallScene, JumpScene, ReturnScene and
 * Exit only record a command in the task state, with its id in m_pendingId. The next update
 * carries the command out through CarryOut, which pushes scenes made by the factory and pops
 * entries. The top scene runs after each carried command, and it is the only one drawn.
 */
#include "framework/scenes/SceneManager.h"

#include "framework/tasks/TaskContext.h"
#include "game/game/GameFrame.h"

namespace Brim::Task {

using Tamberlo::DTL::CRefPtr;

CSceneManager::CSceneManager(const CRefPtr<CSceneFactory>& factory) : m_factory(factory) {}

CSceneManager::~CSceneManager() {
    for (auto& entry : m_stack) entry.Release();
    m_stack.clear();
    m_factory.Release();
    setParent(CRefPtr<ITaskList>());
}

void CSceneManager::CallScene(int id, bool keep) {
    m_pendingId = id;
    setState(keep ? SCENE_CMD_CALL_KEEP : SCENE_CMD_CALL);
}

void CSceneManager::JumpScene(int id) {
    m_pendingId = id;
    setState(SCENE_CMD_JUMP);
}

int CSceneManager::getCurrentSceneId() const {
    return m_stack.empty() ? -1 : m_stack.back()->id;
}

CRefPtr<ITaskList> CSceneManager::getCurrentScene() const {
    return m_stack.empty() ? CRefPtr<ITaskList>() : m_stack.back()->scene;
}

void CSceneManager::OnExit(CTaskContext& context) {
    context.gameFrame->RequestClose();
}

void CSceneManager::PushScene(int id, CTaskContext& context) {
    // The entry is pushed even when no scene could be made, so the id stays on the stack for
    // getCurrentSceneId and for a later return.
    CRefPtr<SSceneEntry> entry(new SSceneEntry);
    entry->id = id;
    if (!m_factory.IsNull()) entry->scene = m_factory->CreateScene(id);
    if (!entry->scene.IsNull()) {
        // A local share keeps the scene alive through its set-up.
        CRefPtr<ITaskList> scene = entry->scene;
        scene->setOwner(CRefPtr<CSceneManager>(this, false));
        scene->setParent(getParent());
        // OnInit runs before the push, so during it getCurrentSceneId still answers the scene
        // below.
        scene->OnInit(context);
    }
    m_stack.push_back(entry);
}

void CSceneManager::PopScene() {
    if (m_stack.empty()) return;
    CRefPtr<SSceneEntry> entry = m_stack.back();
    m_stack.pop_back();
    entry.Release();
}

void CSceneManager::CarryOut(int command, int id, CTaskContext& context) {
    switch (command) {
    case SCENE_CMD_CALL:
        // The caller's object goes; its entry keeps the id for the return.
        if (!m_stack.empty()) m_stack.back()->scene.Release();
        PushScene(id, context);
        break;
    case SCENE_CMD_CALL_KEEP:
        PushScene(id, context);
        break;
    case SCENE_CMD_RETURN: {
        // Taken before the pop, so the id handed to OnReturn is that of the scene leaving.
        const int prev = getCurrentSceneId();
        PopScene();
        if (m_stack.empty()) {
            OnExit(context);
            break;
        }
        // A caller whose object SCENE_CMD_CALL released is made anew from its id, and runs OnInit
        // again, before it hears OnReturn. Example: returning from [TITLE, STAGE (released), ED]
        // gives prev 5, a new STAGE scene, then OnReturn(5).
        if (m_stack.back()->scene.IsNull()) {
            const int below = m_stack.back()->id;
            PopScene();
            PushScene(below, context);
        }
        CRefPtr<ITaskList> top = m_stack.back()->scene;
        if (!top.IsNull()) top->OnReturn(prev, context);
        break;
    }
    case SCENE_CMD_JUMP:
        // On an empty stack only the push happens.
        PopScene();
        PushScene(id, context);
        break;
    case SCENE_CMD_EXIT:
        OnExit(context);
        break;
    default:
        break;
    }
}

void CSceneManager::RunTop(CTaskContext& context) {
    if (m_stack.empty()) return;
    CRefPtr<ITaskList> top = m_stack.back()->scene;
    if (!top.IsNull()) top->Run(context);
}

void CSceneManager::OnMove(CTaskContext& context) {
    for (int carried = 0; carried < kMaxCommandsPerMove; ++carried) {
        const int command = getState();
        // Cleared before carrying out, so a command set during OnInit or during the top's run is
        // seen as the next one rather than lost.
        setState(SCENE_CMD_NONE);
        CarryOut(command, m_pendingId, context);
        // Runs even after SCENE_CMD_NONE, the usual case with nothing pending, so a scene pushed
        // by a command moves in the same update.
        RunTop(context);
        if (getState() == SCENE_CMD_NONE) break;
    }
}

void CSceneManager::OnDraw(CTaskContext& context) {
    RunTop(context);
}

} // namespace Brim::Task
