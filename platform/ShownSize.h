// The size a window really has on the display. SDL keeps its own idea of it, which a request
// nobody carries out leaves wrong: full screen without a window manager makes SDL take the
// desktop's size while the X window keeps its own.
#pragma once

struct SDL_Window;

namespace Platform {

// The window's size in pixels as the display has it: the X window's own under X11, SDL's
// drawable size elsewhere. False (nothing written) when neither can be read.
bool GetShownWindowSize(SDL_Window* window, int& width, int& height);

} // namespace Platform
