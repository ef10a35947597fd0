/*
 * Drives the pause window through its opening, active, switching, closing and closed states, one
 * frame at a time. The fixture builds the window from a three-item main menu, a window part and a
 * back part. It then attaches an option panel that has its own three-item menu. Each Frame queues
 * an optional scripted key, then runs the game input, the window and the input again against one
 * shared context. Tests check the fades, menu validity, cursors and input guard between frames or
 * right after direct OnMenu calls.
 */
#include "game/gui/PauseWindow.h"

#include "framework/tasks/DrawTask.h"
#include "framework/widgets/Menu.h"
#include "game/game/GameContext.h"
#include "game/game/GameInput.h"
#include "platform/ScriptedKeyboard.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using ArcBolt::GUI::CMenu;
using ArcBolt::GUI::CMenuElement;
using ArcBolt::GUI::CPauseWindow;

namespace {

// Bare draw task used as the window, back and panel parts, read back through the alpha its motion
// param reports.
class CPart : public Brim::Movie::CDrawTask {
public:
    int Alpha() {
        Brim::Movie::SMotionParam p;
        return getMotionParam(p, false).alpha;
    }
};

class PauseWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // The scripted keyboard is installed for each test and uninstalled in TearDown, so keys
        // queued in one test are not left installed for the next.
        m_keyboard.Install();
        m_input = std::make_unique<ArcBolt::Game::CGameInput>();
        m_context.input = m_input.get();
        m_menu = NewMenu({"GAME", "TITLE", "QUIT"});
        m_optionMenu = NewMenu({"A", "B", "C"});
        m_window = new CPart;
        m_back = new CPart;
        m_pause.Build(m_context, m_menu, m_window, m_back);
        m_panel = new CPart;
        m_optionHolder.reset(m_optionMenu);
        m_pause.AttachOptionPanel(m_panel, m_optionMenu);
    }
    void TearDown() override { Platform::CScriptedKeyboard::Uninstall(); }

    static CMenu* NewMenu(std::initializer_list<const char*> names) {
        auto* menu = new CMenu;
        for (const char* name : names) menu->addElement(name, new CMenuElement);
        return menu;
    }
    // Sets passFlag for every frame and runs the input on both sides of the window's step; a null
    // key runs a frame with no press.
    void Frame(const char* key = nullptr) {
        if (key) m_keyboard.PressNext(Platform::CScriptedKeyboard::ScanCodeOf(key));
        m_context.passFlag = true;
        m_input->Run(m_context);
        m_pause.Run(m_context);
        m_input->Run(m_context);
    }
    // The element under the cursor, -1 when none is selected.
    static int Cursor(CMenu* menu) {
        // A cursor element whose state is not 1 also yields -1, which is how a menu that has lost
        // focus reads in these tests.
        if (menu->getCursorElement() && menu->getCursorElement()->getState() != 1) return -1;
        return menu->getCursorElement() ? menu->getCursorElement()->getID() : -1;
    }
    void Open() {
        // Eleven frames take a fresh window from kOpening to kActive, as the first test pins down
        // frame by frame.
        for (int i = 0; i < 11; ++i) Frame();
        ASSERT_EQ(m_pause.getState(), CPauseWindow::kActive);
    }

    Platform::CScriptedKeyboard m_keyboard;
    std::unique_ptr<ArcBolt::Game::CGameInput> m_input;
    ArcBolt::Game::CGameContext m_context;
    CPauseWindow m_pause;
    CMenu* m_menu = nullptr;
    CMenu* m_optionMenu = nullptr;
    std::unique_ptr<CMenu> m_optionHolder; // the fake panel does not own its menu
    CPart* m_window = nullptr;
    CPart* m_back = nullptr;
    CPart* m_panel = nullptr;
};

TEST_F(PauseWindow, OpeningFadesWindowThenBackAndReadiesMenuOnEleventhFrame) {
    EXPECT_EQ(m_pause.getState(), CPauseWindow::kOpening);
    Brim::Movie::SMotionParam menuParam;
    EXPECT_EQ(m_menu->getMotionParam(menuParam, false).alpha, 76);
    EXPECT_EQ(m_window->Alpha(), 53);
    EXPECT_EQ(m_back->Alpha(), 0);
    EXPECT_FALSE(m_menu->IsValid());
    EXPECT_EQ(Cursor(m_menu), -1);
    // The guard is raised by hand so the test can see that reaching kActive lowers it.
    m_input->guard = true;
    for (int frame = 1; frame <= 10; ++frame) {
        Frame();
        EXPECT_EQ(m_pause.getState(), CPauseWindow::kOpening) << frame;
        EXPECT_FALSE(m_menu->IsValid()) << frame;
        if (frame == 5) {
            EXPECT_EQ(m_window->Alpha(), 178);
            EXPECT_EQ(m_back->Alpha(), 0);
        }
    }
    // By frame 5 only the window has moved, from 53 to 178, and the back is still at 0. After
    // frame 10 the back reads 102 while the state is still kOpening.
    EXPECT_EQ(m_back->Alpha(), 102);
    Frame();
    EXPECT_EQ(m_pause.getState(), CPauseWindow::kActive);
    EXPECT_TRUE(m_menu->IsValid());
    EXPECT_EQ(Cursor(m_menu), 0);
    EXPECT_FALSE(m_input->guard);
    EXPECT_FALSE(m_panel->IsValid());
}

