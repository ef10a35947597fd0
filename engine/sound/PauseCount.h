// The counted pause of a sound on its buffer: Pause on a paused sound counts one more, Pause
// on a playing one halts it with a count of 1, Replay counts down and plays on at 0.
#pragma once

#include "engine/sound/SoundBuffer.h"

namespace Tamberlo {

class CPauseCount {
public:
    int Pause(ISoundBuffer& buffer) {
        if (m_count > 0) {
            ++m_count;
            return 0;
        }
        if (buffer.GetStatus() != SOUNDBUFFER_PLAYING) return 0;
        m_count = 1;
        return buffer.Stop();
    }
    int Replay(ISoundBuffer& buffer, bool loop) {
        if (m_count == 0) return 0;
        if (--m_count > 0) return 0;
        return buffer.Play(loop);
    }
    void Clear() { m_count = 0; }
    bool IsPaused() const { return m_count > 0; }

private:
    int m_count = 0;
};

} // namespace Tamberlo
