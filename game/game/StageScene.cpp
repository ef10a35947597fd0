/*
 * Runs one stage as a scene. OnInit links the context, builds the GUI and the hit check, loads the
 * stage script if none was set, calls its three init callbacks and starts a fade-in. Run splits
 * each frame into an update pass and a draw pass; the update pass runs the hit check, the state
 * machine, the draw list, the action layer, the GUI layer and the pause window, while the draw
 * pass skips the action layer and the hit check. The state goes from fading in to running at the
 * fade end, between running and paused on the pause key, and to finishing when the script's fiber
 * ends the stage. The end of the closing or to-title fade picks the next scene.
 */
#include "game/game/StageScene.h"

#include "framework/fade/ScreenFade.h"
#include "framework/interface/InterfaceDB.h"
#include "framework/movie/MovieClip.h"
#include "framework/movie/SymbolDB.h"
#include "framework/scenes/SceneManager.h"
#include "game/action/Action.h"
#include "game/game/GameFrame.h"
#include "game/game/GameInput.h"
#include "game/game/SymbolDBLibrary.h"
#include "game/gui/HpGage.h"
#include "game/gui/PauseWindow.h"
#include "game/gui/TextWindow.h"
#include "game/hit/HitCheckTask.h"

namespace ArcBolt::Game {

namespace {

// Null when the context has no game frame, so every fade call here checks for it.
Brim::Movie::CScreenFade* Fade(Brim::Task::CTaskContext& context) {
    return context.gameFrame.IsNull() ? nullptr : context.gameFrame->GetScreenFade();
}

// Sets the input's guard flag and resets the key states, so no key state carries over the switch;
// without input it does nothing.
void SetGuard(Brim::Task::CTaskContext& context, bool guard) {
    if (!context.input)
        return;
    context.input->guard = guard;
    context.input->ResetKeys();
}

} // namespace

CStageScene::CStageScene(IStageScenario* scenario) : m_scenario(scenario) {}

CStageScene::~CStageScene() {
    clear(false);
    m_hitCheck.reset();
    // The layers let go of the actors' holders now; owned symbols go with them below.
    m_leftGage = m_rightGage = nullptr;
    m_textWindow = nullptr;
    m_pause.reset();
    // The ready-fight clip and the curtains are taken out of the GUI layer before they are
    // deleted, so the layer is never left holding a deleted task.
    HideReadyFight();
    delete m_readyFight;
    m_readyFight = nullptr;
    for (auto*& curtain : m_curtains) {
        HideGuiMember(curtain, kCurtainPriority);
        delete curtain;
        curtain = nullptr;
    }
    CollectGarbage();
    m_guiLayer.clear(true);
    m_script.reset();
    // The context drops its pointers to this scene and to m_keys, both of which die with the
    // scene.
    m_context.SetStageHooks(nullptr);
    m_context.SetKeys(nullptr);
}

void CStageScene::CollectGarbage() {
    if (m_scenario)
        m_scenario->CollectGarbage();
}

// Builds the GUI from the STAGE_GUI interface definitions. The left gauge gets side 0 and the
// right gauge side 1, and the three clips come from the interface's symbol store by name. SetGui,
// SetPauseWindow and SetClips then take the pieces over.
void CStageScene::BuildGui() {
    GUI::CInterfaceDB& db = getInterfaceDB();
    db.LoadConfigFile("STAGE_GUI");
    auto* left = new GUI::CHpGage;
    left->SetWidget(db.Create("HP_GAGE_L"), 0);
    auto* right = new GUI::CHpGage;
    right->SetWidget(db.Create("HP_GAGE_R"), 1);
    auto* text = new GUI::CTextWindow;
    text->SetWidget(db.Create("TEXT_WINDOW"));
    SetGui(left, right, text);
    auto* pause = new GUI::CPauseWindow;
    pause->OnInit(m_context);
    SetPauseWindow(pause);
    auto& symbols = db.GetSymbolDB();
    SetClips(symbols.CreateSymbolByName("READY_FIGHT"),
             symbols.CreateSymbolByName("BACK_MAKU_CLOSE"),
             symbols.CreateSymbolByName("BACK_MAKU_OPEN"));
}

// The gauges and the text window get GUI-layer priorities 0, 1 and 2. These stay apart from the
// ready-fight clip's 3 and the curtains' 4, which HideGuiMember and HideCurtain rely on to find
// their members.
void CStageScene::SetGui(GUI::CHpGage* left, GUI::CHpGage* right, GUI::CTextWindow* text) {
    m_leftGage = left;
    m_rightGage = right;
    m_textWindow = text;
    if (left)
        Brim::Task::AddTask(&m_guiLayer, left, 0, true);
    if (right)
        Brim::Task::AddTask(&m_guiLayer, right, 1, true);
    if (text) {
        Brim::Task::AddTask(&m_guiLayer, text, 2, true);
        text->visible(false);
    }
}

// The pause window is kept out of the GUI layer and run on its own by Run. It starts disabled and
// hidden until the pause key opens it.
void CStageScene::SetPauseWindow(GUI::CPauseWindow* pause) {
    m_pause.reset(pause);
    if (pause) {
        pause->valid(false);
        pause->visible(false);
    }
}

void CStageScene::SetClips(Brim::Task::ITaskBase* readyFight, Brim::Task::ITaskBase* closing,
                           Brim::Task::ITaskBase* opening) {
    // Clips play once.
    for (Brim::Task::ITaskBase* clip : {readyFight, closing, opening}) {
        if (auto* movie = dynamic_cast<Brim::Movie::CMovieClip*>(clip))
            movie->loop(false);
    }
    // The clips are not added to any layer here; ShowReadyFight and ShowCurtain add them on
    // demand.
    m_readyFight = readyFight;
    m_curtains[0] = closing;
    m_curtains[1] = opening;
}

void CStageScene::ConnectWorld(Brim::Task::CTaskContext& context) {
    if (!context.gameFrame.IsNull() && context.gameFrame->GetServices())
        m_context.SetServices(context.gameFrame->GetServices());
    if (m_scenario && m_scenario->GetActionScriptLoader())
        m_context.SetScriptLoader(m_scenario->GetActionScriptLoader());
    if (!m_context.GetSymbolLibrary())
        m_context.SetSymbolLibraries(std::make_unique<CSymbolDBLibrary>(),
                                     std::make_unique<CSymbolDBLibrary>());
}

void CStageScene::SetStageScript(std::unique_ptr<IStageScript> script) {
    m_script = std::move(script);
}

void CStageScene::OnInit(Brim::Task::CTaskContext& context) {
    CollectGarbage();
    attachContext(context);
    ConnectWorld(context);
    m_keys.SetInput(context.input);
    // The keys and the stage hooks are set on m_context before the pause window's OnInit and the
    // script callbacks, since both receive m_context.
    m_context.SetKeys(&m_keys);
    m_context.SetStageHooks(this);
    BuildGui();
    m_hitCheck = std::make_unique<Hit::CHitCheckTask>();
    m_hitCheck->SetContext(&m_context);
    // A script given through SetStageScript is kept. Otherwise the scenario loads the current
    // stage's file, which may yield null and leave the stage without callbacks.
    if (m_scenario && !m_script)
        m_script = m_scenario->LoadStageScript(m_scenario->GetCurStageFileName());
    if (m_script) {
        m_script->Call("OnLandInit", m_context);
        m_script->Call("OnActionInit", m_context);
        m_script->Call("OnStageInit", m_context);
    }
    // The world stays disabled during the fade-in; OnFadeEnd in kFadingIn enables it and drops the
    // input guard.
    SetWorldValid(false);
    if (auto* fade = Fade(context)) {
        fade->SetNotify(BindHandle(this, &CStageScene::OnFadeEnd));
        fade->FadeIn(15);
    }
    setState(kFadingIn);
}

void CStageScene::Run(Brim::Task::CTaskContext& context) {
    // The scene's own context takes the pass flag, so the lists it runs see the same pass; true is
    // the update pass and false the draw pass.
    m_context.passFlag = context.passFlag;
    if (context.passFlag) {
        if (!IsValid())
            return;
        // Pending list operations of the context are applied only in kRunning.
        if (getState() == kRunning)
            m_context.ApplyPendingListOps();
        if (m_hitCheck)
            m_hitCheck->Run(m_context);
        OnMove(context);
        m_layers.GetDrawList().Run(m_context);
        m_layers.GetActionLayer().Run(m_context);
        m_guiLayer.Run(m_context);
        if (m_pause)
            m_pause->Run(m_context);
    } else {
        if (!IsVisible())
            return;
        OnDraw(context);
        m_layers.GetDrawList().Run(m_context);
        m_guiLayer.Run(m_context);
        if (m_pause)
            m_pause->Run(m_context);
    }
}

void CStageScene::OnMove(Brim::Task::CTaskContext& context) {
    switch (getState()) {
    case kRunning:
        // A push of the pause key in kRunning pauses the stage. The keys are reset so the pause
        // window, which runs later this frame, does not see the same push; the window is then
        // reset and shown, and the world is disabled.
        if (context.input && context.input->GetKeyState(VKEY_PAUSE) == CGameInput::KEY_PUSH) {
            context.input->ResetKeys();
            if (m_pause) {
                m_pause->OnReset(m_context);
                m_pause->valid(true);
                m_pause->visible(true);
            }
            SetWorldValid(false);
            setState(kPaused);
        } else if (m_script && m_script->ResumeStage(m_context)) {
            SetGuard(context, true);
            StartFadeOut(30);
            setState(kFinishing);
        }
        break;
    case kPaused:
        // The stage resumes once the pause window reports kClosed, or at once when there is no
        // pause window. The keys are reset so the closing press does not act on the world.
        if (!m_pause || m_pause->getState() == GUI::CPauseWindow::kClosed) {
            if (context.input)
                context.input->ResetKeys();
            if (m_pause) {
                m_pause->valid(false);
                m_pause->visible(false);
            }
            SetWorldValid(true);
            setState(kRunning);
        }
        break;
    default:
        break;
    }
}

void CStageScene::StartFadeOut(int frames) {
    if (auto* fade = Fade(m_context))
        fade->FadeOut(frames);
}

// Without an owner the jump is dropped.
void CStageScene::JumpTo(int sceneId) {
    if (!getOwner().IsNull())
        getOwner()->JumpScene(sceneId);
}

void CStageScene::OnFadeEnd(Brim::Task::CTaskContext& context) {
    switch (getState()) {
    case kFadingIn:
        SetWorldValid(true);
        SetGuard(context, false);
        setState(kRunning);
        break;
    // This branch runs after the closing fade: OnStageFin runs, then the next scene is chosen.
    case kFinishing:
        if (m_script)
            m_script->Call("OnStageFin", m_context);
        CollectGarbage();
        // After the scenario's last stage the game counts as cleared unless the script reports
        // IsKiruneDeath, and the logo scene follows.
        if (m_scenario && m_scenario->IsStageEnd()) {
            RecordGameEnd(!(m_script && m_script->IsKiruneDeath()));
            JumpTo(Brim::Task::SCENE_ID_LOGO);
        } else {
            // Otherwise the stage scene is entered again. After a death the same stage is
            // replayed; otherwise NextStage advances the scenario first.
            const bool died = m_script && m_script->IsKiruneDeath();
            if (!died && m_scenario)
                m_scenario->NextStage();
            JumpTo(Brim::Task::SCENE_ID_STAGE);
        }
        m_context.seStopAll();
        setState(kDone);
        break;
    // The title route set by ReturnToTitle skips the script's OnStageFin.
    case kToTitle:
        CollectGarbage();
        JumpTo(Brim::Task::SCENE_ID_TITLE);
        setState(kDone);
        m_context.seStopAll();
        break;
    // A fade end in any other state, such as kPaused or kDone, is ignored.
    default:
        break;
    }
}

void CStageScene::RecordGameEnd(bool cleared) {
    if (m_context.gameFrame.IsNull()) return;
    CGameFrame& frame = *m_context.gameFrame;
    if (cleared)
        frame.GetClearClock().EnterCleared(frame.GetSaveData(), CGameFrame::kFramesPerSecond);
    else
        frame.GetClearClock().Stop();
}

// Stops the music, disables the world and guards input at once; the 20-frame fade-out then ends in
// OnFadeEnd with kToTitle.
void CStageScene::ReturnToTitle() {
    m_context.bgmStop(20);
    SetWorldValid(false);
    SetGuard(m_context, true);
    StartFadeOut(20);
    setState(kToTitle);
}

// The hooks forward to m_layers, so its ownership and identity-release rules apply unchanged.
void CStageScene::AddToActionLayer(Brim::Task::ITaskBase* task, int layer) {
    m_layers.AddToActionLayer(task, layer);
}

void CStageScene::ReleaseFromActionLayer(Brim::Task::ITaskBase* task) {
    m_layers.ReleaseFromActionLayer(task);
}

void CStageScene::AddToDrawList(Brim::Task::ITaskBase* task, int priority, bool owned) {
    m_layers.AddToDrawList(task, priority, owned);
}

void CStageScene::ReleaseFromDrawList(Brim::Task::ITaskBase* task) {
    m_layers.ReleaseFromDrawList(task);
}

void CStageScene::RemoveOwnedFromDrawList(int priority, bool destroy) {
    m_layers.RemoveOwnedFromDrawList(priority, destroy);
}

// Besides both lists, this also covers the gauges, the hit check and the whole GUI layer. It never
// touches the pause window, which keeps running while the world is disabled.
void CStageScene::SetWorldValid(bool flag) {
    if (m_leftGage)
        m_leftGage->valid(flag);
    if (m_rightGage)
        m_rightGage->valid(flag);
    if (m_hitCheck)
        m_hitCheck->valid(flag);
    m_layers.SetWorldValid(flag);
    m_guiLayer.valid(flag);
}

// When left is true the left gauge is used, otherwise the right one. A missing gauge ignores the
// call, and SetName shows a page only on the right gauge.
void CStageScene::SetActionToHpGage(Action::CAction* action, int n, bool left) {
    GUI::CHpGage* gauge = left ? m_leftGage : m_rightGage;
    if (!gauge)
        return;
    gauge->SetActor(action);
    gauge->SetName(n);
}

void CStageScene::ValidHpGage(bool flag, bool left) {
    if (GUI::CHpGage* gauge = left ? m_leftGage : m_rightGage)
        gauge->valid(flag);
}

void CStageScene::VisibleHpGage(bool flag, bool left) {
    if (GUI::CHpGage* gauge = left ? m_leftGage : m_rightGage)
        gauge->visible(flag);
}

Brim::Task::ITaskBase* CStageScene::GetTextWindow() { return m_textWindow; }

void CStageScene::HideGuiMember(Brim::Task::ITaskBase* task, int priority) {
    if (task && task->getTaskPriority() == priority)
        m_guiLayer.releaseTaskObject(task);
}

// Any earlier showing is taken out first, so calling this twice leaves one entry; the clip is then
// restarted with OnReset and added again.
void CStageScene::ShowReadyFight(Brim::Task::CTaskContext& context) {
    if (!m_readyFight)
        return;
    HideGuiMember(m_readyFight, kReadyFightPriority);
    m_readyFight->OnReset(context);
    Brim::Task::AddTask(&m_guiLayer, m_readyFight, kReadyFightPriority, true);
}

void CStageScene::HideReadyFight() { HideGuiMember(m_readyFight, kReadyFightPriority); }

// Uses the same take-out, reset and re-add cycle as ShowReadyFight.
void CStageScene::ShowCurtain(int n, Brim::Task::CTaskContext& context) {
    if (n < 0 || n > 1 || !m_curtains[n])
        return;
    HideGuiMember(m_curtains[n], kCurtainPriority);
    m_curtains[n]->OnReset(context);
    Brim::Task::AddTask(&m_guiLayer, m_curtains[n], kCurtainPriority, true);
}

// Only the first GUI-layer member at the curtain priority is checked, and it is released only when
// it is one of the two curtains. With both curtains shown, a second call is needed to take out the
// other.
void CStageScene::HideCurtain() {
    Brim::Task::ITaskBase* first = m_guiLayer.findTask(kCurtainPriority);
    if (first && (first == m_curtains[0] || first == m_curtains[1]))
        m_guiLayer.releaseTaskObject(first);
}

Brim::Task::ITaskBase* CStageScene::GetCurtain(int n) {
    return n < 0 || n > 1 ? nullptr : m_curtains[n];
}

} // namespace ArcBolt::Game
