// The first scene: the "LOGO" widget faded in from black, held for 60 updates, faded to white,
// then the jump to the title.
#pragma once

#include "game/game/PageScene.h"

namespace ArcBolt::Game {

class CLogoScene : public CPageScene {
public:
    static constexpr int kShowUpdates = 60;
    static constexpr int kFadeUpdates = 60;

    CLogoScene() : CPageScene(kFadeUpdates) {}

    // Loads the interface file of the config id "LOGO", shows its "LOGO" widget and covers
    // the screen at once.
    void OnInit(Brim::Task::CTaskContext& context) override;
    void OnMove(Brim::Task::CTaskContext& context) override;
    // A scene above returned: straight on to the title.
    void OnReturn(int id, Brim::Task::CTaskContext& context) override;

    int getFrameCount() const { return m_frames; }

private:
    int m_frames = 0;
};

} // namespace ArcBolt::Game
