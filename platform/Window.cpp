#include "platform/Window.h"

#include "platform/AddressRoom.h"
#include "platform/BmpDecoder.h"
#include "platform/DebugOutput.h"
#include "platform/InstanceChannel.h"
#include "platform/Keyboard.h"
#include "platform/MemoryShortage.h"
#include "platform/SdlSupport.h"
#include "platform/ShownSize.h"
#include "platform/ThreadId.h"
#include "platform/WindowMapping.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

struct PlatformWindow {
    SDL_Window* sdl = nullptr;
    std::uint32_t sdlId = 0;
    DWORD owner = 0;
    WNDPROC proc = nullptr;
    void* userData = nullptr;
    DWORD style = 0;
    bool minimized = false;
    bool focused = false;
    // Asked to be shown (it may not be mapped yet).
    bool visible = false;
    std::deque<MSG> queue;
    // Presenting: a renderer and one streaming XRGB8888 texture of the picture's size.
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int textureWidth = 0;
    int textureHeight = 0;
};

namespace {

// Guards every table below; never held while a window procedure runs.
std::recursive_mutex g_lock;
std::map<std::string, WNDPROC> g_classes;
std::vector<std::unique_ptr<PlatformWindow>> g_windows;
std::map<DWORD, std::deque<MSG>> g_threadQueues;
std::string g_lastError;
int g_cursorCount = 0;
// The window asked for the focus before it was shown: it takes the focus once it is.
PlatformWindow* g_focusOnShow = nullptr;

PlatformWindow* Find(HWND hwnd) {
    for (auto& w : g_windows)
        if (w.get() == hwnd) return w.get();
    return nullptr;
}

PlatformWindow* FindSdl(std::uint32_t id) {
    for (auto& w : g_windows)
        if (w->sdlId == id) return w.get();
    return nullptr;
}

void Post(PlatformWindow* w, UINT message, WPARAM wParam, LPARAM lParam) {
    w->queue.push_back(MSG{w, message, wParam, lParam});
}

// The address space the event pump wants to spare: the X libraries abort where an allocation
// of theirs is refused, so a frame that leaves less than this is the game's shortage (and the
// room set aside for its end is let go before they run).
constexpr std::size_t kEventPumpRoom = std::size_t(8) << 20;

// Turns SDL's window events into messages on the windows' queues.
void TranslateSdlEvents() {
    if (!SDL_WasInit(SDL_INIT_VIDEO) || Platform::IsDisplayLost()) return;
    if (!Platform::HasAddressRoom(kEventPumpRoom)) Platform::NoteShortage();
    SDL_PumpEvents();
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
        if (ev.type != SDL_WINDOWEVENT) continue;
        std::lock_guard guard(g_lock);
        PlatformWindow* w = FindSdl(ev.window.windowID);
        if (!w) continue;
        switch (ev.window.event) {
        case SDL_WINDOWEVENT_SHOWN:
            if (g_focusOnShow == w) {
                g_focusOnShow = nullptr;
                SDL_SetWindowInputFocus(w->sdl);
            }
            break;
        case SDL_WINDOWEVENT_CLOSE:
            Post(w, WM_CLOSE, 0, 0);
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            w->focused = true;
            Post(w, WM_ACTIVATEAPP, 1, 0);
            Post(w, WM_ACTIVATE, WA_ACTIVE | (w->minimized ? 0x10000u : 0u), 0);
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            w->focused = false;
            Post(w, WM_ACTIVATE, WA_INACTIVE, 0);
            Post(w, WM_ACTIVATEAPP, 0, 0);
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            w->minimized = true;
            Post(w, WM_SIZE, SIZE_MINIMIZED, 0);
            break;
        case SDL_WINDOWEVENT_RESTORED:
            if (w->minimized) Post(w, WM_SIZE, SIZE_RESTORED, 0);
            w->minimized = false;
            break;
        default:
            break;
        }
    }
}

