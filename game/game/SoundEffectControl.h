// The sound-effect cache as the keyframe sound commands' effect control.
#pragma once

#include "framework/movie/SoundControl.h"

namespace Tamberlo {
class CSoundCache;
}

namespace ArcBolt::Game {

class CSoundEffectControl : public Brim::Movie::ISoundEffectControl {
public:
    // The cache is not owned and outlives the control.
    explicit CSoundEffectControl(Tamberlo::CSoundCache& cache) : m_cache(cache) {}

    // At the game's effect volume.
    bool ApplySeVolume(int number) override;
    void Stop(int number) override;
    void Play(int number) override;
    void PlayIfStopped(int number) override;
    void PlayLoop(int number) override;
    void PlayLoopIfStopped(int number) override;
    bool IsPlay(int number) override;

private:
    Tamberlo::CSoundCache& m_cache;
};

} // namespace ArcBolt::Game
