// SDL's window events arrive as the messages the window hooks expect (a private X server).
#include "platform/Window.h"
#include "support/Xvfb.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Every message Record receives during a test, cleared between phases so Saw only finds messages
// from the latest step.
std::vector<MSG> g_seen;

LRESULT Record(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    g_seen.push_back(MSG{hwnd, message, wParam, lParam});
    return 0;
}

// Only the low 16 bits of wParam are compared, so a message whose wParam has higher bits set still
// matches WA_ACTIVE or 1.
bool Saw(HWND hwnd, UINT message, WPARAM wParam) {
    for (const MSG& m : g_seen)
        if (m.hwnd == hwnd && m.message == message && (m.wParam & 0xFFFF) == wParam) return true;
    return false;
}

// Pumps until test holds; bounded but generous, for a loaded machine.
template <class Test> bool PumpUntil(Test test) {
    // At most 12000 rounds with a 10 ms sleep each, about two minutes of waiting besides the
    // dispatching.
    for (int i = 0; i < 12000; ++i) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, PM_REMOVE)) DispatchMessageA(&msg);
        if (test()) return true;
        TestSupport::SleepMs(10);
    }
    return false;
}

TEST(WindowDisplay, FocusMovesAsActivationMessages) {
    TestSupport::CXvfb x;
    ASSERT_TRUE(x.IsRunning());
    TestSupport::CDisplayEnvironment display(x);
    RegisterWindowClass("FOCUS_TEST", &Record);
    HWND a =
        CreateWindowExA(0, "FOCUS_TEST", "a", WS_CAPTION | WS_VISIBLE, 0, 0, 200, 100, nullptr);
    HWND b =
        CreateWindowExA(0, "FOCUS_TEST", "b", WS_CAPTION | WS_VISIBLE, 300, 0, 200, 100, nullptr);
    ASSERT_NE(a, nullptr) << GetLastWindowError();
    ASSERT_NE(b, nullptr);
    SetFocus(a);
    EXPECT_TRUE(PumpUntil([&] { return IsWindowFocused(a) && Saw(a, WM_ACTIVATE, WA_ACTIVE); }));
    // Checked without pumping again: the application activation must already have been dispatched
    // by the time a's activation was seen.
    EXPECT_TRUE(Saw(a, WM_ACTIVATEAPP, 1));
    // Cleared so the second wait cannot be satisfied by activation messages left from focusing a.
    g_seen.clear();
    SetFocus(b);
    EXPECT_TRUE(PumpUntil(
        [&] { return Saw(a, WM_ACTIVATE, WA_INACTIVE) && Saw(b, WM_ACTIVATE, WA_ACTIVE); }));
    // Focus must have left a, not only messages arrived, once b is active.
    EXPECT_FALSE(IsWindowFocused(a));
    EXPECT_TRUE(IsWindowFocused(b));
    DestroyWindow(a);
    DestroyWindow(b);
}

} // namespace
