/*
 * Drives a menu widget frame by frame through a scripted keyboard and the game input, and collects
 * what its listener reports as pairs of event and element id. SetUp wires the input, a recording
 * sound-effect player and the listener into one task context. Each Frame pushes keys, runs the
 * input and then the menu, and runs the input once more so the keys are let go. Element images are
 * tasks that only count their resets, so a test can tell which image was restarted. The tests
 * check cursor limits, which key wins when several are pushed, the skip flag, changed cursor keys,
 * removal and the image shown for each state.
 */
#include "framework/widgets/Menu.h"

#include "framework/movie/MovieFixture.h"
#include "framework/movie/SoundControl.h"
#include "framework/tasks/TaskContext.h"
#include "game/game/GameInput.h"
#include "platform/ScriptedKeyboard.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace ArcBolt::GUI;
using Brim::Task::CTaskContext;
using Brim::Task::ITaskBase;

namespace {

// One reported listener call; element is -1 when the call carried no element.
struct SEvent {
    int event;
    int element;
    // The defaulted equality lets EXPECT_EQ compare whole vectors of events.
    friend bool operator==(const SEvent&, const SEvent&) = default;
};

// Lets gtest print mismatching events as {event, element}.
std::ostream& operator<<(std::ostream& os, const SEvent& e) {
    return os << "{" << e.event << ", " << e.element << "}";
}

// Counts the resets of the image it stands for.
class CImage : public ITaskBase {
public:
    // The reference points into the fixture's m_resets, which lives as long as the fixture.
    explicit CImage(int& resets) : m_resets(resets) {}
    void OnReset(CTaskContext&) override { ++m_resets; }

private:
    int& m_resets;
};

// Records the volume settings too; the volume can be set only on known effects.
class CVolumeRecorder : public MovieTest::CEffectRecorder {
public:
    // The return value is passed on unchanged; the decision test shows that a false result keeps
    // the effect from being played.
    bool ApplySeVolume(int n) override {
        calls.push_back("ApplySeVolume " + std::to_string(n));
        return CEffectRecorder::ApplySeVolume(n);
    }
};

class Menu : public ::testing::Test {
protected:
    // The keyboard is installed before the game input is made, and the OK effect is registered and
    // marked known so that its volume can be set.
    void SetUp() override {
        m_keyboard.Install();
        m_input = std::make_unique<ArcBolt::Game::CGameInput>();
        m_context.input = m_input.get();
        m_context.soundEffects = &m_effects;
        m_okEffect = Brim::Movie::GetSeNameMap().Register("OK");
        m_effects.known = {m_okEffect};
        // Record gets the address of m_events as its target, so every listener call lands in that
        // vector.
        m_menu.listener.callback = &Menu::Record;
        m_menu.listener.target = Tamberlo::DTL::CRefPtr<std::vector<SEvent>>(&m_events, false);
    }
    // Uninstalls the scripted keyboard that SetUp installed.
    void TearDown() override { Platform::CScriptedKeyboard::Uninstall(); }

    // Three elements, ids 0..2, each with three images.
    void AddElements(const std::vector<std::string>& names) {
        for (const auto& name : names) {
            auto* element = new CMenuElement;
            // Indexing the map makes a zero counter for each element pointer and image slot.
            for (int n = 0; n < 3; ++n) element->setImage(new CImage(m_resets[element][n]), n);
            m_menu.addElement(name, element);
        }
    }
    // One frame with the named keys pushed: the input reads, then the menu runs.
    std::vector<SEvent> Frame(std::initializer_list<const char*> keys = {}) {
        // Each name is turned into its scan code and queued for the next input read.
        for (const char* key : keys)
            m_keyboard.PressNext(Platform::CScriptedKeyboard::ScanCodeOf(key));
        // Cleared first, so only this frame's events are returned.
        m_events.clear();
        // A true pass flag marks an update pass, in which the menu reads keys.
        m_context.passFlag = true;
        m_input->Run(m_context);
        m_menu.Run(m_context);
        // Keys are released again before the next push.
        m_input->Run(m_context);
        return m_events;
    }
    // -1 means the menu has no cursor element.
    int Cursor() const {
        return m_menu.getCursorElement() ? m_menu.getCursorElement()->getID() : -1;
    }

