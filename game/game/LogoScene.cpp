#include "game/game/LogoScene.h"

#include "framework/definition/ConfigTable.h"
#include "framework/fade/ScreenFade.h"
#include "framework/interface/InterfaceDB.h"
#include "framework/scenes/SceneManager.h"
#include "framework/tasks/TaskContext.h"
#include "game/game/GameFrame.h"
#include "game/game/GameInput.h"

namespace ArcBolt::Game {

using Brim::Task::CTaskContext;

namespace {

Brim::Movie::CScreenFade* Fade(CTaskContext& context) {
    return context.gameFrame.IsNull() ? nullptr : context.gameFrame->GetScreenFade();
}

// Guards or frees the keys, and forgets their states either way.
void GuardKeys(CTaskContext& context, bool guard) {
    if (!context.input) return;
    context.input->guard = guard;
    context.input->ResetKeys();
}

} // namespace

void CLogoScene::OnInit(CTaskContext& context) {
    attachContext(context);
    getInterfaceDB().Load(Brim::Movie::GetConfigSrc("LOGO"));
    if (Brim::Task::ITaskBase* logo = getInterfaceDB().Create("LOGO"))
        Brim::Task::AddTask(this, logo, 0, true);
    m_frames = 0;
    if (auto* fade = Fade(context)) {
        fade->SetNotify(BindHandle(this, &CLogoScene::OnFadeEnd));
        fade->FadeOut(1);
    }
    setState(kCovering);
}

void CLogoScene::OnFadeEnd(CTaskContext& context) {
    switch (getState()) {
    case kCovering:
        if (auto* fade = Fade(context)) fade->FadeIn(kFadeUpdates);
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

void CLogoScene::OnMove(CTaskContext& context) {
    switch (getState()) {
    case kShowing:
        if (++m_frames >= kShowUpdates) {
            GuardKeys(context, true);
            if (auto* fade = Fade(context)) {
                fade->SetColor(0xFFFFFF);
                fade->FadeOut(kFadeUpdates);
            }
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

void CLogoScene::OnReturn(int, CTaskContext&) {
    setState(kLeaving);
}

} // namespace ArcBolt::Game
