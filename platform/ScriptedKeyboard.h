// A keyboard fed frame by frame instead of read from the system: every state read takes the
// next frame's keys. Installed as the DirectInput keyboard, it drives the game headless (from
// a script file named by ARCBOLT_INPUT_SCRIPT) and from tests.
#pragma once

#include "platform/WinTypes.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Platform {

class CScriptedKeyboard {
public:
    CScriptedKeyboard() = default;
    CScriptedKeyboard(const CScriptedKeyboard&) = delete;
    CScriptedKeyboard& operator=(const CScriptedKeyboard&) = delete;

    // Reads a script: one line per step, "<frame> <key>..." or "<first>-<last> <key>...",
    // frames counted from 0 in keyboard reads; keys are scan-code names (ESC, F4, UP, DOWN,
    // LEFT, RIGHT, Z, X, C, RETURN, SPACE) or numbers 1 to 255. A '#' starts a comment that
    // runs to the end of its line; blank lines are skipped; a UTF-8 byte-order mark at the
    // start is passed over. False, adding nothing, at a bad
    // line (its number, from 1, goes to *badLine).
    bool Parse(const std::string& text, int* badLine = nullptr);
    // The scan code of a key name or number; 0 for none.
    static int ScanCodeOf(const std::string& name);

    // Holds a key down in frames first..last.
    void Press(int first, int last, int scanCode);
    // Holds a key down for the next `frames` reads.
    void PressNext(int scanCode, int frames = 1);
    // Takes the next frame's 256 state bytes (0x80 for a key down).
    void ReadFrame(BYTE state[256]);
    // How many frames have been read.
    int GetFramesRead() const;

    // Makes this keyboard the one every keyboard device created from now on reads; the
    // object must outlive those devices. Uninstall puts the system keyboard back.
    void Install();
    static void Uninstall();

    // Installs a keyboard read from the file named by ARCBOLT_INPUT_SCRIPT, when it is set:
    // null when unset. Anything but a regular file that can be read and parsed, and a script
    // without a step (empty, or only comments), installs nothing: null, with the reason in
    // *error (left empty otherwise).
    static std::unique_ptr<CScriptedKeyboard> InstallFromEnvironment(std::string* error);

private:
    struct SStep {
        int first, last, scanCode;
    };

    mutable std::mutex m_lock;
    std::vector<SStep> m_steps;
    int m_read = 0;
};

} // namespace Platform
