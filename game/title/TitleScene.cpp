/*
 * Runs the title screen as a scene with its own context. OnInit loads the TITLE definitions and
 * creates the background, the intro and end symbols, both menus and the option panel as children.
 * It then loads the script and starts the opening fade. Progress is a state machine split in two.
 * OnMove polls the script while running. OnFadeEnd advances the state each time a fade finishes,
 * through opening, running, closing and ending, which jumps to the stage. Menu and option events
 * are passed to the script with the title context.
 */
#include "game/title/TitleScene.h"

#include "framework/definition/ConfigTable.h"
#include "framework/fade/ScreenFade.h"
#include "framework/interface/InterfaceDB.h"
#include "framework/movie/SymbolDB.h"
#include "framework/scenes/SceneManager.h"
#include "framework/widgets/Menu.h"
#include "framework/widgets/Panel.h"
#include "game/game/BgmPlayer.h"
#include "game/game/GameFrame.h"
#include "game/game/GameInput.h"
#include "game/game/PageScene.h"
#include "game/game/ScriptEnvironment.h"
#include "game/gui/OptionPanel.h"
#include "game/title/RankingView.h"

namespace ArcBolt::Title {

using Brim::Task::CTaskContext;
using Brim::Task::ITaskBase;

namespace {

using Game::GuardKeys;

Brim::Movie::CScreenFade* Fade(CTaskContext& context) {
    return Game::ScreenFadeOf(context);
}

Game::IScriptEnvironment* Environment(CTaskContext& context) {
    return context.gameFrame.IsNull() ? nullptr : context.gameFrame->GetScriptEnvironment();
}

} // namespace

CTitleScene::CTitleScene(Game::IStageScenario* scenario) : m_scenario(scenario) {}

CTitleScene::~CTitleScene() {
    // The script is released before the context it was handed; the shown view then loses its host,
    // so its own destructor will not call into this scene.
    m_script.reset();
    if (m_shownRanking) m_shownRanking->SetHost(nullptr);
    m_context.SetScene(nullptr);
}

void CTitleScene::Run(CTaskContext& context) {
    RunWithOwnContext(context, m_context);
    if (m_shownRanking) m_shownRanking->Run(m_context);
}

void CTitleScene::AttachRankingView(CRankingView* view) {
    // Re-attaching the same view does nothing. Otherwise the previous view loses its host, and a
    // view held by another scene is detached there first. So a view has at most one host.
    if (view == m_shownRanking) return;
    if (m_shownRanking) m_shownRanking->SetHost(nullptr);
    if (view) {
        if (CTitleScene* old = view->GetHost()) old->DetachRankingView(view);
        view->SetHost(this);
    }
    m_shownRanking = view;
}

void CTitleScene::DetachRankingView(CRankingView* view) {
    // A view that is not the shown one is ignored, so a stale view cannot clear the current one.
    if (!view || view != m_shownRanking) return;
    view->SetHost(nullptr);
    m_shownRanking = nullptr;
}

void CTitleScene::moveTasks(CTaskContext& context) {
    RunChildrenForMove(context);
}

void CTitleScene::attachContext(CTaskContext& context) {
    ShareContext(context, m_context);
    m_context.SetScene(this);
}

void CTitleScene::Collect() {
    if (Game::IScriptEnvironment* env = Environment(m_context)) env->Collect();
}

GUI::CMenu* CTitleScene::AddMenu(const char* name, int priority) {
    ITaskBase* widget = getInterfaceDB().Create(name);
    auto* menu = dynamic_cast<GUI::CMenu*>(widget);
    // A widget that is not a menu is deleted and null returned.
    if (!menu) {
        delete widget;
        return nullptr;
    }
    Brim::Task::AddTask(this, menu, priority, true);
    menu->listener.callback = &CTitleScene::MenuCallback;
    menu->listener.target = Tamberlo::DTL::CRefPtr<CTitleScene>(this, false);
    return menu;
}

void CTitleScene::OnInit(CTaskContext& context) {
    attachContext(context);
    Collect();
    GUI::CInterfaceDB& db = getInterfaceDB();
    db.LoadConfigFile("TITLE");

    m_titleBack = db.Create("TITLE_BACK");
    if (m_titleBack) {
        Brim::Task::AddTask(this, m_titleBack, 0, true);
        if (auto* panel = dynamic_cast<GUI::CPanelBase*>(m_titleBack)) {
            m_back = panel->findChild("BACK");
            m_kirune = panel->findChild("KIRUNE");
            m_logo = panel->findChild("LOGO");
        }
    }
    Brim::Movie::CSymbolDB& symbols = db.GetSymbolDB();
    m_titleIntro = symbols.CreateSymbolByName("TITLE_INTRO");
    if (m_titleIntro) {
        m_titleIntro->OnReset(m_context);
        Brim::Task::AddTask(this, m_titleIntro, 5, true);
    }
    m_titleEnd = symbols.CreateSymbolByName("TITLE_END");
    if (m_titleEnd) {
        m_titleEnd->OnReset(m_context);
        Brim::Task::AddTask(this, m_titleEnd, 6, true);
    }
    m_baseMenu = AddMenu("TITLE_MENU", 1);
    m_nanidoMenu = AddMenu("TITLE_NANIDO_MENU", 2);

    m_optionPanel = new GUI::COptionPanel;
    m_optionPanel->Init(m_context);
    Brim::Task::AddTask(this, m_optionPanel, 3, true);
    m_optionPanel->SetExitHandler([this](int value) { OnOptionExit(value); });

    // A script given through SetTitleScript is kept. Without a script, no callback runs and the
    // title never leaves the running state on its own.
    if (!m_script) {
        if (Game::IScriptEnvironment* env = Environment(m_context)) {
            const std::string src =
                Brim::Movie::GetConfigSrcToRead("TITLE_XTAL", "compileWithCFile");
            if (!src.empty()) m_script = env->LoadTitleScript(src);
        }
    }
    if (m_script) m_script->Call("OnTitleInit", m_context);

    // Without a fade the scene stays in the opening state, because only OnFadeEnd moves it on to
    // running.
    if (auto* fade = Fade(m_context)) {
        fade->SetNotify(BindHandle(this, &CTitleScene::OnFadeEnd));
        fade->FadeIn(kFadeInFrames);
    }
    setState(kOpening);
}

void CTitleScene::OnMove(CTaskContext&) {
    switch (getState()) {
    case kRunning:
        if (m_script && m_script->Action(m_context)) {
            // Keys are guarded and a one-frame fade-out to color 0 starts; its end moves closing
            // to ending.
            GuardKeys(m_context, true);
            if (auto* fade = Fade(m_context)) {
                fade->SetColor(0);
                fade->FadeOut(1);
            }
            setState(kClosing);
            if (m_context.musicPlayer) m_context.musicPlayer->FadeOut(kMusicFadeFrames);
        }
        break;
    case kEnding:
        // This case leaves the state as ending, so it repeats on every later update pass that
        // reaches it.
        if (m_script) m_script->Call("OnTitleEnd", m_context);
        Collect();
        if (m_scenario) m_scenario->ResetStage();
        if (!m_context.gameFrame.IsNull()) m_context.gameFrame->GetClearClock().Start();
        if (!getOwner().IsNull()) getOwner()->JumpScene(Brim::Task::SCENE_ID_STAGE);
        break;
    case kEndGame:
        if (!m_context.gameFrame.IsNull()) m_context.gameFrame->RequestClose();
        // Returning to running makes the close request a one-time event.
        setState(kRunning);
        break;
    default:
        break;
    }
}

void CTitleScene::OnFadeEnd(CTaskContext&) {
    switch (getState()) {
    // A fade ending while waiting starts the opening fade-in; states not listed ignore the fade's
    // end.
    case kWaiting:
        if (auto* fade = Fade(m_context)) fade->FadeIn(kFadeInFrames);
        setState(kOpening);
        break;
    case kOpening:
        if (m_script) m_script->Call("OnTitleStart", m_context);
        setState(kRunning);
        break;
    case kClosing:
        setState(kEnding);
        break;
    default:
        break;
    }
}

void CTitleScene::MenuCallback(void* target, int event, GUI::CMenuElement* element) {
    if (target) static_cast<CTitleScene*>(target)->OnMenu(event, element);
}

void CTitleScene::OnMenu(int event, GUI::CMenuElement* element) {
    if (m_script) m_script->Menu(event, element, m_context);
}

void CTitleScene::OnOptionExit(int value) {
    if (m_script) m_script->Option(value, m_context);
}

} // namespace ArcBolt::Title
