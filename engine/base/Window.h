// The application's window: creation from a settings record, the hook chain every message
// goes through, full-screen switching and the cursor.
#pragma once

#include "engine/base/CriticalSection.h"
#include "engine/base/WindowHookList.h"
#include "platform/Window.h"

#include <string>

namespace Tamberlo {

struct CWindowSettings {
    std::string caption = "dedaze";
    std::string className = "DORNAPPLICATION";
    // A dialog template; dialogs from templates are not available on this platform.
    const char* dialogTemplate = nullptr;
    int width = 640;
    int height = 480;
    DWORD style = WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    bool centre = true;
};

class IWindow {
public:
    virtual ~IWindow() = default;
    virtual int Create(const CWindowSettings& settings, HWND parent) = 0;
    virtual HWND GetHWnd() = 0;
    virtual int SetPos(int x, int y) = 0;
    virtual void ChangeWindowStyle() = 0;
    virtual int SetSize(int width, int height) = 0;
    virtual void SetClientSize(int width, int height) = 0;
    virtual void ForceHideCursor(bool hide) = 0;
    virtual void ShowCursor(bool show) = 0;
    virtual bool IsCursorShown() = 0;
    virtual const CWindowSettings& GetSettings() = 0;
    virtual bool IsMinimized() = 0;
    virtual CWindowHookList& GetHookList() = 0;
    virtual void ClearHooks() = 0;
    virtual void RequestRestyle() = 0;
    virtual void SetFullScreenMode(bool fullScreen) = 0;
    virtual bool IsDialog() = 0;
};

class CWindow : public IWindowHook, public IWindow {
public:
    CWindow();
    ~CWindow() override;
    CWindow(const CWindow&) = delete;
    CWindow& operator=(const CWindow&) = delete;

    // The window's own hook: WM_DESTROY hides, WM_SIZE and WM_ACTIVATEAPP track minimising,
    // WM_NCDESTROY forgets the handle. Always 0.
    LRESULT OnMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;

    // 0 created, 1 failed (reported to the failure sink).
    int Create(const CWindowSettings& settings, HWND parent) override;
    HWND GetHWnd() override { return m_hwnd; }
    int SetPos(int x, int y) override;
    void ChangeWindowStyle() override;
    int SetSize(int width, int height) override;
    void SetClientSize(int width, int height) override;
    void ForceHideCursor(bool hide) override;
    void ShowCursor(bool show) override;
    bool IsCursorShown() override { return m_cursorShown; }
    const CWindowSettings& GetSettings() override { return m_settings; }
    bool IsMinimized() override { return m_minimized; }
    CWindowHookList& GetHookList() override { return m_hooks; }
    void ClearHooks() override { m_hooks.Clear(); }
    void RequestRestyle() override { m_restyleRequested = true; }
    // Sets the process-wide flag that the next creation or restyle applies.
    void SetFullScreenMode(bool fullScreen) override;
    bool IsDialog() override { return m_settings.dialogTemplate != nullptr; }

    bool IsFullScreen() const { return m_fullScreen; }
    static bool GetFullScreenFlag();
    // The procedure of every window class this class registers.
    static LRESULT WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

private:
    RECT AdjustedRect() const;

    HWND m_hwnd = nullptr;
    bool m_fullScreen = false;
    CWindowSettings m_settings;
    CWindowHookList m_hooks;
    bool m_cursorShown = true;
    bool m_cursorForcedHidden = false;
    bool m_hasMenu = false;
    bool m_restyleRequested = false;
    WNDPROC m_previousProc = nullptr;
    bool m_minimized = false;
};

} // namespace Tamberlo
