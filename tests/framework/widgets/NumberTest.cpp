/*
 * Checks how the number widget lays out its digits and sign by drawing onto a recording plane.
 * SetUp builds a sheet of twelve glyphs that differ in width, so each blit's left edge divided by
 * 16 gives the glyph index. Drawn runs the widget once and returns each blit's glyph index with
 * its x. Glyph 10 appears for negative values and glyph 11 for positive values with the plus sign
 * on.
 */
#include "framework/widgets/Number.h"

#include "framework/tasks/TaskContext.h"

#include "RecordingPlane.h"

#include <gtest/gtest.h>

#include <climits>

using namespace ArcBolt::GUI;
using namespace WidgetTest;
using Tamberlo::DTL::CRefPtr;

namespace {

class NumberTest : public ::testing::Test {
protected:
    void SetUp() override {
        target = new CRecordingPlane;
        ASSERT_EQ(target->CreateMemorySurface(300, 100, Tamberlo::SURFACE_XRGB8888), 0);
        holder = CRefPtr<Tamberlo::IPlane>(target);
        context.drawTarget = &holder;
        auto* sheet = new Tamberlo::CFastPlane;
        ASSERT_EQ(sheet->CreateMemorySurface(200, 20, Tamberlo::SURFACE_XRGB8888), 0);
        Tamberlo::CPlane plane(sheet);
        // Glyph i is 5 + i pixels wide (left edge 16 i) and 10 high; the signs 7 high.
        for (int i = 0; i < 12; ++i)
            number.getGlyph(i) = Brim::Movie::CSpriteImage(
                plane, RECT{16 * i, 0, 16 * i + 5 + i, i < 10 ? 10 : 7}, 0, 0);
        // x 200 and y 50 are the anchor; 256 leaves the scale unchanged.
        number.setMotionParam(Brim::Movie::SMotionParam{200, 50, 255, 256, 256, 0});
    }
    // The glyph index of every blit, right to left, with its x.
    std::vector<std::pair<int, int>> Drawn() {
        // Cleared so each call sees only the blits of one run.
        target->blits.clear();
        number.Run(context);
        std::vector<std::pair<int, int>> out;
        for (const auto& b : target->blits) out.emplace_back(b.src.left / 16, b.pos.x);
        return out;
    }

    CRecordingPlane* target = nullptr;
    CRefPtr<Tamberlo::IPlane> holder;
    Brim::Task::CTaskContext context;
    CNumber number;
};

TEST_F(NumberTest, DigitsAreDrawnRightToLeftWithTheirSign) {
    struct {
        int value;
        bool plus;
        std::vector<std::pair<int, int>> drawn;
    } cases[] = {
        {0, false, {{0, 195}}},
        {-7, false, {{7, 188}, {10, 173}}},
        {-7, true, {{7, 188}, {10, 173}}},
        {120, false, {{0, 195}, {2, 188}, {1, 182}}},
        {5, true, {{5, 190}, {11, 174}}},
    };
    for (const auto& c : cases) {
        number.setNumber(c.value);
        number.setPlusSign(c.plus);
        EXPECT_EQ(Drawn(), c.drawn) << c.value;
    }
    number.setNumber(120);
    number.setPlusSign(false);
    int w = 0, h = 0;
    number.getSize(w, h);
    // The width adds up the three digit widths of 120.
    EXPECT_EQ(w, 5 + 7 + 6);
    EXPECT_EQ(h, 10);
    // The glyphs are 10 high and y is 50, so 40 puts their bottom on the anchor.
    EXPECT_EQ(target->blits[0].pos.y, 40) << "bottom-aligned";
}

TEST_F(NumberTest, TheMostNegativeNumberShowsAllItsDigits) {
    number.setNumber(INT_MIN);
    const auto drawn = Drawn();
    // Ten digits and the minus sign.
    ASSERT_EQ(drawn.size(), 11u);
    std::string digits;
    // The blits run right to left with the sign last, so reading them backwards after the first
    // gives the digits in order.
    for (auto it = drawn.rbegin() + 1; it != drawn.rend(); ++it) digits += char('0' + it->first);
    EXPECT_EQ(digits, "2147483648");
    EXPECT_EQ(drawn.back().first, 10);
}

TEST_F(NumberTest, GlyphOffsetsPullTheNextDigitRight) {
    // Glyph 1 keeps its rect but takes an x offset of 2.
    number.getGlyph(1) = Brim::Movie::CSpriteImage(number.getGlyph(1).GetPlane(),
                                                   number.getGlyph(1).GetRect(), 2, 0);
    number.setNumber(11);
    // The first 1 (6 wide) sits at 194, and the second at 194 - 6 + 2 = 190: the offset pulls it 2
    // pixels right.
    EXPECT_EQ(Drawn(), (std::vector<std::pair<int, int>>{{1, 194}, {1, 190}}));
    int w = 0, h = 0;
    number.getSize(w, h);
    EXPECT_EQ(w, 8);
}

} // namespace