// SDL numbers windows afresh each time video starts, so a window event still queued for a
// destroyed window (the focus loss its destruction posts) would reach the next window
// that gets its number.
int DropEventsOfWindow(void* id, SDL_Event* ev) {
    return ev->type == SDL_WINDOWEVENT && ev->window.windowID == *static_cast<std::uint32_t*>(id)
               ? 0
               : 1;
}

bool TakeMessage(MSG* msg, HWND filter, bool remove) {
    std::lock_guard guard(g_lock);
    DWORD me = GetCurrentThreadId();
    if (!filter) {
        auto it = g_threadQueues.find(me);
        if (it != g_threadQueues.end() && !it->second.empty()) {
            *msg = it->second.front();
            if (remove) it->second.pop_front();
            return true;
        }
    }
    for (auto& w : g_windows) {
        if (w->owner != me || (filter && w.get() != filter) || w->queue.empty()) continue;
        *msg = w->queue.front();
        if (remove) w->queue.pop_front();
        return true;
    }
    return false;
}

// Every window starts hidden and is shown without waiting (WindowMapping.h). None is made
// borderless: SDL's X11 back end waits, without a bound, for a bordered window to be viewable
// again after its border changes (full screen has none under a window manager anyway).
Uint32 SdlFlags(DWORD style) {
    Uint32 flags = SDL_WINDOW_HIDDEN;
    if ((style & WS_POPUP) && !(style & WS_CAPTION)) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (style & WS_THICKFRAME) flags |= SDL_WINDOW_RESIZABLE;
    if (style & WS_MINIMIZE) flags |= SDL_WINDOW_MINIMIZED;
    return flags;
}

} // namespace

bool RegisterWindowClass(const std::string& className, WNDPROC proc) {
    std::lock_guard guard(g_lock);
    if (className.empty() || !proc || g_classes.count(className)) return false;
    g_classes[className] = proc;
    return true;
}

bool IsWindowClassRegistered(const std::string& className) {
    std::lock_guard guard(g_lock);
    return g_classes.count(className) != 0;
}

HWND CreateWindowExA(DWORD, const std::string& className, const std::string& caption, DWORD style,
                     int x, int y, int width, int height, HWND) {
    std::lock_guard guard(g_lock);
    auto cls = g_classes.find(className);
    if (cls == g_classes.end()) {
        g_lastError = "window class not registered: " + className;
        return nullptr;
    }
    if (Platform::IsDisplayLost()) {
        g_lastError = "the display is lost";
        return nullptr;
    }
    // SDL's X11 driver takes the class hint (WM_CLASS) from the environment when video
    // starts, so windows made while another one stands share its class hint.
    if (!SDL_WasInit(SDL_INIT_VIDEO)) setenv("SDL_VIDEO_X11_WMCLASS", className.c_str(), 1);
    if (!Platform::StartVideo()) {
        g_lastError = SDL_GetError();
        return nullptr;
    }
    Platform::WatchKeyPresses();
    int px = x == CW_USEDEFAULT ? static_cast<int>(SDL_WINDOWPOS_UNDEFINED) : x;
    int py = y == CW_USEDEFAULT ? static_cast<int>(SDL_WINDOWPOS_UNDEFINED) : y;
    SDL_Window* sdl =
        SDL_CreateWindow(ConvertCp932ToUtf8(caption).c_str(), px, py, width > 0 ? width : 1,
                         height > 0 ? height : 1, SdlFlags(style));
    if (!sdl) {
        g_lastError = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        Platform::ForgetStoppedDisplay();
        return nullptr;
    }
    Platform::WatchDisplayOf(sdl);
    auto w = std::make_unique<PlatformWindow>();
    w->sdl = sdl;
    w->sdlId = SDL_GetWindowID(sdl);
    w->owner = GetCurrentThreadId();
    w->proc = cls->second;
    w->style = style;
    HWND hwnd = w.get();
    g_windows.push_back(std::move(w));
    if (style & WS_VISIBLE) ShowWindow(hwnd, SW_SHOW);
    return hwnd;
}

