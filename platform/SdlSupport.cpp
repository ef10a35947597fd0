#include "platform/SdlSupport.h"

#include <SDL.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace Platform {

namespace {

std::mutex g_hintLock;

bool StartsWithSlash(const char* text) {
    return text && text[0] == '/';
}

// Whether a Wayland client could find a server at all: libwayland names a relative socket
// in $XDG_RUNTIME_DIR, and says so on standard error when that is missing.
bool WaylandCanConnect() {
    const char* socket = std::getenv("WAYLAND_SOCKET");
    if (socket && *socket) return true;
    return StartsWithSlash(std::getenv("WAYLAND_DISPLAY")) ||
           StartsWithSlash(std::getenv("XDG_RUNTIME_DIR"));
}

// Xlib's own answer to a lost X server is exit(), whose exit handlers would then run while the
// program's other threads still hold their locks, and hang (so would the process that shows a
// message box, forked from this one). The connection cannot come back: say so in one line
// and end at once; the single-instance lock goes with the process.
int OnDisplayLost(Display* display) {
    char line[256];
    const char* name = display ? DisplayString(display) : nullptr;
    const int n =
        std::snprintf(line, sizeof line, "ArcBolt lost its display (the X server %s went away)\n",
                      name ? name : "");
    if (n > 0) {
        const ssize_t written =
            write(STDERR_FILENO, line, std::min<std::size_t>(n, sizeof line - 1));
        (void)written;
    }
    _exit(1);
}

bool ShowsNothing(const char* driver) {
    return !driver || std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0;
}

} // namespace

void PrepareSdl() {
    // SDL_Quit forgets every hint, and the next initialisation would then install SDL's own
    // signal handlers: the hints are set again before each one. Setting a hint to the value
    // it has changes nothing in SDL.
    std::lock_guard guard(g_hintLock);
    static const bool handlerSet = (XSetIOErrorHandler(&OnDisplayLost), true);
    (void)handlerSet;
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    // Pictures go to the window through the system's own image transfer, not a 3D
    // renderer.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
}

bool HasDisplay(std::string* reason) {
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    if (asked && *asked) return true;
    PrepareSdl();
    // SDL's own order of drivers, less Wayland when it cannot connect (its library would
    // print a line of its own): the first one that starts is the one a window would get.
    const bool tryWayland = WaylandCanConnect();
    std::string driver, error;
    // Video already running (a window is up) is asked, not started again: a start would
    // end it first.
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0)
        if (const char* current = SDL_GetCurrentVideoDriver()) driver = current;
    for (int i = 0, n = SDL_GetNumVideoDrivers(); i < n && driver.empty(); ++i) {
        const char* name = SDL_GetVideoDriver(i);
        if (!name || (!tryWayland && std::strcmp(name, "wayland") == 0)) continue;
        if (SDL_VideoInit(name) != 0) {
            if (error.empty()) error = SDL_GetError();
            continue;
        }
        driver = name;
        SDL_VideoQuit();
    }
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
    if (driver.empty()) {
        *reason = error.empty() ? "no video driver" : error;
        return false;
    }
    if (ShowsNothing(driver.c_str())) {
        *reason = "only the \"" + driver + "\" video driver, which shows nothing, is available";
        return false;
    }
    return true;
}

} // namespace Platform
