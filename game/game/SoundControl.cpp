/*
 * Holds the master music and effect volumes in file-local variables and converts volumes back to
 * settings levels. At start-up it loads each list, then its names, then checks their pairing,
 * reporting each unreadable or mismatched file once. Effects play by name: the name map gives an
 * id, the cache gives the sound, and its volume is set before the chosen play request. The script
 * helpers turn frame counts into fades or into immediate plays and stops.
 */
#include "game/game/SoundControl.h"

#include "engine/base/File.h"
#include "engine/base/ListFile.h"
#include "engine/base/UnusableFile.h"
#include "engine/sound/SoundCache.h"
#include "framework/definition/ConfigTable.h"
#include "framework/movie/SoundControl.h"
#include "game/game/BgmList.h"
#include "game/game/BgmPlayer.h"

#include <vector>

namespace ArcBolt::Game {

namespace {

// These are the start values before any settings are applied: -1500 reads back as level 70 and
// -1000 as level 80.
int g_musicVolume = -1500;
int g_seVolume = -1000;

} // namespace

int VolumeToLevel(int volume) {
    // Inverse of LevelToVolume on the upper range, with truncating division: -2500 gives 2000 * 90
    // / 4500 + 10 = 50, and 0 gives 100.
    if (volume >= -4500) return (volume + 4500) * 90 / 4500 + 10;
    // Lower range: -8550 gives 4500 / 4500 = 1, and -4950 gives 40500 / 4500 = 9.
    if (volume > -9000) return (10 * volume + 90000) / 4500;
    // -9000 and below, silence included, read as level 0.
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

bool LoadNameList(const std::string& fileName, Brim::Movie::CNameMap& map, int* readFailure) {
    Tamberlo::CFile file;
    const int read = Tamberlo::CListFile::Open(file, fileName, false);
    // This is set before the early return, so a caller also sees 0 after a good read.
    if (readFailure) *readFailure = read;
    if (read != 0) return false;
    std::string line;
    // Each line read gets its line index as its id; the first nonzero ReadLine ends the loop.
    for (int index = 0; file.ReadLine(line) == 0; ++index) map.Insert(line, index);
    return true;
}

void CheckListPairing(const std::string& listFile, const std::string& nameFile) {
    Tamberlo::CFile nameText;
    // An unreadable file is skipped without a report, since its loader reports it.
    if (Tamberlo::CListFile::Open(nameText, nameFile, false) != 0) return;
    std::vector<std::string> names;
    std::string line;
    while (nameText.ReadLine(line) == 0) names.push_back(line);
    while (!names.empty() && names.back().empty()) names.pop_back();

    Tamberlo::CFile list;
    if (Tamberlo::CListFile::Open(list, listFile, true) != 0) return;
    // The entries as the list loader takes them: every piece it reads (a line longer than its
    // buffer gives two) that is no empty or "//" line.
    char piece[Tamberlo::CListFile::LINE_BUFFER];
    std::size_t entries = 0;
    int lineNumber = 1;
    int firstUnnamedLine = 0;
    std::string firstUnnamed;
    for (;;) {
        const int r = list.ReadLine(piece, sizeof piece);
        // Only 0 and 2 give a piece. 2 is a piece of a longer line, since the line number only
        // advances on 0.
        if (r != 0 && r != 2) break;
        // The post-increment catches the first entry past the names: with 3 names, the fourth
        // entry and its line are remembered.
        if (!Tamberlo::CListFile::IsSkipped(piece) && entries++ == names.size()) {
            firstUnnamedLine = lineNumber;
            firstUnnamed = piece;
        }
        if (r == 0) ++lineNumber;
    }
    std::string text, file;
    if (entries > names.size()) {
        file = listFile;
        text = listFile + ":" + std::to_string(firstUnnamedLine) + ": " +
               Tamberlo::CListFile::Quote(firstUnnamed) + " has no name: " + nameFile + " names " +
               std::to_string(names.size()) + " of its " + std::to_string(entries) +
               " files (the two pair by line)";
    } else if (entries < names.size()) {
        file = nameFile;
        text = nameFile + ":" + std::to_string(entries + 1) + ": " +
               Tamberlo::CListFile::Quote(names[entries]) + " names no file: " + listFile +
               " lists " + std::to_string(entries) + " for its " + std::to_string(names.size()) +
               " names (the two pair by line)";
    } else {
        return;
    }
    Tamberlo::ReportOnceForFile("list", file, text, text);
}

void ReportUnreadableList(const std::string& id, const std::string& file, int readFailure) {
    if (readFailure == 0 || file.empty()) return;
    const std::string why = Tamberlo::CListFile::DescribeReadFailure(file, readFailure);
    // This is a prefix test: "SE" and "SE_ID" count as effects, and every other id counts as
    // music.
    const char* what = id.rfind("SE", 0) == 0 ? "effect" : "music";
    // One key for the list's every read (the music names are read twice), one per id.
    Tamberlo::ReportOnceForFile("list", file, "config id " + id + ": " + why,
                                file + " (config id \"" + id + "\"): cannot be read (" + why +
                                    "), so no " + what + " plays");
}

void LoadSeList(Tamberlo::CSoundCache& player, const std::string& listFile,
                const std::string& nameFile) {
    player.LoadListFile(listFile, false);
    ReportUnreadableList("SE", listFile, player.GetListReadFailure());
    int readFailure = 0;
    LoadNameList(nameFile, GetSeNameMap(), &readFailure);
    ReportUnreadableList("SE_ID", nameFile, readFailure);
}

void LoadSoundLists(CBgmList& music, Tamberlo::CSoundCache& effects) {
    using Brim::Movie::GetConfigSrc;
    const std::string bgm = GetConfigSrc("BGM"), bgmNames = GetConfigSrc("BGM_ID");
    const std::string se = GetConfigSrc("SE"), seNames = GetConfigSrc("SE_ID");
    music.LoadListFile(bgm, false);
    ReportUnreadableList("BGM", bgm, music.GetListReadFailure());
    int readFailure = 0;
    LoadNameList(bgmNames, music.GetNameMap(), &readFailure);
    ReportUnreadableList("BGM_ID", bgmNames, readFailure);
    // The music names go into both the player's map and the process-wide map; this second read
    // overwrites readFailure.
    LoadNameList(bgmNames, GetBgmNameMap(), &readFailure);
    ReportUnreadableList("BGM_ID", bgmNames, readFailure);
    LoadSeList(effects, se, seNames);
    // The pairing checks run last, after the loaders have reported unreadable files, which the
    // check skips.
    CheckListPairing(bgm, bgmNames);
    CheckListPairing(se, seNames);
}

Tamberlo::DTL::CRefPtr<Tamberlo::ISound> GetSoundById(Tamberlo::CSoundCache& player, int id) {
    return player.Get(id);
}

bool ApplySeVolume(Tamberlo::CSoundCache& player, int id) {
    Tamberlo::DTL::CRefPtr<Tamberlo::ISound> sound = GetSoundById(player, id);
    // No sound for the id means nothing plays, and callers skip their request.
    if (sound.IsNull()) return false;
    // The volume is set on each play, so a changed effect volume applies from the next play on.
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
    // A positive frame count fades the music in over that many frames; otherwise it starts at
    // once.
    if (frames > 0)
        player.FadeIn(frames);
    else
        player.Play();
}

void ScriptBgmStop(CBgmPlayer& player, int frames) {
    // Zero or fewer frames stop the music at once in any state. A fade-out starts only from the
    // play state; any other state is left as it is.
    if (frames <= 0)
        player.Stop();
    else if (player.GetState() == CBgmPlayer::STATE_PLAY)
        player.FadeOut(frames);
}

void ScriptSePlay(Tamberlo::CSoundCache& player, const std::string& name, bool loop,
                  bool evenIfPlaying) {
    // loop picks the looping request, and evenIfPlaying picks between the plain form and the
    // IfStopped form.
    if (loop)
        evenIfPlaying ? PlaySeLoopByName(name, player) : PlaySeLoopByNameIfStopped(name, player);
    else
        evenIfPlaying ? PlaySeByName(name, player) : PlaySeByNameIfStopped(name, player);
}

} // namespace ArcBolt::Game
