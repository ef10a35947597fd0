/*
 * Shows the ending page and closes it with a fade-out once attack or jump is held while the page
 * is showing.
 */
#include "game/game/EndingScene.h"

#include "game/game/GameInput.h"

namespace ArcBolt::Game {

using Brim::Task::CTaskContext;

namespace {

bool Held(CTaskContext& context, int key) {
    // A context without an input object counts as no key held.
    return context.input && context.input->GetKeyState(key) == CGameInput::KEY_HOLD;
}

} // namespace

void CEndingScene::OnInit(CTaskContext& context) {
    ShowPage(context, "ED", "ED_GUI");
}

void CEndingScene::OnMove(CTaskContext& context) {
    if (getState() == kShowing && (Held(context, VKEY_ATTACK) || Held(context, VKEY_JUMP)))
        Close(context, kFadeOutFrames);
    // Runs on every move, not only after Close.
    LeaveWhenDone();
}

} // namespace ArcBolt::Game
