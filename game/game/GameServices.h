// The game-wide services a stage's world calls: sound effects, music, the chosen difficulty
// and the frame rate.
#pragma once

#include <string>

namespace ArcBolt::Game {

class IGameServices {
public:
    virtual ~IGameServices() = default;

    // evenIfPlaying false plays only an effect that is not playing already.
    virtual void PlaySe(const std::string& name, bool loop, bool evenIfPlaying) = 0;
    virtual bool IsSePlay(const std::string& name) = 0;
    virtual void StopSe(const std::string& name) = 0;
    // Every playing effect stops at the next frame step.
    virtual void StopAllSe() = 0;

    virtual void BgmOpen(const std::string& name) = 0;
    virtual void BgmPlay() = 0;
    virtual void BgmFadeIn(int frames) = 0;
    virtual void BgmFadeOut(int frames) = 0;
    virtual void BgmStop() = 0;
    // 1 while playing.
    virtual int BgmState() const = 0;

    // 0 "KANTAN", 1 "FUTSU", 2 "MUZUI".
    virtual int GetNanido() const = 0;
    virtual void SetFps(int fps) = 0;
};

} // namespace ArcBolt::Game