    // Static so it fits the listener's callback slot; the void pointer is the m_events vector set
    // in SetUp.
    static void Record(void* target, int event, CMenuElement* element) {
        static_cast<std::vector<SEvent>*>(target)->push_back(
            {event, element ? element->getID() : -1});
    }

    Platform::CScriptedKeyboard m_keyboard;
    // Made once the scripted keyboard is installed, so that it reads it.
    std::unique_ptr<ArcBolt::Game::CGameInput> m_input;
    CVolumeRecorder m_effects;
    CTaskContext m_context;
    CMenu m_menu;
    std::vector<SEvent> m_events;
    // Reset counts per element, then per image slot 0 to 2.
    std::map<CMenuElement*, std::map<int, int>> m_resets;
    // Stays -1 until SetUp registers the effect name.
    int m_okEffect = -1;
};

TEST_F(Menu, CursorMovesWithoutWrapping) {
    AddElements({"a", "b", "c"});
    // Before the reset the menu has no cursor, so DOWN reports nothing.
    EXPECT_TRUE(Frame({"DOWN"}).empty()); // no cursor yet: keys are not handled
    m_menu.OnReset(m_context);
    EXPECT_EQ(Cursor(), 0);
    EXPECT_EQ(m_menu.findElement(0)->getState(), 1);
    // UP on the first element reports nothing, as the cursor does not wrap.
    EXPECT_TRUE(Frame({"UP"}).empty());
    EXPECT_EQ(Frame({"DOWN"}), (std::vector<SEvent>{{MENU_SELECT, 1}}));
    EXPECT_EQ(Frame({"DOWN"}), (std::vector<SEvent>{{MENU_SELECT, 2}}));
    CMenuElement* last = m_menu.findElement(2);
    const int resetsBefore = m_resets[last][1];
    // DOWN on the last element reports a select of it again and restarts its image in slot 1, the
    // selected state.
    EXPECT_EQ(Frame({"DOWN"}), (std::vector<SEvent>{{MENU_SELECT, 2}}));
    EXPECT_EQ(m_resets[last][1], resetsBefore + 1); // its selected image restarts
    EXPECT_EQ(m_menu.findElement(0)->getState(), 0);
    EXPECT_EQ(m_menu.findElement(1)->getState(), 0);
    EXPECT_EQ(last->getState(), 1);
    // LEFT is not a cursor key by default.
    EXPECT_TRUE(Frame({"LEFT"}).empty());
    EXPECT_EQ(Frame({"UP"}), (std::vector<SEvent>{{MENU_SELECT, 1}}));
}

TEST_F(Menu, DecisionsAndCancellationsTakePrecedence) {
    AddElements({"a", "b"});
    m_menu.setCursor(1, m_context, false);
    // Z and DOWN in one frame give only the decision: the cursor stays on 1 and the element goes
    // to state 2.
    EXPECT_EQ(Frame({"Z", "DOWN"}), (std::vector<SEvent>{{MENU_OK, 1}}));
    EXPECT_EQ(m_menu.findElement(1)->getState(), 2);
    // The decision sound is played at the effect volume.
    const std::string ok = std::to_string(m_okEffect);
    EXPECT_EQ(m_effects.calls,
              (std::vector<std::string>{"ApplySeVolume " + ok, "PlayIfStopped " + ok}));
    m_effects.calls.clear();
    // X and Z together give only the cancel, with no sound, and the cursor stays.
    EXPECT_EQ(Frame({"X", "Z"}), (std::vector<SEvent>{{MENU_CANCEL, 1}}));
    EXPECT_TRUE(m_effects.calls.empty());
    EXPECT_EQ(Cursor(), 1);
    // An effect whose volume cannot be set is not played; the decision is still reported.
    m_effects.known.clear();
    EXPECT_EQ(Frame({"Z"}), (std::vector<SEvent>{{MENU_OK, 1}}));
    EXPECT_EQ(m_effects.calls, (std::vector<std::string>{"ApplySeVolume " + ok}));
}

TEST_F(Menu, SkipFlagSwallowsOneCursorKey) {
    AddElements({"a", "b", "c"});
    m_menu.setCursor(1, m_context, true);
    // The skip flag makes the first DOWN do nothing.
    EXPECT_TRUE(Frame({"DOWN"}).empty());
    EXPECT_EQ(Cursor(), 1);
    EXPECT_EQ(Frame({"DOWN"}), (std::vector<SEvent>{{MENU_SELECT, 2}}));
    // A number of no element only unselects and sets the skip flag.
    m_menu.setCursor(-1, m_context, true);
    EXPECT_EQ(m_menu.findElement(2)->getState(), 0);
    // The cursor still sits on element 2, so the UP after the swallowed one moves it to 1.
    EXPECT_TRUE(Frame({"UP"}).empty());
    EXPECT_EQ(Frame({"UP"}), (std::vector<SEvent>{{MENU_SELECT, 1}}));
}

TEST_F(Menu, HorizontalMenusUseLeftAndRight) {
    AddElements({"a", "b"});
    // After this call DOWN no longer moves the cursor; LEFT and RIGHT do.
    m_menu.setCursorKeys(INPUT_LEFT, INPUT_RIGHT);
    m_menu.OnReset(m_context);
    EXPECT_TRUE(Frame({"DOWN"}).empty());
    EXPECT_EQ(Frame({"RIGHT"}), (std::vector<SEvent>{{MENU_SELECT, 1}}));
    EXPECT_EQ(Frame({"LEFT"}), (std::vector<SEvent>{{MENU_SELECT, 0}}));
}

TEST_F(Menu, RepeatedNamesAndRemoval) {
    AddElements({"A", "A", "B"});
    std::vector<int> ids;
    for (ITaskBase* child : m_menu.getChildren())
        ids.push_back(static_cast<CMenuElement*>(child)->getID());
    // The ids come out as 0, 1, 1, so findElement(1) gives the first child with id 1, the second
    // "A".
    EXPECT_EQ(ids, (std::vector<int>{0, 1, 1}));
    EXPECT_EQ(m_menu.findElement(1), *std::next(m_menu.getChildren().begin()));
    EXPECT_EQ(m_menu.findElement(7), nullptr);
    // Removing the elements under the cursor moves it off them first.
    m_menu.setCursor(1, m_context, false);
    // Removing "B" while the cursor is on id 1 leaves one child, and the cursor moves to element
    // 0.
    m_menu.removeElement("B");
    EXPECT_EQ(m_menu.getChildren().size(), 1u);
    EXPECT_EQ(Cursor(), 0);
    m_menu.removeElement("nothing");
    // Once the menu is empty the cursor is -1 and no key reports anything.
    m_menu.removeElement("A");
    EXPECT_TRUE(m_menu.getChildren().empty());
    EXPECT_EQ(Cursor(), -1);
    EXPECT_TRUE(Frame({"DOWN", "Z"}).empty());
}

TEST_F(Menu, ElementsShowTheImageOfTheirState) {
    auto* element = new CMenuElement;
    std::vector<std::string> runs;
    class CRun : public ITaskBase {
    public:
        CRun(std::vector<std::string>& log, std::string name)
            : m_log(log), m_name(std::move(name)) {}
        void OnDraw(CTaskContext&) override { m_log.push_back(m_name); }

    private:
        std::vector<std::string>& m_log;
        std::string m_name;
    };
    element->setImage(new CRun(runs, "normal"), 0);
    element->setImage(new CRun(runs, "decided"), 2); // no image for state 1
    m_menu.addElement("e", element);
    // A false pass flag makes each Run a draw pass.
    m_context.passFlag = false;
    // State 0 draws "normal"; after setCursor the element is in state 1, which has no image, so
    // that run draws nothing.
    m_menu.Run(m_context);
    m_menu.setCursor(0, m_context, false);
    m_menu.Run(m_context);
    element->changeState(2, m_context);
    m_menu.Run(m_context);
    EXPECT_EQ(runs, (std::vector<std::string>{"normal", "decided"}));
    // Each image's task priority equals the slot it was set in.
    EXPECT_EQ(element->getImage(0)->getTaskPriority(), 0);
    EXPECT_EQ(element->getImage(2)->getTaskPriority(), 2);
}

} // namespace
