// Windows, window classes and per-window message queues on SDL2.
//
// A window belongs to the thread that created it; SDL video is initialised and pumped on
// that thread. Posted messages wait in the window's queue until that thread peeks them; a
// sent message calls the window procedure at once. The pump turns SDL's window events
// (close, focus, minimise, restore) into the messages below.
#pragma once

#include "platform/WinTypes.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct PlatformWindow;
using HWND = PlatformWindow*;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

inline constexpr UINT WM_NULL = 0x0000;
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_SIZE = 0x0005;
inline constexpr UINT WM_ACTIVATE = 0x0006;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_QUIT = 0x0012;
inline constexpr UINT WM_ACTIVATEAPP = 0x001C;
inline constexpr UINT WM_NCDESTROY = 0x0082;
inline constexpr UINT WM_USER = 0x0400;

inline constexpr WPARAM WA_INACTIVE = 0;
inline constexpr WPARAM WA_ACTIVE = 1;
inline constexpr WPARAM SIZE_RESTORED = 0;
inline constexpr WPARAM SIZE_MINIMIZED = 1;

inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_RESTORE = 9;

inline constexpr DWORD WS_POPUP = 0x80000000u;
inline constexpr DWORD WS_CHILD = 0x40000000u;
inline constexpr DWORD WS_MINIMIZE = 0x20000000u;
inline constexpr DWORD WS_VISIBLE = 0x10000000u;
inline constexpr DWORD WS_MAXIMIZE = 0x01000000u;
inline constexpr DWORD WS_CAPTION = 0x00C00000u;
inline constexpr DWORD WS_SYSMENU = 0x00080000u;
inline constexpr DWORD WS_THICKFRAME = 0x00040000u;
inline constexpr DWORD WS_MINIMIZEBOX = 0x00020000u;
inline constexpr DWORD WS_MAXIMIZEBOX = 0x00010000u;

inline constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000u);
inline constexpr int SM_CXSCREEN = 0;
inline constexpr int SM_CYSCREEN = 1;

inline constexpr UINT PM_NOREMOVE = 0;
inline constexpr UINT PM_REMOVE = 1;

// Registers a window class: its name (also the window's X11 WM_CLASS) and procedure.
// Answers false when the name is empty or already registered.
bool RegisterWindowClass(const std::string& className, WNDPROC proc);
bool IsWindowClassRegistered(const std::string& className);

// Creates a window of a registered class with a client area of width x height. x and y
// may be CW_USEDEFAULT. WS_POPUP without a caption gives a desktop-sized full-screen
// window. Answers null (and keeps the reason for GetLastWindowError) on failure.
HWND CreateWindowExA(DWORD exStyle, const std::string& className, const std::string& caption,
                     DWORD style, int x, int y, int width, int height, HWND parent);
// Destroys the window: WM_DESTROY and WM_NCDESTROY are sent, the queue is dropped.
bool DestroyWindow(HWND hwnd);
// Destroys every window the calling thread created (what the system does when a thread
// that owns windows ends).
void DestroyThreadWindows();
bool IsWindow(HWND hwnd);
std::string GetLastWindowError();

// The adjusted rectangle for a client rectangle: windows here are sized by their client
// area, so the rectangle stays as it is.
bool AdjustWindowRect(RECT* rect, DWORD style, BOOL menu);

int GetSystemMetrics(int index);

void SetWindowUserData(HWND hwnd, void* data);
void* GetWindowUserData(HWND hwnd);
DWORD GetWindowStyle(HWND hwnd);
// Applies a style: WS_POPUP without a caption switches to desktop full screen, anything
// else to a bordered window.
void SetWindowStyle(HWND hwnd, DWORD style);

bool ShowWindow(HWND hwnd, int command);
bool SetWindowPos(HWND hwnd, int x, int y, int width, int height, bool move, bool size);
bool SetForegroundWindow(HWND hwnd);
bool SetFocus(HWND hwnd);
bool IsIconic(HWND hwnd);
bool IsZoomed(HWND hwnd);
bool IsWindowFocused(HWND hwnd);
// The SDL window id behind a window, 0 for none.
std::uint32_t GetWindowSdlId(HWND hwnd);
// Client size and position in screen pixels.
bool GetClientRect(HWND hwnd, RECT* rect);

// Posts into the window's queue; false without a window.
bool PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Calls the window's procedure now, on the calling thread.
LRESULT SendMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Posts WM_QUIT into the calling thread's queue.
void PostQuitMessage(int exitCode);
// Drains SDL's events on the calling thread into the queues, then takes the oldest message
// of the calling thread (hwnd null: any of its windows). Never blocks.
bool PeekMessageA(MSG* msg, HWND hwnd, UINT removeFlag);
void TranslateMessage(const MSG* msg);
LRESULT DispatchMessageA(const MSG* msg);
LRESULT DefWindowProcA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CallWindowProcA(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Counted cursor visibility, as the platform keeps it: shown while the count is >= 0.
int ShowCursor(BOOL show);
// Text input (the IME) on or off for the window.
void EnableTextInput(HWND hwnd, bool enable);

// Called by the pump when another instance asks this one to come to the front.
void ActivateThreadWindows();

// Where a picture goes in a client area: as large as fits with its aspect kept, centred;
// the rest of the area is black bars.
RECT FitPicture(int pictureWidth, int pictureHeight, int clientWidth, int clientHeight);
// Shows a picture of 32-bit XRGB pixels in the whole client area of the window (fitted as
// above: 1:1 in a window of the picture's size, scaled and letterboxed in full screen),
// through the window's renderer and one streaming texture. update names the part of the
// picture that changed (null: all of it). Call it on the window's thread.
bool PresentPicture(HWND hwnd, const void* pixels, int width, int height, int pitch,
                    const RECT* update = nullptr);
// Reads back what the window shows (the texture drawn as presented) as XRGB pixels of the
// renderer's output size; false before the first present.
bool ReadPresentedPicture(HWND hwnd, std::vector<std::uint32_t>& pixels, int& width,
                          int& height);
// Sets the window's icon from ARGB pixels, or from a bitmap file's bytes.
bool SetWindowIcon(HWND hwnd, const std::uint32_t* pixels, int width, int height);
bool SetWindowIconBmp(HWND hwnd, const void* data, std::size_t size);
