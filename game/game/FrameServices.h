// The game frame's sound, music, difficulty and frame rate as the stage world's services.
#pragma once

#include "game/game/GameServices.h"

namespace ArcBolt::Game {

class CGameFrame;

class CFrameServices : public IGameServices {
public:
    // The frame is not owned and outlives the services; what it lacks (no music player, no
    // frame timer yet) is skipped.
    explicit CFrameServices(CGameFrame& frame) : m_frame(frame) {}

    void PlaySe(const std::string& name, bool loop, bool evenIfPlaying) override;
    bool IsSePlay(const std::string& name) override;
    void StopSe(const std::string& name) override;
    void StopAllSe() override;

    void BgmOpen(const std::string& name) override;
    void BgmPlay() override;
    void BgmFadeIn(int frames) override;
    void BgmFadeOut(int frames) override;
    void BgmStop() override;
    int BgmState() const override;

    // The save data's difficulty.
    int GetNanido() const override;
    // Below 0 counts as 0 (the pacing off).
    void SetFps(int fps) override;

private:
    CGameFrame& m_frame;
};

} // namespace ArcBolt::Game
