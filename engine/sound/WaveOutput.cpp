/*
 * Keeps the list of static wave sounds an output restores.
 */
#include "engine/sound/WaveOutput.h"

#include "engine/sound/Sound.h"

#include <algorithm>

namespace Tamberlo {

int IWaveOutput::AddSound(ISound* sound) {
    // Type 3 is SOUND_TYPE_WAVE_STATIC; streamed and MIDI sounds are refused.
    if (!sound || sound->GetType() != 3) return 1;
    m_sounds.push_back(sound);
    return 0;
}

int IWaveOutput::RemoveSound(ISound* sound) {
    auto it = std::find(m_sounds.begin(), m_sounds.end(), sound);
    if (it == m_sounds.end()) return 1;
    m_sounds.erase(it);
    return 0;
}

} // namespace Tamberlo
