#include "game/game/SoundControl.h"

#include "engine/base/File.h"
#include "engine/sound/SoundCache.h"
#include "framework/movie/SoundControl.h"
#include "game/game/BgmPlayer.h"

namespace ArcBolt::Game {

namespace {

int g_musicVolume = -1500;
int g_seVolume = -1000;

} // namespace

int VolumeToLevel(int volume) {
    if (volume >= -4500) return (volume + 4500) * 90 / 4500 + 10;
    if (volume > -9000) return (10 * volume + 90000) / 4500;
    return 0;
}

int GetMusicVolume() {
    return g_musicVolume;
}
void SetMusicVolume(int volume) {
    g_musicVolume = volume;
}
int GetSeVolume() {
    return g_seVolume;
}
void SetSeVolume(int volume) {
    g_seVolume = volume;
}

Brim::Movie::CNameMap& GetBgmNameMap() {
    return Brim::Movie::GetBgmNameMap();
}
Brim::Movie::CNameMap& GetSeNameMap() {
    return Brim::Movie::GetSeNameMap();
}

bool LoadNameList(const std::string& fileName, Brim::Movie::CNameMap& map) {
    Tamberlo::CFile file;
    if (file.Read(fileName) != 0) return false;
    std::string line;
    for (int index = 0; file.ReadLine(line) == 0; ++index) map.Insert(line, index);
    return true;
}

void LoadSeList(Tamberlo::CSoundCache& player, const std::string& listFile,
                const std::string& nameFile) {
    player.LoadListFile(listFile, false);
    LoadNameList(nameFile, GetSeNameMap());
}

Tamberlo::DTL::CRefPtr<Tamberlo::ISound> GetSoundById(Tamberlo::CSoundCache& player, int id) {
    return player.Get(id);
}

bool ApplySeVolume(Tamberlo::CSoundCache& player, int id) {
    Tamberlo::DTL::CRefPtr<Tamberlo::ISound> sound = GetSoundById(player, id);
    if (sound.IsNull()) return false;
    sound->SetVolume(g_seVolume);
    return true;
}

namespace {

// The effect of the name at the effect volume, then the player's request of that kind; nothing
// when the name has no effect.
void PlaySe(const std::string& name, Tamberlo::CSoundCache& player,
            void (Tamberlo::CSoundCache::*request)(int)) {
    const int id = GetSeNameMap().Find(name);
    if (ApplySeVolume(player, id)) (player.*request)(id);
}

} // namespace

void PlaySeByName(const std::string& name, Tamberlo::CSoundCache& player) {
    PlaySe(name, player, &Tamberlo::CSoundCache::Play);
}

void PlaySeByNameIfStopped(const std::string& name, Tamberlo::CSoundCache& player) {
    PlaySe(name, player, &Tamberlo::CSoundCache::PlayIfStopped);
}

void PlaySeLoopByName(const std::string& name, Tamberlo::CSoundCache& player) {
    PlaySe(name, player, &Tamberlo::CSoundCache::PlayLoop);
}

void PlaySeLoopByNameIfStopped(const std::string& name, Tamberlo::CSoundCache& player) {
    PlaySe(name, player, &Tamberlo::CSoundCache::PlayLoopIfStopped);
}

void StopSeByName(const std::string& name, Tamberlo::CSoundCache& player) {
    player.Stop(GetSeNameMap().Find(name));
}

bool IsSePlayByName(const std::string& name, Tamberlo::CSoundCache& player) {
    return player.IsPlay(GetSeNameMap().Find(name));
}

void ScriptBgmPlay(CBgmPlayer& player, const std::string& name, int frames) {
    player.OpenByName(name);
    if (frames > 0)
        player.FadeIn(frames);
    else
        player.Play();
}

void ScriptBgmStop(CBgmPlayer& player, int frames) {
    if (frames <= 0)
        player.Stop();
    else if (player.GetState() == CBgmPlayer::STATE_PLAY)
        player.FadeOut(frames);
}

void ScriptSePlay(Tamberlo::CSoundCache& player, const std::string& name, bool loop,
                  bool evenIfPlaying) {
    if (loop)
        evenIfPlaying ? PlaySeLoopByName(name, player) : PlaySeLoopByNameIfStopped(name, player);
    else
        evenIfPlaying ? PlaySeByName(name, player) : PlaySeByNameIfStopped(name, player);
}

} // namespace ArcBolt::Game
