// Archive lookup: a file missing on disk is looked for in the archive named after each
// folder above it ("a/b/c.png" in "a/b.dat" as "c.png", then in "a.dat" as "b\c.png"),
// never above the launch directory.
#pragma once

#include "platform/FileSystem.h"
#include "platform/WinTypes.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace Tamberlo {

// Where a member's stored bytes are, once found.
struct SArchiveMember {
    DWORD size = 0;       // bytes after decompression
    DWORD storedSize = 0; // bytes in the archive
    bool compressed = false;
    std::string archive; // the archive's path, for messages
    std::string name;    // the member's name in it
};

// What an archive searched in vain holds, for the line that names it.
struct SArchiveMiss {
    bool searched = false; // its whole directory was read
    std::uint64_t members = 0;
    std::string first; // the first member's name as stored
    std::string under; // the member asked for, named under the archive's own folder
                       // ("image\\logo.png" for "logo.png" in "image.dat") when no real
                       // subfolder of that name explains it, else empty
};

class CFileArchive {
public:
    // The three kinds: magic and directory entry layout.
    struct SKind {
        const char* magic;     // 8 characters, no terminator in the file
        std::size_t entrySize; // 40, 44 or 268
        std::size_t nameSize;  // 32 or 256
        bool hasStoredSize;
    };
    static constexpr std::size_t HEADER_SIZE = 12;
    static const SKind KINDS[3];

    // One directory entry as stored.
    struct SEntry {
        std::string name; // as stored, '\' separators
        DWORD offset = 0;
        DWORD size = 0;       // bytes after decompression
        DWORD storedSize = 0; // bytes in the archive (the size for a kind without this field)
    };
    // A little-endian 32-bit field (the entry count at offset 8, the entries' fields).
    static DWORD LoadU32(const BYTE* p);
    // The entry stored at entry: the name read within its field (terminated or not), then the
    // fields.
    static SEntry ReadEntry(const BYTE* entry, const SKind& kind);

    // Searches the archives above fullPath (a path made by CFile::MakeFullName). On success
    // archive is open and positioned at the member's first stored byte. On failure each
    // archive that was searched is named once, with what it holds (and that it was packed
    // from the folder above when it holds the member under a further folder of its own
    // folder's name, and no such folder is there on disk).
    static bool Lookup(const std::string& fullPath, Platform::CFileHandle& archive,
                       SArchiveMember& member);

    // Looks for member (a path below the archive's folder, any case, '/' or '\') in one open
    // archive (named in member.archive, for the message about a damaged member): by its name
    // as stored, else as a loose file is found (Platform::FoldPath, Platform::Utf8Spelling).
    // On success the archive is positioned at the member's stored bytes.
    // When it is not found, miss (if given) says what the archive holds.
    static bool FindMember(Platform::CFileHandle& archive, std::string_view memberName,
                           SArchiveMember& member, SArchiveMiss* miss = nullptr);

    // Names an archive searched in vain for asked (a member name), once for each archive.
    static void ReportSearchedArchive(const std::string& archive, std::string_view asked,
                                      const SArchiveMiss& miss);

    // Lexical form of an absolute or relative path: "." and ".." resolved, '/' doubled
    // separators collapsed. A ".." above the top is kept as is (the path then climbs out).
    static std::string Normalize(const std::string& path);
};

} // namespace Tamberlo
