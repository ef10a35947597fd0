// Shared set-up of SDL for the platform layer.
#pragma once

#include <string>

struct SDL_Window;

namespace Platform {

// Sets the process-wide SDL hints, before every start of an SDL subsystem (SDL_Quit forgets
// them): no signal handlers of SDL's own, no quit event when the last window closes, no
// minimising of a full-screen window on focus loss, window pictures without a 3D renderer.
// The first call also sets how X failures are met: a protocol error is ignored, and the loss
// of the X server is said in one line (by the program, not by a process forked from it),
// unless an end was asked for before (the loss is then part of that end; a signal sent before
// counts though its handler has not run yet, EndRequest.h); the loss of the connection of a
// window made with WatchDisplayOf is an end request (EndRequest.h) and nothing touches X
// again, any other connection's ends the process at once (EndProcess: as the request asks,
// else status 1). Once the probe found a video driver, every start uses that one.
void PrepareSdl();
// PrepareSdl, then starts SDL's video; a refused start with the probed driver is tried again
// for a moment (an X server resetting as its last client left). False when it does not start.
// The X libraries crash where memory runs out as the video starts: without 16 MiB of address
// space to spare, std::bad_alloc and nothing is started (this holds for HasDisplay too).
bool StartVideo();
// Watches the X connection of the window (see PrepareSdl).
void WatchDisplayOf(SDL_Window* window);
// Forgets the watched connection once SDL's video has stopped (and closed it).
void ForgetStoppedDisplay();
// True once the watched connection was lost: the windows are then left alone.
bool IsDisplayLost();

// True when SDL can show windows. A video driver that shows nothing (offscreen, dummy) counts
// only when SDL_VIDEODRIVER asks for a driver; when that variable names one, nothing is
// checked. Otherwise *reason says what is missing. Wayland is not tried when it cannot be
// reached (no socket named, no run-time folder), so its library prints nothing. The driver
// found is the one every later start of the video uses. With no driver that shows and no
// display named (DISPLAY, WAYLAND_DISPLAY and WAYLAND_SOCKET empty), the reason is
// kNoDisplaySet.
inline constexpr char kNoDisplaySet[] =
    "no display is set: neither DISPLAY nor WAYLAND_DISPLAY names one";
bool HasDisplay(std::string* reason);

} // namespace Platform
