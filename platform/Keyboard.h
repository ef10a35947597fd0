// The keyboard as 256 state bytes indexed by PC set-1 scan codes (extended keys + 0x80),
// 0x80 meaning pressed, kept from SDL's key events.
#pragma once

#include "platform/WinTypes.h"

#include <array>

namespace Platform {

// The set-1 scan code of an SDL scancode, 0 for keys without one.
BYTE ScanCodeFromSdl(int sdlScancode);

// Fills state[256]; every byte is 0 while no window of the program has the keyboard focus.
// False in that case.
bool ReadKeyboardState(BYTE state[256]);

// The presses of one reader of the state, kept between its reads: a key pressed and let go
// before a read still reads as down once, and each further press of it as up, then down
// again, so that every press is seen as one.
class CKeyPressLatch {
public:
    // Presses kept per key at most; more are dropped.
    static constexpr int kMaxPending = 16;

    // A key went down (set-1 code; 0 is no key).
    void Press(BYTE code);
    // Turns the state as read now (0x80 down) into the state to report, using up the presses.
    void Apply(BYTE state[256]);
    // Forgets the presses and what was reported.
    void Clear();

private:
    std::array<BYTE, 256> m_pending{};
    std::array<bool, 256> m_reported{};
};

// A reader of the keyboard state with its own latch of the presses since its last read.
class CKeyboardReader {
public:
    CKeyboardReader();
    ~CKeyboardReader();
    CKeyboardReader(const CKeyboardReader&) = delete;
    CKeyboardReader& operator=(const CKeyboardReader&) = delete;

    // As ReadKeyboardState, with the presses since the last read added.
    bool Read(BYTE state[256]);
    // Drops the presses latched so far.
    void Clear();

private:
    friend void KeyEvent(int sdlScancode, bool down);
    CKeyPressLatch m_latch; // guarded by the readers' lock
};

// A key (an SDL scancode) went down or up: the state every read sees and, for a key that was
// up, a press in every reader's latch, both at once.
void KeyEvent(int sdlScancode, bool down);
// Keeps the keys from SDL's key events from now on, starting with none down. SDL forgets its
// event watches when its events stop, so this is called again each time video starts.
void WatchKeyPresses();

} // namespace Platform
