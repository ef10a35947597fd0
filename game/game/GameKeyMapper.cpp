/*
 * Builds the game's keyboard and joystick mapper, and clears the mapper's and both devices' key
 * states together.
 */
#include "game/game/GameKeyMapper.h"

namespace ArcBolt::Game {

CGameKeyMapper::CGameKeyMapper() : m_keyboard(false) {
    AddDevice(Tamberlo::DTL::CRefPtr<Tamberlo::CInputBase>(&m_keyboard, false));
    AddDevice(Tamberlo::DTL::CRefPtr<Tamberlo::CInputBase>(&m_joystick, false));
    // Tries joystick ids 0 to 15 in turn and stops at the first whose SelectDevice returns 0.
    for (int id = 0; id < kJoystickIds; ++id)
        if (m_joystick.SelectDevice(id) == 0) break;
    m_joystick.SetButtonCount(kJoystickButtons);
    static const int kKeyboard[] = {0xC8, 0xD0, 0xCB, 0xCD, 0x2C, 0x2D, 0x2E};
    // Each virtual key v gets one keyboard code from the table on device 0 and pad code v on
    // device 1.
    for (int v = VKEY_UP; v <= VKEY_PAUSE; ++v) {
        AddKey(v, 0, kKeyboard[v]);
        AddKey(v, 1, v); // stick directions 0-3, then the pad codes 4, 5 and 6
    }
}

void CGameKeyMapper::ResetKey() {
    CKeyMapper::ResetKey();
    m_keyboard.ResetKey();
    m_joystick.ResetKey();
}

} // namespace ArcBolt::Game
