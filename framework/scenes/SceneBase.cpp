#include "framework/scenes/SceneBase.h"

#include "framework/interface/InterfaceDB.h"

namespace Brim::Task {

CSceneBase::CSceneBase() : m_interfaceDB(std::make_unique<ArcBolt::GUI::CInterfaceDB>()) {}

CSceneBase::~CSceneBase() {
    for (CTaskHandle& handle : m_handles) handle.Clear();
    m_interfaceDB.reset();
}

void CContextScene::Run(CTaskContext& context) {
    m_context.passFlag = context.passFlag;
    if (context.passFlag) {
        OnMove(context);
        moveTasks(m_context);
    } else {
        drawTasks(m_context);
    }
}

void CContextScene::moveTasks(CTaskContext& context) {
    RunChildrenForMove(context);
}

void CContextScene::attachContext(CTaskContext& context) {
    m_context.gameFrame = context.gameFrame;
    m_context.drawTarget = context.drawTarget;
    m_context.musicPlayer = context.musicPlayer;
    m_context.input = context.input;
    m_context.musicControl = context.musicControl;
    m_context.soundEffects = context.soundEffects;
    m_context.container = this;
    m_context.ownerScene = Tamberlo::DTL::CRefPtr<ITaskList>(this, false);
}

} // namespace Brim::Task
