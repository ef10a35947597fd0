#include "platform/SdlSupport.h"

#include "platform/AddressRoom.h"
#include "platform/EndRequest.h"
#include "platform/MemoryShortage.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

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

// The program's own process (a process forked from it, the quit question's box, leaves the
// word to it), the X connection of its windows, and whether that connection was lost.
std::atomic<pid_t> g_gamePid{0};
std::atomic<Display*> g_watched{nullptr};
std::atomic<bool> g_lost{false};
// The video driver the probe found; every later start of SDL's video uses it, so a start
// never falls to another driver (one that shows nothing) when the server refuses once.
std::string g_driver;
// How often, and how far apart, a refused start of the video is tried again: an X server
// that resets as its last client leaves refuses connections for a moment.
constexpr int kStartTries = 40;
constexpr int kStartRetryMs = 50;
// Address space that, when it cannot be had, makes a lost connection the shortage's.
constexpr std::size_t kLostForMemoryRoom = std::size_t(8) << 20;
// Address space a start of the video needs to spare: the X libraries (XRandR's queries) do
// not check their allocations, and a connection Xlib gives up for want of memory before the
// window stands would read as the display's loss.
constexpr std::size_t kVideoStartRoom = std::size_t(16) << 20;

void RequireVideoRoom() {
    if (!HasAddressRoom(kVideoStartRoom)) throw std::bad_alloc();
}

void WriteLine(Display* display) {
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
}

// The connection to the X server cannot come back. The game's windows' connection is given up
// (nothing touches X again) and the game is asked to end as after a quit. Xlib would call exit()
// on any other connection, whose exit handlers would run while the other threads still hold
// their locks: the process ends here instead, as the end request asks. After an end request
// the loss is part of that end: nothing is said of it.
int OnDisplayLost(Display* display) {
    if (getpid() != g_gamePid.load()) _exit(1);
    const bool watched = display && display == g_watched.load();
    // Xlib gives up a connection whose library found no memory as it gives up a lost one:
    // without room to spare, the windows' end is the shortage's (the game says so), not the
    // display's.
    const bool memory = watched && !HasAddressRoom(kLostForMemoryRoom);
    const bool ending = GetEndRequest() != 0;
    if (!g_lost.exchange(true) && !memory && !ending) WriteLine(display);
    if (memory)
        NoteShortage();
    else
        RequestEnd(kEndDisplayLost);
    if (watched) return 0;
    EndProcess(1);
}

// Xlib's exit after a lost connection of the game's windows: the game ends by itself.
void KeepRunning(Display*, void*) {}

// Protocol errors (a request about a window the server has just destroyed, as a window
// manager's teardown races ours) are not the game's failures: Xlib would print them and
// exit(1).
int OnProtocolError(Display*, XErrorEvent*) {
    return 0;
}

void SleepMs(int ms) {
    timespec t{ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&t, &t) != 0) {
    }
}

bool ShowsNothing(const char* driver) {
    return !driver || !*driver || std::strcmp(driver, "offscreen") == 0 ||
           std::strcmp(driver, "dummy") == 0;
}

} // namespace

void PrepareSdl() {
    // SDL_Quit forgets every hint, and the next initialisation would then install SDL's own
    // signal handlers: the hints are set again before each one. Setting a hint to the value
    // it has changes nothing in SDL.
    std::lock_guard guard(g_hintLock);
    static const bool handlersSet = (g_gamePid.store(getpid()), XSetIOErrorHandler(&OnDisplayLost),
                                     XSetErrorHandler(&OnProtocolError), true);
    (void)handlersSet;
    if (!g_driver.empty()) SDL_SetHint(SDL_HINT_VIDEODRIVER, g_driver.c_str());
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
    // An X server that is resetting refuses for a moment: with a display named, a probe that
    // found nothing that shows is tried again.
    const char* display = std::getenv("DISPLAY");
    const int tries = display && *display ? kStartTries : 1;
    bool xUnreachable = false;
    for (int round = 0; round < tries && ShowsNothing(driver.c_str()); ++round) {
        if (round > 0) SleepMs(kStartRetryMs);
        driver.clear();
        for (int i = 0, n = SDL_GetNumVideoDrivers(); i < n && driver.empty(); ++i) {
            const char* name = SDL_GetVideoDriver(i);
            if (!name || (!tryWayland && std::strcmp(name, "wayland") == 0)) continue;
            RequireVideoRoom();
            if (SDL_VideoInit(name) != 0) {
                if (error.empty()) error = SDL_GetError();
                xUnreachable = xUnreachable || std::strcmp(name, "x11") == 0;
                continue;
            }
            driver = name;
            SDL_VideoQuit();
        }
    }
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
    if (!ShowsNothing(driver.c_str())) {
        std::lock_guard guard(g_hintLock);
        g_driver = driver;
    }
    // A server named and not reached is what the player must hear of, not the drivers left.
    if (xUnreachable && display && *display && ShowsNothing(driver.c_str())) {
        *reason = std::string("the X server ") + display + " could not be reached";
        return false;
    }
    // Nothing that shows was found, and nothing named a display to look for.
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* waylandSocket = std::getenv("WAYLAND_SOCKET");
    if (ShowsNothing(driver.c_str()) && !(display && *display) && !(wayland && *wayland) &&
        !(waylandSocket && *waylandSocket)) {
        *reason = kNoDisplaySet;
        return false;
    }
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

bool StartVideo() {
    for (int i = 0;; ++i) {
        PrepareSdl();
        RequireVideoRoom();
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
        {
            std::lock_guard guard(g_hintLock);
            if (g_driver.empty() || i + 1 >= kStartTries) return false;
        }
        SleepMs(kStartRetryMs);
    }
}

void WatchDisplayOf(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    XSetIOErrorExitHandler(info.info.x11.display, &KeepRunning, nullptr);
    g_watched.store(info.info.x11.display);
}

void ForgetStoppedDisplay() {
    if (!IsDisplayLost() && SDL_WasInit(SDL_INIT_VIDEO) == 0) g_watched.store(nullptr);
}

bool IsDisplayLost() {
    return g_lost.load();
}

} // namespace Platform
