// A scene that shows one page between a fade-in and a closing fade, then leaves for the title
// (the logo and the ending). The screen is covered at once when the page is shown.
#pragma once

#include "framework/scenes/SceneBase.h"

namespace Brim::Movie {
class CScreenFade;
}

namespace ArcBolt::Game {

// The context's game frame's screen fade; null without a game frame.
Brim::Movie::CScreenFade* ScreenFadeOf(Brim::Task::CTaskContext& context);
// Guards or frees the context's input, and forgets its key states either way.
void GuardKeys(Brim::Task::CTaskContext& context, bool guard);

class CPageScene : public Brim::Task::CContextScene {
public:
    enum EPhase {
        kCovering = 0, // a one-step fade to opaque runs
        kShowing = 1,
        kFadingIn = 2,
        kFadingOut = 3,
        kLeaving = 4, // the jump is asked for at the next update
    };

    explicit CPageScene(int fadeInFrames) : m_fadeInFrames(fadeInFrames) {}

    // Called by the screen fade when a fade ends: covered → fading in → showing (keys
    // freed); fading out → leaving.
    void OnFadeEnd(Brim::Task::CTaskContext& context);

protected:
    // Loads the interface file of the config id, adds its widget (when it has one) at
    // priority 0 and covers the screen at once.
    void ShowPage(Brim::Task::CTaskContext& context, const char* configId, const char* widget);
    // Guards the keys and starts the closing fade, in colour when it is not negative.
    void Close(Brim::Task::CTaskContext& context, int frames, int colour = -1);
    // In the leaving phase: the jump to the title.
    void LeaveWhenDone();

private:
    int m_fadeInFrames;
};

} // namespace ArcBolt::Game
