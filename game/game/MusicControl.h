// The music player as the keyframe sound commands' music control.
#pragma once

#include "framework/movie/SoundControl.h"

namespace ArcBolt::Game {

class CBgmPlayer;

class CMusicControl : public Brim::Movie::IMusicControl {
public:
    // The player is not owned and outlives the control.
    explicit CMusicControl(CBgmPlayer& player) : m_player(player) {}

    void Stop() override;
    void Open(int track) override;
    void Play() override;
    void Pause() override;
    void Replay() override;
    void FadeOut(int frames) override;
    void FadeIn(int frames) override;

private:
    CBgmPlayer& m_player;
};

} // namespace ArcBolt::Game
