/*
 * Runs panels, popup panels and size panels with children that log their moves, draws, resets and
 * destruction, so order, ownership and placement can be checked. SPasses runs a task with the pass
 * flag true for an update pass or false for a draw pass. The tests cover keys shared by repeated
 * names, deletion, how child positions combine with a panel's own, the visible and valid flags,
 * replacing children, path lookup and popup pages.
 */
#include "framework/widgets/Panel.h"
#include "framework/tasks/DrawTask.h"
#include "framework/tasks/TaskContext.h"
#include "framework/widgets/PopupPanel.h"

#include "framework/widgets/LoggedTask.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ArcBolt::GUI;
using Brim::Movie::SMotionParam;
using Brim::Task::CTaskContext;
using Brim::Task::ITaskBase;

namespace {

using WidgetTest::CLogged;

// One context is reused, and each pass sets its flag before running.
struct SPasses {
    CTaskContext context;
    void Update(ITaskBase& t) {
        context.passFlag = true;
        t.Run(context);
    }
    void Draw(ITaskBase& t) {
        context.passFlag = false;
        t.Run(context);
    }
};

TEST(Panel, RepeatedNamesShareAKeyAndRunInAdditionOrder) {
    std::vector<std::string> log;
    SPasses passes;
    {
        CPanel panel;
        auto* a1 = new CLogged(log, "A1");
        panel.addChild(a1, "A");
        panel.addChild(new CLogged(log, "B"), "B");
        panel.addChild(new CLogged(log, "A2"), "A");
        // "A" takes key 0 and "B" key 1; the second "A" joins key 0.
        EXPECT_EQ(panel.FindKey("A"), 0);
        EXPECT_EQ(panel.FindKey("B"), 1);
        EXPECT_EQ(panel.FindKey("C"), -1);
        passes.Draw(panel);
        // A2 runs right after A1, since both sit under key 0 ahead of B.
        EXPECT_EQ(log, (std::vector<std::string>{"A1", "A2", "B"}));
        EXPECT_EQ(panel.findChild("A"), a1);
        EXPECT_EQ(panel.findChild("C"), nullptr);
        log.clear();
        // Every child under the name is destroyed; an unknown name changes nothing.
        panel.deleteChild("A");
        EXPECT_EQ(log, (std::vector<std::string>{"~A1", "~A2"}));
        panel.deleteChild("never");
        log.clear();
    }
    // Leaving the scope destroys the child still held, B.
    EXPECT_EQ(log, (std::vector<std::string>{"~B"}));
}

TEST(Panel, ChildrenComposeWithThePanelAndSizePanelsTurnTheirPosition) {
    std::vector<std::string> log;
    SPasses passes;
    CPanel outer;
    outer.setX(100);
    outer.setY(50);
    outer.setAngle(128); // a quarter turn
    outer.setScaleX(512);
    outer.setScaleY(512);
    auto* plain = new CPanel;
    plain->setX(10);
    auto* born = new CSizePanel;
    born->setX(10);
    outer.addChild(plain, "plain");
    outer.addChild(born, "born");
    auto* a = new CLogged(log, "a");
    auto* b = new CLogged(log, "b");
    plain->addChild(a, "a");
    born->addChild(b, "b");
    passes.Draw(outer);
    // A plain panel adds its x to the outer position: 100 + 10 = 110, with y left at 50.
    EXPECT_EQ(a->drawn.x, 110);
    EXPECT_EQ(a->drawn.y, 50);
    // Turned a quarter and doubled: 10 to the right becomes 20 down.
    EXPECT_EQ(b->drawn.x, 100);
    EXPECT_EQ(b->drawn.y, 70);
    SMotionParam own;
    // With false the size panel gives its own x, not the combined one.
    EXPECT_EQ(born->getMotionParam(own, false).x, 10);
}

TEST(Panel, FlagsReachTheChildListAndReplaceKeepsPlacement) {
    std::vector<std::string> log;
    SPasses passes;
    CPanel panel;
    auto* old = new CLogged(log, "old");
    old->setX(33);
    panel.addChild(old, "x");
    panel.visible(false);
    // visible(false) hides the child list while the panel still reports itself visible.
    EXPECT_TRUE(panel.IsVisible());
    EXPECT_FALSE(panel.IsListVisible());
    passes.Draw(panel);
    EXPECT_TRUE(log.empty());
    panel.visible(true);
    panel.valid(false);
    // With valid false the update pass reaches no child.
    passes.Update(panel);
    EXPECT_TRUE(log.empty());
    panel.valid(true);

    auto* fresh = new CLogged(log, "new");
    // The old task is handed back rather than destroyed, so the test deletes it.
    ITaskBase* released = panel.replaceChild(fresh, "x", false);
    EXPECT_EQ(released, old);
    SMotionParam p;
    // The new child takes over the old one's x of 33.
    EXPECT_EQ(fresh->getMotionParam(p, false).x, 33);
    EXPECT_EQ(panel.findChild("x"), fresh);
    passes.Draw(panel);
    EXPECT_EQ(log, (std::vector<std::string>{"new"}));
    delete released;
    // With true, nothing is handed back to the caller.
    EXPECT_EQ(panel.replaceChild(new CLogged(log, "n2"), "x", true), nullptr);
    // A name without a child still takes the task, under key -1.
    auto* stray = new CLogged(log, "stray");
    EXPECT_EQ(panel.replaceChild(stray, "unknown", false), nullptr);
    EXPECT_EQ(panel.findChildByKey(-1), stray);

    ITaskBase* kept = panel.findChild("x");
    // The children are dropped without being destroyed, so the test deletes the two it still
    // holds.
    panel.forgetChildren();
    EXPECT_EQ(panel.findChild("x"), nullptr);
    delete kept;
    delete stray;
}

TEST(Panel, FindPathWalksPanels) {
    std::vector<std::string> log;
    CPanel root;
    auto* inner = new CPanel;
    auto* leaf = new CLogged(log, "leaf");
    inner->addChild(leaf, "leaf");
    auto* empty = new CLogged(log, "empty");
    inner->addChild(empty, "");
    root.addChild(inner, "inner");
    auto* plain = new CLogged(log, "plain");
    root.addChild(plain, "plain");
    struct SCase {
        const char* path;
        ITaskBase* want;
    } cases[] = {
        {"inner", inner},          {"inner/leaf", leaf},    {"inner/none", nullptr},
        {"none/leaf", nullptr},    {"plain/leaf", nullptr}, {"plain", plain},
        {"inner/", empty},         {"", nullptr},           {"inner//leaf", nullptr},
        {"inner/leaf/x", nullptr},
    };
    for (const auto& c : cases) EXPECT_EQ(root.findPath(c.path), c.want) << c.path;
}

TEST(PopupPanel, ShowsOnePageAtATime) {
    std::vector<std::string> log;
    SPasses passes;
    CPopupPanel popup;
    popup.addChild(new CLogged(log, "first"), "first");
    popup.addChild(new CLogged(log, "second"), "second");
    passes.Draw(popup);
    passes.Update(popup);
    // At first only the first page runs, in both passes.
    EXPECT_EQ(log, (std::vector<std::string>{"first", "move first"}));
    struct SCase {
        const char* show;
        const char* drawn;
    } cases[] = {{"second", "second"}, {"never", nullptr}, {"first", "first"}};
    for (const auto& c : cases) {
        log.clear();
        // An unknown name leaves no page drawn.
        popup.showPage(c.show);
        passes.Draw(popup);
        EXPECT_EQ(log, c.drawn ? std::vector<std::string>{c.drawn} : std::vector<std::string>{})
            << c.show;
    }
    log.clear();
    // Keys -1 and 7 show no page, so neither pass runs anything.
    popup.showPageByKey(-1);
    passes.Draw(popup);
    popup.showPageByKey(7); // no page: nothing runs
    passes.Draw(popup);
    passes.Update(popup);
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(popup.findChild("unregistered")); // the empty page
    EXPECT_EQ(popup.findChildByKey(7), nullptr);
    // A page added again under a name replaces (and frees) the one before.
    popup.addChild(new CLogged(log, "third"), "first");
    EXPECT_EQ(log, (std::vector<std::string>{"~first"}));
}

} // namespace
