/*
 * Tests CFastDraw, the screen object that owns a primary display plane, a back plane and a list of
 * planes, against a faked display device whose pixel type, mode acceptance and availability are
 * set through the platform setters. Most tests build the screen with the fixture's MakeScreen,
 * paint planes, then change the mode with ChangeDisplay or the display type with SwitchDisplay.
 * They then check whether each plane listed on the screen keeps or rebuilds its pixels, colour key
 * and type. OnDraw is the present step: with finishing true it fades by brightness, clears the
 * restore flag and hands the back plane to the enabled draw listeners. The last group checks how
 * CDirectDrawSurfaceManager maps display pixel formats to surface types and what it logs.
 */
#include "engine/graphics/FastDraw.h"

#include "engine/graphics/DirectDrawSurfaceManager.h"
#include "engine/graphics/PlaneFactory.h"
#include "platform/DisplayDevice.h"
#include "support/LogCapture.h"
#include "support/ScreenFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace Tamberlo;

namespace {

// Pixels compared without their alpha byte.
class Screen : public TestSupport::CScreenFixture {
protected:
    // Masks off the top byte so tests here compare only the 24 colour bits; an ARGB pixel
    // 0x80112233 compares as 0x112233. This hides the fixture's Pixel, which returns the alpha
    // byte too.
    static DWORD Pixel(IPlane& plane, LONG x, LONG y) {
        return CScreenFixture::Pixel(plane, x, y) & 0xFFFFFF;
    }
};

// A CFastDraw constructed directly, before any ChangeDisplay, has no primary surface and reports a
// depth of 16 and a size of 640 x 480. Constructing it also makes it the screen that GetCurrent
// returns.
TEST_F(Screen, NoModeUntilTheFirstChange) {
    Platform::SetFakeDisplayPixelType(SURFACE_XRGB8888);
    CFastDraw screen;
    EXPECT_EQ(screen.GetPrimary()->GetSurface(), nullptr);
    EXPECT_EQ(screen.GetBitsPerPixel(), 16);
    LONG w = 0, h = 0;
    screen.GetDisplaySize(w, h);
    EXPECT_EQ(w, 640) << "no window: the default size";
    EXPECT_EQ(h, 480);
    // The back plane is marked keep-contents from construction on, before any surface exists.
    screen.OnDraw(nullptr, true); // nothing to present, nothing happens
    EXPECT_TRUE(screen.GetSecondary()->IsKeepContents());
    EXPECT_EQ(CFastDraw::GetCurrent(), &screen);
}

// MakeScreen without a size gives a windowed 32 x 24 screen. Its primary has the display's type
// but refuses Clear, and its back plane has the same type and can be drawn on.
TEST_F(Screen, WindowedChangeMakesPrimaryAndBack) {
    MakeScreen(SURFACE_XRGB8888);
    EXPECT_FALSE(m_screen->IsFullScreen());
    EXPECT_EQ(m_screen->GetBitsPerPixel(), 0) << "an accepted windowed mode stores 0";
    CFastPlane* primary = m_screen->GetPrimary();
    ASSERT_NE(primary->GetSurface(), nullptr);
    EXPECT_EQ(primary->GetSurfaceType(), SURFACE_XRGB8888);
    LONG w = 0, h = 0;
    primary->GetSize(w, h);
    EXPECT_EQ(w, 32);
    EXPECT_EQ(h, 24);
    // The primary is the window: it has a type and a size but refuses drawing.
    EXPECT_NE(primary->Clear(nullptr), 0);
    CFastPlane* back = m_screen->GetSecondary();
    ASSERT_NE(back->GetSurface(), nullptr);
    EXPECT_EQ(back->GetSurfaceType(), SURFACE_XRGB8888);
    EXPECT_EQ(back->Clear(nullptr), 0);
}

// Width, height and depth are all 0 and the fake device refuses every full-screen mode. The
// attempt fails, and ChangeDisplay falls back to windowed mode at the current 32 x 24 size,
// storing depth 0.
TEST_F(Screen, ZeroDepthMeans16BeforeTrying) {
    MakeScreen(SURFACE_XRGB8888);
    Platform::SetRefuseFullScreenMode(true);
    m_screen->ChangeDisplay(true, 0, 0, 0);
    // The full-screen test failed; windowed was accepted at the same size.
    EXPECT_FALSE(m_screen->IsFullScreen());
    EXPECT_EQ(m_screen->GetBitsPerPixel(), 0);
    LONG w = 0, h = 0;
    m_screen->GetDisplaySize(w, h);
    EXPECT_EQ(w, 32);
    EXPECT_EQ(h, 24);
}

// A plane made by the test and the back plane are both painted before the mode goes full screen
// and back. Each change must carry the pixels of every plane listed on the screen, and back pixels
// never painted stay 0.
TEST_F(Screen, FullScreenAndBackKeepEveryPlanesPixels) {
    MakeScreen(SURFACE_XRGB8888);
    CFastPlane sprite(m_screen.Get());
    ASSERT_EQ(sprite.CreateSurface(8, 8), 0);
    Paint(sprite, 0x336699, RECT{1, 1, 3, 3});
    CFastPlane* back = m_screen->GetSecondary();
    Paint(*back, 0xC0FFEE, RECT{5, 6, 9, 9});

    // The fake device accepts full screen here, so IsFullScreen turns true.
    m_screen->ChangeDisplay(true, 0, 0, 32);
    EXPECT_TRUE(m_screen->IsFullScreen());
    EXPECT_EQ(Pixel(sprite, 2, 2), 0x336699u);
    EXPECT_EQ(Pixel(*back, 6, 7), 0xC0FFEEu);
    m_screen->ChangeDisplay(false, 0, 0, 32);
    EXPECT_FALSE(m_screen->IsFullScreen());
    EXPECT_EQ(Pixel(sprite, 2, 2), 0x336699u);
    EXPECT_EQ(Pixel(*back, 6, 7), 0xC0FFEEu);
    EXPECT_EQ(Pixel(*back, 0, 0), 0u);
}

// Whether a plane of each type is kept as it is or made again after the display becomes
// another type.
TEST_F(Screen, RestoreKeepsPlanesThatStillFit) {
    // Each row gives the display type switched to, the plane's type before the switch, whether its
    // pixels survive, and its type afterwards. For example, an RGB565A4 plane on an XRGB8888
    // display is remade as ARGB8888, so its pixel reads the fill colour 0x000080. On an XBGR8888
    // display an ARGB8888 plane is kept while an ABGR8888 plane is remade.
    struct Case {
        int display;
        ESurfaceType plane;
        bool kept;
        ESurfaceType after; // the type when made again
    } cases[] = {
        {SURFACE_RGB565, SURFACE_RGB565, true, SURFACE_RGB565},
        {SURFACE_RGB565, SURFACE_RGB565A4, true, SURFACE_RGB565A4},
        {SURFACE_RGB565, SURFACE_RGB555, false, SURFACE_RGB565},
        {SURFACE_RGB565, SURFACE_XRGB8888, false, SURFACE_RGB565},
        {SURFACE_RGB555, SURFACE_RGB555, true, SURFACE_RGB555},
        {SURFACE_RGB555, SURFACE_RGB555A4, true, SURFACE_RGB555A4},
        {SURFACE_RGB555, SURFACE_RGB565, false, SURFACE_RGB555},
        {SURFACE_PAL8, SURFACE_RGB555, true, SURFACE_RGB555},
        {SURFACE_PAL8, SURFACE_RGB555A4, true, SURFACE_RGB555A4},
        {SURFACE_PAL8, SURFACE_RGB565, false, SURFACE_RGB555},
        {SURFACE_PAL8, SURFACE_XRGB8888, false, SURFACE_RGB555},
        {SURFACE_XRGB8888, SURFACE_XRGB8888, true, SURFACE_XRGB8888},
        {SURFACE_XRGB8888, SURFACE_ARGB8888, true, SURFACE_ARGB8888},
        {SURFACE_XRGB8888, SURFACE_RGB565, false, SURFACE_XRGB8888},
        {SURFACE_XRGB8888, SURFACE_RGB565A4, false, SURFACE_ARGB8888},
        {SURFACE_RGB888, SURFACE_RGB888, true, SURFACE_RGB888},
        {SURFACE_RGB888, SURFACE_XRGB8888, false, SURFACE_RGB888},
        {SURFACE_XBGR8888, SURFACE_ARGB8888, true, SURFACE_ARGB8888},
        {SURFACE_XBGR8888, SURFACE_ABGR8888, false, SURFACE_ABGR8888},
        {SURFACE_UNKNOWN, SURFACE_RGB565, true, SURFACE_RGB565},
    };
    // The trace labels failures with the row's numeric types.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "display " << c.display << ", plane " << c.plane);
        // Made on a display of another type than the one under test.
        MakeScreen(c.display == SURFACE_RGB565 ? SURFACE_RGB555 : SURFACE_RGB565);
        {
            // The inner scope destroys the plane, taking it off the screen's list, before Release
            // drops the fixture's screen at the end of each row.
            CFastPlane plane(m_screen.Get());
            // The fill colour is set before creation, and a remade plane shows it. That is how the
            // pixel check tells a kept plane from a remade one.
            plane.SetFillColor(0x000080);
            ASSERT_EQ(plane.CreateMemorySurface(6, 4, c.plane), 0);
            // 0xF80000 and 0x000080 are exact in every 15-, 16- and 24-bit layout here, so a kept
            // plane reads them back unchanged.
            Paint(plane, 0xF80000, RECT{0, 0, 6, 4});
            SwitchDisplay(c.display);
            EXPECT_EQ(plane.GetSurfaceType(), c.after);
            EXPECT_EQ(Pixel(plane, 5, 3), c.kept ? 0xF80000u : 0x000080u);
            LONG w = 0, h = 0;
            // The 6 x 4 size survives both keeping and remaking.
            EXPECT_EQ(plane.GetSize(w, h), 0);
            EXPECT_EQ(w, 6);
            EXPECT_EQ(h, 4);
        }
        m_screen.Release();
    }
}

