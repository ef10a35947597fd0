// The game's main routine: initialisation and the frame loop on the application thread.
#pragma once

#include "engine/base/AppRoutine.h"

namespace ArcBolt::Game {

class CGameFrame : public Tamberlo::CAppRoutine {
public:
    static constexpr int kFramesPerSecond = 60;

    // Runs the frame loop until the application is asked to stop: pump, the update pass
    // while the window is active, the draw pass every frame, then the frame wait.
    int Main() override;
    // Sends the window a close request, which asks the quit question.
    void RequestClose();

    int GetUpdateCount() const { return m_updateCount; }
    int GetDrawCount() const { return m_drawCount; }

protected:
    // One frame's update pass (input, scenes, fades) and draw pass.
    virtual void UpdatePass() { ++m_updateCount; }
    virtual void DrawPass() { ++m_drawCount; }

private:
    int m_updateCount = 0;
    int m_drawCount = 0;
};

} // namespace ArcBolt::Game
