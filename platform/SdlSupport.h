// Shared set-up of SDL for the platform layer.
#pragma once

namespace Platform {

// Sets the process-wide SDL hints once, before any SDL subsystem starts: no signal
// handlers of SDL's own, no quit event when the last window closes, no minimising of a
// full-screen window on focus loss, window pictures without a 3D renderer.
void PrepareSdl();

} // namespace Platform
