// The process-wide lookup tables of the software blitter: channel weighting by a/255 and by
// (255 - a)/255, the 16-level scaling of packed RGB565 and RGB555 words, and the map from an
// RGB555 colour to the nearest system-palette entry.
#pragma once

#include "platform/WinTypes.h"

namespace Tamberlo {

// [a * 256 + x] = x * a / 255.
extern BYTE BlendMulTable[256 * 256];
// [a * 256 + x] = x * (255 - a) / 255.
extern BYTE BlendInvMulTable[256 * 256];
// [k * 65536 + p] = the RGB565 word p with every field scaled by k / 15.
extern WORD Level565Table[16 * 65536];
// [k * 65536 + p] = the low 15 bits of p as RGB555 scaled by k / 15; bit 15 of p is ignored
// and never set.
extern WORD Level555Table[16 * 65536];
// [r * 1024 + g * 32 + b] = index of the nearest system-palette entry.
extern BYTE Rgb555ToPaletteTable[32768];

// Fills the two weight tables and the two level tables.
void InitBlendTables();

// Fills them on the first call only (for code that may run before any screen exists).
void EnsureBlendTables();

// Rebuilds the palette table from the system palette; a display without a palette leaves it
// as it is.
void UpdatePaletteTable();

// Table shorthands of the pixel operations: w selects the row, x the column.
inline BYTE Mul(unsigned w, unsigned x) {
    return BlendMulTable[(w & 0xFF) << 8 | (x & 0xFF)];
}
inline BYTE Inv(unsigned w, unsigned x) {
    return BlendInvMulTable[(w & 0xFF) << 8 | (x & 0xFF)];
}
inline WORD L565(unsigned k, unsigned p) {
    return Level565Table[(k & 15) << 16 | (p & 0xFFFF)];
}
inline WORD L555(unsigned k, unsigned p) {
    return Level555Table[(k & 15) << 16 | (p & 0xFFFF)];
}

} // namespace Tamberlo
