// The wave output on the sound device: buffers in its mixer, the primary format, and on
// activation of the game's window the focus and the restoring of static sounds.
#pragma once

#include "engine/base/WindowHookList.h"
#include "engine/sound/WaveOutput.h"

namespace Tamberlo {

class CDirectSound;

class CWaveOutputDirectSound : public IWaveOutput, public IWindowHook {
public:
    // Raises CRuntimeException for a null device.
    explicit CWaveOutputDirectSound(CDirectSound* device);
    ~CWaveOutputDirectSound() override;

    bool IsValid() override { return true; }
    DTL::CRefPtr<ISoundBuffer> CreateBuffer() override { return CreateDirectSoundBuffer(); }

    // rate index 0..3 (11025 × (index + 1) Hz), bits index 0..1 (8 or 16 bits): 0 set or
    // unchanged, 1 the level could not be raised, 2 the format was refused, 3 no device.
    virtual int SetPrimaryFormat(int rateIndex, int bitsIndex, bool stereo);
    // A secondary buffer on a ready device, else a null buffer.
    virtual DTL::CRefPtr<ISoundBuffer> CreateDirectSoundBuffer();

    LRESULT OnMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;

    CDirectSound* GetDevice() const { return m_device; }
    DTL::CRefPtr<ISoundBuffer> GetPrimaryBuffer() const { return m_primary; }
    int GetPrimaryFormatCode() const { return m_formatCode; }

private:
    void RestoreAll();

    CDirectSound* m_device;
    DTL::CRefPtr<ISoundBuffer> m_primary;
    int m_formatCode = -1;
};

} // namespace Tamberlo
