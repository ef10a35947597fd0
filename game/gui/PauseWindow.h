// The pause window: a dimmed back, the window picture, the three-item pause menu and, under
// it, the option panel, which the cursor reaches by moving down from the last pause item.
// States: 0 opening, 1 active, 2 switching focus, 3 closing, 4 closed.
#pragma once

#include "framework/movie/Motion.h"
#include "framework/tasks/DrawTaskList.h"

namespace ArcBolt::Game {
class CGameContext;
}

namespace ArcBolt::GUI {

class CMenu;
class CMenuElement;

class CPauseWindow : public Brim::Movie::CDrawTaskList {
public:
    enum EState { kOpening = 0, kActive = 1, kSwitching = 2, kClosing = 3, kClosed = 4 };
    enum EItem { kItemGame = 0, kItemTitle = 1, kItemQuit = 2 };

    CPauseWindow() = default;

    // A scene's set-up, which the window is not: the list's own, left as it is.
    using Brim::Movie::CDrawTaskList::OnInit;
    // Builds the window from the owner scene's definitions "PAUSE_MENU", "PAUSE_WINDOW" and
    // "BACK_B" (parts the definitions lack are left out), then OnReset.
    void OnInit(Game::CGameContext& context);
    // Takes the parts (any may be null) as children and resets the window.
    void Build(Game::CGameContext& context, CMenu* menu, Brim::Task::ITaskBase* window,
               Brim::Task::ITaskBase* back);
    // Takes the option panel as child and its menu (owned by the panel) below the pause
    // menu; without one the cursor stays in the pause menu.
    void AttachOptionPanel(Brim::Task::ITaskBase* panel, CMenu* optionMenu);

    // The opening fades from their start, no cursor, menus invalid; state 0.
    void OnReset(Brim::Task::CTaskContext& context) override;
    void OnMove(Brim::Task::CTaskContext& context) override;
    // The pause menu's choice (MENU_OK only).
    void OnMenu(int event, CMenuElement* element);

    CMenu* GetMenu() const { return m_menu; }
    Brim::Task::ITaskBase* GetOptionPanel() const { return m_optionPanel; }
    Brim::Task::ITaskBase* GetWindow() const { return m_window; }
    Brim::Task::ITaskBase* GetBack() const { return m_back; }
    int GetFocus() const { return m_focus; }

private:
    static void MenuCallback(void* target, int event, CMenuElement* element);
    void ApplyAlphas();
    void Switch(Brim::Task::CTaskContext& context, int focus);

    CMenu* m_menu = nullptr;
    Brim::Task::ITaskBase* m_optionPanel = nullptr;
    CMenu* m_optionMenu = nullptr;
    Brim::Task::ITaskBase* m_window = nullptr;
    Brim::Task::ITaskBase* m_back = nullptr;
    Brim::Movie::CMotion m_windowMotion;
    Brim::Movie::CMotion m_backMotion;
    unsigned char m_focus = 0;
    Game::CGameContext* m_context = nullptr;
};

} // namespace ArcBolt::GUI
