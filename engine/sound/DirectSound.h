// The sound device of the game: the software mixer, opened on the SDL audio device or, in
// pull mode, rendered by whoever asks (tests, machines without sound).
#pragma once

#include "platform/AudioMixer.h"

#include <memory>

namespace Tamberlo {

class CDirectSound {
public:
    // Status values.
    enum { STATUS_READY = 0, STATUS_CREATE_FAILED = 1, STATUS_INIT_FAILED = 2,
           STATUS_LEVEL_FAILED = 3 };

    CDirectSound();
    virtual ~CDirectSound();
    CDirectSound(const CDirectSound&) = delete;
    CDirectSound& operator=(const CDirectSound&) = delete;

    // 1 normal, 2 priority: 0 set, 1 the device is not ready, 2 an unknown level.
    int SetCooperativeLevel(int level);
    int GetStatus() const { return m_status; }
    int GetCooperativeLevel() const { return m_level; }
    // The mixer the buffers play in; null when the device could not be made.
    const std::shared_ptr<Platform::CAudioMixer>& GetMixer() const { return m_mixer; }

private:
    std::shared_ptr<Platform::CAudioMixer> m_mixer;
    int m_status = STATUS_READY;
    int m_level = 0;
};

// Whether a sound device can be made: in pull mode always, else when the SDL audio device
// opens (tried once per process).
bool IsDirectSoundAvailable();

} // namespace Tamberlo
