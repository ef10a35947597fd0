/*
 * One process-wide palette table is built on first use and guarded by its mutex, so reading,
 * replacing and resetting it can each come from any thread. It starts as a 216-colour cube plus 40
 * greys, 256 entries in all.
 */
#include "platform/SystemPalette.h"

#include <algorithm>
#include <mutex>

namespace {

struct SystemPalette {
    std::mutex lock;
    PALETTEENTRY entries[256];
    UINT count = 0;

    SystemPalette() { Reset(); }

    void Reset() {
        UINT n = 0;
        for (int r = 0; r < 6; ++r)
            for (int g = 0; g < 6; ++g)
                for (int b = 0; b < 6; ++b)
                    entries[n++] = PALETTEENTRY{BYTE(r * 51), BYTE(g * 51), BYTE(b * 51), 0};
        for (int i = 0; i < 40; ++i) {
            // This rounds i*255/39: i=0 gives 0, i=1 gives 274/39=7, and i=39 gives 9964/39=255.
            const BYTE v = BYTE((i * 255 + 19) / 39);
            entries[n++] = PALETTEENTRY{v, v, v, 0};
        }
        count = n;
    }
};

SystemPalette& Palette() {
    static SystemPalette palette;
    return palette;
}

} // namespace

UINT GetSystemPaletteEntries(UINT start, UINT count, PALETTEENTRY* out) {
    SystemPalette& p = Palette();
    std::lock_guard<std::mutex> guard(p.lock);
    if (start >= p.count) return 0;
    // The copy is clamped to the entries past start: with 256 entries, start 250 and count 10 copy
    // 6.
    const UINT n = std::min(count, p.count - start);
    std::copy_n(p.entries + start, n, out);
    return n;
}

void SetSystemPaletteEntries(const PALETTEENTRY* entries, UINT n) {
    SystemPalette& p = Palette();
    std::lock_guard<std::mutex> guard(p.lock);
    p.count = std::min<UINT>(n, 256);
    std::copy_n(entries, p.count, p.entries);
}

void ResetSystemPalette() {
    SystemPalette& p = Palette();
    std::lock_guard<std::mutex> guard(p.lock);
    p.Reset();
}