// A keep-contents plane and the back plane, made on an RGB565 display, must be converted rather
// than refilled when the display becomes XRGB8888.
TEST_F(Screen, KeepContentsCarriesPixelsFrom16To32Bits) {
    MakeScreen(SURFACE_RGB565);
    CFastPlane kept(m_screen.Get());
    kept.SetKeepContents(true);
    ASSERT_EQ(kept.CreateSurface(8, 8), 0);
    ASSERT_EQ(kept.GetSurfaceType(), SURFACE_RGB565);
    Paint(kept, 0xFFFFFF, RECT{0, 0, 8, 8});
    Paint(kept, 0xF80000, RECT{2, 3, 4, 5});
    // The key is taken by position from the red square's corner, so after the switch it must be
    // read again from the converted pixels.
    kept.SetColorKeyPos(2, 3);
    CFastPlane* back = m_screen->GetSecondary();
    ASSERT_EQ(back->GetSurfaceType(), SURFACE_RGB565);
    Paint(*back, 0x00FC00, RECT{10, 10, 12, 12});

    SwitchDisplay(SURFACE_XRGB8888);
    ASSERT_EQ(kept.GetSurfaceType(), SURFACE_XRGB8888);
    // 5- and 6-bit fields widen with zero low bits.
    EXPECT_EQ(Pixel(kept, 0, 0), 0xF8FCF8u);
    EXPECT_EQ(Pixel(kept, 3, 4), 0xF80000u);
    EXPECT_EQ(kept.GetColorKey(), 0xF80000u) << "the position key reads the carried pixels";
    ASSERT_EQ(back->GetSurfaceType(), SURFACE_XRGB8888);
    EXPECT_EQ(Pixel(*back, 11, 11), 0x00FC00u);
    // A back pixel outside the painted square stays 0 after conversion.
    EXPECT_EQ(Pixel(*back, 9, 9), 0u);
    // The unused byte of the carried 32-bit pixels is 0.
    EXPECT_EQ(back->GetSurfaceInfo()->GetPixelAddress(11, 11)[3], 0);
}

