/*
 * Wraps one platform window. Create registers the class if needed and makes either a full-screen
 * popup or a framed window sized so its client area matches the settings. It then stores this
 * object in the window's user data and joins the window's own hook list. WindowProc finds the
 * object through that user data and passes each message along the hook chain. A process-wide
 * full-screen flag is read at creation and by ChangeWindowStyle, which applies it or any pending
 * client-size change.
 */
#include "engine/base/Window.h"

#include "engine/base/DebugLog.h"
#include "engine/base/ImeSwitch.h"

#include <atomic>
#include <cstring>

namespace Tamberlo {
namespace {

// Shared by every window; a window applies it only when it is created or restyled.
std::atomic<bool> g_fullScreen{false};

// Serialises Create across threads, so the check for a registered class and the registration
// cannot interleave.
CCriticalSection& CreationLock() {
    static CCriticalSection lock;
    return lock;
}

// These classes are the platform's own and are never registered here.
bool IsPredefinedClass(const std::string& name) {
    static const char* const kNames[] = {"BUTTON",    "COMBOBOX",  "EDIT",  "LISTBOX",
                                         "MDICLIENT", "SCROLLBAR", "STATIC"};
    for (const char* n : kNames)
        if (name == n) return true;
    return false;
}

} // namespace

CWindow::CWindow() = default;

CWindow::~CWindow() {
    m_hooks.Remove(this);
    // The system would destroy a window with the thread that made it; a window still
    // standing here (made on a thread that goes on) is destroyed by its owner now.
    if (m_hwnd && IsWindow(m_hwnd)) {
        // Clearing the user data first sends any message arriving during destruction to the
        // default procedure instead of this object.
        SetWindowUserData(m_hwnd, nullptr);
        DestroyWindow(m_hwnd);
    }
}

bool CWindow::GetFullScreenFlag() {
    return g_fullScreen.load();
}

void CWindow::SetFullScreenMode(bool fullScreen) {
    g_fullScreen.store(fullScreen);
}

LRESULT CWindow::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Messages that arrive before Create stores the pointer, such as those sent during
    // CreateWindowExA, get the default handling.
    auto* window = static_cast<CWindow*>(GetWindowUserData(hwnd));
    if (!window) return DefWindowProcA(hwnd, message, wParam, lParam);
    return window->m_hooks.DispatchWindow(hwnd, message, wParam, lParam, window->m_previousProc);
}

// Grows the client rectangle to the outer window size. The menu flag is passed only when the style
// has a system menu; otherwise WS_SYSMENU is stripped before adjusting.
RECT CWindow::AdjustedRect() const {
    RECT rect{0, 0, m_settings.width, m_settings.height};
    DWORD style = m_settings.style;
    if (style & WS_SYSMENU) {
        if (m_hasMenu)
            AdjustWindowRect(&rect, style, 1);
        else
            AdjustWindowRect(&rect, style & ~WS_SYSMENU, 0);
    } else {
        AdjustWindowRect(&rect, style, 0);
    }
    return rect;
}

int CWindow::Create(const CWindowSettings& settings, HWND parent) {
    CScopedLock lock(CreationLock());
    m_fullScreen = g_fullScreen.load();
    m_settings = settings;
    m_hwnd = nullptr;
    if (!m_settings.dialogTemplate) {
        const std::string& name = m_settings.className;
        if (!IsWindowClassRegistered(name) && !IsPredefinedClass(name)) {
            if (!RegisterWindowClass(name, &CWindow::WindowProc)) {
                CDebugLog::Print("CWindow::CreateでRegisterClassEx失敗");
                return 1;
            }
        }
        m_hasMenu = false; // no menu resources on this platform
        if (m_fullScreen) {
            int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
            m_hwnd = CreateWindowExA(0, name, m_settings.caption, WS_POPUP | WS_VISIBLE, 0, 0, sw,
                                     sh, parent);
        } else {
            RECT rect = AdjustedRect();
            // With a parent, the window is made a child window.
            DWORD style = m_settings.style | (parent ? WS_CHILD : 0);
            m_hwnd =
                CreateWindowExA(0, name, m_settings.caption, style, CW_USEDEFAULT, CW_USEDEFAULT,
                                rect.right - rect.left, rect.bottom - rect.top, parent);
        }
    }
    // When a dialog template is set, no window is made here, so creation always fails.
    if (!m_hwnd) {
        CDebugLog::Print("CWindow::CreateでCreateWindowに失敗。");
        // The platform's reason, when a window was asked of it.
        if (!m_settings.dialogTemplate) CDebugLog::Print("%s", GetLastWindowError().c_str());
        return 1;
    }
    SetWindowUserData(m_hwnd, this);
    int width = m_settings.width, height = m_settings.height;
    // Centring example: on a 1920 by 1080 screen, a 640 by 480 window goes to (640, 300).
    if (!m_fullScreen && width && height && m_settings.centre) {
        int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
        SetPos((sw - width) >> 1, (sh - height) >> 1);
    }
    // A zero width or height leaves the window hidden.
    if (width && height) ::ShowWindow(m_hwnd, SW_SHOW);
    ::SetFocus(m_hwnd);
    EnableTextInput(m_hwnd, false);
    // With no previous procedure, messages that no hook takes fall to DefWindowProcA.
    m_previousProc = nullptr;
    // The window is its own hook, so OnMessage sees every dispatched message.
    m_hooks.Add(this);
    return 0;
}

