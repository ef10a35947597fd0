/*
 * Drives one ISound through a small state machine. Open swaps the sound, the transport calls set
 * the state and forward to the sound, and OnFrame steps the fader during fades. A fade-out ends in
 * Stop and a fade-in ends in play. Each call sets the state even when there is no sound.
 */
#include "game/game/BgmPlayer.h"

#include "game/game/BgmList.h"
#include "game/game/SoundControl.h"

namespace ArcBolt::Game {

CBgmPlayer::CBgmPlayer(CBgmList* list) : m_list(list) {}

void CBgmPlayer::Open(int track) {
    if (m_state != STATE_STOP) Stop();
    // Without a list the sound is null, and from then on calls change only the state.
    m_sound = m_list ? m_list->GetSound(track) : Tamberlo::DTL::CRefPtr<Tamberlo::ISound>();
    if (HasSound()) {
        m_sound->SetVolume(GetMusicVolume());
        m_sound->SetLoopPlay(true);
    }
    m_track = track;
}

void CBgmPlayer::OpenByName(const std::string& name) {
    Open(m_list ? m_list->GetNameMap().Find(name) : -1);
}

void CBgmPlayer::Play() {
    m_state = STATE_PLAY;
    if (!HasSound()) return;
    // The master volume is applied again, so a level left by an interrupted fade does not carry
    // over.
    m_sound->SetVolume(GetMusicVolume());
    m_sound->Play();
}

void CBgmPlayer::Replay() {
    m_state = STATE_PLAY;
    if (!HasSound()) return;
    m_sound->SetVolume(GetMusicVolume());
    m_sound->Replay();
}

void CBgmPlayer::Pause() {
    m_state = STATE_PAUSE;
    if (HasSound()) m_sound->Pause();
}

void CBgmPlayer::Stop() {
    m_state = STATE_STOP;
    if (HasSound()) m_sound->Stop();
    m_track = -1;
}

void CBgmPlayer::FadeIn(int frames) {
    // The fader counts in levels from 0 up to the master volume's level, and OnFrame turns each
    // step back into a volume.
    m_fader.Init(0, VolumeToLevel(GetMusicVolume()), frames);
    if (HasSound()) {
        m_sound->SetVolume(-10000);
        m_sound->Play();
    }
    m_state = STATE_FADE_IN;
}

void CBgmPlayer::FadeOut(int frames) {
    m_fader.Init(VolumeToLevel(GetMusicVolume()), 0, frames);
    if (HasSound()) m_sound->SetVolume(GetMusicVolume());
    m_state = STATE_FADE_OUT;
}

void CBgmPlayer::SetVolume(int volume) {
    if (m_state != STATE_STOP && HasSound()) m_sound->SetVolume(volume);
    SetMusicVolume(volume);
}

void CBgmPlayer::OnFrame() {
    if (m_state != STATE_FADE_OUT && m_state != STATE_FADE_IN) return;
    // Inc runs before the volume is set, so the first fade frame already plays one step in.
    m_fader.Inc();
    if (HasSound()) m_sound->SetVolume(LevelToVolume(m_fader.Get()));
    if (!m_fader.IsEnd()) return;
    // A finished fade-out also resets the track to -1.
    if (m_state == STATE_FADE_OUT)
        Stop();
    else
        m_state = STATE_PLAY;
}

} // namespace ArcBolt::Game
