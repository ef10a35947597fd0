// What keyframe sound commands act on: the music player and the sound effects, reached
// through the task context, and the name maps that symbol files look sound names up in.
#pragma once

#include "framework/definition/NameMap.h"

#include <string>

namespace Brim::Movie {

class IMusicControl {
public:
    virtual ~IMusicControl() = default;
    virtual void Stop() = 0;
    virtual void Open(int track) = 0;
    virtual void Play() = 0;
    virtual void Pause() = 0;
    virtual void Replay() = 0;
    virtual void FadeOut(int frames) = 0;
    virtual void FadeIn(int frames) = 0;
};

class ISoundEffectControl {
public:
    virtual ~ISoundEffectControl() = default;
    // Sets the effect volume on the number's sound; false when the number has no sound.
    virtual bool ApplySeVolume(int number) = 0;
    virtual void Stop(int number) = 0;
    virtual void Play(int number) = 0;
    virtual void PlayIfStopped(int number) = 0;
    virtual void PlayLoop(int number) = 0;
    virtual void PlayLoopIfStopped(int number) = 0;
    virtual bool IsPlay(int number) = 0;
};

// Sound-effect names to numbers, filled when the effect list is loaded and read by the symbol
// reader; music names to track numbers likewise.
CNameMap& GetSeNameMap();
CNameMap& GetBgmNameMap();

// The effect of the name at the effect volume, when it is not playing already; nothing when
// the volume could not be set (the name has no effect).
void PlaySeByNameIfStopped(ISoundEffectControl& effects, const std::string& name);

} // namespace Brim::Movie
