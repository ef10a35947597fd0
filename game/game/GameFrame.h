// The game's main routine: initialisation and the frame loop on the application thread.
#pragma once

#include "engine/base/AppRoutine.h"
#include "engine/base/RefPtr.h"
#include "engine/graphics/FastDraw.h"
#include "engine/sound/SoundCache.h"
#include "game/game/GameKeyMapper.h"

#include <memory>

namespace Brim::Task {
class CTaskContext;
class CSceneManager;
class CSceneFactory;
} // namespace Brim::Task
namespace Brim::Movie {
class CScreenFade;
}

namespace ArcBolt::Game {

class CGameFrame : public Tamberlo::CAppRoutine {
public:
    static constexpr int kFramesPerSecond = 60;
    static constexpr int kWidth = 800;
    static constexpr int kHeight = 600;
    // The window icon, looked up through the file layer.
    static constexpr const char* kIconFile = "IDI_ICON1.bmp";

    CGameFrame();
    ~CGameFrame() override;

    // Makes the screen (windowed, 800 x 600, 32 bits), the task context, the screen fade and
    // the scene manager (asked to jump to the logo scene), then runs the frame loop until the
    // application is asked to stop: pump, the update pass while the window is active, the
    // draw pass every frame, the sound effects' frame step, then the frame wait.
    int Main() override;
    // Sends the window a close request, which asks the quit question.
    virtual void RequestClose();
    // Switches between windowed and full screen.
    void ToggleFullScreen();

    // The virtual keys; null outside Main.
    CGameKeyMapper* GetInput() { return m_input.get(); }
    // The screen; null outside Main.
    Tamberlo::CFastDraw* GetScreen() { return m_screen.GetPointer(); }
    // The sound effects, stepped once a frame after the present.
    Tamberlo::CSoundCache& GetSoundEffects() { return m_soundEffects; }
    // Null outside Main.
    Brim::Movie::CScreenFade* GetScreenFade() { return m_fade.get(); }
    Brim::Task::CSceneManager* GetSceneManager() { return m_sceneManager.get(); }
    Brim::Task::CTaskContext* GetTaskContext() { return m_context.get(); }

protected:
    // The scene factory handed to the scene manager: the game's own.
    virtual Tamberlo::DTL::CRefPtr<Brim::Task::CSceneFactory> CreateSceneFactory();
    // One frame's update pass: the keys are read, Escape asks the quit question and F4
    // switches full screen; then the scene manager and the screen fade move.
    virtual void UpdatePass();
    // One frame's draw pass: the back plane is cleared, drawn (DrawFrame) and presented.
    virtual void DrawPass();
    // Draws the frame into the back plane: the scene manager, then the screen fade.
    virtual void DrawFrame(Tamberlo::CFastPlane* back);

private:
    void CreateTaskObjects();
    void DestroyTaskObjects();

    std::unique_ptr<CGameKeyMapper> m_input;
    Tamberlo::DTL::CRefPtr<Tamberlo::CFastDraw> m_screen;
    Tamberlo::CSoundCache m_soundEffects;
    // A holder of the screen's back plane that does not own it: the draw target.
    Tamberlo::DTL::CRefPtr<Tamberlo::IPlane> m_backPlane;
    std::unique_ptr<Brim::Task::CTaskContext> m_context;
    std::unique_ptr<Brim::Movie::CScreenFade> m_fade;
    std::unique_ptr<Brim::Task::CSceneManager> m_sceneManager;
};

} // namespace ArcBolt::Game
