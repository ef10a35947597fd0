// The game's side of sound: volume levels, the master music and effect volumes, name lists,
// sound effects played by name and the scripts' music and effect requests. Keyframe sound
// commands reach the music player and the effects through CMusicControl and
// CSoundEffectControl.
#pragma once

#include "engine/base/RefPtr.h"
#include "engine/sound/Sound.h"
#include "framework/definition/NameMap.h"
#include "game/game/Settings.h"

#include <string>

namespace Tamberlo {
class CSoundCache;
}

namespace ArcBolt::Game {

class CBgmList;
class CBgmPlayer;

// A volume in hundredths of a decibel as a settings level (0 to 100); LevelToVolume, the other
// way, is in Settings.h.
int VolumeToLevel(int volume);

// The master music volume (set through CBgmPlayer::SetVolume) and the effect volume.
int GetMusicVolume();
void SetMusicVolume(int volume);
int GetSeVolume();
void SetSeVolume(int volume);

// The process-wide name maps the symbol files resolve music and effect names with (the
// keyframe sound layer's own maps).
Brim::Movie::CNameMap& GetBgmNameMap();
Brim::Movie::CNameMap& GetSeNameMap();

// Reads one name a line into the map (id = line index, empty lines counted, the first of a
// repeated name kept). A file that cannot be read adds nothing: false, with the list reader's
// answer (CListFile::Open: one saved as UTF-16 is not read) in readFailure when given (0 there
// for a file read).
bool LoadNameList(const std::string& fileName, Brim::Movie::CNameMap& map,
                  int* readFailure = nullptr);
// Names a list file that the config index gives for id ("BGM", "BGM_ID", "SE", "SE_ID") and
// that could not be read (readFailure: CListFile::Open's answer, 0 when it was read), once per
// file, id and reason: "<file> (config id "<id>"): cannot be read (<why>), so no ... plays".
// An id without a file (not in the index) names none.
void ReportUnreadableList(const std::string& id, const std::string& file, int readFailure);
// Holds a list file's entries against the lines of its name list, which pair by position:
// when their numbers differ, the first entry or name left without a partner is reported once,
// with its file and line. Empty lines at the end of the name list name nothing; a file that
// cannot be read is left to its loader.
void CheckListPairing(const std::string& listFile, const std::string& nameFile);
// The player's list file (unnumbered), then the effect name map; each named when it cannot
// be read, as the config's "SE" and "SE_ID".
void LoadSeList(Tamberlo::CSoundCache& player, const std::string& listFile,
                const std::string& nameFile);
// The start-up's lists from the config index: the music list file ("BGM"), its name map and
// the process-wide music names ("BGM_ID"), then the effects (LoadSeList of "SE" and "SE_ID");
// then each list is held against its names (CheckListPairing).
void LoadSoundLists(CBgmList& music, Tamberlo::CSoundCache& effects);

Tamberlo::DTL::CRefPtr<Tamberlo::ISound> GetSoundById(Tamberlo::CSoundCache& player, int id);
bool ApplySeVolume(Tamberlo::CSoundCache& player, int id);
void PlaySeByName(const std::string& name, Tamberlo::CSoundCache& player);
void PlaySeByNameIfStopped(const std::string& name, Tamberlo::CSoundCache& player);
void PlaySeLoopByName(const std::string& name, Tamberlo::CSoundCache& player);
void PlaySeLoopByNameIfStopped(const std::string& name, Tamberlo::CSoundCache& player);
void StopSeByName(const std::string& name, Tamberlo::CSoundCache& player);
bool IsSePlayByName(const std::string& name, Tamberlo::CSoundCache& player);

// The scripts' requests.
void ScriptBgmPlay(CBgmPlayer& player, const std::string& name, int frames);
void ScriptBgmStop(CBgmPlayer& player, int frames);
void ScriptSePlay(Tamberlo::CSoundCache& player, const std::string& name, bool loop,
                  bool evenIfPlaying);

} // namespace ArcBolt::Game
