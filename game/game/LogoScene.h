// The first scene: the "LOGO" widget faded in from black, held for 60 updates, faded to white,
// then the jump to the title.
#pragma once

#include "framework/scenes/SceneBase.h"

namespace ArcBolt::Game {

class CLogoScene : public Brim::Task::CContextScene {
public:
    enum EPhase {
        kCovering = 0, // a one-step fade to opaque runs
        kShowing = 1,  // counting updates
        kFadingIn = 2,
        kFadingOut = 3, // to white
        kLeaving = 4,   // the jump is asked for at the next update
    };
    static constexpr int kShowUpdates = 60;
    static constexpr int kFadeUpdates = 60;

    // Loads the interface file of the config id "LOGO", shows its "LOGO" widget and covers
    // the screen at once.
    void OnInit(Brim::Task::CTaskContext& context) override;
    void OnMove(Brim::Task::CTaskContext& context) override;
    // A scene above returned: straight on to the title.
    void OnReturn(int id, Brim::Task::CTaskContext& context) override;
    // Called by the screen fade when a fade ends.
    void OnFadeEnd(Brim::Task::CTaskContext& context);

    int getFrameCount() const { return m_frames; }

private:
    int m_frames = 0;
};

} // namespace ArcBolt::Game
