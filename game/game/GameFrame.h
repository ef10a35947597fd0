// The game's main routine: initialisation and the frame loop on the application thread.
#pragma once

#include "engine/base/AppRoutine.h"
#include "engine/base/RefPtr.h"
#include "engine/graphics/FastDraw.h"
#include "engine/sound/SoundCache.h"
#include "game/game/GameKeyMapper.h"

#include <memory>

namespace ArcBolt::Game {

class CGameFrame : public Tamberlo::CAppRoutine {
public:
    static constexpr int kFramesPerSecond = 60;
    static constexpr int kWidth = 800;
    static constexpr int kHeight = 600;
    // The window icon, looked up through the file layer.
    static constexpr const char* kIconFile = "IDI_ICON1.bmp";

    // Makes the screen (windowed, 800 x 600, 32 bits), then runs the frame loop until the
    // application is asked to stop: pump, the update pass while the window is active, the
    // draw pass every frame, the sound effects' frame step, then the frame wait.
    int Main() override;
    // Sends the window a close request, which asks the quit question.
    void RequestClose();
    // Switches between windowed and full screen.
    void ToggleFullScreen();

    // The virtual keys; null outside Main.
    CGameKeyMapper* GetInput() { return m_input.get(); }
    // The screen; null outside Main.
    Tamberlo::CFastDraw* GetScreen() { return m_screen.GetPointer(); }
    // The sound effects, stepped once a frame after the present.
    Tamberlo::CSoundCache& GetSoundEffects() { return m_soundEffects; }

protected:
    // One frame's update pass: the keys are read, Escape asks the quit question and F4
    // switches full screen.
    virtual void UpdatePass();
    // One frame's draw pass: the back plane is cleared, drawn (DrawFrame) and presented.
    virtual void DrawPass();
    // Draws the frame into the back plane (nothing yet).
    virtual void DrawFrame(Tamberlo::CFastPlane*) {}

private:
    std::unique_ptr<CGameKeyMapper> m_input;
    Tamberlo::DTL::CRefPtr<Tamberlo::CFastDraw> m_screen;
    Tamberlo::CSoundCache m_soundEffects;
};

} // namespace ArcBolt::Game
