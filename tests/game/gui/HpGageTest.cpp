/*
 * Checks CHpGage against a panel that holds an "HP_A" bar and an "HP_NAME" plate. Each Run reads
 * the actor's HP and damage and sets the bar's own horizontal scale and x position. SGauge builds
 * that panel around a bar 200 wide at x 40, hands the panel and an actor to the gauge, and its
 * Step sets HP and damage before one Run. The name is chosen through SetName, either as a state
 * switch's state or as a popup panel's page.
 */
#include "game/gui/HpGage.h"

#include "framework/tasks/DrawTask.h"
#include "framework/tasks/TaskContext.h"
#include "framework/widgets/Panel.h"
#include "framework/widgets/PopupPanel.h"
#include "framework/widgets/StateSwitch.h"
#include "game/game/GameActor.h"

#include <gtest/gtest.h>

using ArcBolt::GUI::CHpGage;

namespace {

// A bar of fixed size whose width is chosen per test. Own reads the motion parameters the bar
// holds itself.
class CBar : public Brim::Movie::CDrawTask {
public:
    explicit CBar(int width) : width(width) {}
    void getSize(int& w, int& h) override {
        w = width;
        h = 8;
    }
    int width;
    Brim::Movie::SMotionParam Own() {
        Brim::Movie::SMotionParam p;
        return getMotionParam(p, false);
    }
};

struct SGauge {
    CHpGage gauge;
    CBar* bar = new CBar(200);
    ArcBolt::GUI::CStateSwitch* plate = new ArcBolt::GUI::CStateSwitch;
    ArcBolt::Game::CGameActor actor;
    Brim::Task::CTaskContext context;

    explicit SGauge(int side) {
        bar->setX(40);
        auto* panel = new ArcBolt::GUI::CPanel;
        panel->addChild(bar, "HP_A");
        panel->addChild(plate, "HP_NAME");
        gauge.SetWidget(panel, side);
        gauge.SetActor(&actor);
        context.passFlag = true;
    }
    void Step(int hp, int damage) {
        actor.setHP(hp);
        actor.setDamage(damage);
        gauge.Run(context);
    }
};

// Scale is 256 for a full bar and shrinks with the remaining share: 100 HP with 50 damage gives
// 128. On side 0 the bar keeps its right end at 240 (40 + 200), so x = 240 - 200 * 128 / 256 =
// 140. On side 1, x stays at 40.
TEST(HpGageTest, ScaleAndPositionBySide) {
    struct Case {
        int side, hp, damage, scale, x;
    } cases[] = {
        {0, 100, 0, 256, 40},    {0, 100, 50, 128, 140}, {0, 100, 75, 64, 190},
        {1, 100, 50, 128, 40},   {1, 100, 0, 256, 40},
        // No HP and damage beyond HP show an empty bar; healing beyond HP a full one.
        {0, 0, 0, 0, 240},       {0, 0, 10, 0, 240},     {0, 10, 30, 0, 240},
        {1, -5, 0, 0, 40},       {0, 100, -50, 256, 40},
    };
    for (const Case& c : cases) {
        SGauge g(c.side);
        g.Step(c.hp, c.damage);
        EXPECT_EQ(g.bar->Own().scaleX, c.scale) << c.side << " " << c.hp << " " << c.damage;
        EXPECT_EQ(g.bar->Own().x, c.x) << c.side << " " << c.hp << " " << c.damage;
    }
}

// With no actor, Run leaves the last scale. Invalidating the gauge also invalidates its widget,
// and a later Step no longer updates the bar.
TEST(HpGageTest, NoActorOrInvalidGaugeKeepsBar) {
    SGauge g(0);
    g.Step(100, 50);
    g.gauge.SetActor(nullptr);
    g.gauge.Run(g.context);
    EXPECT_EQ(g.bar->Own().scaleX, 128);
    g.gauge.SetActor(&g.actor);
    g.gauge.valid(false);
    EXPECT_FALSE(g.gauge.GetWidget()->IsValid());
    g.Step(100, 0);
    EXPECT_EQ(g.bar->Own().scaleX, 128);
}

// Only the side-1 gauge's plate takes the name; the side-0 plate stays at 0.
TEST(HpGageTest, NameShownOnRightGaugeOnly) {
    SGauge right(1);
    right.gauge.SetName(3);
    EXPECT_EQ(right.plate->getState(), 3);
    SGauge left(0);
    left.gauge.SetName(3);
    EXPECT_EQ(left.plate->getState(), 0);
}

// When the plate is a popup panel, SetName with the index from FindKey turns it to that page.
TEST(HpGageTest, NamePlatePanelShowsThePage) {
    CHpGage gauge;
    auto* panel = new ArcBolt::GUI::CPanel;
    auto* plates = new ArcBolt::GUI::CPopupPanel;
    auto* second = new ArcBolt::GUI::CPanel;
    plates->addChild(new ArcBolt::GUI::CPanel, "ENEMY");
    plates->addChild(second, "GOBU");
    panel->addChild(plates, "HP_NAME");
    gauge.SetWidget(panel, 1);
    gauge.SetName(plates->FindKey("GOBU"));
    EXPECT_EQ(plates->currentPage(), second);
}

// A widget that is not a panel yields no bar, so Run and SetName have nothing to update. A null
// widget is accepted as well.
TEST(HpGageTest, WidgetWithoutChildrenIsSkipped) {
    CHpGage gauge;
    ArcBolt::Game::CGameActor actor;
    Brim::Task::CTaskContext context;
    context.passFlag = true;
    gauge.SetWidget(new CBar(10), 0); // not a panel
    gauge.SetActor(&actor);
    actor.setHP(10);
    gauge.Run(context);
    gauge.SetName(1);
    EXPECT_EQ(gauge.GetBar(), nullptr);
    gauge.SetWidget(nullptr, 1);
    gauge.Run(context);
    gauge.visible(false);
    EXPECT_FALSE(gauge.IsVisible());
}

} // namespace