// A key set by value rather than by position keeps the same RGB value across a remake, and that
// value is set again in the new surface info.
TEST_F(Screen, KeyByValueSurvivesARestore) {
    MakeScreen(SURFACE_RGB565);
    CFastPlane plane(m_screen.Get());
    ASSERT_EQ(plane.CreateSurface(4, 4), 0);
    plane.SetColorKey(0x00FF00);
    SwitchDisplay(SURFACE_XRGB8888);
    ASSERT_EQ(plane.GetSurfaceType(), SURFACE_XRGB8888);
    EXPECT_FALSE(plane.IsColorKeyPos());
    EXPECT_EQ(plane.GetColorKey(), 0x00FF00u);
    EXPECT_EQ(plane.GetSurfaceInfo()->GetColorKey(), 0x00FF00u);
}

// On an 8-bit palette display the primary and the conversion plane are PAL8. The back plane and
// new planes are RGB555, or RGB555A4 when alpha is asked for.
TEST_F(Screen, EightBitDisplayUsesRgb555AndAPaletteConversion) {
    MakeScreen(SURFACE_PAL8);
    ASSERT_EQ(m_screen->GetPrimary()->GetSurfaceType(), SURFACE_PAL8);
    CFastPlane* back = m_screen->GetSecondary();
    EXPECT_TRUE(back->IsDibForRgb555());
    EXPECT_EQ(back->GetSurfaceType(), SURFACE_RGB555);
    CFastPlane* conversion = m_screen->GetConversionPlane();
    EXPECT_EQ(conversion->GetSurfaceType(), SURFACE_PAL8);
    EXPECT_TRUE(conversion->IsPaletteSurface());
    CFastPlane plane(m_screen.Get());
    ASSERT_EQ(plane.CreateSurface(4, 4), 0);
    EXPECT_EQ(plane.GetSurfaceType(), SURFACE_RGB555);
    // The third argument asks for an alpha surface.
    ASSERT_EQ(plane.CreateSurface(4, 4, true), 0);
    EXPECT_EQ(plane.GetSurfaceType(), SURFACE_RGB555A4);
}

