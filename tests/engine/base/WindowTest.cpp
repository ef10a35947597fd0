/*
 * Tests CWindow over the Win32-style API the engine uses: creation at a given client size centred
 * on screen, a second window of an already registered class, failure logging, cursor forcing, and
 * restyling only when needed. It also tests how the window's hook list and its own hook handle
 * sent and posted messages. The fixture resets full-screen mode through a throwaway CWindow before
 * and after each test, so one test's mode cannot leak into the next.
 */
#include "engine/base/Window.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>

using Tamberlo::CWindow;
using Tamberlo::CWindowSettings;
using Tamberlo::IWindowHook;

namespace {

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Headless unless a display test chose otherwise.
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        CWindow().SetFullScreenMode(false);
    }
    void TearDown() override { CWindow().SetFullScreenMode(false); }

    // 800 x 600 client with caption, system menu and minimise box; an empty cls makes class
    // registration fail.
    static CWindowSettings GameSettings(const char* cls = "WINDOW_TEST") {
        CWindowSettings s;
        s.caption = "caption";
        s.className = cls;
        s.width = 800;
        s.height = 600;
        s.style = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
        return s;
    }
};

// Answering WM_CLOSE with 1 stops dispatch there, so the default procedure never closes the
// window.
class CAnswerHook : public IWindowHook {
public:
    LRESULT OnMessage(HWND, UINT message, WPARAM, LPARAM) override {
        return message == WM_CLOSE ? 1 : 0;
    }
};

TEST_F(WindowTest, SettingsRecordDefaults) {
    CWindowSettings s;
    EXPECT_EQ(s.caption, "dedaze");
    EXPECT_EQ(s.className, "DORNAPPLICATION");
    EXPECT_EQ(s.dialogTemplate, nullptr);
    EXPECT_EQ(s.width, 640);
    EXPECT_EQ(s.height, 480);
    EXPECT_EQ(s.style, 0x10CA0000u);
    EXPECT_TRUE(s.centre);
}

// Centring uses the client size: on a 1920-wide screen, (1920 - 800) >> 1 = 560.
TEST_F(WindowTest, ClientAreaAndCentredByClientSize) {
    CWindow window;
    ASSERT_EQ(window.Create(GameSettings(), nullptr), 0);
    HWND hwnd = window.GetHWnd();
    ASSERT_NE(hwnd, nullptr);
    RECT r;
    ASSERT_TRUE(GetClientRect(hwnd, &r));
    EXPECT_EQ(r.right - r.left, 800);
    EXPECT_EQ(r.bottom - r.top, 600);
    int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    EXPECT_EQ(r.left, (sw - 800) >> 1);
    EXPECT_EQ(r.top, (sh - 600) >> 1);
    EXPECT_EQ(window.GetHookList().GetCount(), 1) << "the window's own hook";
    EXPECT_FALSE(window.IsDialog());
}

TEST_F(WindowTest, SecondWindowOfARegisteredClass) {
    CWindow first, second;
    ASSERT_EQ(first.Create(GameSettings("WINDOW_TEST_TWICE"), nullptr), 0);
    EXPECT_TRUE(IsWindowClassRegistered("WINDOW_TEST_TWICE"));
    ASSERT_EQ(second.Create(GameSettings("WINDOW_TEST_TWICE"), nullptr), 0);
    EXPECT_NE(first.GetHWnd(), second.GetHWnd());
}

// Each failed Create returns 1 and logs one message, in order: first the class registration, then
// the window creation from a dialog template.
TEST_F(WindowTest, CreationFailuresAreReported) {
    TestSupport::CLogCapture log;
    CWindow unnamed;
    EXPECT_EQ(unnamed.Create(GameSettings(""), nullptr), 1);
    CWindowSettings dialog = GameSettings();
    dialog.dialogTemplate = "IDD_MAIN";
    CWindow fromTemplate;
    EXPECT_EQ(fromTemplate.Create(dialog, nullptr), 1);
    ASSERT_EQ(log.Messages().size(), 2u);
    EXPECT_EQ(log.Messages()[0], "CWindow::CreateでRegisterClassEx失敗");
    EXPECT_EQ(log.Messages()[1], "CWindow::CreateでCreateWindowに失敗。");
}

// Forced hiding overrides ShowCursor(true); lifting it in windowed mode shows the cursor again.
// The last call leaves the cursor shown for later tests.
TEST_F(WindowTest, CursorForcedHiddenStaysHidden) {
    CWindow window;
    window.ForceHideCursor(true);
    EXPECT_FALSE(window.IsCursorShown());
    window.ShowCursor(true);
    EXPECT_FALSE(window.IsCursorShown());
    window.ForceHideCursor(false);
    EXPECT_TRUE(window.IsCursorShown()) << "windowed: shown again";
    window.ShowCursor(false);
    EXPECT_FALSE(window.IsCursorShown());
    window.ShowCursor(true);
}

