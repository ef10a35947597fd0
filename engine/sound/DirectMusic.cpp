/*
 * Checks at construction whether a MIDI synthesizer exists and keeps the reason when it does not.
 * It also keeps the registered MIDI sounds in a list, so that each master volume change reaches
 * every one of them.
 */
#include "engine/sound/DirectMusic.h"

#include "engine/base/DebugLog.h"
#include "engine/sound/MIDIOutputDM.h"
#include "platform/MidiSynth.h"

#include <algorithm>

namespace Tamberlo {

CDirectMusic::CDirectMusic(CDirectSound* device) : m_device(device) {
    if (!Platform::CMidiSynth::IsAvailable(&m_reason)) {
        m_status = STATUS_NO_SYNTH;
        CDebugLog::Print("CDirectMusic::CDirectMusic MIDIが鳴らせない: %s", m_reason.c_str());
    }
}

void CDirectMusic::SetMasterVolume(int volume) {
    // Clamped to -10000..0: 500 becomes 0 and -20000 becomes -10000.
    m_volume = std::clamp(volume, -10000, 0);
    for (CMIDIOutputDM* sound : m_sounds) sound->ApplyVolume(m_volume);
}

void CDirectMusic::Register(CMIDIOutputDM* sound) {
    m_sounds.push_back(sound);
    // A new sound takes the current master volume at once instead of waiting for the next change.
    sound->ApplyVolume(m_volume);
}

void CDirectMusic::Unregister(CMIDIOutputDM* sound) {
    m_sounds.remove(sound);
}

} // namespace Tamberlo
