// The game's main routine: initialisation and the frame loop on the application thread.
#pragma once

#include "engine/base/AppRoutine.h"
#include "game/game/GameKeyMapper.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace ArcBolt::Game {

class CGameFrame : public Tamberlo::CAppRoutine {
public:
    static constexpr int kFramesPerSecond = 60;
    static constexpr int kWidth = 800;
    static constexpr int kHeight = 600;

    // Runs the frame loop until the application is asked to stop: pump, the update pass
    // while the window is active, the draw pass every frame, then the frame wait.
    int Main() override;
    // Sends the window a close request, which asks the quit question.
    virtual void RequestClose();

    // The virtual keys; null outside Main.
    CGameKeyMapper* GetInput() { return m_input.get(); }

protected:
    // One frame's update pass: the keys are read, and Escape asks the quit question.
    virtual void UpdatePass();
    // One frame's draw pass: the cleared back picture is shown in the window.
    virtual void DrawPass();

private:
    std::unique_ptr<CGameKeyMapper> m_input;
    // The frame's picture, 32-bit pixels, black.
    std::vector<std::uint32_t> m_backPicture;
};

} // namespace ArcBolt::Game
