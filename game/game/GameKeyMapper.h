// The game's virtual keys: the keyboard (device 0) and the first joystick (device 1) mapped
// onto up, down, left, right, attack, jump and pause.
#pragma once

#include "engine/base/Joystick.h"
#include "engine/base/KeyInput.h"
#include "engine/base/KeyMapper.h"

namespace ArcBolt::Game {

enum EVirtualKey {
    VKEY_UP = 0,
    VKEY_DOWN = 1,
    VKEY_LEFT = 2,
    VKEY_RIGHT = 3,
    VKEY_ATTACK = 4,
    VKEY_JUMP = 5,
    VKEY_PAUSE = 6,
};

class CGameKeyMapper : public Tamberlo::CKeyMapper {
public:
    static constexpr int kScanEscape = 0x01;
    static constexpr int kScanF4 = 0x3E;
    static constexpr int kJoystickIds = 16;
    static constexpr int kJoystickButtons = 10;
    static constexpr int kKeyboardDevice = 0;
    static constexpr int kJoystickDevice = 1;
    // Pad codes 0 to 3 are the stick directions; the buttons follow.
    static constexpr int kFirstButtonCode = 4;

    // Opens the keyboard (foreground) and the first joystick that opens, and binds the
    // arrows, Z, X and C, the stick and the first three buttons (pad codes 4, 5 and 6) to the
    // seven keys.
    CGameKeyMapper();
    ~CGameKeyMapper() override = default;

    // Clears the mapper's states and the keyboard's and the joystick's.
    void ResetKey() override;

    Tamberlo::CKeyInput& GetKeyboard() { return m_keyboard; }
    Tamberlo::CJoystick& GetJoystick() { return m_joystick; }

private:
    Tamberlo::CKeyInput m_keyboard;
    Tamberlo::CJoystick m_joystick;
};

} // namespace ArcBolt::Game
