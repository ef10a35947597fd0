// The sound interface every sound implements: positions and lengths in milliseconds,
// volumes in hundredths of a decibel (0 full, -10000 silent).
#pragma once

#include <string>

namespace Tamberlo {

class ISound {
public:
    virtual ~ISound() = default;

    // 0 when the file was loaded.
    virtual int Load(const std::string& fileName) = 0;
    virtual int Release() = 0;
    virtual int Play() = 0;
    virtual int Pause() = 0;
    virtual int Replay() = 0;
    virtual int Stop() = 0;
    virtual bool IsPlay() = 0;
    virtual int SetLoopPlay(bool loop) = 0;
    virtual bool IsLoopPlay() = 0;
    virtual int SetCurrentPos(int ms) = 0;
    virtual int GetCurrentPos() = 0;
    virtual int GetLength() = 0;
    virtual int SetVolume(int volume) = 0;
    virtual int GetVolume() = 0;
    virtual int GetType() = 0;
    virtual std::string GetFileName() = 0;

    // Splits ms into hours, minutes, seconds and milliseconds; -1 for a negative time.
    virtual int ConvertFromMSec(int ms, int& hours, int& minutes, int& seconds, int& msec);
    // Joins the parts; -1 when any is negative (ms left as it was).
    virtual int ConvertToMSec(int& ms, int hours, int minutes, int seconds, int msec);
};

// A sound played from wave data in a sound buffer (static or streamed).
class IWaveSound : public ISound {
public:
    // Rebuilds the sound after its buffer was lost: 0 or a failure code.
    virtual int Restore() = 0;
};

// ISound::GetType values.
enum ESoundType { SOUND_TYPE_NULL = 0, SOUND_TYPE_MIDI_MCI = 1, SOUND_TYPE_MIDI_DM = 2,
                  SOUND_TYPE_WAVE_STATIC = 3, SOUND_TYPE_WAVE_STREAM = 4, SOUND_TYPE_WAVE = 5 };

} // namespace Tamberlo