bool DestroyWindow(HWND hwnd) {
    WNDPROC proc;
    {
        std::lock_guard guard(g_lock);
        PlatformWindow* w = Find(hwnd);
        if (!w || w->owner != GetCurrentThreadId()) return false;
        proc = w->proc;
    }
    proc(hwnd, WM_DESTROY, 0, 0);
    proc(hwnd, WM_NCDESTROY, 0, 0);
    std::lock_guard guard(g_lock);
    if (g_focusOnShow == hwnd) g_focusOnShow = nullptr;
    for (auto it = g_windows.begin(); it != g_windows.end(); ++it) {
        if (it->get() != hwnd) continue;
        // Hidden first, so that SDL's own hiding of it has nothing to wait for.
        if (((*it)->visible || Platform::IsShownBySdl((*it)->sdl)) && !Platform::IsDisplayLost())
            Platform::UnmapWithoutWaiting((*it)->sdl);
        // A lost display is left alone (its connection is dead; SDL's teardown would wait for
        // the server): the process is ending.
        if (Platform::IsDisplayLost()) {
            g_windows.erase(it);
            break;
        }
        if ((*it)->texture) SDL_DestroyTexture((*it)->texture);
        if ((*it)->renderer) SDL_DestroyRenderer((*it)->renderer);
        SDL_DestroyWindow((*it)->sdl);
        std::uint32_t id = (*it)->sdlId;
        SDL_FilterEvents(DropEventsOfWindow, &id);
        g_windows.erase(it);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        // With nothing of SDL left running, let it free its helpers too (its bus link).
        if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
        Platform::ForgetStoppedDisplay();
        break;
    }
    return true;
}

void DestroyThreadWindows() {
    DWORD me = GetCurrentThreadId();
    for (;;) {
        HWND victim = nullptr;
        {
            std::lock_guard guard(g_lock);
            for (auto& w : g_windows)
                if (w->owner == me) victim = w.get();
            if (!victim) {
                g_threadQueues.erase(me);
                // SDL keeps per-thread data (its error text) that it frees only on request.
                SDL_TLSCleanup();
                return;
            }
        }
        DestroyWindow(victim);
    }
}

bool IsWindow(HWND hwnd) {
    std::lock_guard guard(g_lock);
    return Find(hwnd) != nullptr;
}

std::string GetLastWindowError() {
    std::lock_guard guard(g_lock);
    return g_lastError;
}

bool AdjustWindowRect(RECT* rect, DWORD, BOOL) {
    return rect != nullptr;
}

int GetSystemMetrics(int index) {
    if (Platform::IsDisplayLost() || !Platform::StartVideo()) return 0;
    SDL_DisplayMode mode{};
    int value = 0;
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0)
        value = index == SM_CXSCREEN ? mode.w : index == SM_CYSCREEN ? mode.h : 0;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    Platform::ForgetStoppedDisplay();
    return value;
}

void SetWindowUserData(HWND hwnd, void* data) {
    std::lock_guard guard(g_lock);
    if (PlatformWindow* w = Find(hwnd)) w->userData = data;
}

void* GetWindowUserData(HWND hwnd) {
    std::lock_guard guard(g_lock);
    PlatformWindow* w = Find(hwnd);
    return w ? w->userData : nullptr;
}

DWORD GetWindowStyle(HWND hwnd) {
    std::lock_guard guard(g_lock);
    PlatformWindow* w = Find(hwnd);
    return w ? w->style : 0;
}

