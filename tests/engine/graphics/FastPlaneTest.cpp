/*
 * Tests CFastPlane, which is bound to a CFastDraw screen and holds either a display surface or
 * memory it owns. The file also tests the table of alpha types and depths, CNullPlane, and a plane
 * with no screen. The fixture gives a windowed 64 x 48 XRGB8888 screen; tests create surfaces by
 * size or by explicit type, paint them, and read raw pixels including alpha. Surfaces that fit the
 * display come from the display and larger ones from memory, and a plane with a surface stays on
 * its screen's list until it is released or destroyed. Colour keys are set by value or by pixel
 * position and are mirrored into the plane's surface info.
 */
#include "engine/graphics/FastPlane.h"

#include "engine/graphics/FastDraw.h"
#include "engine/graphics/NullPlane.h"
#include "engine/graphics/PlaneFactory.h"
#include "platform/DisplayDevice.h"
#include "support/LogCapture.h"
#include "support/ScreenFixture.h"

#include <gtest/gtest.h>

using namespace Tamberlo;

namespace {

// A screen of 64 x 48 on a display of the given pixel type (faked), windowed.
class PlaneOnScreen : public TestSupport::CScreenFixture {
protected:
    // A test that needs another display type calls TearDown and MakeScreen again.
    void SetUp() override { MakeScreen(SURFACE_XRGB8888, 64, 48); }
};

// A plane without a surface returns 1 from GetSize with 0 x 0 and has type SURFACE_ERROR. Clear,
// InvertEffect, blits in either direction and Restore on it all return without drawing.
TEST_F(PlaneOnScreen, NewPlaneIsEmptyAndHarmless) {
    CFastPlane plane(m_screen.Get());
    LONG w = 5, h = 5;
    EXPECT_EQ(plane.GetSize(w, h), 1);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(plane.GetSurfaceType(), SURFACE_ERROR);
    plane.Clear(nullptr);
    plane.InvertEffect(nullptr);
    CFastPlane other(m_screen.Get());
    ASSERT_EQ(other.CreateSurface(4, 4), 0);
    // Blits between an empty plane and a real one neither draw nor crash.
    plane.BltFrom(&other, 0, 0);
    other.BltFrom(&plane, 0, 0);
    EXPECT_EQ(plane.Restore(), 0);
    // Keying by a position of an empty plane reads nothing and is no error.
    plane.SetColorKey(0x123456);
    EXPECT_EQ(plane.SetColorKeyPos(0, 0), 0);
    EXPECT_TRUE(plane.IsColorKeyPos());
    // The read at (0,0) found nothing, so the plane is marked as keyed by position but keeps the
    // earlier key value.
    EXPECT_EQ(plane.GetColorKey(), 0x123456u);
}

TEST_F(PlaneOnScreen, MemorySurfacesOfEachType) {
    // Each row gives the type, the expected result, and the pitch in bytes for a 3 x 2 surface,
    // which is width times bytes per pixel with no padding: RGB888 gives 3 x 3 = 9 and the A4
    // types 3 x 4 = 12. ERROR, UNKNOWN, PAL8 and the raw values 9 and 14 fail with 1 and leave the
    // surface info invalid.
    struct Case {
        ESurfaceType type;
        int result;
        LONG pitch;
    } cases[] = {
        {SURFACE_RGB565, 0, 6},   {SURFACE_RGB555, 0, 6},    {SURFACE_RGB888, 0, 9},
        {SURFACE_BGR888, 0, 9},   {SURFACE_XRGB8888, 0, 12}, {SURFACE_XBGR8888, 0, 12},
        {SURFACE_RGB565A4, 0, 12}, {SURFACE_RGB555A4, 0, 12}, {SURFACE_ARGB8888, 0, 12},
        {SURFACE_ABGR8888, 0, 12}, {SURFACE_ERROR, 1, 0},     {SURFACE_UNKNOWN, 1, 0},
        {SURFACE_PAL8, 1, 0},      {ESurfaceType(9), 1, 0},  {ESurfaceType(14), 1, 0},
    };
    for (const Case& c : cases) {
        CFastPlane plane(m_screen.Get());
        ASSERT_EQ(plane.CreateMemorySurface(3, 2, c.type), c.result) << c.type;
        if (c.result != 0) {
            EXPECT_FALSE(plane.GetSurfaceInfo()->IsValid());
            continue;
        }
        EXPECT_EQ(plane.GetSurfaceInfo()->GetPitch(), c.pitch) << c.type;
        EXPECT_EQ(plane.GetSurfaceType(), c.type);
        // The test relies on the alpha types being numbered from SURFACE_RGB565A4 upward.
        EXPECT_EQ(plane.IsAlpha(), c.type >= SURFACE_RGB565A4);
        EXPECT_TRUE(plane.OwnsMemory());
        // Memory surfaces own their bytes and have no display surface.
        EXPECT_EQ(plane.GetSurface(), nullptr);
        // Fresh memory is zero: the unused byte of 32-bit pixels too.
        const BYTE* p = plane.GetSurfaceInfo()->GetPixels();
        // Checks both rows byte by byte, the padding byte of 32-bit pixels included.
        for (int i = 0; i < c.pitch * 2; ++i) ASSERT_EQ(p[i], 0);
    }
}

// CreateSurface uses the display's type, or its alpha form when the third argument is true, and
// clears to the fill colour. Here ARGB8888 keeps the fill colour's alpha byte 0x80, and the pitch
// is 10 x 4 = 40.
TEST_F(PlaneOnScreen, CreateSurfaceFollowsTheDisplay) {
    CFastPlane alpha(m_screen.Get());
    alpha.SetFillColor(0x80112233);
    ASSERT_EQ(alpha.CreateSurface(10, 10, true), 0);
    EXPECT_EQ(alpha.GetSurfaceType(), SURFACE_ARGB8888);
    EXPECT_EQ(alpha.GetSurfaceInfo()->GetPitch(), 40);
    EXPECT_EQ(Pixel(alpha, 9, 9), 0x80112233u) << "cleared to the fill colour";

    CFastPlane inside(m_screen.Get());
    // A plane exactly the display's size still gets a display surface.
    ASSERT_EQ(inside.CreateSurface(64, 48), 0);
    EXPECT_NE(inside.GetSurface(), nullptr) << "a display surface";
    EXPECT_EQ(inside.GetSurfaceType(), SURFACE_XRGB8888);

    CFastPlane wider(m_screen.Get());
    // One pixel wider than the 64-pixel display, it falls back to owned memory of the display's
    // type.
    ASSERT_EQ(wider.CreateSurface(65, 2), 0);
    EXPECT_EQ(wider.GetSurface(), nullptr) << "larger than the display: memory";
    EXPECT_TRUE(wider.OwnsMemory());
    EXPECT_EQ(wider.GetSurfaceType(), SURFACE_XRGB8888);

    CFastPlane none(m_screen.Get());
    // A zero or negative width fails with 1.
    EXPECT_EQ(none.CreateSurface(0, 5), 1);
    EXPECT_EQ(none.CreateSurface(-3, 5), 1);
}

// On a 24-bit display a 1-pixel-wide plane asks the display for width 2, while GetSize and the
// surface info still report the requested 1.
TEST_F(PlaneOnScreen, OddWidthOnA24BitDisplayIsAskedOneWider) {
    TearDown();
    MakeScreen(SURFACE_RGB888, 64, 48);
    CFastPlane plane(m_screen.Get());
    ASSERT_EQ(plane.CreateSurface(1, 3), 0);
    ASSERT_NE(plane.GetSurface(), nullptr);
    EXPECT_EQ(plane.GetSurface()->GetWidth(), 2);
    LONG w = 0, h = 0;
    EXPECT_EQ(plane.GetSize(w, h), 0);
    EXPECT_EQ(w, 1);
    EXPECT_EQ(plane.GetSurfaceInfo()->GetWidth(), 1);
}

// A new surface is keyed by position at (0,0), so the key equals the fill colour it was cleared
// to.
TEST_F(PlaneOnScreen, ColourKeyDefaultsToTheTopLeftPixel) {
    CFastPlane plane(m_screen.Get());
    plane.SetFillColor(0x123456);
    ASSERT_EQ(plane.CreateSurface(8, 8), 0);
    EXPECT_TRUE(plane.IsColorKeyPos());
    EXPECT_EQ(plane.GetColorKey(), 0x123456u);
    EXPECT_EQ(plane.GetSurfaceInfo()->GetColorKey(), 0x123456u);
}

TEST_F(PlaneOnScreen, ColourKeyByValueAndByPosition) {
    CFastPlane plane(m_screen.Get());
    ASSERT_EQ(plane.CreateSurface(8, 8), 0);
    Paint(plane, 0xABCDEF, RECT{3, 4, 4, 5});

    // The key is read from the pixel at (3,4) painted just before.
    EXPECT_EQ(plane.SetColorKeyPos(3, 4), 0);
    EXPECT_TRUE(plane.IsColorKeyPos());
    EXPECT_EQ(plane.GetColorKey(), 0xABCDEFu);
    EXPECT_EQ(plane.GetSurfaceInfo()->GetColorKey(), 0xABCDEFu);

    // A position outside leaves the key colour as it was and answers the read's failure.
    EXPECT_NE(plane.SetColorKeyPos(30, 40), 0);
    EXPECT_EQ(plane.GetColorKey(), 0xABCDEFu);

    // Setting the key by RGB switches the plane back to keying by value.
    EXPECT_EQ(plane.SetColorKeyRGB(0, 255, 0), 0);
    EXPECT_FALSE(plane.IsColorKeyPos());
    EXPECT_EQ(plane.GetColorKey(), 0x00FF00u);
    EXPECT_EQ(plane.GetSurfaceInfo()->GetColorKey(), 0x00FF00u);
}

// A 4 x 1 sprite of key green with one red pixel at x = 1 is copied with BLT_COPY_KEY onto blue,
// so only x = 1 changes.
TEST_F(PlaneOnScreen, KeyedCopySkipsTheKeyColour) {
    CFastPlane sprite(m_screen.Get());
    ASSERT_EQ(sprite.CreateSurface(4, 1), 0);
    Paint(sprite, 0x00FF00, RECT{0, 0, 4, 1});
    Paint(sprite, 0xFF0000, RECT{1, 0, 2, 1});
    sprite.SetColorKey(0x00FF00);
    CFastPlane target(m_screen.Get());
    target.SetFillColor(0x0000FF);
    ASSERT_EQ(target.CreateSurface(4, 1), 0);
    BltInfo info;
    ASSERT_EQ(target.Blt(BLT_COPY_KEY, sprite.GetSurfaceInfo(), &info, nullptr), 0);
    EXPECT_EQ(Pixel(target, 0, 0), 0x0000FFu);
    EXPECT_EQ(Pixel(target, 1, 0), 0xFF0000u);
    EXPECT_EQ(Pixel(target, 3, 0), 0x0000FFu);
}

// A new fill colour repaints nothing until Clear runs. The rectangle {2,2,4,4} excludes its right
// and bottom edges and covers x and y from 2 to 3, so (4,3) and (1,2) keep the creation fill
// 0x101010.
TEST_F(PlaneOnScreen, FillColourAndClearOfARectangle) {
    CFastPlane plane(m_screen.Get());
    plane.SetFillColor(0x101010);
    ASSERT_EQ(plane.CreateSurface(6, 6), 0);
    plane.SetFillColor(0x204060);
    EXPECT_EQ(plane.GetFillColor(), 0x204060u);
    RECT part{2, 2, 4, 4};
    EXPECT_EQ(plane.Clear(&part), 0);
    EXPECT_EQ(Pixel(plane, 2, 2), 0x204060u);
    EXPECT_EQ(Pixel(plane, 3, 3), 0x204060u);
    EXPECT_EQ(Pixel(plane, 1, 2), 0x101010u);
    EXPECT_EQ(Pixel(plane, 4, 3), 0x101010u);
    // The fill colour outlives the surface.
    plane.Release();
    EXPECT_EQ(plane.GetFillColor(), 0x204060u);
}

// Resizing to the current size keeps the pixels. A different size gives a new surface that reads 0
// at (4,4).
TEST_F(PlaneOnScreen, ResizeToTheSameSizeKeepsThePixels) {
    CFastPlane plane(m_screen.Get());
    ASSERT_EQ(plane.CreateSurface(5, 5), 0);
    Paint(plane, 0x777777, RECT{0, 0, 5, 5});
    EXPECT_EQ(plane.Resize(5, 5), 0);
    EXPECT_EQ(Pixel(plane, 4, 4), 0x777777u);
    EXPECT_EQ(plane.Resize(6, 5), 0);
    LONG w = 0, h = 0;
    plane.GetSize(w, h);
    EXPECT_EQ(w, 6);
    EXPECT_EQ(Pixel(plane, 4, 4), 0u);
}

// Loading the name "#notdefined#" returns 0 and leaves no valid surface. A missing file returns
// -1. Each name is remembered either way.
TEST_F(PlaneOnScreen, NotDefinedNameLoadsNothing) {
    CFastPlane plane(m_screen.Get());
    ASSERT_EQ(plane.CreateSurface(5, 5), 0);
    EXPECT_EQ(plane.Load("#notdefined#"), 0);
    EXPECT_FALSE(plane.GetSurfaceInfo()->IsValid());
    EXPECT_EQ(plane.GetFileName(), "#notdefined#");
    EXPECT_EQ(plane.Load("no/such/picture.bmp"), -1);
    EXPECT_EQ(plane.GetFileName(), "no/such/picture.bmp") << "kept for a later restore";
}

// The screen's list already holds its own planes, hence the base count. Planes are appended in the
// order their surfaces are created, Release removes a plane's entry, and leaving the scope removes
// the rest.
TEST_F(PlaneOnScreen, PlaneListFollowsSurfaces) {
    size_t base = m_screen->GetPlanes().size();
    {
        CFastPlane a(m_screen.Get()), b(m_screen.Get());
        ASSERT_EQ(a.CreateSurface(4, 4), 0);
        ASSERT_EQ(b.CreateMemorySurface(4, 4, SURFACE_RGB565), 0);
        // A second surface without a release first does not list the plane twice.
        ASSERT_EQ(b.CreateMemorySurface(4, 4, SURFACE_RGB565), 0);
        ASSERT_EQ(m_screen->GetPlanes().size(), base + 2);
        EXPECT_EQ(m_screen->GetPlanes()[base], &a);
        EXPECT_EQ(m_screen->GetPlanes()[base + 1], &b);
        a.Release();
        ASSERT_EQ(m_screen->GetPlanes().size(), base + 1);
        EXPECT_EQ(m_screen->GetPlanes()[base], &b);
    }
    EXPECT_EQ(m_screen->GetPlanes().size(), base);
}

// After the fixture releases its screen reference the plane's owner reads null. The plane can
// still release and create typed memory surfaces.
TEST_F(PlaneOnScreen, PlaneOutlivingItsScreenForgetsIt) {
    CFastPlane plane(m_screen.Get());
    ASSERT_EQ(plane.CreateSurface(4, 4), 0);
    m_screen.Release();
    EXPECT_EQ(plane.GetOwner(), nullptr);
    EXPECT_EQ(plane.Release(), 0);
    EXPECT_EQ(plane.CreateMemorySurface(2, 2, SURFACE_RGB565), 0);
}

// A display surface has no drawing context, so BeginPaint returns null. The EndPaint that follows
// counts as unbalanced and logs exactly one message.
TEST_F(PlaneOnScreen, UnbalancedPaintIsReported) {
    TestSupport::CLogCapture log;
    CFastPlane plane(m_screen.Get());
    ASSERT_EQ(plane.CreateSurface(4, 4), 0);
    EXPECT_EQ(plane.BeginPaint(), nullptr) << "no drawing context on a display surface";
    plane.EndPaint();
    ASSERT_EQ(log.Messages().size(), 1u);
    EXPECT_EQ(log.Messages()[0], "CFastPlane::BeginPaintが呼び出されていないのにEndPaintが呼び出された");
}

// Each type's alpha form and depth: plain types map to their alpha form and PAL8 maps to RGB555A4.
// Alpha types, ERROR and UNKNOWN map to themselves, the last two with 0 bits. The A4 types report
// 16 bits though their memory rows use 4 bytes per pixel, as the pitch table shows.
TEST(AlphaTwins, TypesAndDepths) {
    struct Case {
        ESurfaceType type, twin;
        int bits;
    } cases[] = {
        {SURFACE_ERROR, SURFACE_ERROR, 0},        {SURFACE_UNKNOWN, SURFACE_UNKNOWN, 0},
        {SURFACE_PAL8, SURFACE_RGB555A4, 8},      {SURFACE_RGB565, SURFACE_RGB565A4, 16},
        {SURFACE_RGB555, SURFACE_RGB555A4, 16},   {SURFACE_RGB888, SURFACE_ARGB8888, 24},
        {SURFACE_BGR888, SURFACE_ABGR8888, 24},   {SURFACE_XRGB8888, SURFACE_ARGB8888, 32},
        {SURFACE_XBGR8888, SURFACE_ABGR8888, 32}, {SURFACE_RGB565A4, SURFACE_RGB565A4, 16},
        {SURFACE_RGB555A4, SURFACE_RGB555A4, 16}, {SURFACE_ARGB8888, SURFACE_ARGB8888, 32},
        {SURFACE_ABGR8888, SURFACE_ABGR8888, 32},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IPlane::GetAlphaSurfaceType(c.type), c.twin) << c.type;
        EXPECT_EQ(IPlane::GetBitsPerPixel(c.type), c.bits) << c.type;
    }
}

