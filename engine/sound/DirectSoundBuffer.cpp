/*
 * Each buffer wraps one ring of the mixer. MakeRing builds it from a playable PCM format; every
 * call on a buffer without a ring returns 1, and a refusal by the ring returns 2. The primary
 * buffer never makes a ring and only records that Create succeeded and the format asked for.
 * Secondary buffers take their ring's capability flags from the output option, and Duplicate
 * copies one into a new ring.
 */
#include "engine/sound/DirectSoundBuffer.h"

#include "engine/sound/DirectSound.h"
#include "engine/sound/WaveOutputOption.h"

#include <cstring>

namespace Tamberlo {

CDirectSoundBuffer::~CDirectSoundBuffer() {
    DropRing();
}

int CDirectSoundBuffer::MakeRing(const WAVEFORMATEX& format, DWORD bytes,
                                 const Platform::SRingCaps& caps) {
    DropRing();
    // Fails when the device is missing, it has no mixer (creation failed), the format is not
    // playable PCM, or the size is under one block. DropRing already ran, so a failed call leaves
    // no ring.
    if (!m_device || !m_device->GetMixer() || !IsPlayablePcm(format) || bytes < format.nBlockAlign)
        return 1;
    Platform::SPcmFormat pcm{int(format.nSamplesPerSec), format.wBitsPerSample, format.nChannels};
    // Holding a shared reference keeps the mixer alive for as long as this ring is in it.
    m_mixer = m_device->GetMixer();
    m_ring = m_mixer->CreateRing(pcm, bytes, caps);
    m_format = format;
    // The stored record is plain PCM with no extra bytes, whatever the caller's record carried.
    m_format.cbSize = 0;
    return 0;
}

void CDirectSoundBuffer::DropRing() {
    // Resetting both afterwards makes a second call do nothing, as when the destructor follows an
    // explicit drop.
    if (m_ring && m_mixer) m_mixer->RemoveRing(m_ring);
    m_ring.reset();
    m_mixer.reset();
}

int CDirectSoundBuffer::GetStatus() {
    if (!m_ring) return SOUNDBUFFER_NONE;
    return m_ring->IsPlaying() ? SOUNDBUFFER_PLAYING : SOUNDBUFFER_STOPPED;
}

int CDirectSoundBuffer::SetFormat(const WAVEFORMATEX&) {
    return m_ring ? 2 : 1; // a secondary buffer keeps the format it was made with
}

int CDirectSoundBuffer::GetFormat(WAVEFORMATEX& format) {
    if (!m_ring) return 1;
    format = m_format;
    return 0;
}

int CDirectSoundBuffer::SetCurrentPosition(DWORD offset) {
    if (!m_ring) return 1;
    return m_ring->SetPlayCursor(offset) ? 0 : 2;
}

int CDirectSoundBuffer::GetCurrentPosition(DWORD& play, DWORD& write) {
    if (!m_ring) return 1;
    m_ring->GetCursors(play, write);
    return 0;
}

int CDirectSoundBuffer::SetVolume(LONG volume) {
    if (!m_ring) return 1;
    return m_ring->SetVolume(volume) ? 0 : 2;
}

int CDirectSoundBuffer::GetVolume(LONG& volume) {
    if (!m_ring) return 1;
    volume = m_ring->GetVolume();
    return 0;
}

int CDirectSoundBuffer::SetPan(LONG pan) {
    if (!m_ring) return 1;
    return m_ring->SetPan(pan) ? 0 : 2;
}

int CDirectSoundBuffer::GetPan(LONG& pan) {
    if (!m_ring) return 1;
    // Without the pan capability the ring's pan is not reported.
    if (!m_ring->GetCaps().pan) return 2;
    pan = m_ring->GetPan();
    return 0;
}

int CDirectSoundBuffer::SetFrequency(DWORD hertz) {
    if (!m_ring) return 1;
    // Rates above 200000 Hz are refused before the ring is asked, so int(hertz) cannot overflow.
    return hertz <= 200000 && m_ring->SetFrequency(int(hertz)) ? 0 : 2;
}

int CDirectSoundBuffer::GetFrequency(DWORD& hertz) {
    if (!m_ring) return 1;
    if (!m_ring->GetCaps().frequency) return 2;
    hertz = DWORD(m_ring->GetFrequency());
    return 0;
}

int CDirectSoundBuffer::Lock(DWORD offset, DWORD bytes, void** part1, DWORD* size1, void** part2,
                             DWORD* size2) {
    if (!m_ring) return 1;
    return m_ring->Lock(offset, bytes, part1, size1, part2, size2) ? 0 : 2;
}

int CDirectSoundBuffer::Unlock(void* part1, DWORD, void*, DWORD) {
    if (!m_ring) return 1;
    // A null first part means nothing was locked, so the ring is not unlocked. The sizes and the
    // second part are ignored.
    if (!part1) return 2;
    m_ring->Unlock();
    return 0;
}

int CDirectSoundBuffer::Play(bool loop) {
    if (!m_ring) return 1;
    m_ring->Play(loop);
    return 0;
}

int CDirectSoundBuffer::Stop() {
    if (!m_ring) return 1;
    m_ring->Stop();
    return 0;
}

int CDirectSoundBuffer::Restore() {
    return m_ring ? 0 : 1; // the mixer's buffers are never lost
}

int CDirectSoundPrimaryBuffer::Create(const WAVEFORMATEX&, DWORD, bool, CWaveOutputOption*) {
    // Only a ready device is needed; the format, size and option are ignored.
    if (!m_device || m_device->GetStatus() != CDirectSound::STATUS_READY) return 1;
    m_created = true;
    return 0;
}

int CDirectSoundPrimaryBuffer::GetStatus() {
    // With no ring, a created primary buffer can only report stopped.
    return m_created ? SOUNDBUFFER_STOPPED : SOUNDBUFFER_NONE;
}

int CDirectSoundPrimaryBuffer::SetFormat(const WAVEFORMATEX& format) {
    if (!m_created) return 1;
    // The format is checked and stored only; nothing is sent to the mixer.
    if (!IsPlayablePcm(format)) return 2;
    m_format = format;
    return 0;
}

int CDirectSoundPrimaryBuffer::GetFormat(WAVEFORMATEX& format) {
    if (!m_created) return 1;
    format = m_format;
    return 0;
}

int CDirectSoundSecondaryBuffer::Create(const WAVEFORMATEX& format, DWORD bytes, bool zeroFill,
                                        CWaveOutputOption* option) {
    Platform::SRingCaps caps;
    if (option) {
        caps.globalFocus = option->IsGlobalFocus();
        caps.pan = option->IsPanControl();
        caps.frequency = option->IsFrequencyControl();
    }
    (void)zeroFill; // a new ring always starts as silence
    return MakeRing(format, bytes, caps);
}

DTL::CRefPtr<ISoundBuffer> CDirectSoundSecondaryBuffer::Duplicate() {
    // A buffer without a ring, or a copy whose ring cannot be made, yields a null buffer, so the
    // caller always gets an object.
    if (!m_ring) return DTL::CRefPtr<ISoundBuffer>(new CNullSoundBuffer);
    auto* copy = new CDirectSoundSecondaryBuffer(m_device);
    DTL::CRefPtr<ISoundBuffer> result(copy);
    if (copy->MakeRing(m_format, m_ring->GetSize(), m_ring->GetCaps()) != 0)
        return DTL::CRefPtr<ISoundBuffer>(new CNullSoundBuffer);
    void* from = nullptr;
    void* to = nullptr;
    std::uint32_t n = 0, m = 0;
    // Locks the whole source with no second part. The copy then locks the n bytes that lock gave
    // and copies the m bytes it got, so a shorter lock on either side copies less.
    if (m_ring->Lock(0, m_ring->GetSize(), &from, &n, nullptr, nullptr)) {
        if (copy->m_ring->Lock(0, n, &to, &m, nullptr, nullptr)) {
            std::memcpy(to, from, m);
            copy->m_ring->Unlock();
        }
        m_ring->Unlock();
    }
    // Only the volume carries over; pan and frequency are not copied.
    copy->SetVolume(m_ring->GetVolume());
    return result;
}

} // namespace Tamberlo
