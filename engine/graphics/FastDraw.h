// The screen of one application thread: the display mode, the primary and back planes, the
// list of its planes, and presenting the back plane once a frame.
#pragma once

#include "engine/base/CriticalSection.h"
#include "engine/base/WindowHookList.h"
#include "engine/graphics/DrawListenerList.h"
#include "engine/graphics/FastPlane.h"

#include <memory>
#include <vector>

namespace Platform {
class CDisplayDevice;
}

namespace Tamberlo {

class CFastDraw : public IWindowHook {
public:
    // Registers as the calling thread's current screen and draw object, hooks the current
    // application's window and fills the blend tables. No display mode is set yet.
    CFastDraw();
    ~CFastDraw() override;
    CFastDraw(const CFastDraw&) = delete;
    CFastDraw& operator=(const CFastDraw&) = delete;

    // Notices reactivation (WM_ACTIVATEAPP) and palette changes; never consumes a message.
    LRESULT OnMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;
    LRESULT WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        return OnMessage(hwnd, message, wParam, lParam);
    }

    // Presents the back plane (rect null: the whole display); finishing runs the draw
    // listeners and the brightness first.
    virtual void OnDraw(const RECT* rect = nullptr, bool finishing = true);

    // A non-zero width or height replaces the stored one; bits 0 means 16. Always 0.
    int ChangeDisplay(bool fullScreen, LONG width = 0, LONG height = 0, int bitsPerPixel = 0);
    // 0 done, 1 no device, 2 no mode accepted (the screen is then without a mode).
    int InnerChangeDisplay(bool fullScreen);
    void BeginChangeDisplay();
    void TestDisplayMode(LONG width, LONG height, bool fullScreen, int bitsPerPixel);
    int EndChangeDisplay();
    void RestoreIfLost();
    // Restore of every listed plane, in list order.
    void RestoreAllPlanes();
    // Fades the back plane to level when the brightness is not 256.
    void ApplyBrightness(int level);

    bool IsFullScreen() const { return m_fullScreen; }
    void GetDisplaySize(LONG& width, LONG& height) const {
        width = m_width;
        height = m_height;
    }
    int GetBitsPerPixel() const { return m_bpp; }
    int GetBrightness() const { return m_brightness; }
    void SetBrightness(int level) { m_brightness = level; }
    bool IsNeedRestore() const { return m_needRestore; }
    bool IsChangeFailed() const { return m_changeFailed; }
    bool IsModeChanged() const { return m_modeChanged; }
    HWND GetHWnd() const { return m_hwnd; }

    CFastPlane* GetPrimary() { return &m_primary; }
    CFastPlane* GetSecondary() { return &m_back; }
    CFastPlane* GetConversionPlane() { return &m_conversion; }
    Platform::CDisplayDevice* GetDevice() { return m_device.get(); }

    // The plane list (planes with a surface, in order of creation; not owned).
    void AddPlane(CFastPlane* plane) { m_planes.push_back(plane); }
    // Removes the first occurrence.
    void RemovePlane(CFastPlane* plane);
    const std::vector<CFastPlane*>& GetPlanes() const { return m_planes; }

    CDrawListenerList& GetDrawListeners1() { return m_listeners1; }
    CDrawListenerList& GetDrawListeners2() { return m_listeners2; }
    CDrawListenerList& GetDrawListeners3() { return m_listeners3; }

    // The calling thread's current screen, or null.
    static CFastDraw* GetCurrent();

private:
    std::unique_ptr<Platform::CDisplayDevice> m_device;
    bool m_fullScreen = false;
    LONG m_width = 640;
    LONG m_height = 480;
    int m_bpp = 16;
    bool m_changeFailed = false;
    bool m_modeChanged = false;
    int m_brightness = 256;
    HWND m_hwnd = nullptr;
    int m_menuHeight = 0;
    CDrawListenerList m_listeners1;
    CDrawListenerList m_listeners2;
    CDrawListenerList m_listeners3;
    bool m_needRestore = false;
    std::vector<CFastPlane*> m_planes;
    CFastPlane m_primary;
    CFastPlane m_conversion;
    CFastPlane m_back;
    // XRGB8888 copy of the frame when the display type is another one.
    std::vector<DWORD> m_presentPixels;
    CSurfaceInfo m_presentInfo;
    CCriticalSection m_changeLock;
};

} // namespace Tamberlo
