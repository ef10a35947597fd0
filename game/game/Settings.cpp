/*
 * Converts settings levels to hundredths of a decibel and pushes the sanitized settings into the
 * running input and game frame.
 */
#include "game/game/Settings.h"

#include "framework/tasks/TaskContext.h"
#include "game/game/GameFrame.h"
#include "game/game/GameInput.h"
#include "game/game/SaveData.h"

namespace ArcBolt::Game {

int LevelToVolume(int level) {
    if (level <= 0) return kSilentVolume;
    // Worked levels: 1 gives -8550, 9 gives -4950, 10 gives -4500, 50 gives -2500 and 100 gives 0.
    if (level < 10) return level * 450 - 9000;
    if (level >= CSaveData::kMaxLevel) return 0;
    return (level - 10) * 50 - 4500;
}

void ApplySettings(Brim::Task::CTaskContext& context, CSaveData& data) {
    // Sanitizing comes first so the input never receives an out-of-range pad code.
    data.Sanitize(CGameKeyMapper::kJoystickButtons);
    if (context.input) context.input->SetPadCodes(data.attackPad, data.jumpPad, data.pausePad);
    if (CGameFrame* frame = context.gameFrame.GetPointer()) {
        frame->SetMusicVolume(LevelToVolume(data.musicLevel));
        frame->SetSoundEffectVolume(LevelToVolume(data.seLevel));
    }
}

} // namespace ArcBolt::Game
