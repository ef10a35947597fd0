/*
 * Checks widgets that hold pages chosen by state or inner parts placed by their own position: the
 * state switch, the state number, the remain counter and the gauge. Logging children show which
 * pages move, draw, reset and get freed, and getMotionParam with true shows the combined position
 * of a part. The WidgetDraw fixture then draws gauges and remain counters onto a recording plane,
 * where sprites of different widths tell the drawn parts apart.
 */
#include "framework/tasks/DrawTask.h"
#include "framework/tasks/TaskContext.h"
#include "framework/widgets/Gauge.h"
#include "framework/widgets/Graphic.h"
#include "framework/widgets/Number.h"
#include "framework/widgets/Remain.h"
#include "framework/widgets/StateNumber.h"
#include "framework/widgets/StateSwitch.h"

#include "engine/graphics/FastPlane.h"
#include "framework/widgets/LoggedTask.h"
#include "framework/widgets/RecordingPlane.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ArcBolt::GUI;
using Brim::Task::CTaskContext;
using Brim::Task::ITaskBase;

namespace {

using WidgetTest::CLogged;

// A fresh context for each pass; update picks the update pass, otherwise a draw pass.
void Pass(ITaskBase& task, bool update) {
    CTaskContext context;
    context.passFlag = update;
    task.Run(context);
}

TEST(StateSwitch, RunsOnlyThePageOfItsState) {
    std::vector<std::string> log;
    {
        CStateSwitch pages;
        pages.addPage(new CLogged(log, "zero"), 0);
        pages.addPage(new CLogged(log, "one!"), 1);
        // In state 0 only "zero" moves and draws.
        Pass(pages, true);
        Pass(pages, false);
        pages.setState(1);
        Pass(pages, false);
        int w = 0, h = 0;
        pages.getSize(w, h);
        // The size is the shown page's; "one!" is four letters long.
        EXPECT_EQ(w, 4);
        // No page has state 5, so nothing runs and the size is 0.
        pages.setState(5);
        Pass(pages, true);
        Pass(pages, false);
        pages.getSize(w, h);
        EXPECT_EQ(w, 0);
        CTaskContext context;
        // The reset reaches every page, not only the one of the current state.
        pages.OnReset(context);
        EXPECT_EQ(log, (std::vector<std::string>{"move zero", "zero", "one!", "reset zero",
                                                 "reset one!"}));
        log.clear();
        pages.addPage(new CLogged(log, "again"), 0);
        // A page added under a used state frees the page before it.
        EXPECT_EQ(log, (std::vector<std::string>{"~zero"}));
        log.clear();
    }
    // Destroying the switch frees the pages left, state 0 first.
    EXPECT_EQ(log, (std::vector<std::string>{"~again", "~one!"}));
}

TEST(StateNumber, NumbersReachEveryPageAndAreReadFromItsOwnState) {
    CStateNumber number;
    number.getPages().addPage(new CNumber, 0);
    number.getPages().addPage(new CNumber, 1);
    // The number and plus flag are passed to every page.
    number.setNumber(42);
    number.setPlusSign(true);
    for (int key : {0, 1}) {
        auto* page = dynamic_cast<CNumber*>(number.getPages().getPage(key));
        ASSERT_TRUE(page);
        EXPECT_EQ(page->getNumber(), 42);
        EXPECT_TRUE(page->IsPlusSign());
    }
    struct SCase {
        int state;
        int number;
        bool plus;
    } cases[] = {{0, 42, true}, {1, 42, true}, {5, 0, false}, {-1, 0, false}};
    for (const auto& c : cases) {
        // Reading takes the values of the current state's page, or 0 and false when no page has
        // that state.
        number.setState(c.state);
        EXPECT_EQ(number.getNumber(), c.number) << c.state;
        EXPECT_EQ(number.IsPlusSign(), c.plus) << c.state;
    }
    // valid and visible reach the page switch, while the widget itself keeps reporting true.
    number.valid(false);
    EXPECT_TRUE(number.IsValid());
    EXPECT_FALSE(number.getPages().IsValid());
    number.visible(false);
    EXPECT_TRUE(number.IsVisible());
    EXPECT_FALSE(number.getPages().IsVisible());
}

TEST(Remain, PartsFollowTheCounterAndHiddenOnesStayOut) {
    CRemain remain;
    remain.setX(100);
    remain.getMax().setX(30);
    Brim::Movie::SMotionParam p;
    // The max part's 30 adds to the counter's 100.
    EXPECT_EQ(remain.getMax().getMotionParam(p, true).x, 130);
    auto* first = dynamic_cast<CNumber*>(remain.getCurrent().getPages().getPage(0));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->getMotionParam(p, true).x, 100);
    EXPECT_TRUE(dynamic_cast<CNumber*>(remain.getCurrent().getPages().getPage(1)));
    EXPECT_EQ(remain.getTurn(), 0);
}

