#include "platform/WindowMapping.h"

#include "platform/SdlSupport.h"

#include <SDL.h>
#include <SDL_syswm.h>

namespace Platform {
namespace {

struct SX11Window {
    Display* display = nullptr;
    Window window = 0;
};

bool GetX11Window(SDL_Window* window, SX11Window& out) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return false;
    out.display = info.info.x11.display;
    out.window = info.info.x11.window;
    return true;
}

} // namespace

void MapWithoutWaiting(SDL_Window* window, bool restore) {
    SX11Window x;
    if (!GetX11Window(window, x)) {
        // The other back ends show a window without waiting for the display.
        SDL_ShowWindow(window);
        if (restore) SDL_RestoreWindow(window);
        return;
    }
    if (IsDisplayLost()) return;
    // Mapping a minimised window asks its window manager to bring it back.
    XMapRaised(x.display, x.window);
    XFlush(x.display);
}

void UnmapWithoutWaiting(SDL_Window* window) {
    SX11Window x;
    if (!GetX11Window(window, x)) {
        SDL_HideWindow(window);
        return;
    }
    if (IsDisplayLost()) return;
    XWithdrawWindow(x.display, x.window, DefaultScreen(x.display));
    // After one round trip the notices of every map and unmap of the window are queued.
    XSync(x.display, False);
    if (IsDisplayLost()) return;
    SDL_PumpEvents();
    if (!IsShownBySdl(window) || IsDisplayLost()) return;
    // SDL passes over an unmap that a reparenting follows: it is told of the unmap once more,
    // from the client's own queue.
    XEvent ev{};
    ev.xunmap.type = UnmapNotify;
    ev.xunmap.display = x.display;
    ev.xunmap.event = x.window;
    ev.xunmap.window = x.window;
    XPutBackEvent(x.display, &ev);
    SDL_PumpEvents();
}

bool IsShownBySdl(SDL_Window* window) {
    return window && (SDL_GetWindowFlags(window) & SDL_WINDOW_SHOWN) != 0;
}

} // namespace Platform
