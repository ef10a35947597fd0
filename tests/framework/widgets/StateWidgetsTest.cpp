#include "framework/tasks/DrawTask.h"
#include "framework/tasks/TaskContext.h"
#include "framework/widgets/Gauge.h"
#include "framework/widgets/Graphic.h"
#include "framework/widgets/Number.h"
#include "framework/widgets/Remain.h"
#include "framework/widgets/StateNumber.h"
#include "framework/widgets/StateSwitch.h"

#include "framework/widgets/LoggedTask.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ArcBolt::GUI;
using Brim::Task::CTaskContext;
using Brim::Task::ITaskBase;

namespace {

using WidgetTest::CLogged;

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
        Pass(pages, true);
        Pass(pages, false);
        pages.setState(1);
        Pass(pages, false);
        int w = 0, h = 0;
        pages.getSize(w, h);
        EXPECT_EQ(w, 4);
        pages.setState(5);
        Pass(pages, true);
        Pass(pages, false);
        pages.getSize(w, h);
        EXPECT_EQ(w, 0);
        CTaskContext context;
        pages.OnReset(context);
        EXPECT_EQ(log, (std::vector<std::string>{"move zero", "zero", "one!", "reset zero",
                                                 "reset one!"}));
        log.clear();
        pages.addPage(new CLogged(log, "again"), 0);
        EXPECT_EQ(log, (std::vector<std::string>{"~zero"}));
        log.clear();
    }
    EXPECT_EQ(log, (std::vector<std::string>{"~again", "~one!"}));
}

TEST(StateNumber, NumbersReachEveryPageAndAreReadFromItsOwnState) {
    CStateNumber number;
    number.getPages().addPage(new CNumber, 0);
    number.getPages().addPage(new CNumber, 1);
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
        number.setState(c.state);
        EXPECT_EQ(number.getNumber(), c.number) << c.state;
        EXPECT_EQ(number.IsPlusSign(), c.plus) << c.state;
    }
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
        EXPECT_EQ(inner->getMotionParam(p, true).x, 15);
        EXPECT_EQ(gauge.getBar().getMotionParam(p, true).x, 10);
        EXPECT_TRUE(gauge.IsLeft());
        Pass(gauge, true); // nothing moves in the update pass
        Pass(gauge, false);
        EXPECT_EQ(log, (std::vector<std::string>{"inner"}));
        gauge.setInner(new CLogged(log, "second"));
        EXPECT_EQ(log.back(), "~inner");
        log.clear();
    }
    EXPECT_EQ(log, (std::vector<std::string>{"~second"}));
}

} // namespace
