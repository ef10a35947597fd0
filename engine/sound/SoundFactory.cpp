/*
 * Makes the game's sounds and counts the uses of the shared objects they run on. Each sound from
 * CreateByKind gets a counter that deletes it and then calls OnSoundReleased, which drops it from
 * the live list and gives back its uses. The device is made with its first use and deleted with
 * its last. The wave output works the same way and takes a device use of its own. Sounds that
 * cannot be made come back as CNullSound.
 */
#include "engine/sound/SoundFactory.h"

namespace Tamberlo {

CThreadLocalRefPtr<ISoundFactory>& GetSoundFactoryHolder() {
    static CThreadLocalRefPtr<ISoundFactory> holder;
    return holder;
}

} // namespace Tamberlo

#include "engine/base/DebugLog.h"
#include "engine/base/File.h"
#include "engine/sound/DirectMusic.h"
#include "engine/sound/DirectSound.h"
#include "engine/sound/MIDIOutputDM.h"
#include "engine/sound/NullSound.h"
#include "engine/sound/WaveOutputDirectSound.h"
#include "engine/sound/WaveSound.h"
#include "platform/MidiSynth.h"

#include <algorithm>
#include <mutex>

namespace Tamberlo {

namespace {

// The counter of a factory sound: deletes the sound, then tells the factory.
class CSoundReleaseCount final : public DTL::CRefCount {
public:
    CSoundReleaseCount(ISound* sound, CSoundFactory* factory, int kind)
        : CRefCount(sound), m_factory(factory), m_kind(kind) {}
    // The sound is deleted before the factory hears of it, so its destructor still finds the wave
    // output and device; the pointer passed on is only compared.
    void DestroyTarget() override {
        auto* sound = static_cast<ISound*>(m_target);
        delete sound;
        m_factory->OnSoundReleased(m_kind, sound);
    }

private:
    CSoundFactory* m_factory;
    int m_kind;
};

DTL::CRefPtr<ISound> NewNullSound() {
    return DTL::CRefPtr<ISound>(new CNullSound);
}

// There is no MIDI device sequencer here; MIDI plays on our own synthesizer, when it has a
// SoundFont (the sink hears once why it cannot).
bool IsMCIMIDIAvailable() {
    return false;
}
bool IsDirectMusicAvailable() {
    // Without a sound device nothing sounds, and the device's own line says so.
    if (!IsDirectSoundAvailable()) return false;
    // Only the first caller's reason is logged, once for the process; later failures answer false
    // silently.
    std::string why;
    if (Platform::CMidiSynth::IsAvailable(&why)) return true;
    static std::once_flag once;
    std::call_once(once,
                   [&] { CDebugLog::Print("CSoundFactory MIDIが鳴らせない: %s", why.c_str()); });
    return false;
}

} // namespace

CSoundFactory::CSoundFactory() : m_option(new CWaveOutputOption) {}

// The MIDI player and wave output were made on the device, so the device goes last.
CSoundFactory::~CSoundFactory() {
    m_option.Release();
    m_sounds.clear();
    delete m_directMusic;
    delete m_waveOutput;
    delete m_directSound;
}

DTL::CRefPtr<ISound> CSoundFactory::CreateSound(const std::string&, bool stream) {
    return CreateByKind(stream ? SOUND_KIND_WAVE_STREAM : SOUND_KIND_WAVE_STATIC);
}

DTL::CRefPtr<ISound> CSoundFactory::CreateSound(const std::string& fileName) {
    std::string ext = CFile::GetSuffix(fileName);
    CFile::ToLower(ext);
    DTL::CRefPtr<ISound> sound = ext == "mid" ? CreateMIDISound() : CreateWaveSound();
    // The dropped sound's counter gives back the uses it took.
    if (sound->Load(fileName) != 0) return NewNullSound();
    return sound;
}

DTL::CRefPtr<ISound> CSoundFactory::CreateWaveSound() {
    return CreateByKind(SOUND_KIND_WAVE);
}

DTL::CRefPtr<ISound> CSoundFactory::CreateMIDISound() {
    DTL::CRefPtr<ISound> sound = CreateByKind(m_preferredMIDIKind);
    // With the defaults the fallback is MCI, which is never available here, so MIDI without the
    // synthesizer becomes a CNullSound.
    if (sound->GetType() == SOUND_TYPE_NULL) sound = CreateByKind(m_fallbackMIDIKind);
    return sound;
}

void CSoundFactory::AddRefDirectSound() {
    // The first use takes the count from 0 to 1 and makes the device; later uses only count.
    if (m_directSoundUses++ == 0) m_directSound = new CDirectSound;
}

void CSoundFactory::ReleaseDirectSound() {
    if (m_directSoundUses == 0) return;
    if (--m_directSoundUses == 0) {
        delete m_directSound;
        m_directSound = nullptr;
    }
}

void CSoundFactory::AddRefWaveOutput() {
    AddRefDirectSound();
    // The device use comes first so the output is built on a live device; ReleaseWaveOutput gives
    // it back after deleting the output.
    if (m_waveOutputUses++ == 0) m_waveOutput = new CWaveOutputDirectSound(m_directSound);
}

void CSoundFactory::ReleaseWaveOutput() {
    if (m_waveOutputUses == 0) return;
    if (--m_waveOutputUses == 0) {
        delete m_waveOutput;
        m_waveOutput = nullptr;
    }
    ReleaseDirectSound();
}

void CSoundFactory::SetMIDIKind(int preferred, int fallback) {
    m_preferredMIDIKind = preferred;
    m_fallbackMIDIKind = fallback;
}

DTL::CRefPtr<ISound> CSoundFactory::CreateByKind(int kind) {
    ISound* sound = nullptr;
    switch (kind) {
    case SOUND_KIND_NULL:
        sound = new CNullSound;
        break;
    case SOUND_KIND_MIDI_MCI:
        if (!IsMCIMIDIAvailable()) return NewNullSound();
        break;
    case SOUND_KIND_MIDI_DM:
        if (!IsDirectMusicAvailable()) return NewNullSound();
        AddRefWaveOutput();
        // Each new sound sets the factory's current option on the shared output.
        m_waveOutput->SetOption(GetOption());
        if (m_directMusicUses++ == 0) m_directMusic = new CDirectMusic(m_directSound);
        sound = new CMIDIOutputDM(m_directMusic, m_waveOutput);
        break;
    case SOUND_KIND_WAVE:
    case SOUND_KIND_WAVE_STATIC:
    case SOUND_KIND_WAVE_STREAM: {
        if (!IsDirectSoundAvailable()) return NewNullSound();
        AddRefWaveOutput();
        m_waveOutput->SetOption(GetOption());
        auto* wave = new CWaveSound(m_waveOutput);
        // A plain wave sound takes the factory default; the static and streaming kinds force false
        // and true.
        wave->SetStreamMode(kind == SOUND_KIND_WAVE ? m_defaultStreamMode
                                                    : kind == SOUND_KIND_WAVE_STREAM);
        sound = wave;
        break;
    }
    default:
        return NewNullSound();
    }
    if (!sound) return NewNullSound();
    DTL::CRefPtr<ISound> held;
    // The counter ties the sound's last release to OnSoundReleased with its kind.
    held.Reset(sound, true, 1, false, new CSoundReleaseCount(sound, this, kind));
    m_sounds.push_back(sound);
    return held;
}

void CSoundFactory::OnSoundReleased(int kind, ISound* sound) {
    auto it = std::find(m_sounds.begin(), m_sounds.end(), sound);
    if (it == m_sounds.end()) return;
    m_sounds.erase(it);
    // Mirrors CreateByKind: a MIDI sound gives back a player use and a wave output use, the three
    // wave kinds a wave output use, the null kind nothing.
    if (kind == SOUND_KIND_MIDI_DM) {
        if (m_directMusicUses > 0 && --m_directMusicUses == 0) {
            delete m_directMusic;
            m_directMusic = nullptr;
        }
        ReleaseWaveOutput();
    } else if (kind >= SOUND_KIND_WAVE) {
        ReleaseWaveOutput();
    }
}

} // namespace Tamberlo
