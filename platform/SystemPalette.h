// The display's system palette. There is no hardware palette here: the palette starts as a
// standard 256-entry table (a 6 x 6 x 6 colour cube followed by a 40-step grey ramp) and may
// be replaced, or removed to act as a display without a palette.
#pragma once

#include "platform/WinTypes.h"

struct PALETTEENTRY {
    BYTE peRed;
    BYTE peGreen;
    BYTE peBlue;
    BYTE peFlags;
};

// Copies up to count entries from index start into out; answers how many were copied (0
// when the display has no palette).
UINT GetSystemPaletteEntries(UINT start, UINT count, PALETTEENTRY* out);

// Replaces the system palette with n entries (at most 256; 0 removes the palette).
void SetSystemPaletteEntries(const PALETTEENTRY* entries, UINT n);

// Restores the standard palette.
void ResetSystemPalette();
