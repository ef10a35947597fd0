/*
 * Forwards each service call to the frame's sound effects, music player, save data or frame timer.
 * The music calls and SetFps check for a null pointer first and do nothing without one.
 */
#include "game/game/FrameServices.h"

#include "engine/base/FrameTimer.h"
#include "game/game/BgmPlayer.h"
#include "game/game/GameFrame.h"
#include "game/game/SoundControl.h"

#include <algorithm>

namespace ArcBolt::Game {

void CFrameServices::PlaySe(const std::string& name, bool loop, bool evenIfPlaying) {
    // The effects come back as a reference, so these calls need no null check.
    ScriptSePlay(m_frame.GetSoundEffects(), name, loop, evenIfPlaying);
}

bool CFrameServices::IsSePlay(const std::string& name) {
    return IsSePlayByName(name, m_frame.GetSoundEffects());
}

void CFrameServices::StopSe(const std::string& name) {
    StopSeByName(name, m_frame.GetSoundEffects());
}

void CFrameServices::StopAllSe() { m_frame.GetSoundEffects().RequestStopAll(); }

void CFrameServices::BgmOpen(const std::string& name) {
    if (CBgmPlayer* player = m_frame.GetBgmPlayer()) player->OpenByName(name);
}

void CFrameServices::BgmPlay() {
    if (CBgmPlayer* player = m_frame.GetBgmPlayer()) player->Play();
}

void CFrameServices::BgmFadeIn(int frames) {
    if (CBgmPlayer* player = m_frame.GetBgmPlayer()) player->FadeIn(frames);
}

void CFrameServices::BgmFadeOut(int frames) {
    if (CBgmPlayer* player = m_frame.GetBgmPlayer()) player->FadeOut(frames);
}

void CFrameServices::BgmStop() {
    if (CBgmPlayer* player = m_frame.GetBgmPlayer()) player->Stop();
}

int CFrameServices::BgmState() const {
    CBgmPlayer* player = m_frame.GetBgmPlayer();
    // 0 is CBgmPlayer::STATE_STOP, so a missing player reads as stopped.
    return player ? player->GetState() : 0;
}

// Read from the save data on each call, so a change of difficulty shows at once.
int CFrameServices::GetNanido() const { return m_frame.GetSaveData().difficulty; }

void CFrameServices::SetFps(int fps) {
    if (Tamberlo::CFrameTimer* timer = m_frame.GetFrameTimer())
        timer->SetFPS(static_cast<DWORD>(std::max(fps, 0)));
}

} // namespace ArcBolt::Game