TEST_F(PauseWindow, OnlyReturnToGameClosesAfterBothFades) {
    Open();
    // Cancel, select and an OK with no element are all ignored; only OK on element 0 starts
    // kClosing.
    m_pause.OnMenu(ArcBolt::GUI::MENU_CANCEL, m_menu->findElement(0));
    m_pause.OnMenu(ArcBolt::GUI::MENU_SELECT, m_menu->findElement(0));
    m_pause.OnMenu(ArcBolt::GUI::MENU_OK, nullptr);
    EXPECT_EQ(m_pause.getState(), CPauseWindow::kActive);
    m_pause.OnMenu(ArcBolt::GUI::MENU_OK, m_menu->findElement(0));
    EXPECT_EQ(m_pause.getState(), CPauseWindow::kClosing);
    EXPECT_FALSE(m_menu->IsValid());
    // Closing makes the menu invalid at once and takes eleven frames. It ends with the back at 0
    // and the window at its opening alpha of 53.
    EXPECT_EQ(m_window->Alpha(), 178);
    for (int i = 0; i < 10; ++i) Frame();
    EXPECT_EQ(m_pause.getState(), CPauseWindow::kClosing);
    Frame();
    EXPECT_EQ(m_pause.getState(), CPauseWindow::kClosed);
    EXPECT_EQ(m_back->Alpha(), 0);
    EXPECT_EQ(m_window->Alpha(), 53);
    // Title and quit without a stage or a game frame change nothing here.
    m_pause.OnMenu(ArcBolt::GUI::MENU_OK, m_menu->findElement(1));
    m_pause.OnMenu(ArcBolt::GUI::MENU_OK, m_menu->findElement(2));
    EXPECT_EQ(m_pause.getState(), CPauseWindow::kClosed);
}

TEST_F(PauseWindow, DownFromLastItemEntersOptionsAndUpFromFirstReturns) {
    Open();
    Frame("DOWN"); // the menu's own cursor moves
    EXPECT_EQ(Cursor(m_menu), 1);
    Frame("DOWN");
    EXPECT_EQ(Cursor(m_menu), 2);
    // A third DOWN on the last item hands focus to the option menu. The main menu loses its
    // validity and cursor, the option cursor lands on 0, and the guard is raised for the switching
    // frame.
    Frame("DOWN");
    EXPECT_EQ(m_pause.getState(), CPauseWindow::kSwitching);
    EXPECT_EQ(m_pause.GetFocus(), 1);
    EXPECT_EQ(Cursor(m_menu), -1);
    EXPECT_FALSE(m_menu->IsValid());
    EXPECT_EQ(Cursor(m_optionMenu), 0);
    EXPECT_TRUE(m_input->guard);
    Frame("UP"); // no key is read in the switching frame
    EXPECT_EQ(m_pause.getState(), CPauseWindow::kActive);
    EXPECT_TRUE(m_panel->IsValid());
    EXPECT_FALSE(m_input->guard);
    EXPECT_EQ(Cursor(m_optionMenu), 0);
    // UP on the first option returns focus to the main menu, and its cursor is restored to item 2,
    // where it was left.
    Frame("UP");
    EXPECT_EQ(m_pause.getState(), CPauseWindow::kSwitching);
    EXPECT_EQ(m_pause.GetFocus(), 0);
    EXPECT_EQ(Cursor(m_menu), 2);
    EXPECT_EQ(Cursor(m_optionMenu), -1);
    EXPECT_FALSE(m_panel->IsValid());
    Frame();
    EXPECT_TRUE(m_menu->IsValid());
    EXPECT_EQ(m_pause.getState(), CPauseWindow::kActive);
}

// X (cancel) leaves neither the pause menu nor the option panel: only "back to game" does.
TEST_F(PauseWindow, CancelKeyLeavesTheWindowOpen) {
    Open();
    Frame("X");
    Frame();
    EXPECT_EQ(m_pause.getState(), CPauseWindow::kActive);
    EXPECT_TRUE(m_menu->IsValid());
    EXPECT_EQ(Cursor(m_menu), 0);
}

TEST_F(PauseWindow, ResetReopensFromTheStart) {
    Open();
    m_pause.OnMenu(ArcBolt::GUI::MENU_OK, m_menu->findElement(0));
    for (int i = 0; i < 11; ++i) Frame();
    // OnReset after a full close restarts the opening with the back alpha at 0, and Open shows
    // that the eleven-frame path runs again.
    m_pause.OnReset(m_context);
    EXPECT_EQ(m_pause.getState(), CPauseWindow::kOpening);
    EXPECT_EQ(m_back->Alpha(), 0);
    Open();
}

TEST(PauseWindowParts, MissingPartsAreSkipped) {
    ArcBolt::Game::CGameContext context;
    CPauseWindow pause;
    // All three parts are null and the context has no input attached, yet Run, OnMove and OnInit
    // still step the state.
    pause.Build(context, nullptr, nullptr, nullptr);
    context.passFlag = true;
    for (int i = 0; i < 11; ++i) pause.Run(context);
    EXPECT_EQ(pause.getState(), CPauseWindow::kActive);
    pause.OnMove(context);
    pause.OnInit(context); // no owner scene: nothing to build from
    EXPECT_EQ(pause.getState(), CPauseWindow::kOpening);
}

} // namespace
