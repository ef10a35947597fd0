// A standard MIDI file played by our sequencer on the synthesizer, streamed into the mixer.
// Stop and Pause are one operation that keeps the position; Replay resumes from it and Play
// always starts from the beginning. The volume is the master volume of every MIDI sound.
#pragma once

#include "engine/base/File.h"
#include "engine/sound/Sound.h"

#include <memory>

namespace Tamberlo {

class CDirectMusic;
class CWaveStreamSound;
class IWaveOutput;

class CMIDIOutputDM : public ISound {
public:
    // Neither is owned.
    CMIDIOutputDM(CDirectMusic* holder, IWaveOutput* output);
    ~CMIDIOutputDM() override;

    // 0; 1 the file cannot be read; 2 nothing can play it (no synthesizer, not a MIDI file).
    int Load(const std::string& fileName) override;
    int Release() override;
    // 0; -2 nothing loaded; 1 it would not start.
    int Play() override;
    int Pause() override { return Stop(); }
    // 0; -2 nothing loaded; 1 it would not start.
    int Replay() override;
    int Stop() override;
    bool IsPlay() override;
    int SetLoopPlay(bool loop) override;
    bool IsLoopPlay() override { return m_loop; }
    // 0; -1 nothing loaded; -2 length 0.
    int SetCurrentPos(int ms) override;
    // -2 while not playing.
    int GetCurrentPos() override;
    // -2 nothing loaded.
    int GetLength() override;
    int SetVolume(int volume) override;
    int GetVolume() override;
    int GetType() override { return SOUND_TYPE_MIDI_DM; }
    std::string GetFileName() override { return m_file.GetName(); }

    // The holder's master volume reaching this sound.
    void ApplyVolume(int volume);
    int GetPauseCount() const { return m_pauseCount; }

private:
    bool IsLoaded() const { return m_inner != nullptr; }

    CFile m_file;
    int m_seekPosition = 0; // milliseconds, where Replay resumes
    int m_pauseCount = 0;
    bool m_loop = false;
    std::unique_ptr<CWaveStreamSound> m_inner;
    CDirectMusic* m_holder;
    IWaveOutput* m_output;
};

} // namespace Tamberlo
