/*
 * Scenes that run their tasks in a context of their own. ShareContext copies the outer context's
 * frame, drawing target, music, input and sound members into the scene's context and marks the
 * scene as container and owning scene. RunWithOwnContext then copies the pass flag and, per pass,
 * moves or draws the scene's tasks with that context. CContextScene holds the context in
 * m_context, so attachContext must fill it before Run is useful.
 */
#include "framework/scenes/SceneBase.h"

#include "framework/interface/InterfaceDB.h"

namespace Brim::Task {

CSceneBase::CSceneBase() : m_interfaceDB(std::make_unique<ArcBolt::GUI::CInterfaceDB>()) {}

CSceneBase::~CSceneBase() {
    // Handles are cleared before the interface database is released.
    for (CTaskHandle& handle : m_handles) handle.Clear();
    m_interfaceDB.reset();
}

void CSceneBase::RunWithOwnContext(CTaskContext& outer, CTaskContext& own) {
    own.passFlag = outer.passFlag;
    // On a move pass the scene's own OnMove runs with the outer context before its tasks move with
    // the own one; a draw pass only draws.
    if (outer.passFlag) {
        OnMove(outer);
        moveTasks(own);
    } else {
        drawTasks(own);
    }
}

void CSceneBase::ShareContext(CTaskContext& outer, CTaskContext& own) {
    own.gameFrame = outer.gameFrame;
    own.drawTarget = outer.drawTarget;
    own.musicPlayer = outer.musicPlayer;
    own.input = outer.input;
    own.musicControl = outer.musicControl;
    own.soundEffects = outer.soundEffects;
    own.container = this;
    own.ownerScene = Tamberlo::DTL::CRefPtr<ITaskList>(this, false);
}

void CContextScene::Run(CTaskContext& context) { RunWithOwnContext(context, m_context); }

void CContextScene::moveTasks(CTaskContext& context) {
    // Each move pass runs the scene's children with the scene's own context.
    RunChildrenForMove(context);
}

void CContextScene::attachContext(CTaskContext& context) { ShareContext(context, m_context); }

} // namespace Brim::Task
