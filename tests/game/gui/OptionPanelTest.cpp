// The option panel on the demo title's widgets: button re-binding with swap, the volume steps,
// the exit item, and the values kept across a save and a restart.
#include "game/gui/OptionPanel.h"
#include "support/BuildPaths.h"

#include "engine/base/File.h"
#include "framework/interface/InterfaceDB.h"
#include "framework/scenes/SceneBase.h"
#include "framework/widgets/Menu.h"
#include "framework/widgets/PopupPanel.h"
#include "game/game/GameContext.h"
#include "game/game/GameFrame.h"
#include "game/game/GameInput.h"
#include "game/game/SaveData.h"
#include "game/game/Settings.h"
#include "game/game/SoundControl.h"
#include "game/gui/PauseWindow.h"
#include "platform/ScriptedKeyboard.h"
#include "support/FakePad.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using ArcBolt::Game::CGameFrame;
using ArcBolt::Game::CGameInput;
using ArcBolt::GUI::COptionPanel;

namespace {

// Bit of pad button n, counting from 1: Button(1) is 1 and Button(9) is 256. In these tests,
// button n is assigned as pad code n + 3, so Button(2) gives 5.
constexpr UINT Button(int n) {
    return 1u << (n - 1);
} // button n from 1

class OptionPanel : public ::testing::Test {
protected:
    // Points the launch directory at the source tree's data so that title.xml loads. The keyboard
    // and the fake pad are installed before CGameInput is made. The context refers to the member
    // frame and scene.
    void SetUp() override {
        m_oldLaunch = Tamberlo::CFile::GetLaunchDir();
        Tamberlo::CFile::SetLaunchDir(TestSupport::SourceDir() + "/data/");
        m_keyboard.Install();
        Platform::SetJoystickApi(&m_pad);
        m_input = std::make_unique<CGameInput>();
        ASSERT_EQ(m_scene.getInterfaceDB().Load("data1/gui/title.xml"), 0);
        m_context.input = m_input.get();
        m_context.gameFrame = Tamberlo::DTL::CRefPtr<CGameFrame>(&m_frame, false);
        m_context.ownerScene = Tamberlo::DTL::CRefPtr<Brim::Task::ITaskList>(&m_scene, false);
        m_context.passFlag = true;
    }
    void TearDown() override {
        // The input is released before the pad API is removed.
        m_input.reset();
        Platform::SetJoystickApi(nullptr);
        Platform::CScriptedKeyboard::Uninstall();
        Tamberlo::CFile::SetLaunchDir(m_oldLaunch);
    }
    std::unique_ptr<COptionPanel> Make() {
        auto panel = std::make_unique<COptionPanel>();
        panel->Init(m_context);
        return panel;
    }
    // One update: the input reads the keys and buttons, then the panel runs.
    void Frame(COptionPanel& panel, const char* key = nullptr, UINT buttons = 0) {
        if (key) m_keyboard.PressNext(Platform::CScriptedKeyboard::ScanCodeOf(key));
        m_pad.buttons = buttons;
        m_input->Run(m_context);
        panel.Run(m_context);
    }
    // The page an item's state image shows (its "NUM_CTRL" child's for the volumes).
    static int Shown(COptionPanel& panel, int item, int image = 0) {
        auto* element = panel.GetMenu()->findElement(item);
        Brim::Task::ITaskBase* task = element ? element->getImage(image) : nullptr;
        if (item == COptionPanel::kItemMusic || item == COptionPanel::kItemEffect) {
            auto* holder = dynamic_cast<ArcBolt::GUI::CPanelBase*>(task);
            task = holder ? holder->findChild("NUM_CTRL") : nullptr;
        }
        auto* pages = dynamic_cast<ArcBolt::GUI::CPopupPanel*>(task);
        return pages ? pages->getPages().getState() : -99;
    }
    ArcBolt::Game::CSaveData& Data() { return m_frame.GetSaveData(); }

