/*
 * Runs the input task: each update first refreshes the mapper's device states, then acts on Escape
 * and F4 unless a screen fade runs. GetKeyState folds the mapper's push, press and pull flags into
 * one state per virtual key. SetPadCodes rebinds the three action keys on the joystick and
 * remembers each code so the next rebind can remove it.
 */
#include "game/game/GameInput.h"

#include "framework/fade/ScreenFade.h"
#include "framework/tasks/TaskContext.h"
#include "game/game/GameFrame.h"

namespace ArcBolt::Game {

void CGameInput::OnMove(Brim::Task::CTaskContext& context) {
    m_mapper.Update();
    CGameFrame* frame = context.gameFrame.GetPointer();
    if (!frame) return;
    Brim::Movie::CScreenFade* fade = frame->GetScreenFade();
    // While a fade runs, the system keys are ignored, so neither a close nor a mode switch can
    // start mid-fade.
    if (fade && !fade->IsIdle()) return;
    Tamberlo::CKeyInput& keyboard = m_mapper.GetKeyboard();
    if (keyboard.IsPush(CGameKeyMapper::kScanEscape)) frame->RequestClose();
    if (keyboard.IsPush(CGameKeyMapper::kScanF4)) frame->ToggleFullScreen();
}

int CGameInput::GetKeyState(int vkey) {
    if (guard || vkey < 0 || vkey >= kVirtualKeys) return KEY_NONE;
    // Push is tested before press, so a key that went down this frame reads 1, not 2.
    if (m_mapper.IsPush(vkey)) return KEY_PUSH;
    if (m_mapper.IsPress(vkey)) return KEY_HOLD;
    if (m_mapper.IsPull(vkey)) return KEY_RELEASE;
    return KEY_NONE;
}

void CGameInput::SetPadCodes(int attack, int jump, int pause) {
    const int codes[3] = {attack, jump, pause};
    for (int i = 0; i < 3; ++i) {
        if (codes[i] < CGameKeyMapper::kFirstButtonCode) continue;
        const int vkey = VKEY_ATTACK + i;
        // The remembered code is removed first so the key does not answer to both buttons;
        // SetPadCodes(7, 2, 8) rebinds attack and pause but skips jump.
        m_mapper.RemoveKey(vkey, CGameKeyMapper::kJoystickDevice, m_padCodes[i]);
        m_mapper.AddKey(vkey, CGameKeyMapper::kJoystickDevice, codes[i]);
        m_padCodes[i] = codes[i];
    }
}

} // namespace ArcBolt::Game
