// Showing and hiding a window without waiting on the display. SDL's X11 back end waits, with
// no time limit, for the server's notice that a window was mapped or unmapped: a window
// manager may never map it, and once the server has gone Xlib waits for ever. Under X11 the
// window is mapped and unmapped here instead, and SDL learns of it from the server's notices
// as its events are pumped (the window counts as shown from its map notice on).
#pragma once

struct SDL_Window;

namespace Platform {

// Asks for the window to be shown and raised; restore also brings a minimised window back.
// Never waits: the window appears when the window manager maps it.
void MapWithoutWaiting(SDL_Window* window, bool restore);
// Hides the window; when this returns SDL takes it as hidden, so its own hiding (as the window
// is destroyed) has nothing to wait for. Waits at most one round trip to the server (which
// ends at once when the server has gone).
void UnmapWithoutWaiting(SDL_Window* window);
// Whether SDL takes the window as shown (under X11: its map notice has come).
bool IsShownBySdl(SDL_Window* window);

} // namespace Platform
