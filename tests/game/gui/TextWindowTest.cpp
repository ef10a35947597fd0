/*
 * Checks the text window's shake timeline against the TEXT child's position. It also checks how
 * the text size and height settings decide the line pitch, and that a panel lacking the NAME and
 * TEXT children is tolerated. SWindow builds a panel that holds both children, with the text at
 * (100, 50), and hands it to the window before each test.
 */
#include "game/gui/TextWindow.h"

#include "engine/graphics/GdiText.h"
#include "framework/tasks/TaskContext.h"
#include "framework/widgets/Panel.h"
#include "framework/widgets/StateSwitch.h"
#include "framework/widgets/Text.h"

#include <gtest/gtest.h>

#include <vector>

using ArcBolt::GUI::CTextWindow;

namespace {

struct SWindow {
    CTextWindow window;
    ArcBolt::GUI::CText* text = new ArcBolt::GUI::CText;
    ArcBolt::GUI::CStateSwitch* name = new ArcBolt::GUI::CStateSwitch;
    Brim::Task::CTaskContext context;

    SWindow() {
        auto* panel = new ArcBolt::GUI::CPanel;
        panel->addChild(name, "NAME");
        panel->addChild(text, "TEXT");
        text->setX(100);
        text->setY(50);
        window.SetWidget(panel);
        context.passFlag = true;
    }
    std::pair<int, int> Pos() {
        Brim::Movie::SMotionParam p;
        text->getMotionParam(p, false);
        return {p.x, p.y};
    }
};

TEST(TextWindowTest, ShakeTimeline) {
    SWindow w;
    w.window.setShake(4, 2);
    EXPECT_TRUE(w.window.IsShake());
    std::vector<std::pair<int, int>> seen;
    // Period 4 and count 2 run 24 frames. Each cycle lasts 12 frames, three times the period, and
    // IsShake turns false only after the last frame.
    for (int frame = 1; frame <= 24; ++frame) {
        w.window.Run(w.context);
        seen.push_back(w.Pos());
        if (frame < 24) {
            EXPECT_TRUE(w.window.IsShake()) << frame;
        }
    }
    EXPECT_FALSE(w.window.IsShake());
    // Offsets as asserted: right is (+10, 0) and down is (+5, +8) from the rest position.
    const std::pair<int, int> rest{100, 50}, right{110, 50}, down{105, 58};
    for (int cycle = 0; cycle < 2; ++cycle) {
        const int f = cycle * 12;
        EXPECT_EQ(seen[f + 2], rest) << cycle;
        EXPECT_EQ(seen[f + 3], right) << cycle;  // 4th frame
        EXPECT_EQ(seen[f + 6], right) << cycle;
        EXPECT_EQ(seen[f + 7], down) << cycle;   // 8th frame
        EXPECT_EQ(seen[f + 11], rest) << cycle;  // 12th frame
    }
    w.window.Run(w.context);
    EXPECT_EQ(w.Pos(), rest);
}

TEST(TextWindowTest, ShortPeriodsAndCountsStillRunOneCycle) {
    struct Case {
        int period, count, frames;
    } cases[] = {{1, 1, 3}, {0, 1, 3}, {-3, 0, 3}, {2, -1, 6}, {1, 3, 9}};
    for (const Case& c : cases) {
        SWindow w;
        w.window.setShake(c.period, c.count);
        int frames = 0;
        while (w.window.IsShake() && frames < 100) {
            w.window.Run(w.context);
            ++frames;
        }
        EXPECT_EQ(frames, c.frames) << c.period << " " << c.count;
        EXPECT_EQ(w.Pos(), (std::pair<int, int>{100, 50}));
    }
}

TEST(TextWindowTest, ShakeRestartTakesDisplacedPosition) {
    SWindow w;
    w.window.setShake(1, 1);
    w.window.Run(w.context); // +10, 0
    // Restarting mid-shake takes the displaced (110, 50) as the rest point, so the text ends there
    // rather than at (100, 50).
    w.window.setShake(1, 1);
    for (int i = 0; i < 3; ++i)
        w.window.Run(w.context);
    EXPECT_FALSE(w.window.IsShake());
    EXPECT_EQ(w.Pos(), (std::pair<int, int>{110, 50}));
}

TEST(TextWindowTest, TextSizeHeightAndName) {
    SWindow w;
    auto* gdi = w.text->getGdiText();
    EXPECT_EQ(gdi->GetLinePitch(), 24);
    // Whichever of setTextHeight and setTextSize comes later sets the line pitch: height 30 then
    // size 20 gives 20, and the reverse order gives 30.
    w.window.setTextHeight(30);
    w.window.setTextSize(20);
    EXPECT_EQ(gdi->GetLinePitch(), 20);
    w.window.setTextSize(20);
    w.window.setTextHeight(30);
    EXPECT_EQ(gdi->GetLinePitch(), 30);
    w.window.changeNameAndText(2, "abc");
    EXPECT_EQ(w.name->getState(), 2);
    EXPECT_EQ(gdi->GetText(), "abc");
}

TEST(TextWindowTest, MissingChildrenAreSkipped) {
    CTextWindow window;
    Brim::Task::CTaskContext context;
    context.passFlag = true;
    window.SetWidget(new ArcBolt::GUI::CPanel);
    window.setTextSize(20);
    window.changeNameAndText(1, "x");
    window.setShake(1, 1);
    for (int i = 0; i < 3; ++i)
        window.Run(context);
    EXPECT_FALSE(window.IsShake());
    window.visible(false);
    EXPECT_FALSE(static_cast<ArcBolt::GUI::CPanel*>(window.GetWidget())->IsListVisible());
}

} // namespace
