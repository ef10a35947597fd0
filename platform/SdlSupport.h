// Shared set-up of SDL for the platform layer.
#pragma once

#include <string>

namespace Platform {

// Sets the process-wide SDL hints, before every start of an SDL subsystem (SDL_Quit forgets
// them): no signal handlers of SDL's own, no quit event when the last window closes, no
// minimising of a full-screen window on focus loss, window pictures without a 3D renderer.
// The first call also makes the loss of the X server end the process at once, status 1, with
// one line.
void PrepareSdl();

// True when SDL can show windows. A video driver that shows nothing (offscreen, dummy) counts
// only when SDL_VIDEODRIVER asks for a driver; when that variable names one, nothing is
// checked. Otherwise *reason says what is missing. Wayland is not tried when it cannot be
// reached (no socket named, no run-time folder), so its library prints nothing.
bool HasDisplay(std::string* reason);

} // namespace Platform
