/*
 * Runs wave output on a sound device. It makes secondary buffers and sets the primary buffer's
 * format. It restores the kept static sounds after a format change and when the application is
 * activated again.
 */
#include "engine/sound/WaveOutputDirectSound.h"

#include "engine/base/AppManager.h"
#include "engine/base/Exception.h"
#include "engine/sound/DirectSound.h"
#include "engine/sound/DirectSoundBuffer.h"
#include "engine/sound/WaveSound.h"

#include <vector>

namespace Tamberlo {

CWaveOutputDirectSound::CWaveOutputDirectSound(CDirectSound* device) : m_device(device) {
    if (!device)
        throw DTL::CRuntimeException(
            "引数がNULLなのでCWaveOutputDirectSoundのコンストラクトが出来ません");
    m_primary = DTL::CRefPtr<ISoundBuffer>(new CDirectSoundPrimaryBuffer(device));
    // Hooked so OnMessage hears activation; the destructor unhooks before the output goes.
    CAppManager::Hook(this);
}

CWaveOutputDirectSound::~CWaveOutputDirectSound() {
    CAppManager::Unhook(this);
}

int CWaveOutputDirectSound::SetPrimaryFormat(int rateIndex, int bitsIndex, bool stereo) {
    // Example: rateIndex 1, bitsIndex 1, stereo gives code 7, and 22050 Hz, 16 bits, 2 channels,
    // block 4, 88200 bytes a second; an unchanged code returns 0 without touching the device.
    const int code = rateIndex * 4 + bitsIndex * 2 + (stereo ? 1 : 0);
    if (code == m_formatCode) return 0;
    if (m_device->GetStatus() != CDirectSound::STATUS_READY) return 3;
    if (m_device->SetCooperativeLevel(2) != 0) return 1;
    // While m_formatCode is -1 no format was set, so the primary buffer is made first.
    if (m_formatCode == -1) m_primary->Create(WAVEFORMATEX{}, 0, false, nullptr);
    WAVEFORMATEX f{};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = stereo ? 2 : 1;
    f.nSamplesPerSec = DWORD(rateIndex + 1) * 11025;
    f.wBitsPerSample = WORD(bitsIndex * 8 + 8);
    f.nBlockAlign = WORD(f.nChannels * f.wBitsPerSample / 8);
    f.nAvgBytesPerSec = f.nSamplesPerSec * f.nBlockAlign;
    if (m_primary->SetFormat(f) != 0) return 2;
    m_formatCode = code;
    RestoreAll();
    return 0;
}

DTL::CRefPtr<ISoundBuffer> CWaveOutputDirectSound::CreateDirectSoundBuffer() {
    if (m_device->GetStatus() == CDirectSound::STATUS_READY)
        return DTL::CRefPtr<ISoundBuffer>(new CDirectSoundSecondaryBuffer(m_device));
    // Without a ready device the buffer is a null one that answers -1.
    return DTL::CRefPtr<ISoundBuffer>(new CNullSoundBuffer);
}

LRESULT CWaveOutputDirectSound::OnMessage(HWND, UINT message, WPARAM wParam, LPARAM) {
    if (message != WM_ACTIVATEAPP) return 0;
    if (m_device->GetMixer()) m_device->GetMixer()->SetFocus(wParam != 0);
    // Only activation (nonzero wParam) restores; deactivation just takes the mixer's focus away.
    if (wParam != 0) RestoreAll();
    return 0;
}

void CWaveOutputDirectSound::RestoreAll() {
    // A restore may reload a sound; walk a copy so the list can change meanwhile.
    std::vector<ISound*> sounds(GetSoundList().begin(), GetSoundList().end());
    for (ISound* s : sounds) static_cast<IWaveSound*>(s)->Restore();
}

} // namespace Tamberlo