// CNullPlane returns 0 from most calls without writing any output, so w and h keep 7 and 9. Morph
// returns 1, GetColorKey reads 0 despite the earlier set, and NewInstance makes another
// CNullPlane.
TEST(NullPlane, AnswersZeroAndTouchesNothing) {
    CNullPlane plane;
    LONG w = 7, h = 9;
    EXPECT_EQ(plane.GetSize(w, h), 0);
    EXPECT_EQ(w, 7);
    EXPECT_EQ(h, 9);
    EXPECT_EQ(plane.GetSurfaceType(), SURFACE_ERROR);
    EXPECT_EQ(plane.SetColorKey(0x00FF00), 0);
    EXPECT_EQ(plane.GetColorKey(), 0u);
    EXPECT_EQ(plane.Load("anything.bmp"), 0);
    EXPECT_EQ(plane.Clear(nullptr), 0);
    EXPECT_EQ(plane.FadeEffect(100, nullptr), 0);
    EXPECT_EQ(plane.Morph(BLT_COPY, nullptr, nullptr, nullptr), 1);
    // A CFastPlane with no screen serves as the blit source.
    CFastPlane source;
    ASSERT_EQ(source.CreateMemorySurface(2, 2, SURFACE_RGB565), 0);
    BltInfo info;
    EXPECT_EQ(plane.Blt(BLT_COPY, source.GetSurfaceInfo(), &info, nullptr), 0);
    DTL::CRefPtr<IPlane> other = plane.NewInstance();
    EXPECT_NE(dynamic_cast<CNullPlane*>(other.Get()), nullptr);
}

// With no current screen only memory surfaces of an explicit type work; CreateSurface fails with 1
// and Load with -1.
TEST(PlaneWithoutScreen, OnlyTypedMemorySurfaces) {
    ASSERT_EQ(CFastDraw::GetCurrent(), nullptr);
    CFastPlane plane;
    EXPECT_EQ(plane.CreateMemorySurface(4, 4, SURFACE_RGB565), 0);
    EXPECT_EQ(plane.CreateSurface(4, 4), 1);
    EXPECT_EQ(plane.Load("x.bmp"), -1);
}

} // namespace