void SetWindowStyle(HWND hwnd, DWORD style) {
    std::lock_guard guard(g_lock);
    PlatformWindow* w = Find(hwnd);
    if (!w || Platform::IsDisplayLost()) return;
    w->style = style;
    bool full = (style & WS_POPUP) && !(style & WS_CAPTION);
    SDL_SetWindowFullscreen(w->sdl, full ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

bool ShowWindow(HWND hwnd, int command) {
    std::lock_guard guard(g_lock);
    PlatformWindow* w = Find(hwnd);
    if (!w || Platform::IsDisplayLost()) return false;
    const bool wasVisible = w->visible;
    w->visible = command != SW_HIDE;
    if (command == SW_HIDE)
        Platform::UnmapWithoutWaiting(w->sdl);
    else
        Platform::MapWithoutWaiting(w->sdl, command == SW_SHOWNORMAL || command == SW_RESTORE);
    return wasVisible;
}

bool SetWindowPos(HWND hwnd, int x, int y, int width, int height, bool move, bool size) {
    std::lock_guard guard(g_lock);
    PlatformWindow* w = Find(hwnd);
    if (!w || Platform::IsDisplayLost()) return false;
    if (size) SDL_SetWindowSize(w->sdl, width, height);
    if (move) SDL_SetWindowPosition(w->sdl, x, y);
    return true;
}

bool SetForegroundWindow(HWND hwnd) {
    std::lock_guard guard(g_lock);
    PlatformWindow* w = Find(hwnd);
    if (!w || Platform::IsDisplayLost()) return false;
    SDL_RaiseWindow(w->sdl);
    return true;
}

bool SetFocus(HWND hwnd) {
    std::lock_guard guard(g_lock);
    PlatformWindow* w = Find(hwnd);
    if (!w || Platform::IsDisplayLost()) return false;
    // A window not mapped yet cannot take the focus: it takes it once it is.
    g_focusOnShow = Platform::IsShownBySdl(w->sdl) ? nullptr : w;
    if (!g_focusOnShow) SDL_SetWindowInputFocus(w->sdl);
    return true;
}

bool IsIconic(HWND hwnd) {
    std::lock_guard guard(g_lock);
    PlatformWindow* w = Find(hwnd);
    return w && (SDL_GetWindowFlags(w->sdl) & SDL_WINDOW_MINIMIZED);
}

bool IsZoomed(HWND hwnd) {
    std::lock_guard guard(g_lock);
    PlatformWindow* w = Find(hwnd);
    return w && (SDL_GetWindowFlags(w->sdl) & SDL_WINDOW_MAXIMIZED);
}

bool IsWindowFocused(HWND hwnd) {
    std::lock_guard guard(g_lock);
    PlatformWindow* w = Find(hwnd);
    return w && w->focused;
}

std::uint32_t GetWindowSdlId(HWND hwnd) {
    std::lock_guard guard(g_lock);
    PlatformWindow* w = Find(hwnd);
    return w ? w->sdlId : 0;
}

bool GetClientRect(HWND hwnd, RECT* rect) {
    std::lock_guard guard(g_lock);
    PlatformWindow* w = Find(hwnd);
    if (!w || !rect) return false;
    int x = 0, y = 0, cx = 0, cy = 0;
    SDL_GetWindowPosition(w->sdl, &x, &y);
    SDL_GetWindowSize(w->sdl, &cx, &cy);
    *rect = RECT{x, y, x + cx, y + cy};
    return true;
}

bool PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    std::lock_guard guard(g_lock);
    PlatformWindow* w = Find(hwnd);
    if (!w) return false;
    Post(w, message, wParam, lParam);
    return true;
}

LRESULT SendMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    WNDPROC proc;
    {
        std::lock_guard guard(g_lock);
        PlatformWindow* w = Find(hwnd);
        if (!w) return 0;
        proc = w->proc;
    }
    return proc(hwnd, message, wParam, lParam);
}

void PostQuitMessage(int exitCode) {
    std::lock_guard guard(g_lock);
    g_threadQueues[GetCurrentThreadId()].push_back(
        MSG{nullptr, WM_QUIT, static_cast<WPARAM>(exitCode), 0});
}

bool PeekMessageA(MSG* msg, HWND hwnd, UINT removeFlag) {
    if (!msg) return false;
    bool owner = false;
    {
        std::lock_guard guard(g_lock);
        DWORD me = GetCurrentThreadId();
        for (auto& w : g_windows) owner = owner || w->owner == me;
    }
    if (owner) {
        TranslateSdlEvents();
        if (Platform::PollActivation()) ActivateThreadWindows();
    }
    return TakeMessage(msg, hwnd, (removeFlag & PM_REMOVE) != 0);
}

void TranslateMessage(const MSG*) {}

