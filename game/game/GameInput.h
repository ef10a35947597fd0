// The input task: the seven virtual keys read once per update pass, the input guard, the
// joystick's three action buttons, and the system keys Escape (quit question) and F4
// (windowed / full screen).
#pragma once

#include "framework/tasks/TaskBase.h"
#include "game/game/GameKeyMapper.h"

namespace ArcBolt::Game {

class CGameInput : public Brim::Task::ITaskBase {
public:
    enum EKeyState {
        KEY_NONE = 0,
        KEY_PUSH = 1,    // went down this frame
        KEY_HOLD = 2,    // down, and down the frame before
        KEY_RELEASE = 3, // went up this frame
    };
    static constexpr int kVirtualKeys = VKEY_PAUSE + 1;

    CGameInput() = default;

    // Reads the devices; then, while no screen fade runs, Escape asks the context's game
    // frame to close and F4 switches its display mode (both may happen in one frame).
    void OnMove(Brim::Task::CTaskContext& context) override;

    // The state of a virtual key; 0 while guarded and for keys outside 0..6.
    int GetKeyState(int vkey);
    // Forgets every key state; a key still held reads as pushed at the next update.
    void ResetKeys() { m_mapper.ResetKey(); }
    // Rebinds the joystick's attack, jump and pause buttons; a code below 4 (a stick
    // direction) leaves that key as it is.
    void SetPadCodes(int attack, int jump, int pause);

    int GetAttackPad() const { return m_padCodes[0]; }
    int GetJumpPad() const { return m_padCodes[1]; }
    int GetPausePad() const { return m_padCodes[2]; }

    CGameKeyMapper& GetKeyMapper() { return m_mapper; }

    // While set every virtual key reads 0; the system keys still work.
    bool guard = false;

private:
    CGameKeyMapper m_mapper;
    int m_padCodes[3] = {4, 5, 6};
};

} // namespace ArcBolt::Game
