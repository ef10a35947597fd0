/*
 * Fills the blitter's shared lookup tables using truncating integer arithmetic. InitBlendTables
 * writes the weight and level tables in one pass, and EnsureBlendTables runs it once per process
 * through a local static. UpdatePaletteTable is called on its own and maps every RGB555 colour to
 * the nearest entry of the current system palette.
 */
#include "engine/graphics/BlendTable.h"

#include <cstdlib>

#include "platform/SystemPalette.h"

namespace Tamberlo {

BYTE BlendMulTable[256 * 256];
BYTE BlendInvMulTable[256 * 256];
WORD Level565Table[16 * 65536];
WORD Level555Table[16 * 65536];
BYTE Rgb555ToPaletteTable[32768];

void InitBlendTables() {
    for (unsigned a = 0; a < 256; ++a) {
        for (unsigned x = 0; x < 256; ++x) {
            // Results truncate: a = 128, x = 200 gives 200 * 128 / 255 = 100 and 200 * 127 / 255 =
            // 99, so Mul and Inv together can come to one less than x.
            BlendMulTable[a * 256 + x] = BYTE(x * a / 255);
            BlendInvMulTable[a * 256 + x] = BYTE(x * (255 - a) / 255);
        }
    }
    for (unsigned k = 0; k < 16; ++k) {
        WORD* t565 = Level565Table + k * 65536;
        for (unsigned p = 0; p < 65536; ++p) {
            const unsigned r = p >> 11, g = (p >> 5) & 63, b = p & 31;
            t565[p] = WORD((r * k / 15) << 11 | (g * k / 15) << 5 | (b * k / 15));
        }
        WORD* t555 = Level555Table + k * 65536;
        for (unsigned p = 0; p < 32768; ++p) {
            const unsigned r = p >> 10, g = (p >> 5) & 31, b = p & 31;
            const WORD v = WORD((r * k / 15) << 10 | (g * k / 15) << 5 | (b * k / 15));
            t555[p] = v;
            // Writing p and p | 0x8000 together fills all 65536 entries of the level's slice from
            // 32768 steps.
            t555[p | 0x8000] = v;
        }
    }
}

void UpdatePaletteTable() {
    PALETTEENTRY entries[256];
    const UINT n = GetSystemPaletteEntries(0, 256, entries);
    if (n == 0) return;
    for (int r = 0; r < 32; ++r) {
        for (int g = 0; g < 32; ++g) {
            for (int b = 0; b < 32; ++b) {
                const int R = r * 8, G = g * 8, B = b * 8;
                int best = 0;
                int bestDistance = 0x7FFFFFFF;
                for (UINT j = 0; j < n; ++j) {
                    const int d = std::abs(R - entries[j].peRed) +
                                  std::abs(G - entries[j].peGreen) +
                                  std::abs(B - entries[j].peBlue);
                    // Distance is the sum of the channel differences, and the strict < keeps the
                    // lowest index on a tie.
                    if (d < bestDistance) {
                        bestDistance = d;
                        best = int(j);
                    }
                }
                Rgb555ToPaletteTable[r * 1024 + g * 32 + b] = BYTE(best);
            }
        }
    }
}

void EnsureBlendTables() {
    // A local static is initialised only once, even when several threads make the first call at
    // the same time; later calls only read it.
    static const bool filled = [] {
        InitBlendTables();
        return true;
    }();
    (void)filled;
}

} // namespace Tamberlo
