/*
 * Drives an options screen built from a back widget and a menu whose element ids are the items.
 * The current item is the task state, which the menu's select events set, and each update pass
 * OnMove reads keys for that item. Button items take the lowest pushed joystick button and swap
 * with any other item already on it; volume items step from 0 to 10 with left and right. Build
 * copies the save data into the shown values and the step fields. Every change is written back to
 * the save data when there is one, and is applied to the input or sound at once.
 */
#include "game/gui/OptionPanel.h"

#include "framework/interface/InterfaceDB.h"
#include "framework/scenes/SceneBase.h"
#include "framework/widgets/Menu.h"
#include "framework/widgets/PopupPanel.h"
#include "game/game/GameFrame.h"
#include "game/game/GameInput.h"
#include "game/game/SaveData.h"
#include "game/game/Settings.h"
#include "game/game/SoundControl.h"

namespace ArcBolt::GUI {

using Brim::Task::CTaskContext;
using Brim::Task::ITaskBase;

namespace {

// Null when the context has no game frame; callers then skip writing settings.
Game::CSaveData* SaveData(CTaskContext& context) {
    return context.gameFrame.IsNull() ? nullptr : &context.gameFrame->GetSaveData();
}

// True only on the frame the key reads KEY_PUSH, not while it is held; false when there is no
// input.
bool Pushed(CTaskContext& context, int key) {
    return context.input && context.input->GetKeyState(key) == Game::CGameInput::KEY_PUSH;
}

// The save data's pad code of a button item.
std::int32_t& PadOf(Game::CSaveData& data, int item) {
    // Any item other than attack and jump falls to the pause code, so callers pass only items
    // 0..2.
    return item == COptionPanel::kItemAttack ? data.attackPad
           : item == COptionPanel::kItemJump ? data.jumpPad
                                             : data.pausePad;
}

int InputPadOf(Game::CGameInput& input, int item) {
    return item == COptionPanel::kItemAttack ? input.GetAttackPad()
           : item == COptionPanel::kItemJump ? input.GetJumpPad()
                                             : input.GetPausePad();
}

// Images that are not page-switching panels, null included, are left as they are.
void ShowPage(ITaskBase* image, int value) {
    if (auto* pages = dynamic_cast<CPopupPanel*>(image)) pages->showPageByKey(value);
}

} // namespace

COptionPanel::~COptionPanel() {
    delete m_menu;
    delete m_panel;
}

void COptionPanel::Init(CTaskContext& context) {
    ITaskBase* panel = nullptr;
    CMenu* menu = nullptr;
    // Without an owner scene both widgets stay null and Build still runs, keeping the default
    // steps.
    if (auto* scene = dynamic_cast<Brim::Task::CSceneBase*>(context.ownerScene.GetPointer())) {
        CInterfaceDB& db = scene->getInterfaceDB();
        panel = db.Create("OPTION_PANEL");
        ITaskBase* widget = db.Create("OPTION_MENU");
        menu = dynamic_cast<CMenu*>(widget);
        // A widget of another type is deleted here, since Build only takes a menu.
        if (!menu) delete widget;
    }
    Build(context, panel, menu);
}

void COptionPanel::Build(CTaskContext& context, ITaskBase* panel, CMenu* menu) {
    const Tamberlo::DTL::CRefPtr<Brim::Task::ITaskList> self(this, false);
    delete m_panel;
    m_panel = panel;
    if (panel) panel->setParent(self);
    // The same menu handed in again is kept rather than deleted under itself.
    if (menu != m_menu) delete m_menu;
    m_menu = menu;
    if (menu) {
        menu->setParent(self);
        menu->setX(kMenuX);
    }
    if (Game::CSaveData* data = SaveData(context)) {
        for (int item = kItemAttack; item <= kItemPause; ++item) {
            setState(item);
            // Pad codes show as button numbers: code 4 shows page 1 and code 13 shows page 10.
            SetItemValue(PadOf(*data, item) - (kFirstButton - 1), false);
        }
        // Levels are kept in tens: a saved level of 80 gives step 8, and 85 also gives 8.
        m_musicStep = data->musicLevel / 10;
        m_effectStep = data->seLevel / 10;
    }
    // These run even without save data, which shows the default step 8.
    setState(kItemMusic);
    SetItemValue(m_musicStep, true);
    setState(kItemEffect);
    SetItemValue(m_effectStep, true);
    if (menu) {
        menu->listener.callback = &COptionPanel::MenuCallback;
        menu->listener.target = Tamberlo::DTL::CRefPtr<COptionPanel>(this, false);
    }
}

void COptionPanel::Run(CTaskContext& context) {
    if (context.passFlag) {
        if (!IsValid()) return;
        if (m_panel) m_panel->Run(context);
        if (m_menu) m_menu->Run(context);
        OnMove(context);
    } else if (IsVisible()) {
        if (m_panel) m_panel->Run(context);
        if (m_menu) m_menu->Run(context);
    }
}

void COptionPanel::OnReset(CTaskContext& context) {
    if (m_menu) m_menu->setCursor(0, context, false);
    setState(kItemAttack);
}

void COptionPanel::RemoveExit() {
    if (m_menu) m_menu->removeElement("EXIT");
}

void COptionPanel::SetItemValue(int value, bool withControl) {
    // Values outside -1..10 and a missing menu do nothing. The element is looked up with the
    // current item as its id, so setState must come first.
    if (value < -1 || value > kSteps || !m_menu) return;
    CMenuElement* element = m_menu->findElement(getState());
    if (!element) return;
    for (int n = 0; n < CMenuElement::kImages; ++n) {
        ITaskBase* image = element->getImage(n);
        if (withControl) {
            auto* panel = dynamic_cast<CPanelBase*>(image);
            // With withControl, each image's own "NUM_CTRL" child is shown instead; an image that
            // is not a panel gives null and is skipped.
            image = panel ? panel->findChild("NUM_CTRL") : nullptr;
        }
        ShowPage(image, value);
    }
}

void COptionPanel::MenuCallback(void* target, int event, CMenuElement* element) {
    if (target) static_cast<COptionPanel*>(target)->OnMenu(event, element);
}

void COptionPanel::OnMenu(int event, CMenuElement* element) {
    if (!element) return;
    // MENU_SELECT makes the highlighted element's id the current item, so OnMove acts on it.
    if (event == MENU_SELECT) {
        setState(element->getID());
    } else if (event == MENU_OK && element->getID() == kItemExit && m_exit) {
        m_exit(0);
    }
}

void COptionPanel::OnMove(CTaskContext& context) {
    const int item = getState();
    switch (item) {
    case kItemAttack:
    case kItemJump:
    case kItemPause:
        MoveButton(context, item);
        break;
    case kItemMusic:
        // A step of 7 gives level 70, which goes to the save data and, as a volume, to the game
        // frame or, without one, to the global setter.
        if (StepVolume(context, m_musicStep)) {
            SetItemValue(m_musicStep, true);
            const int level = m_musicStep * 10;
            if (Game::CSaveData* data = SaveData(context)) data->musicLevel = level;
            const int volume = Game::LevelToVolume(level);
            if (!context.gameFrame.IsNull())
                context.gameFrame->SetMusicVolume(volume);
            else
                Game::SetMusicVolume(volume);
        }
        break;
    case kItemEffect:
        if (StepVolume(context, m_effectStep)) {
            SetItemValue(m_effectStep, true);
            const int level = m_effectStep * 10;
            if (Game::CSaveData* data = SaveData(context)) data->seLevel = level;
            const int volume = Game::LevelToVolume(level);
            if (!context.gameFrame.IsNull()) {
                context.gameFrame->SetSoundEffectVolume(volume);
                // With a game frame, each change also plays the named effect.
                Game::PlaySeByName("KIRUNE_SHOT", context.gameFrame->GetSoundEffects());
            } else {
                Game::SetSeVolume(volume);
            }
        }
        break;
    default:
        break;
    }
}

void COptionPanel::MoveButton(CTaskContext& context, int item) {
    Game::CGameInput* input = context.input;
    if (!input) return;
    Tamberlo::CJoystick& pad = input->GetKeyMapper().GetJoystick();
    int button = kFirstButton;
    while (button <= kLastButton && !pad.IsPush(button)) ++button;
    if (button > kLastButton) return;

    SetItemValue(button - (kFirstButton - 1), false);
    const int oldCode = InputPadOf(*input, item);
    // Entries left at -1 are the items this press does not change.
    int codes[3] = {-1, -1, -1};
    Game::CSaveData* data = SaveData(context);
    for (int other = kItemAttack; other <= kItemPause; ++other) {
        // Example: attack is on 5 and jump on 6, and button 6 is pushed on the attack item. Jump
        // takes 5 and shows 2; attack takes 6 and shows 3.
        if (other == item || InputPadOf(*input, other) != button) continue;
        codes[other] = oldCode;
        if (data) PadOf(*data, other) = oldCode;
        // SetItemValue works on the current item, so the swapped item is made current for its
        // display and the state then goes back to item.
        setState(other);
        SetItemValue(oldCode - (kFirstButton - 1), false);
        setState(item);
        break;
    }
    codes[item] = button;
    if (data) PadOf(*data, item) = button;
    input->SetPadCodes(codes[0], codes[1], codes[2]);
}

bool COptionPanel::StepVolume(CTaskContext& context, int& step) {
    // Left is checked first; at step 0, a right push on the same frame still raises the step.
    if (Pushed(context, INPUT_LEFT) && step > 0) {
        --step;
        return true;
    }
    if (Pushed(context, INPUT_RIGHT) && step < kSteps) {
        ++step;
        return true;
    }
    return false;
}

} // namespace ArcBolt::GUI
