// The wave sound the factory hands out: it holds a static or a streaming sound and can switch
// between them, keeping the file, the loop flag, the volume and whether it plays.
#pragma once

#include "engine/base/RefPtr.h"
#include "engine/sound/Sound.h"

namespace Tamberlo {

class IWaveOutput;

class CWaveSound : public IWaveSound {
public:
    explicit CWaveSound(IWaveOutput* output);

    int Load(const std::string& fileName) override { return m_inner->Load(fileName); }
    int Release() override { return m_inner->Release(); }
    int Play() override { return m_inner->Play(); }
    int Pause() override { return m_inner->Pause(); }
    int Replay() override { return m_inner->Replay(); }
    // Keeps the volume across the stop.
    int Stop() override;
    bool IsPlay() override { return m_inner->IsPlay(); }
    int SetLoopPlay(bool loop) override { return m_inner->SetLoopPlay(loop); }
    bool IsLoopPlay() override { return m_inner->IsLoopPlay(); }
    int SetCurrentPos(int ms) override { return m_inner->SetCurrentPos(ms); }
    int GetCurrentPos() override { return m_inner->GetCurrentPos(); }
    int GetLength() override { return m_inner->GetLength(); }
    int SetVolume(int volume) override { return m_inner->SetVolume(volume); }
    int GetVolume() override { return m_inner->GetVolume(); }
    int GetType() override { return SOUND_TYPE_WAVE; }
    std::string GetFileName() override { return m_inner->GetFileName(); }
    int Restore() override { return m_inner->Restore(); }

    // true: a streaming sound inside, false: a static one.
    void SetStreamMode(bool on);
    bool GetStreamMode() const { return m_streamMode; }
    DTL::CRefPtr<IWaveSound> GetInner() const { return m_inner; }

private:
    DTL::CRefPtr<IWaveSound> m_inner;
    IWaveOutput* m_output;
    int m_savedVolume = 0;
    bool m_streamMode = false;
};

} // namespace Tamberlo
