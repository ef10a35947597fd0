#include "game/game/GameSceneBase.h"

namespace ArcBolt::Game {

void CGameSceneBase::Run(Brim::Task::CTaskContext& context) {
    m_context.passFlag = context.passFlag;
    if (context.passFlag) {
        OnMove(context);
        moveTasks(m_context);
    } else {
        drawTasks(m_context);
    }
}

void CGameSceneBase::moveTasks(Brim::Task::CTaskContext& context) { RunChildrenForMove(context); }

void CGameSceneBase::attachContext(Brim::Task::CTaskContext& context) {
    m_context.gameFrame = context.gameFrame;
    m_context.drawTarget = context.drawTarget;
    m_context.musicPlayer = context.musicPlayer;
    m_context.input = context.input;
    m_context.musicControl = context.musicControl;
    m_context.soundEffects = context.soundEffects;
    m_context.container = this;
    m_context.ownerScene = Tamberlo::DTL::CRefPtr<Brim::Task::ITaskList>(this, false);
}

} // namespace ArcBolt::Game
