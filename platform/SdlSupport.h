// Shared set-up of SDL for the platform layer.
#pragma once

#include <string>

namespace Platform {

// Sets the process-wide SDL hints once, before any SDL subsystem starts: no signal
// handlers of SDL's own, no quit event when the last window closes, no minimising of a
// full-screen window on focus loss, window pictures without a 3D renderer.
void PrepareSdl();

// True when SDL can show windows. A video driver that shows nothing (offscreen, dummy) counts
// only when SDL_VIDEODRIVER asks for a driver; when that variable names one, nothing is
// checked. Otherwise *reason says what is missing.
bool HasDisplay(std::string* reason);

} // namespace Platform
