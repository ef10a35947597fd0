// A scene whose tasks run with a game context of their own instead of a plain task context.
#pragma once

#include "framework/scenes/SceneBase.h"
#include "game/game/GameContext.h"

namespace ArcBolt::Game {

class CGameSceneBase : public Brim::Task::CSceneBase {
public:
    CGameSceneBase() = default;

    // Takes the outer pass flag; update pass: OnMove with the outer context, then the
    // children with the own one; draw pass: the children with the own one.
    void Run(Brim::Task::CTaskContext& context) override;
    // The children in order; a child that asked through the scene's requests leaves after
    // its run.
    void moveTasks(Brim::Task::CTaskContext& context) override;
    // Shares the outer context's game frame, draw target, music player, input and sound
    // controls; the own
    // context's container and owner scene become this scene.
    virtual void attachContext(Brim::Task::CTaskContext& context);

    CGameContext& getContext() { return m_context; }

protected:
    CGameContext m_context;
};

} // namespace ArcBolt::Game
