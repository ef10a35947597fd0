// The ending: the "ED_GUI" page of the interface definitions of "ED" between a fade-in and a
// fade-out; the attack or jump key held (two updates down) ends it, and the title follows.
#pragma once

#include "game/game/PageScene.h"

namespace ArcBolt::Game {

class CEndingScene : public CPageScene {
public:
    static constexpr int kFadeInFrames = 30;
    static constexpr int kFadeOutFrames = 20;

    CEndingScene() : CPageScene(kFadeInFrames) {}

    void OnInit(Brim::Task::CTaskContext& context) override;
    void OnMove(Brim::Task::CTaskContext& context) override;
};

} // namespace ArcBolt::Game
