// Pictures loaded into planes, and brought back after display changes.
#include "engine/graphics/FastDraw.h"
#include "engine/graphics/PlaneFactory.h"
#include "platform/DisplayDevice.h"
#include "support/ScreenFixture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace Tamberlo;

namespace {

// Builds one 6 x 4 picture and saves it both as a bitmap and as a DGA file in a fresh temporary
// directory, so that every test loads the same pixels; screens come from MakeScreen and
// SwitchDisplay, and pixels are set and read with Paint and Pixel.
class PlaneLoad : public TestSupport::CScreenFixture {
protected:
    void SetUp() override {
        // A fatal assertion in SetUp stops the test before its body runs, so no test runs without
        // its files.
        ASSERT_TRUE(m_dir.IsValid());
        // A 6 x 4 picture: grey with a red pixel at (3, 2), blue at the top-left corner.
        CFastPlane picture;
        ASSERT_EQ(picture.CreateMemorySurface(6, 4, SURFACE_XRGB8888), 0);
        // Later paints overwrite earlier ones, so the grey fill comes first; a RECT leaves out its
        // right and bottom edges, so {3, 2, 4, 3} is the single pixel (3, 2).
        Paint(picture, 0x808080, RECT{0, 0, 6, 4});
        Paint(picture, 0xFF0000, RECT{3, 2, 4, 3});
        Paint(picture, 0x0000FF, RECT{0, 0, 1, 1});
        m_bitmap = m_dir.Path("picture.bmp");
        ASSERT_EQ(picture.SaveBitmap(m_bitmap), 0);
        m_dga = m_dir.Path("picture.dga");
        ASSERT_EQ(picture.SaveDga(m_dga, nullptr, false), 0);
    }
    CTempDir m_dir;
    std::string m_bitmap, m_dga;
};

TEST_F(PlaneLoad, PictureBecomesAMemorySurfaceOfTheDisplayType) {
    MakeScreen(SURFACE_RGB565);
    CFastPlane plane(m_screen.Get());
    ASSERT_EQ(plane.Load(m_bitmap), 0);
    EXPECT_EQ(plane.GetSurfaceType(), SURFACE_RGB565);
    // There is no display surface: the pixels live in memory the plane owns.
    EXPECT_EQ(plane.GetSurface(), nullptr);
    EXPECT_TRUE(plane.OwnsMemory());
    LONG w = 0, h = 0;
    EXPECT_EQ(plane.GetSize(w, h), 0);
    EXPECT_EQ(w, 6);
    EXPECT_EQ(h, 4);
    // RGB565 keeps the top 5 bits of red, so 0xFF reads back as 0xF8 and the red pixel as
    // 0xF80000.
    EXPECT_EQ(Pixel(plane, 3, 2), 0xF80000u);
    EXPECT_EQ(Pixel(plane, 1, 1), 0x808080u);
    EXPECT_TRUE(plane.IsColorKeyPos());
    // The blue 0x0000FF, cut to 5 bits in the same way, gives the key 0x0000F8.
    EXPECT_EQ(plane.GetColorKey(), 0x0000F8u) << "the top-left pixel";
    EXPECT_EQ(plane.GetFileName(), m_bitmap);
}

TEST_F(PlaneLoad, PictureWithAlphaTakesTheAlphaTwin) {
    struct Case {
        int display;
        ESurfaceType type;
    } cases[] = {{SURFACE_RGB565, SURFACE_RGB565A4},
                 {SURFACE_XRGB8888, SURFACE_ARGB8888},
                 {SURFACE_PAL8, SURFACE_RGB555A4}};
    for (const Case& c : cases) {
        MakeScreen(c.display);
        CFastPlane plane(m_screen.Get());
        ASSERT_EQ(plane.Load(m_dga), 0) << c.display;
        EXPECT_EQ(plane.GetSurfaceType(), c.type) << c.display;
        EXPECT_TRUE(plane.IsAlpha());
        // Drops this case's screen before the next case makes its own.
        m_screen.Release();
    }
}

TEST_F(PlaneLoad, LoadFailuresAnswerTheirCodes) {
    MakeScreen(SURFACE_XRGB8888);
    CFastPlane plane(m_screen.Get());
    EXPECT_EQ(plane.Load(m_dir.Path("missing.bmp")), -1);
    EXPECT_EQ(plane.Load(m_dir.Write("junk.bmp", "this is not a picture")), -2);
    // A failed load leaves no valid surface description behind.
    EXPECT_FALSE(plane.GetSurfaceInfo()->IsValid());
    // A bitmap cut short is refused, not read past its end.
    std::string bytes = m_dir.Read("picture.bmp");
    EXPECT_EQ(plane.Load(m_dir.Write("short.bmp", bytes.substr(0, bytes.size() / 2))), -2);
}

TEST_F(PlaneLoad, EightBitDisplayLoadsRgb555AndReloadsWhenItBecomesRgb555) {
    MakeScreen(SURFACE_PAL8);
    CFastPlane plane(m_screen.Get());
    ASSERT_EQ(plane.Load(m_bitmap), 0);
    EXPECT_EQ(plane.GetSurfaceType(), SURFACE_RGB555);
    EXPECT_TRUE(plane.IsPaletteSubstitute());
    // Green covers the whole image, so red at (3, 2) after the switch can only come from reading
    // the file again, not from converting the plane's memory.
    Paint(plane, 0x00FF00, RECT{0, 0, 6, 4});
    SwitchDisplay(SURFACE_RGB555);
    EXPECT_EQ(plane.GetSurfaceType(), SURFACE_RGB555);
    EXPECT_FALSE(plane.IsPaletteSubstitute());
    EXPECT_EQ(Pixel(plane, 3, 2), 0xF80000u) << "read from the file again";
    EXPECT_EQ(plane.GetFileName(), m_bitmap);
}

TEST_F(PlaneLoad, LoadedPlaneIsReloadedForANewDisplayType) {
    MakeScreen(SURFACE_RGB565);
    CFastPlane plane(m_screen.Get());
    ASSERT_EQ(plane.Load(m_bitmap), 0);
    // A switch to the same type keeps the 565 precision of red.
    SwitchDisplay(SURFACE_RGB565);
    EXPECT_EQ(Pixel(plane, 3, 2), 0xF80000u);
    SwitchDisplay(SURFACE_XRGB8888);
    EXPECT_EQ(plane.GetSurfaceType(), SURFACE_XRGB8888);
    EXPECT_EQ(Pixel(plane, 3, 2), 0xFF0000u) << "full precision: read from the file";
}

TEST_F(PlaneLoad, KeysSurviveAReload) {
    MakeScreen(SURFACE_RGB565);
    CFastPlane byValue(m_screen.Get()), byPosition(m_screen.Get());
    ASSERT_EQ(byValue.Load(m_bitmap), 0);
    ASSERT_EQ(byPosition.Load(m_bitmap), 0);
    byValue.SetColorKey(0x00FF00);
    byPosition.SetColorKeyPos(3, 2);
    // The key pixel is painted black and the key is taken again, so the key no longer matches the
    // file's red at (3, 2).
    Paint(byPosition, 0x000000, RECT{3, 2, 4, 3});
    byPosition.SetColorKeyPos(3, 2);
    ASSERT_EQ(byPosition.GetColorKey(), 0u);
    // After the switch, a key set by value keeps its value, and a key set by position is taken
    // again from that position in the reloaded image.
    SwitchDisplay(SURFACE_XRGB8888);
    EXPECT_EQ(byValue.GetColorKey(), 0x00FF00u);
    EXPECT_FALSE(byValue.IsColorKeyPos());
    EXPECT_EQ(byPosition.GetColorKey(), 0xFF0000u) << "re-read from the new pixels";
}

} // namespace
