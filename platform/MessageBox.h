// Message boxes behind an interface, so that tests can answer them.
#pragma once

#include "platform/Window.h"

#include <string>

inline constexpr UINT MB_OK = 0x0;
inline constexpr UINT MB_OKCANCEL = 0x1;
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;

namespace Platform {

class IMessageBox {
public:
    virtual ~IMessageBox() = default;
    // Shows text and caption (Shift-JIS) over the owner window; answers IDOK or IDCANCEL.
    virtual int Show(HWND owner, const std::string& text, const std::string& caption,
                     UINT type) = 0;
};

// The box that MessageBoxA uses; null restores SDL's. Not owned.
void SetMessageBox(IMessageBox* box);
// Closes the box SDL shows in a process of its own, when one is up (its caller then gets
// Cancel). Any thread.
void CloseShownMessageBoxes();

} // namespace Platform

// Shows a message box through the installed box; once the program is asked to end (or its
// display is lost) it shows nothing and answers Cancel (OK for a box without one). With the
// environment variable ARCBOLT_MESSAGEBOX_ANSWER set to "ok" or "cancel", SDL's box answers so at
// once without showing anything (for runs without a person in front of the screen).
int MessageBoxA(HWND owner, const std::string& text, const std::string& caption, UINT type);
