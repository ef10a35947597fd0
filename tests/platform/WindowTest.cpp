// Windows made one after another in one process under the dummy video driver.
#include "platform/Window.h"
#include "support/BuildPaths.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/Xvfb.h"

namespace {

std::vector<MSG> g_seen;

LRESULT Record(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    g_seen.push_back(MSG{hwnd, message, wParam, lParam});
    return 0;
}

HWND MakeWindow() {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    RegisterWindowClass("SEQUENCE_TEST", &Record);
    return CreateWindowExA(0, "SEQUENCE_TEST", "w", WS_CAPTION | WS_VISIBLE, 0, 0, 64, 48, nullptr);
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

// SDL's allocations while a test watches: the largest request, and requests over a bound are
// refused so a faulty reader cannot take the memory it asks for.
std::size_t g_largestRequest = 0;
constexpr std::size_t kRefusedFrom = std::size_t(64) << 20;
SDL_malloc_func g_malloc;
SDL_calloc_func g_calloc;
SDL_realloc_func g_realloc;
SDL_free_func g_free;

void* WatchedMalloc(size_t n) {
    g_largestRequest = std::max(g_largestRequest, n);
    return n >= kRefusedFrom ? nullptr : g_malloc(n);
}
void* WatchedCalloc(size_t count, size_t n) {
    g_largestRequest = std::max(g_largestRequest, count * n);
    return count * n >= kRefusedFrom ? nullptr : g_calloc(count, n);
}
void* WatchedRealloc(void* p, size_t n) {
    g_largestRequest = std::max(g_largestRequest, n);
    return n >= kRefusedFrom ? nullptr : g_realloc(p, n);
}

TEST(WindowIcon, ABitmapClaimingAHugeSizeIsRefusedBeforeSdlAllocatesIt) {
    std::string icon = TestSupport::ReadFileText(TestSupport::SourceDir() + "/data/IDI_ICON1.bmp");
    ASSERT_GT(icon.size(), 54u);
    for (int at : {18, 22}) icon.replace(at, 4, std::string("\0\x40\0\0", 4)); // 16384
    SDL_GetMemoryFunctions(&g_malloc, &g_calloc, &g_realloc, &g_free);
    g_largestRequest = 0;
    ASSERT_EQ(SDL_SetMemoryFunctions(WatchedMalloc, WatchedCalloc, WatchedRealloc, g_free), 0);
    const bool set = SetWindowIconBmp(nullptr, icon.data(), icon.size());
    SDL_SetMemoryFunctions(g_malloc, g_calloc, g_realloc, g_free);
    EXPECT_FALSE(set);
    EXPECT_LT(g_largestRequest, std::size_t(1) << 20);
}

} // namespace
