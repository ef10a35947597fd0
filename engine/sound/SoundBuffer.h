// A sound buffer behind a small interface with uniform result codes, and the null buffer that
// stands in where no real one can exist. Codes: 0 done, 1 no buffer made, 2 the device refused;
// the null buffer answers -1 to everything.
#pragma once

#include "engine/base/RefPtr.h"
#include "engine/sound/WaveFormat.h"

namespace Tamberlo {

class CWaveOutputOption;

// GetStatus values.
enum ESoundBufferStatus { SOUNDBUFFER_NONE = 0, SOUNDBUFFER_LOST = 1, SOUNDBUFFER_STOPPED = 2,
                          SOUNDBUFFER_PLAYING = 3 };

class ISoundBuffer {
public:
    virtual ~ISoundBuffer() = default;
    virtual bool IsValid() = 0;
    // Makes the buffer: format, size in bytes, whether to fill it with silence, and the
    // option whose flags it is made with (may be null).
    virtual int Create(const WAVEFORMATEX& format, DWORD bytes, bool zeroFill,
                       CWaveOutputOption* option) = 0;
    virtual DTL::CRefPtr<ISoundBuffer> Duplicate() = 0;
    virtual int GetStatus() = 0;
    virtual int SetFormat(const WAVEFORMATEX& format) = 0;
    virtual int GetFormat(WAVEFORMATEX& format) = 0;
    virtual int SetCurrentPosition(DWORD offset) = 0;
    virtual int GetCurrentPosition(DWORD& play, DWORD& write) = 0;
    virtual int SetVolume(LONG volume) = 0;
    virtual int GetVolume(LONG& volume) = 0;
    virtual int SetPan(LONG pan) = 0;
    virtual int GetPan(LONG& pan) = 0;
    virtual int SetFrequency(DWORD hertz) = 0;
    virtual int GetFrequency(DWORD& hertz) = 0;
    virtual int Lock(DWORD offset, DWORD bytes, void** part1, DWORD* size1, void** part2,
                     DWORD* size2) = 0;
    virtual int Unlock(void* part1, DWORD size1, void* part2, DWORD size2) = 0;
    // Play answers 2 for a lost buffer and 3 for any other refusal.
    virtual int Play(bool loop) = 0;
    virtual int Stop() = 0;
    virtual int Restore() = 0;
};

class CNullSoundBuffer : public ISoundBuffer {
public:
    bool IsValid() override { return false; }
    int Create(const WAVEFORMATEX&, DWORD, bool, CWaveOutputOption*) override { return -1; }
    DTL::CRefPtr<ISoundBuffer> Duplicate() override {
        return DTL::CRefPtr<ISoundBuffer>(new CNullSoundBuffer);
    }
    int GetStatus() override { return -1; }
    int SetFormat(const WAVEFORMATEX&) override { return -1; }
    int GetFormat(WAVEFORMATEX&) override { return -1; }
    int SetCurrentPosition(DWORD) override { return -1; }
    int GetCurrentPosition(DWORD&, DWORD&) override { return -1; }
    int SetVolume(LONG) override { return -1; }
    int GetVolume(LONG&) override { return -1; }
    int SetPan(LONG) override { return -1; }
    int GetPan(LONG&) override { return -1; }
    int SetFrequency(DWORD) override { return -1; }
    int GetFrequency(DWORD&) override { return -1; }
    int Lock(DWORD, DWORD, void**, DWORD*, void**, DWORD*) override { return -1; }
    int Unlock(void*, DWORD, void*, DWORD) override { return -1; }
    int Play(bool) override { return -1; }
    int Stop() override { return -1; }
    int Restore() override { return -1; }
};

} // namespace Tamberlo
