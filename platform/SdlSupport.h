// Shared set-up of SDL for the platform layer and text conversion for SDL's UTF-8 calls.
#pragma once

#include <string>

namespace Platform {

// Sets the process-wide SDL hints once, before any SDL subsystem starts: no signal
// handlers of SDL's own, no quit event when the last window closes, no minimising of a
// full-screen window on focus loss.
void PrepareSdl();

// Shift-JIS (CP932) bytes to UTF-8; bytes that do not convert become '?'.
std::string Cp932ToUtf8(const std::string& text);

} // namespace Platform
