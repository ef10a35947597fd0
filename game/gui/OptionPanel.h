// The option panel: re-binds the joystick buttons of the attack, jump and pause keys and sets
// the music and effect volumes in eleven steps. Every change is applied at once and kept in
// the game frame's save data. Built from the owner scene's widgets "OPTION_PANEL" (the back)
// and "OPTION_MENU"; the menu's element ids 0..5 are the items below.
// The current item is the task state.
#pragma once

#include "framework/tasks/DrawTaskList.h"

#include <functional>

namespace ArcBolt::GUI {

class CMenu;
class CMenuElement;

class COptionPanel : public Brim::Movie::CDrawTaskList {
public:
    enum EItem {
        kItemAttack = 0,
        kItemJump = 1,
        kItemPause = 2,
        kItemMusic = 3,
        kItemEffect = 4,
        kItemExit = 5
    };
    static constexpr int kSteps = 10;
    static constexpr int kDefaultStep = 8;
    static constexpr int kMenuX = 85;
    // Pad codes 4..13 are the joystick's buttons 1..10.
    static constexpr int kFirstButton = 4;
    static constexpr int kLastButton = 13;

    COptionPanel() = default;
    // Deletes both widgets.
    ~COptionPanel() override;

    // Makes the widgets from the context's owner scene and shows the save data's values;
    // the current item is left on the effect volume.
    void Init(Brim::Task::CTaskContext& context);
    // Takes the widgets (either may be null) and shows the save data's values.
    void Build(Brim::Task::CTaskContext& context, Brim::Task::ITaskBase* panel, CMenu* menu);

    // Update pass while valid: the back, the menu, then OnMove. Draw pass while visible: the
    // back, then the menu.
    void Run(Brim::Task::CTaskContext& context) override;
    void OnMove(Brim::Task::CTaskContext& context) override;
    // The cursor on the first element; current item 0.
    void OnReset(Brim::Task::CTaskContext& context) override;

    // Called with 0 when the exit item is chosen.
    void SetExitHandler(std::function<void(int)> handler) { m_exit = std::move(handler); }
    // Takes the exit item out of the menu.
    void RemoveExit();
    // Shows value (-1..10) on the current item's three images, or on their "NUM_CTRL" child.
    void SetItemValue(int value, bool withControl);
    void OnMenu(int event, CMenuElement* element);

    int GetItem() const { return getState(); }
    int GetMusicStep() const { return m_musicStep; }
    int GetEffectStep() const { return m_effectStep; }
    Brim::Task::ITaskBase* GetPanel() const { return m_panel; }
    CMenu* GetMenu() const { return m_menu; }

private:
    static void MenuCallback(void* target, int event, CMenuElement* element);
    void MoveButton(Brim::Task::CTaskContext& context, int item);
    // Steps a volume by the left and right keys; true when it changed.
    static bool StepVolume(Brim::Task::CTaskContext& context, int& step);

    int m_musicStep = kDefaultStep;
    int m_effectStep = kDefaultStep;
    Brim::Task::ITaskBase* m_panel = nullptr;
    CMenu* m_menu = nullptr;
    std::function<void(int)> m_exit;
};

} // namespace ArcBolt::GUI