TEST(Gauge, InnerWidgetFollowsTheGaugeAndIsReplacedCleanly) {
    std::vector<std::string> log;
    {
        CGauge gauge;
        gauge.setX(10);
        auto* inner = new CLogged(log, "inner");
        inner->setX(5);
        gauge.setInner(inner);
        Brim::Movie::SMotionParam p;
        // The inner widget's 5 adds to the gauge's 10.
        EXPECT_EQ(inner->getMotionParam(p, true).x, 15);
        EXPECT_EQ(gauge.getBar().getMotionParam(p, true).x, 10);
        EXPECT_TRUE(gauge.IsLeft());
        Pass(gauge, true); // nothing moves in the update pass
        Pass(gauge, false);
        EXPECT_EQ(log, (std::vector<std::string>{"inner"}));
        // Setting a new inner widget frees the old one.
        gauge.setInner(new CLogged(log, "second"));
        EXPECT_EQ(log.back(), "~inner");
        log.clear();
    }
    EXPECT_EQ(log, (std::vector<std::string>{"~second"}));
}

} // namespace

namespace {

// Draws onto a recording plane; sprites are told apart by their widths.
class WidgetDraw : public ::testing::Test {
protected:
    // A false pass flag makes each Run a draw pass.
    void SetUp() override {
        m_target = new WidgetTest::CRecordingPlane;
        ASSERT_EQ(m_target->CreateMemorySurface(200, 200, Tamberlo::SURFACE_XRGB8888), 0);
        m_holder = Tamberlo::DTL::CRefPtr<Tamberlo::IPlane>(m_target);
        m_context.drawTarget = &m_holder;
        m_context.passFlag = false;
    }
    static Brim::Movie::CSpriteImage Sprite(int w, int h) {
        // Each sprite gets its own 64 by 64 plane, so w and h can be at most 64.
        auto* plane = new Tamberlo::CFastPlane;
        EXPECT_EQ(plane->CreateMemorySurface(64, 64, Tamberlo::SURFACE_XRGB8888), 0);
        return Brim::Movie::CSpriteImage(Tamberlo::CPlane(plane), RECT{0, 0, w, h}, 0, 0);
    }
    static void Glyphs(CNumber& number, int w) {
        // All glyphs share one size, so each part's blits have a width of their own.
        for (int i = 0; i < CNumber::kGlyphs; ++i) number.getGlyph(i) = Sprite(w, w);
    }
    // The source widths drawn, in order.
    std::vector<long> Widths() {
        std::vector<long> widths;
        for (const auto& b : m_target->blits) widths.push_back(b.src.right - b.src.left);
        return widths;
    }

    WidgetTest::CRecordingPlane* m_target = nullptr;
    Tamberlo::DTL::CRefPtr<Tamberlo::IPlane> m_holder;
    CTaskContext m_context;
};

TEST_F(WidgetDraw, GaugeDrawsItsBarScaledThenTheInnerWidget) {
    CGauge gauge;
    gauge.setX(50);
    gauge.getBar().setSprite(Sprite(40, 8));
    // A scale of 128 halves the bar: its 40-wide source is drawn 20 wide, while the recorded
    // source width stays 40.
    gauge.getBar().setScaleX(128);
    auto* inner = new CGraphic(Sprite(10, 10));
    inner->setX(5);
    gauge.setInner(inner);
    gauge.Run(m_context);
    ASSERT_EQ(m_target->blits.size(), 2u);
    EXPECT_TRUE(m_target->blits[0].sized);
    EXPECT_EQ(m_target->blits[0].size.cx, 20);
    EXPECT_EQ(m_target->blits[0].pos.x, 50);
    EXPECT_FALSE(m_target->blits[1].sized);
    // The inner graphic is drawn unscaled at 50 + 5.
    EXPECT_EQ(m_target->blits[1].pos.x, 55);
    EXPECT_EQ(Widths(), (std::vector<long>{40, 10}));
}

TEST_F(WidgetDraw, RemainDrawsSlashMaxThenCurrentAndLeavesHiddenPartsOut) {
    CRemain remain;
    remain.getSlash().setSprite(Sprite(6, 6));
    Glyphs(remain.getMax(), 7);
    Glyphs(*dynamic_cast<CNumber*>(remain.getCurrent().getPages().getPage(0)), 5);
    remain.Run(m_context);
    // The widths show the order: slash (6), then max (7), then current (5).
    EXPECT_EQ(Widths(), (std::vector<long>{6, 7, 5}));
    m_target->blits.clear();
    remain.getSlash().visible(false);
    remain.getMax().visible(false);
    // Hidden slash and max leave only the current number drawn.
    remain.Run(m_context);
    EXPECT_EQ(Widths(), (std::vector<long>{5}));
}

} // namespace
