/*
 * Reads a window's pixel size as it is on the display. Under X11 it asks the X server for the X
 * window's own attributes. Elsewhere, or when SDL gives no X11 window info, it uses SDL's pixel
 * size. Both paths refuse non-positive sizes.
 */
#include "platform/ShownSize.h"

#include <SDL.h>
#include <SDL_syswm.h>

namespace Platform {

bool GetShownWindowSize(SDL_Window* window, int& width, int& height) {
    if (!window) return false;
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
        XWindowAttributes attributes;
        // A zero return means the attributes could not be read. It is refused like an empty size,
        // and width and height stay untouched.
        if (XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes) == 0 ||
            attributes.width <= 0 || attributes.height <= 0)
            return false;
        width = attributes.width;
        height = attributes.height;
        return true;
    }
#endif
    int w = 0, h = 0;
    SDL_GetWindowSizeInPixels(window, &w, &h);
    if (w <= 0 || h <= 0) return false;
    width = w;
    height = h;
    return true;
}

} // namespace Platform
