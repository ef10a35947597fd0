#include "engine/base/FileArchive.h"

#include "engine/base/DebugLog.h"
#include "engine/base/File.h"
#include "engine/base/UnusableFile.h"
#include "platform/DebugOutput.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace Tamberlo {

const CFileArchive::SKind CFileArchive::KINDS[3] = {
    {"dornpack", 40, 32, false},
    {"dornpkEx", 44, 32, true},
    {"dornpkDx", 268, 256, true},
};

namespace {

// Member names compare with '/' separators and lower-case single-byte letters.
std::string MemberKey(std::string_view text) {
    std::string name = Platform::ToSlashes(text);
    CFile::ToLower(name);
    return name;
}

// A name stored in UTF-8 with '/' separators: every byte below 0x80 is a character of its own.
std::string Utf8Slashes(std::string name) {
    std::replace(name.begin(), name.end(), '\\', '/');
    return name;
}

// A digest of what every match below compares: the bytes other than blanks, dots and
// separators (which trimming and '\\' turning into '/' change), ASCII letters lowered. Names
// that match by any of the rules have the same digest, so most entries are passed over
// without building their folded spellings.
std::uint64_t MatchDigest(std::string_view name) {
    std::uint64_t h = 14695981039346656037u;
    for (const char ch : name) {
        auto c = static_cast<unsigned char>(ch);
        if (c == ' ' || c == '.' || c == '/' || c == '\\') continue;
        if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A' + 'a');
        h = (h ^ c) * 1099511628211u;
    }
    return h;
}

} // namespace

DWORD CFileArchive::LoadU32(const BYTE* p) {
    return static_cast<DWORD>(p[0]) | static_cast<DWORD>(p[1]) << 8 |
           static_cast<DWORD>(p[2]) << 16 | static_cast<DWORD>(p[3]) << 24;
}

CFileArchive::SEntry CFileArchive::ReadEntry(const BYTE* entry, const SKind& kind) {
    SEntry e;
    const auto* name = reinterpret_cast<const char*>(entry);
    e.name.assign(name, strnlen(name, kind.nameSize));
    const BYTE* fields = entry + kind.nameSize;
    e.offset = LoadU32(fields);
    e.size = LoadU32(fields + 4);
    e.storedSize = kind.hasStoredSize ? LoadU32(fields + 8) : e.size;
    return e;
}

std::string CFileArchive::Normalize(const std::string& path) {
    const bool absolute = !path.empty() && path[0] == '/';
    std::vector<std::string> parts;
    std::size_t i = 0;
    while (i <= path.size()) {
        std::size_t j = path.find('/', i);
        if (j == std::string::npos) j = path.size();
        const std::string part = path.substr(i, j - i);
        i = j + 1;
        if (part.empty() || part == ".") continue;
        if (part == ".." && !parts.empty() && parts.back() != "..") {
            parts.pop_back();
        } else if (part == ".." && absolute) {
            continue; // "/.." is "/"
        } else {
            parts.push_back(part);
        }
    }
    std::string out = absolute ? "/" : "";
    for (std::size_t k = 0; k < parts.size(); ++k) {
        if (k) out += '/';
        out += parts[k];
    }
    const bool trailing = !path.empty() && path.back() == '/';
    if (trailing && !parts.empty()) out += '/';
    return out;
}

