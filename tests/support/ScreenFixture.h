// A screen on a display of a faked pixel type for plane and screen tests, with small pixel
// helpers. The fake type and the device hooks are reset afterwards.
#pragma once

#include "engine/graphics/FastDraw.h"
#include "engine/graphics/PlaneFactory.h"
#include "platform/DisplayDevice.h"

#include <gtest/gtest.h>

namespace TestSupport {

class CScreenFixture : public ::testing::Test {
protected:
    void TearDown() override {
        m_screen.Release();
        Platform::SetFakeDisplayPixelType(0);
        Platform::SetRefuseFullScreenMode(false);
        Platform::SetRefuseDevice(false);
    }
    // The calling thread's screen, windowed at width x height on a display of displayType.
    void MakeScreen(int displayType, LONG width = 32, LONG height = 24) {
        Platform::SetFakeDisplayPixelType(displayType);
        m_screen = Tamberlo::CreateFastDrawForThread();
        m_screen->ChangeDisplay(false, width, height, 32);
    }
    // Lets the display take another pixel type and runs a display change.
    void SwitchDisplay(int displayType) {
        Platform::SetFakeDisplayPixelType(displayType);
        m_screen->ChangeDisplay(false, 0, 0, 32);
        ASSERT_FALSE(m_screen->IsChangeFailed());
    }
    // The pixel at (x, y) as 0xAARRGGBB.
    static DWORD Pixel(Tamberlo::IPlane& plane, LONG x, LONG y) {
        DWORD colour = 0xDEADBEEF;
        EXPECT_EQ(plane.GetSurfaceInfo()->GetPixel(x, y, colour), 0);
        return colour;
    }
    // Fills rect with colour, leaving the plane's fill colour as it was.
    static void Paint(Tamberlo::IPlane& plane, DWORD colour, RECT rect) {
        DWORD fill = plane.GetFillColor();
        plane.SetFillColor(colour);
        plane.Clear(&rect);
        plane.SetFillColor(fill);
    }

    Tamberlo::DTL::CRefPtr<Tamberlo::CFastDraw> m_screen;
};

} // namespace TestSupport
