#include "game/game/EndingScene.h"

#include "framework/definition/ConfigTable.h"
#include "framework/fade/ScreenFade.h"
#include "framework/interface/InterfaceDB.h"
#include "framework/scenes/SceneManager.h"
#include "game/game/GameFrame.h"
#include "game/game/GameInput.h"

namespace ArcBolt::Game {

using Brim::Task::CTaskContext;

namespace {

Brim::Movie::CScreenFade* Fade(CTaskContext& context) {
    return context.gameFrame.IsNull() ? nullptr : context.gameFrame->GetScreenFade();
}

void GuardKeys(CTaskContext& context, bool guard) {
    if (!context.input) return;
    context.input->guard = guard;
    context.input->ResetKeys();
}

bool Held(CTaskContext& context, int key) {
    return context.input && context.input->GetKeyState(key) == CGameInput::KEY_HOLD;
}

} // namespace

void CEndingScene::OnInit(CTaskContext& context) {
    attachContext(context);
    getInterfaceDB().Load(Brim::Movie::GetConfigSrc("ED"));
    if (Brim::Task::ITaskBase* page = getInterfaceDB().Create("ED_GUI"))
        Brim::Task::AddTask(this, page, 0, true);
    if (auto* fade = Fade(context)) {
        fade->SetNotify(BindHandle(this, &CEndingScene::OnFadeEnd));
        fade->FadeOut(1);
    }
    setState(kCovering);
}

void CEndingScene::OnMove(CTaskContext& context) {
    switch (getState()) {
    case kShowing:
        if (Held(context, VKEY_ATTACK) || Held(context, VKEY_JUMP)) {
            GuardKeys(context, true);
            if (auto* fade = Fade(context)) fade->FadeOut(kFadeOutFrames);
            setState(kFadingOut);
        }
        break;
    case kLeaving:
        if (!getOwner().IsNull()) getOwner()->JumpScene(Brim::Task::SCENE_ID_TITLE);
        break;
    default:
        break;
    }
}

void CEndingScene::OnFadeEnd(CTaskContext& context) {
    switch (getState()) {
    case kCovering:
        if (auto* fade = Fade(context)) fade->FadeIn(kFadeInFrames);
        setState(kFadingIn);
        break;
    case kFadingIn:
        GuardKeys(context, false);
        setState(kShowing);
        break;
    case kFadingOut:
        setState(kLeaving);
        break;
    default:
        break;
    }
}

} // namespace ArcBolt::Game
