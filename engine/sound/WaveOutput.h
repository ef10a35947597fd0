// The wave output the wave sounds are made on: it makes their buffers, holds the option, and
// keeps the static sounds so that they can be restored.
#pragma once

#include "engine/base/RefPtr.h"
#include "engine/sound/SoundBuffer.h"
#include "engine/sound/WaveOutputOption.h"

#include <list>

namespace Tamberlo {

class ISound;

class IWaveOutput {
public:
    IWaveOutput() : m_option(new CWaveOutputOption) {}
    virtual ~IWaveOutput() = default;

    virtual bool IsValid() = 0;
    // A buffer object not made yet (Create makes it).
    virtual DTL::CRefPtr<ISoundBuffer> CreateBuffer() = 0;
    virtual DTL::CRefPtr<CWaveOutputOption> GetOption() { return m_option; }
    virtual void SetOption(const DTL::CRefPtr<CWaveOutputOption>& option) { m_option = option; }
    virtual std::list<ISound*>& GetSoundList() { return m_sounds; }
    // Keeps a static sound (type 3): 0; any other sound, 1.
    virtual int AddSound(ISound* sound);
    // 0 when the sound was in the list, 1 when not.
    virtual int RemoveSound(ISound* sound);

private:
    std::list<ISound*> m_sounds;
    DTL::CRefPtr<CWaveOutputOption> m_option;
};

} // namespace Tamberlo
