// The sound factory interface and the per-thread sound factories.
#pragma once

#include "engine/base/RefPtr.h"
#include "engine/base/ThreadLocalRefPtr.h"
#include "engine/sound/Sound.h"

#include <list>
#include <string>

namespace Tamberlo {

class ISoundFactory {
public:
    virtual ~ISoundFactory() = default;
    // A sound for the file (its kind from the extension), already loaded; a sound that
    // could not be made or loaded is a CNullSound.
    virtual DTL::CRefPtr<ISound> CreateSound(const std::string& fileName) = 0;
};

// The per-thread sound factories (a factory stores itself for its thread).
CThreadLocalRefPtr<ISoundFactory>& GetSoundFactoryHolder();

} // namespace Tamberlo

namespace Tamberlo {

class CDirectSound;
class CWaveOutputDirectSound;
class CWaveOutputOption;

// The sound kinds CreateByKind makes.
enum SOUND_KIND { SOUND_KIND_NULL = 0, SOUND_KIND_MIDI_MCI = 1, SOUND_KIND_MIDI_DM = 2,
                  SOUND_KIND_WAVE = 3, SOUND_KIND_WAVE_STATIC = 4, SOUND_KIND_WAVE_STREAM = 5 };

// The one object that makes sounds. The sound device and the wave output are made with the
// first wave sound and deleted with the last; sounds must be let go before the factory.
class CSoundFactory : public ISoundFactory {
public:
    CSoundFactory();
    ~CSoundFactory() override;
    CSoundFactory(const CSoundFactory&) = delete;
    CSoundFactory& operator=(const CSoundFactory&) = delete;

    // A wave sound (streaming or static), not loaded.
    virtual DTL::CRefPtr<ISound> CreateSound(const std::string& fileName, bool stream);
    // By extension ("mid" for MIDI, else wave), loaded; a CNullSound when that fails.
    DTL::CRefPtr<ISound> CreateSound(const std::string& fileName) override;
    virtual DTL::CRefPtr<ISound> CreateWaveSound();
    virtual DTL::CRefPtr<ISound> CreateMIDISound();
    virtual std::list<ISound*>& GetSoundList() { return m_sounds; }

    virtual void AddRefDirectSound();
    virtual void ReleaseDirectSound();
    virtual CDirectSound* GetDirectSound() { return m_directSound; }
    virtual void AddRefWaveOutput();
    virtual void ReleaseWaveOutput();
    virtual CWaveOutputDirectSound* GetWaveOutput() { return m_waveOutput; }
    int GetDirectSoundUseCount() const { return m_directSoundUses; }
    int GetWaveOutputUseCount() const { return m_waveOutputUses; }

    virtual void SetMIDIKind(int preferred, int fallback);
    virtual DTL::CRefPtr<CWaveOutputOption> GetOption() { return m_option; }
    virtual void SetOption(const DTL::CRefPtr<CWaveOutputOption>& option) { m_option = option; }
    virtual void SetDefaultStreamMode(bool stream) { m_defaultStreamMode = stream; }
    virtual bool GetDefaultStreamMode() { return m_defaultStreamMode; }

    // The counter of a factory sound calls this after deleting the sound.
    void OnSoundReleased(int kind, ISound* sound);

private:
    DTL::CRefPtr<ISound> CreateByKind(int kind);

    CDirectSound* m_directSound = nullptr;
    int m_directSoundUses = 0;
    CWaveOutputDirectSound* m_waveOutput = nullptr;
    int m_waveOutputUses = 0;
    std::list<ISound*> m_sounds;
    int m_preferredMIDIKind = SOUND_KIND_MIDI_DM;
    int m_fallbackMIDIKind = SOUND_KIND_MIDI_MCI;
    DTL::CRefPtr<CWaveOutputOption> m_option;
    bool m_defaultStreamMode = false;
};

} // namespace Tamberlo
