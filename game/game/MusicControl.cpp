/*
 * Adapts the music player to the keyframe sound commands: each command passes straight to the
 * player call of the same name with its argument, and the control keeps no state.
 */
#include "game/game/MusicControl.h"

#include "game/game/BgmPlayer.h"

namespace ArcBolt::Game {

void CMusicControl::Stop() {
    m_player.Stop();
}
void CMusicControl::Open(int track) {
    m_player.Open(track);
}
void CMusicControl::Play() {
    m_player.Play();
}
void CMusicControl::Pause() {
    m_player.Pause();
}
void CMusicControl::Replay() {
    m_player.Replay();
}
void CMusicControl::FadeOut(int frames) {
    m_player.FadeOut(frames);
}
void CMusicControl::FadeIn(int frames) {
    m_player.FadeIn(frames);
}

} // namespace ArcBolt::Game
