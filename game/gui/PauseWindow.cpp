/*
 * Runs a pause overlay as a state machine. OnReset starts the opening fades, and OnMove steps them
 * and enables the pause menu when both finish. Picking game runs the fades back and ends in the
 * closed state. Build and AttachOptionPanel add the parts as child tasks, and ApplyAlphas sets
 * their alpha from two motions. While the window is active, the up and down keys move focus
 * between the pause menu and the option panel through a switching state that guards input. Menu
 * choices arrive through MenuCallback at OnMenu.
 */
#include "game/gui/PauseWindow.h"

#include "framework/interface/InterfaceDB.h"
#include "framework/movie/SymbolDB.h"
#include "framework/scenes/SceneBase.h"
#include "framework/widgets/Menu.h"
#include "game/game/GameContext.h"
#include "game/game/GameFrame.h"
#include "game/game/GameInput.h"
#include "game/game/StageScene.h"
#include "game/gui/OptionPanel.h"

namespace ArcBolt::GUI {

namespace {

// from and to are the alpha levels that getAlpha later reads; each call restarts the motion from
// its start.
void StartFade(Brim::Movie::CMotion& motion, int from, int to) {
    motion.setStart(0, 0, from, 100, 100, 0);
    motion.setEnd(0, 0, to, 100, 100, 0);
    motion.setStep(5);
    motion.reset(false);
}

// The keys are reset along with the guard, so key states read before this call are dropped.
void SetInputGuard(Brim::Task::CTaskContext& context, bool guard) {
    if (!context.input)
        return;
    context.input->guard = guard;
    context.input->ResetKeys();
}

bool Pushed(Brim::Task::CTaskContext& context, int key) {
    return context.input && context.input->GetKeyState(key) == Game::CGameInput::KEY_PUSH;
}

// Returns -1 when there is no menu or no element under the cursor, so it never matches an item id.
int CursorId(const CMenu* menu) {
    return menu && menu->getCursorElement() ? menu->getCursorElement()->getID() : -1;
}

} // namespace

void CPauseWindow::OnInit(Game::CGameContext& context) {
    auto* scene = dynamic_cast<Brim::Task::CSceneBase*>(context.ownerScene.GetPointer());
    // Without an owner scene every part is null and no option panel is made.
    if (!scene) {
        Build(context, nullptr, nullptr, nullptr);
        return;
    }
    CInterfaceDB& db = scene->getInterfaceDB();
    Brim::Task::ITaskBase* menuWidget = db.Create("PAUSE_MENU");
    auto* menu = dynamic_cast<CMenu*>(menuWidget);
    if (!menu)
        delete menuWidget;
    // Parts the definitions lack come back null and are skipped by Build.
    Build(context, menu, db.GetSymbolDB().CreateSymbolByName("PAUSE_WINDOW"),
          db.GetSymbolDB().CreateSymbolByName("BACK_B"));
    // The option panel, without its exit item, when the definitions have its menu.
    auto* options = new COptionPanel;
    options->Init(context);
    // An option panel whose definitions give no menu is dropped, as focus could never reach it.
    if (!options->GetMenu()) {
        delete options;
        return;
    }
    // Closing the pause is left to the pause menu, so the panel's own exit item is taken out.
    options->RemoveExit();
    AttachOptionPanel(options, options->GetMenu());
}

void CPauseWindow::Build(Game::CGameContext& context, CMenu* menu, Brim::Task::ITaskBase* window,
                         Brim::Task::ITaskBase* back) {
    m_context = &context;
    m_menu = menu;
    if (menu) {
        // Each part is added as a child task with its own number: back 0, window 1, menu 2 and
        // option panel 3.
        Brim::Task::AddTask(this, menu, 2, true);
        menu->listener.callback = &CPauseWindow::MenuCallback;
        menu->listener.target = Tamberlo::DTL::CRefPtr<CPauseWindow>(this, false);
        menu->setX(397);
        menu->setY(167);
    }
    m_window = window;
    if (window) {
        Brim::Task::AddTask(this, window, 1, true);
        window->setX(400);
        window->setY(320);
    }
    m_back = back;
    if (back)
        Brim::Task::AddTask(this, back, 0, true);
    OnReset(context);
}

void CPauseWindow::AttachOptionPanel(Brim::Task::ITaskBase* panel, CMenu* optionMenu) {
    m_optionPanel = panel;
    // A menu given without a panel is dropped, which keeps the focus moves in OnMove away from it.
    m_optionMenu = panel ? optionMenu : nullptr;
    if (!panel)
        return;
    Brim::Task::AddTask(this, panel, 3, true);
    panel->setX(358);
    panel->setY(350);
    ApplyAlphas();
    // The panel starts invalid and only takes input after focus moves down to it.
    panel->valid(false);
}

void CPauseWindow::ApplyAlphas() {
    const int alpha = m_windowMotion.getAlpha();
    if (m_menu)
        m_menu->setAlpha(alpha);
    if (m_optionPanel)
        m_optionPanel->setAlpha(alpha);
    // The window picture runs at 70% of the shared alpha: 100 gives 70, and 30 gives 21.
    if (m_window)
        m_window->setAlpha(alpha * 7 / 10);
    if (m_back)
        m_back->setAlpha(m_backMotion.getAlpha());
}

void CPauseWindow::OnReset(Brim::Task::CTaskContext& context) {
    setState(kOpening);
    StartFade(m_windowMotion, 30, 100);
    StartFade(m_backMotion, 0, 40);
    ApplyAlphas();
    // Both menus lose their cursor and stay invalid until the opening fade ends, so no choice can
    // be made during the fade.
    if (m_menu) {
        m_menu->setCursor(-1, context, false);
        m_menu->valid(false);
    }
    if (m_optionMenu)
        m_optionMenu->setCursor(-1, context, false);
    if (m_optionPanel)
        m_optionPanel->valid(false);
    m_focus = 0;
}

void CPauseWindow::Switch(Brim::Task::CTaskContext& context, int focus) {
    m_focus = static_cast<unsigned char>(focus);
    SetInputGuard(context, true);
    setState(kSwitching);
}

void CPauseWindow::OnMove(Brim::Task::CTaskContext& context) {
    switch (getState()) {
    case kOpening:
    case kClosing:
        // The back motion is stepped only on frames when the window motion's inc returns true, and
        // the state moves on only when both return true.
        if (m_windowMotion.inc() && m_backMotion.inc()) {
            if (getState() == kOpening) {
                setState(kActive);
                if (m_menu) {
                    m_menu->setCursor(0, context, false);
                    m_menu->valid(true);
                }
                SetInputGuard(context, false);
            } else {
                setState(kClosed);
            }
        }
        ApplyAlphas();
        break;
    case kActive:
        if (Pushed(context, INPUT_UP)) {
            // Up leaves the option panel only from its first element; the pause menu then takes
            // its cursor on its last item, quit.
            if (m_optionPanel && m_optionPanel->IsValid() && CursorId(m_optionMenu) == 0) {
                m_optionMenu->setCursor(-1, context, false);
                m_optionPanel->valid(false);
                if (m_menu)
                    m_menu->setCursor(2, context, true);
                Switch(context, 0);
            }
        } else if (Pushed(context, INPUT_DOWN)) {
            // Down leaves the pause menu only from quit, and only when an option panel is
            // attached; the panel starts again on its attack item.
            if (m_optionPanel && m_menu && m_menu->IsValid() &&
                CursorId(m_menu) == kItemQuit) {
                m_menu->setCursor(-1, context, false);
                m_menu->valid(false);
                if (m_optionMenu)
                    m_optionMenu->setCursor(0, context, true);
                m_optionPanel->setState(0);
                Switch(context, 1);
            }
        }
        break;
    case kSwitching: {
        // Validation waits for this next OnMove, so the part does not take input on the same frame
        // as the key that moved focus.
        Brim::Task::ITaskBase* focused =
            m_focus == 1 ? m_optionPanel : static_cast<Brim::Task::ITaskBase*>(m_menu);
        if (focused)
            focused->valid(true);
        SetInputGuard(context, false);
        setState(kActive);
        break;
    }
    default:
        break;
    }
}

void CPauseWindow::MenuCallback(void* target, int event, CMenuElement* element) {
    if (target)
        static_cast<CPauseWindow*>(target)->OnMenu(event, element);
}

void CPauseWindow::OnMenu(int event, CMenuElement* element) {
    if (event != MENU_OK || !element)
        return;
    switch (element->getID()) {
    // Picking game reverses both fades; OnMove reaches kClosed when they end.
    case kItemGame:
        setState(kClosing);
        StartFade(m_windowMotion, 100, 30);
        StartFade(m_backMotion, 40, 0);
        ApplyAlphas();
        if (m_menu)
            m_menu->valid(false);
        if (m_optionPanel)
            m_optionPanel->valid(false);
        break;
    case kItemTitle:
        if (m_context) {
            // Only an owner scene that is a stage scene can return to the title; otherwise the
            // choice does nothing.
            if (auto* stage = dynamic_cast<Game::CStageScene*>(m_context->ownerScene.GetPointer()))
                stage->ReturnToTitle();
        }
        break;
    case kItemQuit:
        if (m_context && !m_context->gameFrame.IsNull())
            m_context->gameFrame->RequestClose();
        break;
    default:
        break;
    }
}

} // namespace ArcBolt::GUI
