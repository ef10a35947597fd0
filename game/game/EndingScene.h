// The ending: the "ED_GUI" page of the interface definitions of "ED" between a fade-in and a
// fade-out; the attack or jump key held (two updates down) ends it, and the title follows.
#pragma once

#include "framework/scenes/SceneBase.h"

namespace ArcBolt::Game {

class CEndingScene : public Brim::Task::CContextScene {
public:
    enum EState {
        kCovering = 0, // a one-step fade to opaque runs
        kShowing = 1,  // waiting for the key
        kFadingIn = 2,
        kFadingOut = 3,
        kLeaving = 4, // the jump is asked for at the next update
    };
    static constexpr int kFadeInFrames = 30;
    static constexpr int kFadeOutFrames = 20;

    void OnInit(Brim::Task::CTaskContext& context) override;
    void OnMove(Brim::Task::CTaskContext& context) override;
    // Called by the screen fade when a fade ends.
    void OnFadeEnd(Brim::Task::CTaskContext& context);
};

} // namespace ArcBolt::Game