    std::string m_oldLaunch;
    Platform::CScriptedKeyboard m_keyboard;
    TestSupport::CFakePad m_pad;
    std::unique_ptr<CGameInput> m_input;
    CGameFrame m_frame;
    Brim::Task::CContextScene m_scene;
    Brim::Task::CTaskContext m_context;
};

TEST_F(OptionPanel, InitShowsTheSavedValuesOnEveryStateImage) {
    // Saved pad codes show as the code minus 3 (7 gives 4, 13 gives 10), and music level 30 shows
    // as 3. The pause and effect pages, 3 and 8, come from the defaults, pad 6 and level 80. All
    // three state images carry the same page.
    Data().attackPad = 7;
    Data().jumpPad = 13;
    Data().musicLevel = 30;
    auto panel = Make();
    ASSERT_NE(panel->GetMenu(), nullptr);
    ASSERT_NE(panel->GetPanel(), nullptr);
    EXPECT_EQ(panel->GetMenu()->getParent().GetPointer(), panel.get());
    EXPECT_EQ(panel->GetItem(), COptionPanel::kItemEffect);
    for (int image = 0; image < 3; ++image) {
        EXPECT_EQ(Shown(*panel, 0, image), 4) << image;
        EXPECT_EQ(Shown(*panel, 1, image), 10) << image;
        EXPECT_EQ(Shown(*panel, 2, image), 3) << image;
        EXPECT_EQ(Shown(*panel, 3, image), 3) << image;
        EXPECT_EQ(Shown(*panel, 4, image), 8) << image;
    }
    // OnReset moves the item and the menu cursor back to attack, element 0.
    panel->OnReset(m_context);
    EXPECT_EQ(panel->GetItem(), COptionPanel::kItemAttack);
    EXPECT_EQ(panel->GetMenu()->getCursorElement()->getID(), 0);
}

TEST_F(OptionPanel, AJumpButtonGivenToAttackSwapsTheTwo) {
    // The defaults are attack 4, jump 5 and pause 6. Giving attack the jump's code 5 moves 4 over
    // to jump and leaves pause alone; the shown pages become 2 and 1.
    auto panel = Make();
    panel->setState(COptionPanel::kItemAttack);
    Frame(*panel, nullptr, Button(2)); // button 2 is pad code 5, the jump key's
    EXPECT_EQ(m_input->GetAttackPad(), 5);
    EXPECT_EQ(m_input->GetJumpPad(), 4);
    EXPECT_EQ(m_input->GetPausePad(), 6);
    EXPECT_EQ(Data().attackPad, 5);
    EXPECT_EQ(Data().jumpPad, 4);
    EXPECT_EQ(Shown(*panel, 0), 2);
    EXPECT_EQ(Shown(*panel, 1), 1);
    EXPECT_EQ(panel->GetItem(), COptionPanel::kItemAttack);
    // A free button changes only the current key.
    panel->setState(COptionPanel::kItemPause);
    // An empty frame releases button 2 before button 9 (code 12) is pushed.
    Frame(*panel, nullptr, 0);
    Frame(*panel, nullptr, Button(9));
    EXPECT_EQ(m_input->GetPausePad(), 12);
    EXPECT_EQ(Data().pausePad, 12);
    EXPECT_EQ(m_input->GetAttackPad(), 5);
    EXPECT_EQ(Shown(*panel, 2), 9);
}

TEST_F(OptionPanel, TwoButtonsInOneFrameAssignTheLowerCode) {
    auto panel = Make();
    panel->setState(COptionPanel::kItemJump);
    // Buttons 8 and 10 are codes 11 and 13, and the lower code, 11, is assigned.
    Frame(*panel, nullptr, Button(8) | Button(10));
    EXPECT_EQ(m_input->GetJumpPad(), 11);
    EXPECT_EQ(Data().jumpPad, 11);
    // Held buttons are not pushed again.
    Frame(*panel, nullptr, Button(8) | Button(10));
    // Only button 7, code 10, is newly pushed, so it takes jump.
    Frame(*panel, nullptr, Button(7) | Button(8) | Button(10));
    EXPECT_EQ(m_input->GetJumpPad(), 10);
}

TEST_F(OptionPanel, ButtonsOnVolumeItemsAndArrowsOnButtonItemsDoNothing) {
    auto panel = Make();
    // A button on the music item leaves attack at its default 4, and RIGHT on the attack item
    // leaves music at its default step 8, level 80.
    panel->setState(COptionPanel::kItemMusic);
    Frame(*panel, nullptr, Button(5));
    EXPECT_EQ(m_input->GetAttackPad(), 4);
    EXPECT_EQ(Data().attackPad, 4);
    panel->setState(COptionPanel::kItemAttack);
    Frame(*panel, "RIGHT");
    EXPECT_EQ(panel->GetMusicStep(), 8);
    EXPECT_EQ(Data().musicLevel, 80);
}

TEST_F(OptionPanel, VolumeStepsStopAtTheEndsAndApplyTheLevel) {
    auto panel = Make();
    const struct {
        int item;
        const char* key;
        int presses;
        int step, volume;
    } cases[] = {
        {COptionPanel::kItemMusic, "LEFT", 12, 0, -10000},
        {COptionPanel::kItemMusic, "RIGHT", 12, 10, 0},
        {COptionPanel::kItemMusic, "LEFT", 2, 8, -1000},
        {COptionPanel::kItemEffect, "RIGHT", 3, 10, 0},
        {COptionPanel::kItemEffect, "LEFT", 11, 0, -10000},
    };
    // The cases run in order on one panel, each starting where the last ended. Music goes from 8
    // to 0 (8 of the 12 LEFTs move it), then to 10, then to 8. Effect goes from 8 to 10, then to
    // 0. Step s sets level s * 10. The volume is -10000 at step 0, -1000 at step 8 and 0 at step
    // 10, on both the frame and the game's global setter. Image 1 shows the step.
    for (const auto& c : cases) {
        panel->setState(c.item);
        for (int i = 0; i < c.presses; ++i) {
            Frame(*panel, c.key);
            Frame(*panel); // released: one press moves one step
        }
        const bool music = c.item == COptionPanel::kItemMusic;
        EXPECT_EQ(music ? panel->GetMusicStep() : panel->GetEffectStep(), c.step) << c.key;
        EXPECT_EQ(music ? Data().musicLevel : Data().seLevel, c.step * 10);
        EXPECT_EQ(music ? m_frame.GetMusicVolume() : m_frame.GetSoundEffectVolume(), c.volume);
        EXPECT_EQ(music ? ArcBolt::Game::GetMusicVolume() : ArcBolt::Game::GetSeVolume(), c.volume);
        EXPECT_EQ(Shown(*panel, c.item, 1), c.step);
    }
    // Held, the key moves once.
    panel->setState(COptionPanel::kItemMusic);
    // LEFT is held for five reads from step 8 and moves the music only once, to 7.
    m_keyboard.PressNext(Platform::CScriptedKeyboard::ScanCodeOf("LEFT"), 5);
    for (int i = 0; i < 5; ++i) Frame(*panel);
    EXPECT_EQ(panel->GetMusicStep(), 7);
}

TEST_F(OptionPanel, TheExitItemCallsTheHandlerOrIsRemoved) {
    auto panel = Make();
    std::vector<int> calls;
    auto* exit = panel->GetMenu()->findElement(COptionPanel::kItemExit);
    ASSERT_NE(exit, nullptr);
    // OK before any handler is set records nothing. SELECT moves the item without calling the
    // handler, and OK on another item calls nothing. OK on the exit calls the handler with 0.
    panel->OnMenu(ArcBolt::GUI::MENU_OK, exit); // no handler yet
    panel->SetExitHandler([&](int v) { calls.push_back(v); });
    panel->OnMenu(ArcBolt::GUI::MENU_SELECT, exit);
    EXPECT_EQ(panel->GetItem(), COptionPanel::kItemExit);
    EXPECT_TRUE(calls.empty());
    panel->OnMenu(ArcBolt::GUI::MENU_OK, panel->GetMenu()->findElement(COptionPanel::kItemMusic));
    EXPECT_TRUE(calls.empty());
    panel->OnMenu(ArcBolt::GUI::MENU_OK, exit);
    EXPECT_EQ(calls, std::vector<int>{0});
    // Moving down through the menu reports each element; OK on the exit calls the handler.
    panel->OnReset(m_context);
    // From attack (id 0), five DOWNs, each followed by a release, reach the exit (id 5); Z then
    // confirms it.
    for (int i = 0; i < 5; ++i) {
        Frame(*panel, "DOWN");
        Frame(*panel);
    }
    EXPECT_EQ(panel->GetItem(), COptionPanel::kItemExit);
    Frame(*panel, "Z");
    EXPECT_EQ(calls, (std::vector<int>{0, 0}));

    // Once the exit is removed, five of the ids 0 to 5 remain.
    panel->RemoveExit();
    EXPECT_EQ(panel->GetMenu()->findElement(COptionPanel::kItemExit), nullptr);
    int elements = 0;
    for (int id = 0; id < 6; ++id) elements += panel->GetMenu()->findElement(id) != nullptr;
    EXPECT_EQ(elements, 5);
}

TEST_F(OptionPanel, ChangesSurviveASaveAndARestart) {
    {
        // Pause takes button 1, code 4, which was attack's, so attack gets pause's old 6. Music
        // goes from 80 to 60 through two separate LEFTs, and effect goes from 80 to 90. The panel
        // is destroyed before the save image is taken.
        auto panel = Make();
        panel->setState(COptionPanel::kItemPause);
        Frame(*panel, nullptr, Button(1)); // takes attack's button; attack gets 6
        panel->setState(COptionPanel::kItemMusic);
        Frame(*panel, "LEFT");
        Frame(*panel);
        Frame(*panel, "LEFT");
        panel->setState(COptionPanel::kItemEffect);
        Frame(*panel, "RIGHT");
    }
    const auto image = Data().ToBytes();

    // A new game: the stored image read back, the settings applied, the panel built again.
    CGameFrame restarted;
    ASSERT_TRUE(restarted.GetSaveData().FromBytes(image.data(), image.size()));
    auto input = std::make_unique<CGameInput>();
    Brim::Task::CTaskContext context;
    context.input = input.get();
    context.gameFrame = Tamberlo::DTL::CRefPtr<CGameFrame>(&restarted, false);
    context.ownerScene = Tamberlo::DTL::CRefPtr<Brim::Task::ITaskList>(&m_scene, false);
    // ApplySettings pushes the saved values into the new input and into the frame's volumes before
    // the panel is built. The panel then shows pad codes minus 3 (6 gives 3, 4 gives 1) and step
    // 6.
    ArcBolt::Game::ApplySettings(context, restarted.GetSaveData());
    EXPECT_EQ(input->GetAttackPad(), 6);
    EXPECT_EQ(input->GetPausePad(), 4);
    EXPECT_EQ(restarted.GetMusicVolume(), ArcBolt::Game::LevelToVolume(60));
    EXPECT_EQ(restarted.GetSoundEffectVolume(), ArcBolt::Game::LevelToVolume(90));
    COptionPanel panel;
    panel.Init(context);
    EXPECT_EQ(panel.GetMusicStep(), 6);
    EXPECT_EQ(panel.GetEffectStep(), 9);
    EXPECT_EQ(Shown(panel, COptionPanel::kItemAttack), 3);
    EXPECT_EQ(Shown(panel, COptionPanel::kItemPause), 1);
    EXPECT_EQ(Shown(panel, COptionPanel::kItemMusic), 6);
}

TEST_F(OptionPanel, ThePauseWindowTakesThePanelWithoutItsExit) {
    // The title's definitions and the stage's share the panel's widgets.
    Brim::Task::CContextScene stage;
    ASSERT_EQ(stage.getInterfaceDB().Load("data1/gui/stage.xml"), 0);
    // For both the title's and the stage's definitions, the pause window builds an option panel as
    // its own child. The panel starts invalid and has no exit item.
    for (Brim::Task::CContextScene* scene : {&m_scene, &stage}) {
        ArcBolt::Game::CGameContext context;
        context.input = m_input.get();
        context.gameFrame = m_context.gameFrame;
        context.ownerScene = Tamberlo::DTL::CRefPtr<Brim::Task::ITaskList>(scene, false);
        ArcBolt::GUI::CPauseWindow pause;
        pause.OnInit(context);
        auto* panel = dynamic_cast<COptionPanel*>(pause.GetOptionPanel());
        ASSERT_NE(panel, nullptr);
        EXPECT_FALSE(panel->IsValid());
        EXPECT_EQ(panel->getParent().GetPointer(), &pause);
        int elements = 0;
        for (int id = 0; id < 6; ++id) elements += panel->GetMenu()->findElement(id) != nullptr;
        EXPECT_EQ(elements, 5);
        EXPECT_EQ(panel->GetMenu()->findElement(COptionPanel::kItemExit), nullptr);
    }
}

// With an empty context, Init finds no menu. Each later call then returns without effect, and the
// item stays 0.
TEST(OptionPanelAlone, WithoutWidgetsOrSaveDataNothingBreaks) {
    COptionPanel panel;
    Brim::Task::CTaskContext context;
    panel.Init(context);
    EXPECT_EQ(panel.GetMenu(), nullptr);
    panel.SetItemValue(5, true);
    panel.RemoveExit();
    context.passFlag = true;
    panel.Run(context);
    panel.OnReset(context);
    EXPECT_EQ(panel.GetItem(), 0);
}

} // namespace
