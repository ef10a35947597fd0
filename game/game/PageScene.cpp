/*
 * Steps a page scene through its phases on the screen fade's end notifications. ShowPage covers
 * the screen with a one-step fade. OnFadeEnd then starts the fade-in and frees the keys when that
 * ends. Close guards the keys and fades out. LeaveWhenDone, called on each update, asks for the
 * jump once the fade-out has ended. Without a game frame no fade runs, so the phase stays where
 * ShowPage or Close set it.
 */
#include "game/game/PageScene.h"

#include "framework/fade/ScreenFade.h"
#include "framework/interface/InterfaceDB.h"
#include "framework/scenes/SceneManager.h"
#include "game/game/GameFrame.h"
#include "game/game/GameInput.h"

namespace ArcBolt::Game {

using Brim::Task::CTaskContext;

Brim::Movie::CScreenFade* ScreenFadeOf(CTaskContext& context) {
    return context.gameFrame.IsNull() ? nullptr : context.gameFrame->GetScreenFade();
}

void GuardKeys(CTaskContext& context, bool guard) {
    if (!context.input) return;
    context.input->guard = guard;
    context.input->ResetKeys();
}

void CPageScene::ShowPage(CTaskContext& context, const char* configId, const char* widget) {
    attachContext(context);
    getInterfaceDB().LoadConfigFile(configId);
    if (Brim::Task::ITaskBase* page = getInterfaceDB().Create(widget))
        Brim::Task::AddTask(this, page, 0, true);
    if (auto* fade = ScreenFadeOf(context)) {
        fade->SetNotify(BindHandle(this, &CPageScene::OnFadeEnd));
        fade->FadeOut(1);
    }
    setState(kCovering);
}

void CPageScene::OnFadeEnd(CTaskContext& context) {
    switch (getState()) {
    case kCovering:
        // The fade-in length is the constructor's value, 60 updates for the logo.
        if (auto* fade = ScreenFadeOf(context)) fade->FadeIn(m_fadeInFrames);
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

void CPageScene::Close(CTaskContext& context, int frames, int colour) {
    GuardKeys(context, true);
    if (auto* fade = ScreenFadeOf(context)) {
        // A negative colour keeps the fade's current colour.
        if (colour >= 0) fade->SetColor(static_cast<std::uint32_t>(colour));
        fade->FadeOut(frames);
    }
    setState(kFadingOut);
}

void CPageScene::LeaveWhenDone() {
    if (getState() == kLeaving && !getOwner().IsNull())
        getOwner()->JumpScene(Brim::Task::SCENE_ID_TITLE);
}

} // namespace ArcBolt::Game