LRESULT DispatchMessageA(const MSG* msg) {
    if (!msg || !msg->hwnd) return 0;
    WNDPROC proc;
    {
        std::lock_guard guard(g_lock);
        PlatformWindow* w = Find(msg->hwnd);
        if (!w) return 0;
        proc = w->proc;
    }
    return proc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

LRESULT DefWindowProcA(HWND hwnd, UINT message, WPARAM, LPARAM) {
    if (message == WM_CLOSE) DestroyWindow(hwnd);
    return 0;
}

LRESULT CallWindowProcA(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return proc ? proc(hwnd, message, wParam, lParam) : 0;
}

int ShowCursor(BOOL show) {
    std::lock_guard guard(g_lock);
    g_cursorCount += show ? 1 : -1;
    if (SDL_WasInit(SDL_INIT_VIDEO) && !Platform::IsDisplayLost())
        SDL_ShowCursor(g_cursorCount >= 0 ? SDL_ENABLE : SDL_DISABLE);
    return g_cursorCount;
}

void EnableTextInput(HWND, bool enable) {
    if (!SDL_WasInit(SDL_INIT_VIDEO) || Platform::IsDisplayLost()) return;
    if (enable)
        SDL_StartTextInput();
    else
        SDL_StopTextInput();
}

void ActivateThreadWindows() {
    std::lock_guard guard(g_lock);
    if (Platform::IsDisplayLost()) return;
    DWORD me = GetCurrentThreadId();
    for (auto& w : g_windows) {
        if (w->owner != me) continue;
        w->visible = true;
        Platform::MapWithoutWaiting(w->sdl, true);
        SDL_RaiseWindow(w->sdl);
    }
}

RECT FitPicture(int pictureWidth, int pictureHeight, int clientWidth, int clientHeight) {
    if (pictureWidth <= 0 || pictureHeight <= 0 || clientWidth <= 0 || clientHeight <= 0)
        return RECT{0, 0, 0, 0};
    // Width over height of the client against the picture, in integers: the side that
    // runs out first sets the scale.
    long long w = clientWidth, h = clientHeight;
    if (w * pictureHeight > h * pictureWidth)
        w = h * pictureWidth / pictureHeight;
    else
        h = w * pictureHeight / pictureWidth;
    LONG left = static_cast<LONG>((clientWidth - w) / 2),
         top = static_cast<LONG>((clientHeight - h) / 2);
    return RECT{left, top, left + static_cast<LONG>(w), top + static_cast<LONG>(h)};
}

namespace {

// Makes the window's renderer and a texture of width x height when missing; false when SDL
// cannot. fresh is set when the texture is new (its contents undefined).
bool PrepareTexture(PlatformWindow* w, int width, int height, bool* fresh) {
    *fresh = false;
    if (!w->renderer) {
        // The software renderer draws into the window as it is; an accelerated one could
        // make SDL re-create the window (a new X window id) to suit its context.
        w->renderer = SDL_CreateRenderer(w->sdl, -1, SDL_RENDERER_SOFTWARE);
        if (!w->renderer) return false;
    }
    if (!w->texture || w->textureWidth != width || w->textureHeight != height) {
        if (w->texture) SDL_DestroyTexture(w->texture);
        w->texture = SDL_CreateTexture(w->renderer, SDL_PIXELFORMAT_RGB888,
                                       SDL_TEXTUREACCESS_STREAMING, width, height);
        w->textureWidth = w->texture ? width : 0;
        w->textureHeight = w->texture ? height : 0;
        *fresh = true;
        if (!w->texture) return false;
    }
    return true;
}

// Clears the output to black and copies the texture into it, fitted to the part of the
// output the window really shows: in full screen SDL may draw for a size the window does not
// have (a full screen that no window manager carried out), and what lies outside the window is
// not seen. A window of its own size needs no asking (the question is a round trip to X).
bool DrawTexture(PlatformWindow* w) {
    int ow = 0, oh = 0;
    if (SDL_GetRendererOutputSize(w->renderer, &ow, &oh) != 0) return false;
    int shownWidth = ow, shownHeight = oh;
    if ((SDL_GetWindowFlags(w->sdl) & SDL_WINDOW_FULLSCREEN) != 0 &&
        Platform::GetShownWindowSize(w->sdl, shownWidth, shownHeight)) {
        shownWidth = std::min(ow, shownWidth);
        shownHeight = std::min(oh, shownHeight);
    }
    RECT fit = FitPicture(w->textureWidth, w->textureHeight, shownWidth, shownHeight);
    SDL_Rect dst{fit.left, fit.top, fit.right - fit.left, fit.bottom - fit.top};
    SDL_SetRenderDrawColor(w->renderer, 0, 0, 0, 255);
    if (dst.w != ow || dst.h != oh) SDL_RenderClear(w->renderer);
    return SDL_RenderCopy(w->renderer, w->texture, nullptr, &dst) == 0;
}

} // namespace

bool PresentPicture(HWND hwnd, const void* pixels, int width, int height, int pitch,
                    const RECT* update) {
    std::lock_guard guard(g_lock);
    PlatformWindow* w = Find(hwnd);
    if (!w || !pixels || width <= 0 || height <= 0 || pitch < width * 4 ||
        Platform::IsDisplayLost())
        return false;
    bool fresh = false;
    if (!PrepareTexture(w, width, height, &fresh)) return false;
    SDL_Rect part{0, 0, width, height};
    if (update && !fresh) {
        RECT r{std::max<LONG>(update->left, 0), std::max<LONG>(update->top, 0),
               std::min<LONG>(update->right, width), std::min<LONG>(update->bottom, height)};
        if (IsRectEmpty(r)) return true;
        part = SDL_Rect{r.left, r.top, r.right - r.left, r.bottom - r.top};
    }
    const auto* start =
        static_cast<const std::uint8_t*>(pixels) + std::ptrdiff_t(part.y) * pitch + part.x * 4;
    if (SDL_UpdateTexture(w->texture, &part, start, pitch) != 0) return false;
    if (!DrawTexture(w)) return false;
    SDL_RenderPresent(w->renderer);
    return true;
}

bool ReadPresentedPicture(HWND hwnd, std::vector<std::uint32_t>& pixels, int& width, int& height) {
    std::lock_guard guard(g_lock);
    PlatformWindow* w = Find(hwnd);
    if (!w || !w->renderer || !w->texture || Platform::IsDisplayLost()) return false;
    if (SDL_GetRendererOutputSize(w->renderer, &width, &height) != 0) return false;
    // Draws the texture once more and reads the result before it is shown.
    if (!DrawTexture(w)) return false;
    pixels.assign(std::size_t(width) * std::size_t(height), 0);
    return SDL_RenderReadPixels(w->renderer, nullptr, SDL_PIXELFORMAT_RGB888, pixels.data(),
                                width * 4) == 0;
}

bool SetWindowIcon(HWND hwnd, const std::uint32_t* pixels, int width, int height) {
    std::lock_guard guard(g_lock);
    PlatformWindow* w = Find(hwnd);
    if (!w || !pixels || width <= 0 || height <= 0 || Platform::IsDisplayLost()) return false;
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<std::uint32_t*>(pixels), width, height, 32, width * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!icon) return false;
    SDL_SetWindowIcon(w->sdl, icon);
    SDL_FreeSurface(icon);
    return true;
}

bool SetWindowIconBmp(HWND hwnd, const void* data, std::size_t size) {
    if (!data || size == 0 || size > 0x7FFFFFFF) return false;
    // Our own reader checks the headers first: a size over the picture limits, or rows the
    // file cannot hold, never reach SDL's reader, which allocates the declared size.
    Platform::BitmapHeader header;
    if (Platform::ParseBitmapHeader(static_cast<const BYTE*>(data), size, header) != 0)
        return false;
    SDL_RWops* stream = SDL_RWFromConstMem(data, static_cast<int>(size));
    if (!stream) return false;
    SDL_Surface* icon = SDL_LoadBMP_RW(stream, 1);
    if (!icon) return false;
    std::lock_guard guard(g_lock);
    PlatformWindow* w = Find(hwnd);
    if (w && !Platform::IsDisplayLost()) SDL_SetWindowIcon(w->sdl, icon);
    SDL_FreeSurface(icon);
    return w != nullptr;
}
