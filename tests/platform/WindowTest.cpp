// Windows made one after another in one process under the dummy video driver.
#include "platform/Window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

std::vector<MSG> g_seen;

LRESULT Record(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    g_seen.push_back(MSG{hwnd, message, wParam, lParam});
    return 0;
}

HWND MakeWindow() {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    RegisterWindowClass("SEQUENCE_TEST", &Record);
    return CreateWindowExA(0, "SEQUENCE_TEST", "w", WS_CAPTION | WS_VISIBLE, 0, 0, 64, 48,
                           nullptr);
}

// A focus loss still queued when its window goes (destroying a focused window queues one)
// must not deactivate the next window, which gets the same SDL number once video restarts.
TEST(WindowSequence, EventsOfADestroyedWindowDoNotReachTheNextOne) {
    // Something else holding SDL's event queue open, as the joystick layer does.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0);
    HWND first = MakeWindow();
    ASSERT_NE(first, nullptr) << GetLastWindowError();
    const std::uint32_t id = GetWindowSdlId(first);
    SDL_Event ev{};
    ev.type = SDL_WINDOWEVENT;
    ev.window.windowID = id;
    ev.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    ASSERT_EQ(SDL_PushEvent(&ev), 1);
    DestroyWindow(first);

    HWND second = MakeWindow();
    ASSERT_NE(second, nullptr) << GetLastWindowError();
    EXPECT_EQ(GetWindowSdlId(second), id) << "the number is reused; the case needs that";
    g_seen.clear();
    PostMessageA(second, WM_USER, 0, 0);
    bool marker = false;
    MSG msg;
    while (PeekMessageA(&msg, nullptr, PM_REMOVE)) {
        DispatchMessageA(&msg);
        marker = marker || msg.message == WM_USER;
    }
    EXPECT_TRUE(marker);
    for (const MSG& m : g_seen) {
        EXPECT_NE(m.message, static_cast<UINT>(WM_ACTIVATE));
        EXPECT_NE(m.message, static_cast<UINT>(WM_ACTIVATEAPP));
    }
    DestroyWindow(second);
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

} // namespace
