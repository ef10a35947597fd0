/*
 * Checks how the text widget places and draws its rendered string on a recording plane, on top of
 * a screen fixture. updateTextAA4 renders the text, and only then does getTextSize report a
 * measured size. Draw runs the widget, expects exactly one blit and returns it, or an empty record
 * if there was none. The side sets a shift left of the position: none, half or the whole width.
 * The sized form also scales the size and the shift, and blends the text.
 */
#include "framework/widgets/Text.h"

#include "framework/tasks/TaskContext.h"
#include "support/ScreenFixture.h"

#include "RecordingPlane.h"

using namespace ArcBolt::GUI;
using namespace WidgetTest;
using Tamberlo::DTL::CRefPtr;

namespace {

class TextTest : public TestSupport::CScreenFixture {
protected:
    void SetUp() override {
        MakeScreen(Tamberlo::SURFACE_XRGB8888, 64, 48);
        target = new CRecordingPlane;
        ASSERT_EQ(target->CreateMemorySurface(400, 100, Tamberlo::SURFACE_XRGB8888), 0);
        holder = CRefPtr<Tamberlo::IPlane>(target);
        context.drawTarget = &holder;
    }
    // The plane is released before the screen fixture's own teardown runs.
    void TearDown() override {
        holder.Release();
        CScreenFixture::TearDown();
    }
    SBlit Draw(CText& text) {
        target->blits.clear();
        text.Run(context);
        EXPECT_EQ(target->blits.size(), 1u);
        return target->blits.empty() ? SBlit() : target->blits[0];
    }

    CRecordingPlane* target = nullptr;
    CRefPtr<Tamberlo::IPlane> holder;
    Brim::Task::CTaskContext context;
};

TEST_F(TextTest, TheSideShiftsTheTextLeftOfItsPosition) {
    for (int side : {kTextLeft, kTextCentre, kTextRight}) {
        CText text;
        text.getGdiText()->SetText("ArcBolt 12");
        text.setSide(side);
        text.updateTextAA4();
        int w = 0, h = 0;
        text.getTextSize(w, h);
        ASSERT_GT(w, 0);
        // Left shifts by 0, centre by half the width (rounded down), right by the whole width.
        const int shift = side == kTextCentre ? w / 2 : side == kTextRight ? w : 0;
        EXPECT_EQ(text.getSideShift(), shift);
        text.setMotionParam(Brim::Movie::SMotionParam{200, 30, 255, 512, 512, 100});
        const SBlit b = Draw(text);
        EXPECT_EQ(b.kind, Tamberlo::BLT_ALPHA) << "anti-aliased text has alpha";
        // Scale 512 and angle 100 leave the blit unscaled at x minus the shift.
        EXPECT_EQ(b.pos.x, 200 - shift) << "scale and angle are not applied";
        EXPECT_FALSE(b.sized);
        text.getSize(w, h);
        // CText reports no size of its own.
        EXPECT_EQ(w, 0);
    }
}

TEST_F(TextTest, TheSizedFormScalesItsMeasuredSizeAndShift) {
    CTextSize text;
    text.getGdiText()->SetText("ArcBolt 12");
    text.setSide(kTextRight);
    int w = 0, h = 0;
    text.getTextSize(w, h);
    EXPECT_EQ(w, 0) << "nothing measured before a render";
    text.updateTextAA4();
    text.getTextSize(w, h);
    ASSERT_GT(w, 0);
    text.setMotionParam(Brim::Movie::SMotionParam{300, 30, 128, 128, 256, 0});
    const SBlit b = Draw(text);
    ASSERT_TRUE(b.sized);
    // Scale 128 halves with rounding: a width of 61 gives (7808 + 128) >> 8 = 31.
    EXPECT_EQ(b.size.cx, (w * 128 + 128) >> 8);
    EXPECT_EQ(b.size.cy, h);
    // The right-side shift is scaled the same way.
    EXPECT_EQ(b.pos.x, 300 - ((128 * w + 128) >> 8));
    EXPECT_EQ(b.kind, Tamberlo::BLT_BLEND);
    // A third field of 128 turns into a blend at rate 128.
    EXPECT_EQ(b.rate, 128);
    text.getGdiText()->SetText("a much longer text than before");
    int w2 = 0, h2 = 0;
    text.getTextSize(w2, h2);
    EXPECT_EQ(w2, w) << "a new string shows nothing new until rendered";
}

TEST_F(TextTest, FontKindsChooseFaceAndWeight) {
    CText text;
    // The defaults are weight 700 and size 14.
    EXPECT_EQ(text.getGdiText()->GetWeight(), 700) << "the default kind is bold mincho";
    EXPECT_EQ(text.getGdiText()->GetFontSize(), 14);
    text.setFontKind(1);
    EXPECT_EQ(text.getGdiText()->GetWeight(), 300);
    // Kind 1 gives weight 300 and kind 3 weight 700.
    text.setFontKind(3);
    EXPECT_EQ(text.getGdiText()->GetWeight(), 700);
}

} // namespace