bool CFileArchive::FindMember(Platform::CFileHandle& archive, std::string_view memberName,
                              SArchiveMember& member, SArchiveMiss* miss) {
    std::uint64_t fileSize = 0;
    if (!archive.GetSize(fileSize)) return false;
    if (fileSize < HEADER_SIZE) {
        ReportUnusableFile(member.archive, "an archive shorter than its " +
                                               std::to_string(HEADER_SIZE) + "-byte header (" +
                                               std::to_string(fileSize) + " bytes)");
        return false;
    }
    BYTE header[HEADER_SIZE];
    if (!archive.Seek(0) || !archive.ReadExact(header, sizeof header)) return false;
    const SKind* kind = nullptr;
    for (const auto& k : KINDS)
        if (std::memcmp(header, k.magic, 8) == 0) kind = &k;
    // Another kind of file named like an archive is left alone.
    if (!kind) return false;
    const auto count = static_cast<std::int32_t>(LoadU32(header + 8));
    // Entries that lie wholly inside the file; a directory cut short ends the search.
    const std::uint64_t available = (fileSize - HEADER_SIZE) / kind->entrySize;
    if (count < 0 || static_cast<std::uint64_t>(count) > available)
        ReportUnusableFile(member.archive, "an archive whose directory claims " +
                                               std::to_string(count) + " entries, of which " +
                                               std::to_string(available) + " fit in the file");
    if (count < 1) {
        if (miss) miss->searched = true;
        return false;
    }

    // The first member whose stored name matches (ASCII case aside) is taken, as ever. When
    // none does, the member is matched as a loose file is, the best match kept: its parts
    // without trailing blanks and dots; then the UTF-8 spelling of the name (a tree packed
    // on Linux), exactly, and without regard to case or trailing blanks and dots.
    enum Rank { Stored, Trimmed, Utf8, Utf8Folded, None };
    const std::string key = MemberKey(memberName);
    const std::string asked = Platform::ToSlashes(memberName);
    const std::string looseKey = Platform::FoldPath(asked, false);
    const std::string utf8 = Platform::Utf8Spelling(asked);
    const std::string utf8Key = Platform::FoldPath(utf8, true);
    const std::uint64_t askedDigest = MatchDigest(asked);
    const std::uint64_t utf8Digest = MatchDigest(utf8);
    auto rankOf = [&](const std::string& name, Rank worse) {
        const std::uint64_t digest = MatchDigest(name);
        if (digest != askedDigest && (utf8.empty() || digest != utf8Digest)) return None;
        if (MemberKey(name) == key) return Stored;
        if (worse <= Trimmed) return None;
        if (Platform::FoldPath(Platform::ToSlashes(name), false) == looseKey) return Trimmed;
        if (utf8.empty() || worse <= Utf8) return None;
        const std::string slashed = Utf8Slashes(name);
        if (slashed == utf8) return Utf8;
        if (worse <= Utf8Folded) return None;
        return Platform::FoldPath(slashed, true) == utf8Key ? Utf8Folded : None;
    };
    std::uint64_t remaining = std::min<std::uint64_t>(static_cast<std::uint64_t>(count), available);
    // Stored bytes begin after the directory.
    const std::uint64_t directoryEnd = HEADER_SIZE + remaining * kind->entrySize;
    constexpr std::size_t CHUNK_ENTRIES = 256;
    std::vector<BYTE> chunk(CHUNK_ENTRIES * kind->entrySize);
    // The member asked for named under the archive's own folder ("image\\logo.png" for
    // "logo.png" in "image.dat"), as when the archive was packed from the folder above.
    // Compared as stored names are, ASCII case aside.
    std::string_view stem(member.archive);
    stem.remove_prefix(stem.find_last_of('/') + 1);
    if (stem.ends_with(".dat")) stem.remove_suffix(4);
    const std::string deeper = stem.empty() ? std::string() : std::string(stem) + '/' + asked;
    const std::string deeperKey = MemberKey(deeper);
    const std::uint64_t deeperDigest = MatchDigest(deeper);
    auto under = [&](const std::string& name) {
        return !deeper.empty() && MatchDigest(name) == deeperDigest && MemberKey(name) == deeperKey;
    };
    SEntry entry;
    Rank rank = None;
    const std::uint64_t listed = remaining;
    while (remaining > 0 && rank != Stored) {
        const std::size_t n =
            static_cast<std::size_t>(std::min<std::uint64_t>(remaining, CHUNK_ENTRIES));
        if (!archive.ReadExact(chunk.data(), n * kind->entrySize)) return false;
        const bool firstChunk = remaining == listed;
        remaining -= n;
        for (std::size_t e = 0; e < n && rank != Stored; ++e) {
            SEntry next = ReadEntry(chunk.data() + e * kind->entrySize, *kind);
            if (miss && firstChunk && e == 0) miss->first = next.name;
            if (miss && miss->under.empty() && under(next.name)) miss->under = next.name;
            const Rank r = rankOf(next.name, rank);
            if (r >= rank) continue;
            rank = r;
            entry = std::move(next);
        }
    }
    if (rank == None) {
        if (miss) {
            miss->searched = true;
            miss->members = listed;
        }
        return false;
    }
    // Names stored in UTF-8 go into the message as they are.
    const std::string shown = rank < Utf8 ? entry.name : Platform::AsIs(entry.name);
    // Stored bytes must lie inside the archive.
    if (static_cast<std::uint64_t>(entry.offset) + entry.storedSize > fileSize) {
        CDebugLog::Print("CFileArchive::Lookup \"%s\": member \"%s\" is damaged: "
                         "offset %u and stored size %u lie outside the archive "
                         "(%llu bytes)",
                         Platform::AsIs(member.archive).c_str(), shown.c_str(),
                         unsigned(entry.offset), unsigned(entry.storedSize),
                         static_cast<unsigned long long>(fileSize));
        return false;
    }
    if (entry.storedSize > 0 && entry.offset < directoryEnd) {
        ReportUnusableFile(member.archive,
                           "member \"" + shown + "\" lies in the directory (offset " +
                               std::to_string(entry.offset) + ", directory ends at " +
                               std::to_string(directoryEnd) + ")");
        return false;
    }
    if (!archive.Seek(entry.offset)) return false;
    member.size = entry.size;
    member.storedSize = entry.storedSize;
    member.compressed = kind->hasStoredSize && entry.storedSize != entry.size;
    return true;
}

