/*
 * Checks how the graphic widgets turn a sprite and a motion record into blits on a recording
 * plane. Each test builds a sprite on a new plane of a given pixel type, sets the record and runs
 * the widget in a draw pass. It then inspects the recorded blit: its kind, blend rate, position or
 * corner points, and size. The plain, sized, turning, morphing and affine widgets differ in which
 * fields of the record they use and how.
 */
#include "framework/widgets/Graphic.h"

#include "engine/graphics/FastPlane.h"
#include "framework/movie/LayerFrame.h"
#include "framework/movie/MovieClip.h"
#include "framework/tasks/TaskContext.h"

#include "RecordingPlane.h"

#include <gtest/gtest.h>

#include <memory>

using namespace ArcBolt::GUI;
using namespace WidgetTest;
using Brim::Movie::CSpriteImage;
using Brim::Movie::SMotionParam;
using Tamberlo::DTL::CRefPtr;

namespace {

class GraphicTest : public ::testing::Test {
protected:
    void SetUp() override {
        target = new CRecordingPlane;
        ASSERT_EQ(target->CreateMemorySurface(200, 200, Tamberlo::SURFACE_XRGB8888), 0);
        holder = CRefPtr<Tamberlo::IPlane>(target);
        // The context draws through holder, while target is kept only to read the recorded blits.
        context.drawTarget = &holder;
        context.passFlag = false;
    }
    // A sprite of size w x h at (2, 3) on a plane of the type.
    CSpriteImage Sprite(Tamberlo::ESurfaceType type, int w, int h, int ox, int oy) {
        auto* plane = new Tamberlo::CFastPlane;
        EXPECT_EQ(plane->CreateMemorySurface(64, 64, type), 0);
        // The source rectangle starts at (2, 3), so its right and bottom are 2+w and 3+h; ox and
        // oy give the offset point.
        return CSpriteImage(Tamberlo::CPlane(plane), RECT{2, 3, 2 + w, 3 + h}, ox, oy);
    }
    SBlit Draw(CGraphic& g, const SMotionParam& p) {
        target->blits.clear();
        g.setMotionParam(p);
        g.Run(context);
        // A default SBlit stands for a draw that recorded nothing.
        return target->blits.empty() ? SBlit() : target->blits.back();
    }

