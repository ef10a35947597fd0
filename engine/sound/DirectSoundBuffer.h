// The device's buffers: the base that drives one ring of the mixer, the primary buffer (the
// device's own format) and the secondary buffers that hold sound data.
#pragma once

#include "engine/sound/SoundBuffer.h"
#include "platform/AudioMixer.h"

#include <memory>

namespace Tamberlo {

class CDirectSound;

class CDirectSoundBuffer : public ISoundBuffer {
public:
    explicit CDirectSoundBuffer(CDirectSound* device) : m_device(device) {}
    ~CDirectSoundBuffer() override;

    bool IsValid() override { return true; }
    int GetStatus() override;
    int SetFormat(const WAVEFORMATEX& format) override;
    int GetFormat(WAVEFORMATEX& format) override;
    int SetCurrentPosition(DWORD offset) override;
    int GetCurrentPosition(DWORD& play, DWORD& write) override;
    int SetVolume(LONG volume) override;
    int GetVolume(LONG& volume) override;
    int SetPan(LONG pan) override;
    int GetPan(LONG& pan) override;
    int SetFrequency(DWORD hertz) override;
    int GetFrequency(DWORD& hertz) override;
    int Lock(DWORD offset, DWORD bytes, void** part1, DWORD* size1, void** part2,
             DWORD* size2) override;
    int Unlock(void* part1, DWORD size1, void* part2, DWORD size2) override;
    int Play(bool loop) override;
    int Stop() override;
    int Restore() override;

    CDirectSound* GetDevice() const { return m_device; }
    const std::shared_ptr<Platform::CAudioRing>& GetRing() const { return m_ring; }

protected:
    // Puts a ring of the format into the device's mixer: 0, or 1 when it cannot be made.
    int MakeRing(const WAVEFORMATEX& format, DWORD bytes, const Platform::SRingCaps& caps);
    void DropRing();

    CDirectSound* m_device;
    // The mixer the ring plays in, kept so the ring can always leave it.
    std::shared_ptr<Platform::CAudioMixer> m_mixer;
    std::shared_ptr<Platform::CAudioRing> m_ring;
    WAVEFORMATEX m_format{};
};

// The primary buffer: it holds the format the device is asked for and no data (the mixer
// always renders 44100-Hz 16-bit stereo and converts every buffer to it).
class CDirectSoundPrimaryBuffer : public CDirectSoundBuffer {
public:
    using CDirectSoundBuffer::CDirectSoundBuffer;
    int Create(const WAVEFORMATEX& format, DWORD bytes, bool zeroFill,
               CWaveOutputOption* option) override;
    DTL::CRefPtr<ISoundBuffer> Duplicate() override { return {}; }
    int GetStatus() override;
    int SetFormat(const WAVEFORMATEX& format) override;
    int GetFormat(WAVEFORMATEX& format) override;

private:
    bool m_created = false;
};

class CDirectSoundSecondaryBuffer : public CDirectSoundBuffer {
public:
    using CDirectSoundBuffer::CDirectSoundBuffer;
    int Create(const WAVEFORMATEX& format, DWORD bytes, bool zeroFill,
               CWaveOutputOption* option) override;
    // A new buffer with a copy of this one's format and data.
    DTL::CRefPtr<ISoundBuffer> Duplicate() override;
};

} // namespace Tamberlo
