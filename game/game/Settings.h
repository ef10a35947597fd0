// Turning the save data's settings into the running game's: pad codes and volumes.
#pragma once

namespace Brim::Task {
class CTaskContext;
}

namespace ArcBolt::Game {

class CSaveData;

// Silence, in hundredths of a decibel.
inline constexpr int kSilentVolume = -10000;

// A volume level 0..100 in hundredths of a decibel: 0 or less silent, 1..9 steps of 4.5 dB
// up to -45 dB, 10..100 steps of 0.5 dB up to 0 dB; above 100 is full volume.
int LevelToVolume(int level);

// Puts the save data's fields in range, then gives the pad codes to the context's input and
// the music and sound-effect levels to the context's game frame.
void ApplySettings(Brim::Task::CTaskContext& context, CSaveData& data);

} // namespace ArcBolt::Game
