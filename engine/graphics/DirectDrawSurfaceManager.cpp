/*
 * Maps a display surface's pixel format to an ESurfaceType by its bit count and its exact red,
 * green and blue masks, and logs the masks of any format that matches no entry.
 */
#include "engine/graphics/DirectDrawSurfaceManager.h"

#include "engine/base/DebugLog.h"
#include "platform/DisplayDevice.h"

namespace Tamberlo {

// A null surface gives -1; otherwise the surface's own pixel format decides the type.
int CDirectDrawSurfaceManager::GetSurfaceType(const Platform::CDisplaySurface* surface) {
    if (!surface) return -1;
    return GetSurfaceType(surface->GetPixelFormat());
}

int CDirectDrawSurfaceManager::GetSurfaceType(const Platform::DisplayPixelFormat& format) {
    struct Known {
        int bits;
        DWORD red, green, blue;
        ESurfaceType type;
    };
    // An entry matches only when all three masks are equal; each 24- and 32-bit pair differs only
    // in whether red or blue sits in the low byte.
    static const Known known[] = {
        {16, 0xF800, 0x07E0, 0x001F, SURFACE_RGB565},
        {16, 0x7C00, 0x03E0, 0x001F, SURFACE_RGB555},
        {24, 0xFF0000, 0x00FF00, 0x0000FF, SURFACE_RGB888},
        {24, 0x0000FF, 0x00FF00, 0xFF0000, SURFACE_BGR888},
        {32, 0xFF0000, 0x00FF00, 0x0000FF, SURFACE_XRGB8888},
        {32, 0x0000FF, 0x00FF00, 0xFF0000, SURFACE_XBGR8888},
    };
    const int bits = format.bitCount;
    // Eight bits is taken as palettised without looking at the masks.
    if (bits == 8) return SURFACE_PAL8;
    for (const Known& k : known)
        if (k.bits == bits && k.red == format.redMask && k.green == format.greenMask &&
            k.blue == format.blueMask)
            return k.type;
    // Nothing matched: the log lines depend on whether the depth is one the table covers.
    if (bits == 16 || bits == 24 || bits == 32) {
        CDebugLog::Print("CDirectDrawSurfaceManager::%dbppの不明ピクセルフォーマット検出", bits);
        CDebugLog::Print("BMask=0x%x BMask=0x%x BMask=0x%x", unsigned(format.redMask),
                         unsigned(format.greenMask), unsigned(format.blueMask));
    } else {
        CDebugLog::Print("CDirectDrawSurfaceManager::bpp不明のピクセルフォーマット検出");
        CDebugLog::Print("nBpp=%d BMask=0x%x BMask=0x%x BMask=0x%x", bits,
                         unsigned(format.redMask), unsigned(format.greenMask),
                         unsigned(format.blueMask));
    }
    return SURFACE_UNKNOWN;
}

} // namespace Tamberlo
