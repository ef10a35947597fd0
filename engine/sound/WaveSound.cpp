/*
 * Forwards each call to an inner static or streaming sound. Stop puts back the volume the inner
 * stop may reset, and SetStreamMode rebuilds the inner sound from the old one's state.
 */
#include "engine/sound/WaveSound.h"

#include "engine/sound/WaveStaticSound.h"
#include "engine/sound/WaveStreamSound.h"

namespace Tamberlo {

CWaveSound::CWaveSound(IWaveOutput* output)
    : m_inner(new CWaveStaticSound(output)), m_output(output) {}

int CWaveSound::Stop() {
    m_savedVolume = m_inner->GetVolume();
    m_inner->Stop();
    m_inner->SetVolume(m_savedVolume);
    return 0;
}

void CWaveSound::SetStreamMode(bool on) {
    if (on == m_streamMode) return;
    m_streamMode = on;
    const std::string name = m_inner->GetFileName();
    const bool loop = m_inner->IsLoopPlay();
    const int volume = m_inner->GetVolume();
    const bool playing = m_inner->IsPlay();
    // The state is read before Release clears the name; the loop flag is set before Load, and the
    // volume after any Play.
    m_inner->Release();
    if (on)
        m_inner = DTL::CRefPtr<IWaveSound>(new CWaveStreamSound(m_output));
    else
        m_inner = DTL::CRefPtr<IWaveSound>(new CWaveStaticSound(m_output));
    m_inner->SetLoopPlay(loop);
    m_inner->Load(name);
    if (playing) m_inner->Play();
    m_inner->SetVolume(volume);
}

} // namespace Tamberlo
