// The display device in place of DirectDraw: display surfaces are heap memory in the
// display's pixel type, never moved and never lost; the primary surface is the window
// itself, shown through an SDL renderer with one streaming XRGB8888 texture.
#pragma once

#include "platform/Window.h"
#include "platform/WinTypes.h"

#include <memory>

namespace Platform {

// A pixel format as the display describes it: bits per pixel and the colour masks.
struct DisplayPixelFormat {
    int bitCount = 32;
    DWORD redMask = 0xFF0000;
    DWORD greenMask = 0x00FF00;
    DWORD blueMask = 0x0000FF;
};

// The display's pixel format: 32-bit XRGB, unless a test fakes another one.
DisplayPixelFormat GetDisplayPixelFormat();
void SetFakeDisplayPixelFormat(const DisplayPixelFormat& format);
// Fakes the format of a pixel type (an ESurfaceType number: 2 PAL8, 3 RGB565, 4 RGB555,
// 5 RGB888, 6 BGR888, 7 XRGB8888, 8 XBGR8888); 0 returns to the real display.
void SetFakeDisplayPixelType(int type);

// Test hooks: refuse the next full-screen display modes, or refuse to make a device.
void SetRefuseFullScreenMode(bool refuse);
void SetRefuseDevice(bool refuse);

class CDisplaySurface {
public:
    // width x height pixels of format; primary: no memory of its own (the window).
    CDisplaySurface(LONG width, LONG height, const DisplayPixelFormat& format, bool primary);
    CDisplaySurface(const CDisplaySurface&) = delete;
    CDisplaySurface& operator=(const CDisplaySurface&) = delete;

    // The memory and its pitch; null and 0 for the primary.
    BYTE* GetPixels() const { return m_pixels.get(); }
    LONG GetPitch() const { return m_pitch; }
    LONG GetWidth() const { return m_width; }
    LONG GetHeight() const { return m_height; }
    const DisplayPixelFormat& GetPixelFormat() const { return m_format; }
    bool IsPrimary() const { return m_primary; }
    // Display surfaces are never lost here.
    bool IsLost() const { return false; }
    bool IsValid() const { return m_primary || m_pixels != nullptr; }

private:
    std::unique_ptr<BYTE[]> m_pixels;
    LONG m_pitch = 0;
    LONG m_width;
    LONG m_height;
    DisplayPixelFormat m_format;
    bool m_primary;
};

class CDisplayDevice {
public:
    // status 0 ready; 1 no device (refused by the test hook).
    CDisplayDevice();
    int GetStatus() const { return m_status; }

    // Windowed mode: always granted. Full screen: the desktop-sized window (the picture
    // scaled to fit); false when refused.
    bool SetCooperativeLevel(HWND hwnd, bool fullScreen);
    bool SetDisplayMode(LONG width, LONG height, int bitsPerPixel);
    bool RestoreDisplayMode();

    // A surface in the display's type; null when it cannot be made (zero or too large size).
    std::unique_ptr<CDisplaySurface> CreateSurface(LONG width, LONG height);
    std::unique_ptr<CDisplaySurface> CreatePrimary(LONG width, LONG height);

    // Shows an XRGB8888 picture in the window (update: the part that changed, null for
    // all): texture update, copy, present.
    bool Present(HWND hwnd, const void* pixels, LONG pitch, LONG width, LONG height,
                 const RECT* update = nullptr);

private:
    int m_status = 0;
};

} // namespace Platform