    CRecordingPlane* target = nullptr;
    CRefPtr<Tamberlo::IPlane> holder;
    Brim::Task::CTaskContext context;
};

TEST_F(GraphicTest, ThePlainDrawPicksTheBlitKindByAlphaAndPixelType) {
    struct {
        Tamberlo::ESurfaceType type;
        int alpha, kind, rate;
    } cases[] = {
        {Tamberlo::SURFACE_XRGB8888, 255, Tamberlo::BLT_COPY_KEY, -1},
        {Tamberlo::SURFACE_XRGB8888, 128, Tamberlo::BLT_BLEND_KEY, 128},
        {Tamberlo::SURFACE_ARGB8888, 255, Tamberlo::BLT_ALPHA, -1},
        {Tamberlo::SURFACE_ARGB8888, 128, Tamberlo::BLT_BLEND, 128},
        {Tamberlo::SURFACE_RGB565, 0, Tamberlo::BLT_BLEND_KEY, 0},
        {Tamberlo::SURFACE_XRGB8888, 256, Tamberlo::BLT_COPY_KEY, -1},
        {Tamberlo::SURFACE_XRGB8888, 1000000, Tamberlo::BLT_COPY_KEY, -1},
        {Tamberlo::SURFACE_XRGB8888, -1, Tamberlo::BLT_BLEND_KEY, 0},
    };
    // At alpha 255 or above, a keyed type copies with its key and ARGB uses an alpha blit, both
    // with rate -1. Below 255 it blends at the alpha, and a negative alpha gives rate 0.
    for (const auto& c : cases) {
        CGraphic g(Sprite(c.type, 10, 12, 8, 16));
        const SBlit b = Draw(g, SMotionParam{100, 50, c.alpha, 256, 256, 0});
        EXPECT_EQ(b.kind, c.kind) << c.type << " alpha " << c.alpha;
        EXPECT_EQ(b.rate, c.rate) << c.type << " alpha " << c.alpha;
        // The position is the record's minus the offset: 100-8 = 92 and 50-16 = 34. The source
        // bottom is 3+12 = 15.
        EXPECT_EQ(b.pos.x, 92);
        EXPECT_EQ(b.pos.y, 34);
        EXPECT_FALSE(b.sized);
        EXPECT_EQ(b.src.left, 2);
        EXPECT_EQ(b.src.bottom, 15);
    }
}

TEST_F(GraphicTest, UpdatePassesAndHiddenOrEmptySpritesDrawNothing) {
    CGraphic g(Sprite(Tamberlo::SURFACE_XRGB8888, 4, 4, 0, 0));
    context.passFlag = true;
    g.Run(context);
    context.passFlag = false;
    g.visible(false);
    g.Run(context);
    CGraphic empty;
    empty.Run(context);
    // Each kind CreateGraphic makes, from kDrawNormal to kDrawAffine, starts with no sprite and
    // draws nothing.
    for (int type = kDrawNormal; type <= kDrawAffine; ++type) {
        std::unique_ptr<CGraphic> e(CreateGraphic(type));
        e->Run(context);
    }
    EXPECT_TRUE(target->blits.empty());
}

TEST_F(GraphicTest, TheSizedDrawStretchesAboutTheOffsetPoint) {
    CGraphicSize g(Sprite(Tamberlo::SURFACE_XRGB8888, 30, 20, 10, 10));
    const SBlit b = Draw(g, SMotionParam{100, 100, 255, 384, 128, 99});
    ASSERT_TRUE(b.sized);
    // Traced: width 30*384/256 = 45 and height 20*128/256 = 10. The offset scales the same way,
    // 10*384/256 = 15 and 10*128/256 = 5, so the position is (100-15, 100-5) = (85, 95).
    EXPECT_EQ(b.size.cx, 45);
    EXPECT_EQ(b.size.cy, 10);
    EXPECT_EQ(b.pos.x, 85);
    EXPECT_EQ(b.pos.y, 95);
    int w = 0, h = 0;
    g.getDrawSize(w, h);
    EXPECT_EQ(w, 45);
    EXPECT_EQ(h, 10);
    g.setMotionParam(SMotionParam{0, 0, 255, 1 << 28, -(1 << 28), 0});
    g.getDrawSize(w, h);
    // 30 * 2^28 / 256 is 30 << 20, which is only reached if the product is worked in a width that
    // does not wrap.
    EXPECT_EQ(w, 30 << 20) << "the product of size and scale does not wrap";
    EXPECT_EQ(h, -(20 << 20));
}

TEST_F(GraphicTest, TurnedDrawsMapTheCornersAndChooseTheirKind) {
    // A 10 x 10 sprite turned a quarter about its offset point (5, 5) at (50, 50).
    CGraphicRotateXY turned(Sprite(Tamberlo::SURFACE_ARGB8888, 10, 10, 5, 5));
    SBlit b = Draw(turned, SMotionParam{50, 50, 100, 256, 256, 128});
    EXPECT_EQ(b.kind, Tamberlo::BLT_ALPHA) << "alpha does not apply";
    ASSERT_EQ(b.points.size(), 4u);
    // The corner lies at (-5, -5) from the offset point and turns to (5, -5), so it lands at (55,
    // 45).
    EXPECT_EQ(b.points[0].x, 55) << "the top-left corner goes to the right of the centre";
    EXPECT_EQ(b.points[0].y, 45);
    CGraphicMorph morph(Sprite(Tamberlo::SURFACE_ARGB8888, 10, 10, 5, 5));
    b = Draw(morph, SMotionParam{50, 50, 300, 256, 256, 0});
    EXPECT_EQ(b.kind, Tamberlo::BLT_BLEND);
    EXPECT_EQ(b.rate, 255) << "alpha is clamped";
    CGraphicRotate rotate(Sprite(Tamberlo::SURFACE_XRGB8888, 10, 10, 0, 0));
    b = Draw(rotate, SMotionParam{20, 20, 10, 512, 256, 0});
    EXPECT_EQ(b.kind, Tamberlo::BLT_ALPHA);
    ASSERT_EQ(b.points.size(), 4u);
    // Rotate applies scaleX to both axes, so the span is square, and 512 doubles the 10-pixel
    // sprite.
    EXPECT_EQ(b.points[2].x - b.points[0].x, b.points[2].y - b.points[0].y)
        << "scaleX zooms both axes";
    EXPECT_GE(b.points[2].x - b.points[0].x, 18);
    CGraphicRotate empty(Sprite(Tamberlo::SURFACE_XRGB8888, 0, 10, 0, 0));
    target->blits.clear();
    empty.Run(context);
    // A zero-width source rectangle draws nothing.
    EXPECT_TRUE(target->blits.empty()) << "an empty rectangle draws nothing";
}

TEST_F(GraphicTest, AffineCarriesTheCornersThroughEveryAncestorOnce) {
    // A 10 x 10 sprite in a clip placed at (100, 100), scaled 2 x 1 and turned a quarter.
    Brim::Movie::CMovieClip clip;
    clip.setMotionParam(SMotionParam{100, 100, 255, 512, 256, 128});
    Brim::Movie::CSymbolInstance entry;
    entry.setParent(CRefPtr<Brim::Task::ITaskList>(&clip, false));
    entry.setMotionParam(SMotionParam{10, 0, 128, 256, 256, 0});
    auto* g = new CGraphicAffine(Sprite(Tamberlo::SURFACE_XRGB8888, 10, 10, 0, 0));
    // The entry shows g, and g composes its record through the entry and then the clip.
    entry.setShown(g, false);
    target->blits.clear();
    g->Run(context);
    ASSERT_EQ(target->blits.size(), 1u);
    const SBlit b = target->blits[0];
    EXPECT_EQ(b.kind, Tamberlo::BLT_BLEND);
    // Alpha 128 from the entry times 255 from the clip gives a blend at 128.
    EXPECT_EQ(b.rate, 128);
    ASSERT_EQ(b.points.size(), 4u);
    // (0, 0) -> entry (10, 0) -> scaled (20, 0) -> turned (0, 20) -> moved (100, 120).
    EXPECT_EQ(b.points[0].x, 100);
    EXPECT_EQ(b.points[0].y, 120);
    // (9, 9): entry (19, 9), scaled (38, 9), turned (-9, 38), moved (91, 138): twice as tall.
    EXPECT_EQ(b.points[2].x, 91);
    EXPECT_EQ(b.points[2].y, 138);
}

} // namespace
