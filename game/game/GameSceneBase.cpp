/*
 * Runs the scene's tasks through its own game context, and leaves the pass order, child runs and
 * context sharing to base-class helpers.
 */
#include "game/game/GameSceneBase.h"

namespace ArcBolt::Game {

void CGameSceneBase::Run(Brim::Task::CTaskContext& context) {
    RunWithOwnContext(context, m_context);
}

void CGameSceneBase::moveTasks(Brim::Task::CTaskContext& context) { RunChildrenForMove(context); }

void CGameSceneBase::attachContext(Brim::Task::CTaskContext& context) {
    ShareContext(context, m_context);
}

} // namespace ArcBolt::Game
