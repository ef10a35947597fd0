/*
 * Forwards each command of the movie framework's sound-effect interface to the borrowed sound
 * cache with the same effect number. The one exception is volume, which goes through the game-wide
 * ApplySeVolume routine with the cache instead of calling the cache directly.
 */
#include "game/game/SoundEffectControl.h"

#include "engine/sound/SoundCache.h"
#include "game/game/SoundControl.h"

namespace ArcBolt::Game {

bool CSoundEffectControl::ApplySeVolume(int number) {
    return ArcBolt::Game::ApplySeVolume(m_cache, number);
}
void CSoundEffectControl::Stop(int number) {
    m_cache.Stop(number);
}
void CSoundEffectControl::Play(int number) {
    m_cache.Play(number);
}
void CSoundEffectControl::PlayIfStopped(int number) {
    m_cache.PlayIfStopped(number);
}
void CSoundEffectControl::PlayLoop(int number) {
    m_cache.PlayLoop(number);
}
void CSoundEffectControl::PlayLoopIfStopped(int number) {
    m_cache.PlayLoopIfStopped(number);
}
bool CSoundEffectControl::IsPlay(int number) {
    return m_cache.IsPlay(number);
}

} // namespace ArcBolt::Game