// WM_ACTIVATEAPP with wParam 0, a deactivation, leaves the restore flag clear. With 1, an
// activation, the flag is set, and the next finishing OnDraw clears it.
TEST_F(Screen, ActivationSkipsOneFrame) {
    MakeScreen(SURFACE_XRGB8888);
    m_screen->OnMessage(nullptr, WM_ACTIVATEAPP, 0, 0);
    EXPECT_FALSE(m_screen->IsNeedRestore());
    m_screen->OnMessage(nullptr, WM_ACTIVATEAPP, 1, 0);
    EXPECT_TRUE(m_screen->IsNeedRestore());
    m_screen->OnDraw(nullptr, true);
    EXPECT_FALSE(m_screen->IsNeedRestore());
}

// With the device refused, InnerChangeDisplay returns 1 while ChangeDisplay still returns 0 and
// leaves no primary. Memory planes of an explicit type still work, and OnDraw must return without
// a primary.
TEST_F(Screen, NoDeviceRefusesEveryChange) {
    Platform::SetRefuseDevice(true);
    Platform::SetFakeDisplayPixelType(SURFACE_XRGB8888);
    m_screen = CreateFastDrawForThread();
    EXPECT_EQ(m_screen->InnerChangeDisplay(false), 1);
    EXPECT_EQ(m_screen->ChangeDisplay(false, 32, 24, 32), 0);
    EXPECT_EQ(m_screen->GetPrimary()->GetSurface(), nullptr);
    CFastPlane plane(m_screen.Get());
    EXPECT_EQ(plane.CreateMemorySurface(4, 4, SURFACE_RGB565), 0);
    m_screen->OnDraw(nullptr, true);
}

// A non-finishing OnDraw leaves the back plane untouched. After SetBrightness(128) a finishing
// draw fades it, so white's low byte must land strictly between 0x40 and 0xFF, not at one exact
// value.
TEST_F(Screen, BrightnessFadesTheBackPlaneWhenPresenting) {
    MakeScreen(SURFACE_XRGB8888);
    CFastPlane* back = m_screen->GetSecondary();
    Paint(*back, 0xFFFFFF, RECT{0, 0, 32, 24});
    m_screen->OnDraw(nullptr, false);
    EXPECT_EQ(Pixel(*back, 0, 0), 0xFFFFFFu) << "not finishing: no fade";
    m_screen->SetBrightness(128);
    m_screen->OnDraw(nullptr, true);
    DWORD faded = Pixel(*back, 0, 0);
    EXPECT_LT(faded & 0xFF, 0xFFu);
    EXPECT_GT(faded & 0xFF, 0x40u);
}

// Counts notifications.
class CCountingListener : public IDrawListener {
public:
    // Counts device-context and plane notifications separately and remembers the last plane
    // passed.
    void OnDraw(HDC) override { ++dcCalls; }
    void OnDraw(CFastPlane* plane) override {
        ++planeCalls;
        last = plane;
    }
    int dcCalls = 0, planeCalls = 0;
    CFastPlane* last = nullptr;
};

