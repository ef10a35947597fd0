// The game's main routine: initialisation and the frame loop on the application thread.
#pragma once

#include "engine/base/AppRoutine.h"
#include "game/game/GameKeyMapper.h"

#include <memory>

namespace ArcBolt::Game {

class CGameFrame : public Tamberlo::CAppRoutine {
public:
    static constexpr int kFramesPerSecond = 60;

    // Runs the frame loop until the application is asked to stop: pump, the update pass
    // while the window is active, the draw pass every frame, then the frame wait.
    int Main() override;
    // Sends the window a close request, which asks the quit question.
    void RequestClose();

    // The virtual keys; null outside Main.
    CGameKeyMapper* GetInput() { return m_input.get(); }

protected:
    // One frame's update pass: the keys are read, and Escape asks the quit question.
    virtual void UpdatePass();
    // One frame's draw pass.
    virtual void DrawPass() {}

private:
    std::unique_ptr<CGameKeyMapper> m_input;
};

} // namespace ArcBolt::Game