void CFileArchive::ReportSearchedArchive(const std::string& archive, std::string_view asked,
                                         const SArchiveMiss& miss) {
    const std::string shown = Platform::AsIs(archive);
    // Stored names as dpack packs them on Linux (UTF-8) go into the message as they are.
    auto stored = [](const std::string& name) {
        return Platform::IsUtf8(name) ? Platform::AsIs(name) : name;
    };
    const std::string holds =
        miss.members == 0 ? std::string("no members")
                          : std::to_string(miss.members) + " member" +
                                (miss.members == 1 ? "" : "s") + ", the first \"" +
                                stored(miss.first) + "\"";
    // Asked as a member is stored, with '\\' between folders.
    std::string member(asked);
    std::replace(member.begin(), member.end(), '/', '\\');
    std::string text = "CFileArchive::Lookup \"" + shown + "\" (" + holds +
                       "): searched for \"" + member + "\", which it does not hold";
    if (!miss.under.empty())
        text += "; its members are named under its own folder (as \"" + stored(miss.under) +
                "\"), so it was packed from the folder above: an archive holds its folder's "
                "contents, named from inside that folder";
    ReportOnceForFile("archive", archive, "searched",
                      text + "; later files missing from its folder are not named here");
}

bool CFileArchive::Lookup(const std::string& fullPath, Platform::CFileHandle& archive,
                          SArchiveMember& member) {
    std::string launch = Normalize(Platform::ToSlashes(CFile::GetLaunchDir()));
    if (launch.empty() || launch.back() != '/') launch += '/';
    const std::string full = Normalize(Platform::ToSlashes(fullPath));
    // Only files inside the launch directory are looked up; nothing climbs out of it.
    if (full.size() <= launch.size() || full.compare(0, launch.size(), launch) != 0) return false;
    if (full.find("/../") != std::string::npos || full.rfind("../", 0) == 0) return false;

    // One pass up the path: every '/' below the launch directory (a '/' is never the second
    // byte of a double-byte character here) ends a folder whose archive is tried, the
    // deepest first. The archive's name is the path cut at that '/' plus ".dat", made in
    // one buffer that only ever gets shorter; the member is the rest of the path.
    std::string name = full;
    std::size_t end = full.size();
    // The archives searched in vain, named once each if no other one holds the member.
    struct SSearched {
        std::string archive, member;
        SArchiveMiss miss;
    };
    std::vector<SSearched> searched;
    // A folder name ending in '/' names no member of its own folder.
    if (end > 0 && full[end - 1] == '/') --end;
    while (end > launch.size()) {
        const std::size_t slash = full.rfind('/', end - 1);
        if (slash == std::string::npos || slash < launch.size()) break;
        end = slash;
        // The archive for the folder full[0, slash] lies in its parent, the launch directory
        // or below it.
        const std::string_view memberName = std::string_view(full).substr(slash + 1);
        name.resize(slash);
        name += ".dat";
        if (!archive.OpenRead(name)) {
            // Nothing there is the usual case; something that cannot be opened is named.
            if (Platform::PathExists(name))
                ReportUnusableFile(name, "an archive that cannot be opened: " +
                                             CFile::DescribeReadFailure(name, 1));
            continue;
        }
        member.archive = name;
        SArchiveMiss miss;
        if (FindMember(archive, memberName, member, &miss)) {
            member.name = std::string(memberName);
            return true;
        }
        archive.Close();
        // A real subfolder of the folder's own name explains such members: the archive holds
        // its folder's contents as it should.
        const std::string folder = full.substr(0, slash);
        if (!miss.under.empty() &&
            Platform::FolderExists(folder + folder.substr(folder.rfind('/'))))
            miss.under.clear();
        if (miss.searched) searched.push_back({name, std::string(memberName), std::move(miss)});
    }
    for (const auto& s : searched) ReportSearchedArchive(s.archive, s.member, s.miss);
    return false;
}

} // namespace Tamberlo