int CWindow::SetPos(int x, int y) {
    if (!m_hwnd || m_fullScreen) return 0;
    return ::SetWindowPos(m_hwnd, x, y, 0, 0, true, false) ? 0 : 1;
}

int CWindow::SetSize(int width, int height) {
    // The size is stored even without a window or in full screen, so a later restyle uses it.
    m_settings.width = width;
    m_settings.height = height;
    if (!m_hwnd || m_fullScreen) return 0;
    if (width && height) ::ShowWindow(m_hwnd, SW_SHOW);
    RECT rect = AdjustedRect();
    return ::SetWindowPos(m_hwnd, 0, 0, rect.right - rect.left, rect.bottom - rect.top, false, true)
               ? 0
               : 1;
}

void CWindow::SetClientSize(int width, int height) {
    // This only records the size; the next ChangeWindowStyle applies it.
    if (width == m_settings.width && height == m_settings.height) return;
    m_settings.width = width;
    m_settings.height = height;
    m_restyleRequested = true;
}

void CWindow::ChangeWindowStyle() {
    bool flag = g_fullScreen.load();
    // Does nothing unless the shared flag differs from this window's mode or a restyle is pending.
    if (flag == m_fullScreen && !m_restyleRequested) return;
    m_fullScreen = flag;
    m_restyleRequested = false;
    if (!m_hwnd) return;
    if (m_fullScreen) {
        SetWindowStyle(m_hwnd, WS_POPUP);
        ::ShowWindow(m_hwnd, SW_SHOW);
        CImeSwitch::GetInstance().Disable();
        return;
    }
    int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    int x = (sw - m_settings.width) >> 1, y = (sh - m_settings.height) >> 1;
    DWORD style = m_settings.style;
    // Keeps a minimised or maximised window in that state through the restyle.
    if (IsIconic(m_hwnd))
        style |= WS_MINIMIZE;
    else if (IsZoomed(m_hwnd))
        style |= WS_MAXIMIZE;
    // Leaving full screen first, so that the size and position apply to the framed window.
    SetWindowStyle(m_hwnd, style);
    RECT rect = AdjustedRect();
    ::SetWindowPos(m_hwnd, x, y, rect.right - rect.left, rect.bottom - rect.top, true, true);
    ::ShowWindow(m_hwnd, SW_SHOW);
    CImeSwitch::GetInstance().Enable();
}

void CWindow::ShowCursor(bool show) {
    // While forced hidden, any request to show the cursor counts as hide, and the platform is
    // called only when the effective state changes.
    bool effective = m_cursorForcedHidden ? false : show;
    if (effective == m_cursorShown) return;
    m_cursorShown = effective;
    ::ShowCursor(effective);
}

void CWindow::ForceHideCursor(bool hide) {
    if (hide == m_cursorForcedHidden) return;
    m_cursorForcedHidden = hide;
    // Releasing the force shows the cursor again only outside full screen.
    if (hide)
        ShowCursor(false);
    else if (!g_fullScreen.load())
        ShowCursor(true);
}

LRESULT CWindow::OnMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_DESTROY:
        ::ShowWindow(hwnd, SW_HIDE);
        break;
    case WM_SIZE:
        if (wParam == SIZE_RESTORED)
            m_minimized = false;
        else if (wParam == SIZE_MINIMIZED)
            m_minimized = true;
        break;
    case WM_ACTIVATEAPP:
        if (wParam) m_minimized = false;
        break;
    case WM_NCDESTROY:
        // Forgetting the handle stops the destructor from destroying the window a second time.
        m_hwnd = nullptr;
        break;
    default:
        break;
    }
    // Returning 0 lets the message go on to later hooks and then the default procedure.
    return 0;
}

} // namespace Tamberlo
