// A wave sound decoded whole into one buffer when it is loaded: for short effects.
#pragma once

#include "engine/sound/PauseCount.h"
#include "engine/sound/Sound.h"
#include "engine/sound/SoundBuffer.h"

#include <string>

namespace Tamberlo {

class IWaveOutput;

class CWaveStaticSound : public IWaveSound {
public:
    // The most PCM one static sound holds (6 min 20 s of 44100-Hz 16-bit stereo); a stream
    // that goes on past it is cut there and its file named once.
    static constexpr DWORD kMaxBytes = DWORD(64) << 20;
    // The most one read of the stream asks for while the data grows: the data is held in
    // pieces of about this size, each written to the sound buffer at its turn and let go.
    static constexpr DWORD kReadBytes = DWORD(256) << 10;

    explicit CWaveStaticSound(IWaveOutput* output);
    ~CWaveStaticSound() override;

    // 0 loaded (also for an empty name or a file no stream opens), 1 no buffer, 2 Lock,
    // 3 Read, 4 Unlock failed.
    int Load(const std::string& fileName) override;
    int Release() override;
    int Play() override;
    int Pause() override;
    int Replay() override;
    int Stop() override;
    bool IsPlay() override;
    int SetLoopPlay(bool loop) override;
    bool IsLoopPlay() override { return m_loop; }
    int SetCurrentPos(int ms) override;
    int GetCurrentPos() override;
    int GetLength() override { return m_length; }
    int SetVolume(int volume) override;
    int GetVolume() override;
    int GetType() override { return SOUND_TYPE_WAVE_STATIC; }
    std::string GetFileName() override { return m_fileName; }
    int Restore() override;

    DTL::CRefPtr<ISoundBuffer> GetBuffer() const { return m_buffer; }

private:
    DTL::CRefPtr<ISoundBuffer> m_buffer;
    std::string m_fileName;
    std::string m_requested; // the name last given to Load, loaded or not
    CPauseCount m_pause;
    bool m_loop = false;
    int m_byteRate = 0;
    int m_length = 0;
    IWaveOutput* m_output;
};

} // namespace Tamberlo