// List 1 holds one enabled and one disabled listener. List 2 holds the same listener twice and it
// is called twice, so Add keeps duplicates. The plane handed over is the back plane.
TEST_F(Screen, FinishingNotifiesTheEnabledListeners) {
    MakeScreen(SURFACE_XRGB8888);
    CCountingListener first, second, off;
    off.SetEnabled(false);
    m_screen->GetDrawListeners1().Add(&first);
    m_screen->GetDrawListeners1().Add(&off);
    m_screen->GetDrawListeners2().Add(&second);
    m_screen->GetDrawListeners2().Add(&second);
    m_screen->OnDraw(nullptr, true);
    EXPECT_EQ(first.planeCalls, 1);
    EXPECT_EQ(first.last, m_screen->GetSecondary());
    EXPECT_EQ(second.planeCalls, 2);
    EXPECT_EQ(off.planeCalls, 0);
    // A single Remove takes out both entries of the listener, leaving list 2 empty.
    m_screen->GetDrawListeners2().Remove(&second);
    EXPECT_TRUE(m_screen->GetDrawListeners2().IsEmpty());
    // A non-finishing draw notifies no listener.
    m_screen->OnDraw(nullptr, false);
    EXPECT_EQ(first.planeCalls, 1);
}

} // namespace

namespace {

// Each row gives a format as depth plus red, green and blue masks, the expected type, and the
// exact log lines. The known layouts map without logging. A 16- or 32-bit format with other masks,
// or a depth such as 15, gives SURFACE_UNKNOWN and two log lines that carry the depth and masks in
// hex.
TEST(DisplaySurfaceType, FormatsMapToPixelTypes) {
    struct Case {
        Platform::DisplayPixelFormat format;
        int type;
        std::vector<std::string> messages;
    } cases[] = {
        {{8, 0, 0, 0}, SURFACE_PAL8, {}},
        {{16, 0xF800, 0x07E0, 0x001F}, SURFACE_RGB565, {}},
        {{16, 0x7C00, 0x03E0, 0x001F}, SURFACE_RGB555, {}},
        {{24, 0xFF0000, 0x00FF00, 0x0000FF}, SURFACE_RGB888, {}},
        {{24, 0x0000FF, 0x00FF00, 0xFF0000}, SURFACE_BGR888, {}},
        {{32, 0xFF0000, 0x00FF00, 0x0000FF}, SURFACE_XRGB8888, {}},
        {{32, 0x0000FF, 0x00FF00, 0xFF0000}, SURFACE_XBGR8888, {}},
        {{16, 0x0F00, 0x00F0, 0x000F},
         SURFACE_UNKNOWN,
         {"CDirectDrawSurfaceManager::16bppの不明ピクセルフォーマット検出",
          "BMask=0xf00 BMask=0xf0 BMask=0xf"}},
        {{32, 0xFF000000, 0x00FF0000, 0x0000FF00},
         SURFACE_UNKNOWN,
         {"CDirectDrawSurfaceManager::32bppの不明ピクセルフォーマット検出",
          "BMask=0xff000000 BMask=0xff0000 BMask=0xff00"}},
        {{15, 0x7C00, 0x03E0, 0x001F},
         SURFACE_UNKNOWN,
         {"CDirectDrawSurfaceManager::bpp不明のピクセルフォーマット検出",
          "nBpp=15 BMask=0x7c00 BMask=0x3e0 BMask=0x1f"}},
    };
    for (const Case& c : cases) {
        // A fresh capture per row, so each row's messages are matched on their own.
        TestSupport::CLogCapture log;
        EXPECT_EQ(CDirectDrawSurfaceManager::GetSurfaceType(c.format), c.type) << c.type;
        EXPECT_EQ(log.Messages(), c.messages);
    }
    // A null display surface gives -1 rather than a surface type.
    EXPECT_EQ(CDirectDrawSurfaceManager::GetSurfaceType(
                  static_cast<const Platform::CDisplaySurface*>(nullptr)),
              -1);
}

// On an unrecognised 16-bit format the screen still changes mode, its primary is SURFACE_UNKNOWN,
// typed memory planes work, and presenting converts nothing. The fake type is reset to 0
// afterwards so later tests do not see this format.
TEST(DisplaySurfaceType, ScreenOnAnUnknownFormatStillRuns) {
    TestSupport::CLogCapture log;
    Platform::SetFakeDisplayPixelFormat(Platform::DisplayPixelFormat{16, 0x0F00, 0x00F0, 0x000F});
    {
        DTL::CRefPtr<CFastDraw> screen = CreateFastDrawForThread();
        screen->ChangeDisplay(false, 16, 16, 32);
        EXPECT_EQ(screen->GetPrimary()->GetSurfaceType(), SURFACE_UNKNOWN);
        CFastPlane plane(screen.Get());
        EXPECT_EQ(plane.CreateMemorySurface(4, 4, SURFACE_RGB565), 0);
        screen->OnDraw(nullptr, true); // nothing the blitter can convert: nothing shown
    }
    Platform::SetFakeDisplayPixelType(0);
    EXPECT_FALSE(log.Messages().empty());
}

} // namespace
