/*
 * Shows the logo page, counts updates only while it is showing and starts the white closing fade
 * at the sixtieth; the page base then leaves for the title.
 */
#include "game/game/LogoScene.h"

namespace ArcBolt::Game {

using Brim::Task::CTaskContext;

void CLogoScene::OnInit(CTaskContext& context) {
    m_frames = 0;
    ShowPage(context, "LOGO", "LOGO");
}

void CLogoScene::OnMove(CTaskContext& context) {
    if (getState() == kShowing && ++m_frames >= kShowUpdates)
        Close(context, kFadeUpdates, 0xFFFFFF);
    LeaveWhenDone();
}

void CLogoScene::OnReturn(int, CTaskContext&) {
    setState(kLeaving);
}

} // namespace ArcBolt::Game