// ChangeWindowStyle restyles only when the full-screen mode or client size changed since the last
// restyle, or RequestRestyle asked for one. The 0x1234 marker surviving proves no restyle
// happened.
TEST_F(WindowTest, RestyleOnlyWhenTheModeOrSizeChanged) {
    CWindow window;
    ASSERT_EQ(window.Create(GameSettings(), nullptr), 0);
    HWND hwnd = window.GetHWnd();
    window.SetFullScreenMode(true);
    window.ChangeWindowStyle();
    EXPECT_TRUE(window.IsFullScreen());
    EXPECT_EQ(GetWindowStyle(hwnd), WS_POPUP);
    SetWindowStyle(hwnd, 0x1234); // a marker: a restyle would overwrite it
    window.ChangeWindowStyle();
    EXPECT_EQ(GetWindowStyle(hwnd), 0x1234u);
    window.RequestRestyle();
    window.ChangeWindowStyle();
    EXPECT_EQ(GetWindowStyle(hwnd), WS_POPUP);

    window.SetFullScreenMode(false);
    window.ChangeWindowStyle();
    EXPECT_EQ(GetWindowStyle(hwnd), WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX);
    SetWindowStyle(hwnd, 0x1234);
    window.SetClientSize(800, 600); // unchanged size: no restyle
    window.ChangeWindowStyle();
    EXPECT_EQ(GetWindowStyle(hwnd), 0x1234u);
    window.SetClientSize(640, 480);
    window.ChangeWindowStyle();
    EXPECT_EQ(GetWindowStyle(hwnd), WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX);
    RECT r;
    GetClientRect(hwnd, &r);
    EXPECT_EQ(r.right - r.left, 640);
    EXPECT_EQ(r.bottom - r.top, 480);
}

// With the hook answering, WM_CLOSE returns 1 and the window survives. Once the hook is removed,
// the default procedure destroys it, and the window then forgets its handle.
TEST_F(WindowTest, HookAnsweringCloseKeepsTheDefaultProcedureFromIt) {
    CWindow window;
    ASSERT_EQ(window.Create(GameSettings(), nullptr), 0);
    HWND hwnd = window.GetHWnd();
    CAnswerHook hook;
    window.GetHookList().Add(&hook);
    EXPECT_EQ(SendMessageA(hwnd, WM_CLOSE, 0, 0), 1);
    EXPECT_TRUE(IsWindow(hwnd));
    window.GetHookList().Remove(&hook);
    EXPECT_EQ(SendMessageA(hwnd, WM_CLOSE, 0, 0), 0);
    EXPECT_FALSE(IsWindow(hwnd)) << "the default procedure destroys the window";
    EXPECT_EQ(window.GetHWnd(), nullptr) << "WM_NCDESTROY forgets the handle";
}

// SIZE_MINIMIZED sets the flag and maximising (2) leaves it set. WM_ACTIVATEAPP with wParam 1 or
// SIZE_RESTORED clears it.
TEST_F(WindowTest, OwnHookTracksMinimising) {
    CWindow window;
    ASSERT_EQ(window.Create(GameSettings(), nullptr), 0);
    HWND hwnd = window.GetHWnd();
    SendMessageA(hwnd, WM_SIZE, SIZE_MINIMIZED, 0);
    EXPECT_TRUE(window.IsMinimized());
    SendMessageA(hwnd, WM_SIZE, 2, 0); // maximised: no change
    EXPECT_TRUE(window.IsMinimized());
    SendMessageA(hwnd, WM_ACTIVATEAPP, 1, 0);
    EXPECT_FALSE(window.IsMinimized());
    SendMessageA(hwnd, WM_SIZE, SIZE_MINIMIZED, 0);
    SendMessageA(hwnd, WM_SIZE, SIZE_RESTORED, 0);
    EXPECT_FALSE(window.IsMinimized());
}

// A posted message changes nothing until the pump dispatches it; exactly one WM_SIZE reaches this
// window.
TEST_F(WindowTest, PostedMessagesWaitForThePump) {
    CWindow window;
    ASSERT_EQ(window.Create(GameSettings(), nullptr), 0);
    HWND hwnd = window.GetHWnd();
    ASSERT_TRUE(PostMessageA(hwnd, WM_SIZE, SIZE_MINIMIZED, 0));
    EXPECT_FALSE(window.IsMinimized());
    MSG msg;
    int seen = 0;
    while (PeekMessageA(&msg, nullptr, PM_REMOVE)) {
        DispatchMessageA(&msg);
        seen += msg.hwnd == hwnd && msg.message == WM_SIZE;
    }
    EXPECT_EQ(seen, 1);
    EXPECT_TRUE(window.IsMinimized());
}

} // namespace
