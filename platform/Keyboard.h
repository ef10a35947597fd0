// The keyboard as 256 state bytes indexed by PC set-1 scan codes (extended keys + 0x80),
// 0x80 meaning pressed, read from SDL's physical key state.
#pragma once

#include "platform/WinTypes.h"

namespace Platform {

// The set-1 scan code of an SDL scancode, 0 for keys without one.
BYTE ScanCodeFromSdl(int sdlScancode);

// Fills state[256]; every byte is 0 while no window of the program has the keyboard focus.
void ReadKeyboardState(BYTE state[256]);

} // namespace Platform
