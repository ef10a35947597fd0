/*
 * Checks three things about presenting pictures in a window. First, how a picture is fitted into a
 * window's client area with its aspect kept. Second, that a presented 32-bit pixel buffer reads
 * back at the client size, scaled and centred between black bars. Third, that window icons can be
 * set from bitmap file bytes or from raw pixels. Every window comes from MakeWindow under SDL's
 * dummy video driver, so no real display is needed.
 */
#include "platform/Window.h"
#include "support/BuildPaths.h"
#include "support/Xvfb.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

TEST(Present, FitKeepsTheAspectAndCentres) {
    struct Case {
        int cw, ch;
        RECT expected;
    } cases[] = {
        {800, 600, {0, 0, 800, 600}},       // a window of the picture's size: 1:1
        {1920, 1080, {240, 0, 1680, 1080}}, // wide screen: bars left and right
        {1600, 1200, {0, 0, 1600, 1200}},   // twice the size
        {1280, 1024, {0, 32, 1280, 992}},   // taller screen: bars above and below
        {1024, 768, {0, 0, 1024, 768}},     {0, 600, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        // The 800 x 600 picture scales by the smaller of the two ratios: for 1920 x 1080 that is
        // 1080/600 = 1.8, giving 1440 wide and left = (1920 - 1440) / 2 = 240; for 1280 x 1024 it
        // is 1.6, giving 960 high and top = 32. A zero width gives an empty rectangle.
        RECT r = FitPicture(800, 600, c.cw, c.ch);
        EXPECT_EQ(r.left, c.expected.left) << c.cw << "x" << c.ch;
        EXPECT_EQ(r.top, c.expected.top) << c.cw << "x" << c.ch;
        EXPECT_EQ(r.right, c.expected.right) << c.cw << "x" << c.ch;
        EXPECT_EQ(r.bottom, c.expected.bottom) << c.cw << "x" << c.ch;
    }
}

LRESULT Quiet(HWND, UINT, WPARAM, LPARAM) {
    return 0;
}

// A window with a client area of width x height under the dummy video driver.
HWND MakeWindow(int width, int height) {
    // The last argument 0 keeps a driver already named in the environment.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    RegisterWindowClass("PRESENT_TEST", &Quiet);
    return CreateWindowExA(0, "PRESENT_TEST", "p", WS_CAPTION | WS_VISIBLE, 0, 0, width, height,
                           nullptr);
}

TEST(Present, PictureLandsInTheWindow) {
    HWND hwnd = MakeWindow(8, 6);
    ASSERT_NE(hwnd, nullptr) << GetLastWindowError();
    std::vector<std::uint32_t> picture(8 * 6, 0x00FF8000u);
    picture[7] = 0x000000FFu; // top right corner blue
    // The pitch is in bytes: 8 pixels of 4 bytes per row.
    EXPECT_TRUE(PresentPicture(hwnd, picture.data(), 8, 6, 8 * 4));
    std::vector<std::uint32_t> shown;
    int sw = 0, sh = 0;
    ASSERT_TRUE(ReadPresentedPicture(hwnd, shown, sw, sh));
    ASSERT_EQ(sw, 8);
    ASSERT_EQ(sh, 6);
    // Only the low 24 bits are compared, so the top byte of a read-back pixel is never checked.
    auto pixel = [&](int x, int y) { return shown[y * sw + x] & 0xFFFFFFu; };
    EXPECT_EQ(pixel(0, 0), 0xFF8000u);
    EXPECT_EQ(pixel(7, 0), 0x0000FFu);
    EXPECT_EQ(pixel(3, 5), 0xFF8000u);
    EXPECT_FALSE(PresentPicture(hwnd, nullptr, 8, 6, 32));
    EXPECT_FALSE(PresentPicture(nullptr, picture.data(), 8, 6, 32));
    DestroyWindow(hwnd);
}

TEST(Present, WiderClientAreaGetsBarsAndAScaledPicture) {
    HWND hwnd = MakeWindow(40, 12);
    ASSERT_NE(hwnd, nullptr) << GetLastWindowError();
    std::vector<std::uint32_t> picture(8 * 6, 0x00FFFFFFu);
    ASSERT_TRUE(PresentPicture(hwnd, picture.data(), 8, 6, 8 * 4));
    std::vector<std::uint32_t> shown;
    int sw = 0, sh = 0;
    ASSERT_TRUE(ReadPresentedPicture(hwnd, shown, sw, sh));
    ASSERT_EQ(sw, 40);
    ASSERT_EQ(sh, 12);
    auto lit = [&](int x, int y) { return (shown[y * sw + x] & 0xFFFFFFu) != 0; };
    // 8 x 6 doubled to 16 x 12, centred in 40 x 12: bars 12 wide on each side.
    EXPECT_FALSE(lit(11, 5));
    // Columns 12 to 27 hold the 16 scaled columns, and rows 0 and 11 show that the picture fills
    // the full height.
    EXPECT_TRUE(lit(12, 0));
    EXPECT_TRUE(lit(27, 11));
    EXPECT_FALSE(lit(28, 5));
    DestroyWindow(hwnd);
}

TEST(Present, WindowIconFromBitmapBytes) {
    HWND hwnd = MakeWindow(8, 6);
    ASSERT_NE(hwnd, nullptr) << GetLastWindowError();
    std::string icon = TestSupport::ReadFileText(TestSupport::SourceDir() + "/data/IDI_ICON1.bmp");
    ASSERT_FALSE(icon.empty());
    EXPECT_TRUE(SetWindowIconBmp(hwnd, icon.data(), icon.size()));
    // 40 bytes cannot hold a bitmap's file header and info header together, so the icon is
    // refused.
    EXPECT_FALSE(SetWindowIconBmp(hwnd, icon.data(), 40)) << "cut short";
    EXPECT_FALSE(SetWindowIconBmp(hwnd, "not a bitmap", 12));
    EXPECT_FALSE(SetWindowIconBmp(nullptr, icon.data(), icon.size()));
    std::vector<std::uint32_t> pixels(4, 0xFF00FF00u);
    EXPECT_TRUE(SetWindowIcon(hwnd, pixels.data(), 2, 2));
    DestroyWindow(hwnd);
}

} // namespace
