#include "game/game/SaveFile.h"

#include "engine/base/DebugLog.h"
#include "engine/base/File.h"
#include "game/game/GameKeyMapper.h"
#include "platform/DebugOutput.h"
#include "platform/FileSystem.h"
#include "platform/KeptFile.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace ArcBolt::Game {

using Tamberlo::CDebugLog;

CSaveFile::CSaveFile(const std::string& name) : m_path(Tamberlo::CFile::MakeFullName(name)) {}

bool CSaveFile::IsMissing() const {
    // A link that leads to no file yet stands for a save not made yet: the first write goes
    // through it.
    const std::string target = Platform::FollowLinks(m_path);
    return !Platform::PathExists(target.empty() ? m_path : target);
}

CSaveFile::EReadResult CSaveFile::Read(CSaveData& data, SCorrections* corrections) const {
    if (IsMissing()) return READ_MISSING;
    Platform::CFileHandle file;
    if (!file.OpenRead(m_path)) return READ_UNREADABLE;
    // Only the stored image is read, however long the file is.
    std::vector<std::uint8_t> bytes(CSaveData::kStoredSize);
    std::size_t got = 0;
    while (got < bytes.size()) {
        const long long n = file.ReadSome(bytes.data() + got, bytes.size() - got);
        if (n < 0) return READ_UNREADABLE;
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    CSaveData loaded(data);
    if (!loaded.FromBytes(bytes.data(), got)) return READ_INVALID;
    // Only values the game can write are taken: a hand-edited file shows nothing else.
    SCorrections made;
    made.entries = loaded.ranking.DropUnwritable();
    made.settings = loaded.Sanitize(CGameKeyMapper::kJoystickButtons) || bytes[4] > 1;
    data = loaded;
    if (corrections) *corrections = made;
    return loaded.ToBytes() == bytes ? READ_OK : READ_CORRECTED;
}

int CSaveFile::Write(CSaveData& data) {
    if (!m_writable) {
        CDebugLog::Print("CSaveFile::Write %s は退避できなかったため上書きしません\n",
                         Platform::AsIs(m_path).c_str());
        return -1;
    }
    std::vector<std::uint8_t> bytes = data.ToBytes();
    int error = 0;
    const int r = Platform::WriteKeptFile(m_path, bytes.data(), bytes.size(), &error);
    m_kept = std::move(bytes);
    // The same failure again (every later save to a read-only folder) is not told again.
    if (r != 0 && error != m_writeError) {
        CDebugLog::Print("CSaveFile::Write %s の書き込みに失敗: %s\n",
                         Platform::AsIs(m_path).c_str(),
                         Platform::AsIs(error ? std::strerror(error) : "unknown error").c_str());
    }
    m_writeError = r == 0 ? -1 : error;
    return r;
}

void CSaveFile::Keep(CSaveData& data) {
    if (!m_writable) return;
    std::vector<std::uint8_t> bytes = data.ToBytes();
    if (bytes == m_kept) return;
    Platform::KeepFile(m_path, bytes.data(), bytes.size());
    m_kept = std::move(bytes);
}

void CSaveFile::ResolveName() {
    // A file named in another case ("ARCBOLT.SAV" from a FAT stick) is the save, as the file
    // layer finds it for reading and writing; the exact name wins when anything has it.
    std::string found;
    if (!Platform::PathExists(m_path) && Platform::ResolveFile(m_path, found)) m_path = found;
}

bool CSaveFile::MoveAside() {
    // Behind a link the file it leads to is moved aside beside itself and the link stays, so
    // the next save goes where the link leads. A link that leads to no file is moved itself.
    const std::string target = Platform::FollowLinks(m_path);
    const std::string bad = target.empty() || !Platform::PathExists(target) ? m_path : target;
    const std::string backup = bad + kBackupSuffix;
    if (Platform::RenameFile(bad, backup)) return true;
    m_writable = false;
    Platform::DropKeptFile();
    CDebugLog::Print("CSaveFile::Load %s を %s に退避できません\n", Platform::AsIs(bad).c_str(),
                     Platform::AsIs(backup).c_str());
    return false;
}

void CSaveFile::Load(CSaveData& data) {
    // Checked, read, moved aside and written under one name from here on.
    ResolveName();
    // Temporary files of writes cut short by a kill.
    Platform::RemoveWriteLeftovers(m_path);
    if (IsMissing()) Write(data);
    SCorrections made;
    const EReadResult r = Read(data, &made);
    if (r == READ_OK || r == READ_MISSING) return;
    if (r == READ_CORRECTED) {
        CDebugLog::Print("CSaveFile::Load %s はゲームが書かない値を含むため、書ける値で続けます"
                         "（範囲外の設定: %s、除いた順位の記録: %d 件、元のファイルは %s を付けて"
                         "残します）\n",
                         Platform::AsIs(m_path).c_str(), made.settings ? "直しました" : "なし",
                         made.entries, kBackupSuffix);
        // The file then holds what was kept of it.
        if (MoveAside()) Write(data);
        return;
    }
    CDebugLog::Print("CSaveFile::Load %s は%sため初期値で続けます\n",
                     Platform::AsIs(m_path).c_str(),
                     r == READ_UNREADABLE ? "読み込めない" : "壊れている");
    MoveAside();
}

} // namespace ArcBolt::Game
