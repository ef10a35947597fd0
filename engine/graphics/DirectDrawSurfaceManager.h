// Turns a display surface's pixel format into a pixel type.
#pragma once

#include "engine/graphics/SurfaceInfo.h"

namespace Platform {
class CDisplaySurface;
struct DisplayPixelFormat;
} // namespace Platform

namespace Tamberlo {

class CDirectDrawSurfaceManager {
public:
    // The pixel type of the surface's format; SURFACE_UNKNOWN (reported) for a format
    // without a type; -1 for a null surface.
    static int GetSurfaceType(const Platform::CDisplaySurface* surface);
    static int GetSurfaceType(const Platform::DisplayPixelFormat& format);
};

} // namespace Tamberlo
