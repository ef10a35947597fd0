// dpack: list, extract and create the engine's archives ("dornpack", "dornpkEx",
// "dornpkDx"), and scramble loose files.
#include "engine/base/FileArchive.h"
#include "engine/base/Lzss.h"
#include "engine/base/Scramble.h"
#include "platform/FileSystem.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

using Tamberlo::CFileArchive;
using Tamberlo::CLzssCodec;
using Tamberlo::CScramble;
namespace fs = std::filesystem;

namespace {

// Reads whole archives into memory, finds their kind from the 8-byte magic, and checks the
// directory against the file size before listing members or writing them out below a folder.
// Create walks a folder, sorts the relative paths and may scramble and then LZSS-compress each
// file. It builds the header, directory and data in memory and writes them in one go. Every error
// is a Failure thrown by Fail or Usage and caught in main, which prints it and returns 1. Run
// takes options from anywhere after the command, then dispatches on the command and how many other
// arguments are left.
const char* const USAGE =
    "usage:\n"
    "  dpack list ARCHIVE\n"
    "  dpack extract ARCHIVE [FOLDER]       (default folder: ARCHIVE without .dat)\n"
    "  dpack create [options] ARCHIVE FOLDER\n"
    "      --kind pack|ex|dx   archive kind (default dx; pack never compresses)\n"
    "      --no-compress       store every member as it is\n"
    "      --scramble          scramble every member\n"
    "      --key N             scrambling key 0-255 (default: ARCBOLT_SCRAMBLE_KEY or 0x6C)\n"
    "  dpack scramble [--key N] IN OUT\n";

// When usage is set, main prints USAGE after the message.
struct Failure {
    std::string message;
    bool usage;
};

// Both helpers are [[noreturn]], so KindOf may end on a call to Fail without returning a value.
[[noreturn]] void Fail(const std::string& message) {
    throw Failure{message, false};
}
[[noreturn]] void Usage(const std::string& message) {
    throw Failure{message, true};
}

using Entry = CFileArchive::SEntry;

// Appends v little-endian: 0x01020304 adds the bytes 04 03 02 01.
void StoreU32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>(v >> (8 * i));
}

std::vector<unsigned char> ReadWhole(const std::string& path) {
    Platform::CFileHandle file;
    if (!file.OpenRead(path)) Fail("cannot open " + path);
    std::uint64_t size = 0;
    if (!file.GetSize(size)) Fail("cannot take the size of " + path);
    // Offsets and sizes in an archive are 32-bit fields, so larger inputs are refused here.
    if (size > 0xFFFFFFFFull) Fail(path + " is too big (4 GB at most)");
    std::vector<unsigned char> data(static_cast<std::size_t>(size));
    if (!file.ReadExact(data.data(), data.size())) Fail("cannot read " + path);
    return data;
}

void WriteWhole(const std::string& path, const void* data, std::size_t size) {
    if (Platform::WriteWholeFile(path, data, size) != 0) Fail("cannot write " + path);
}

const CFileArchive::SKind& KindOf(const std::vector<unsigned char>& archive,
                                  const std::string& path) {
    // At least HEADER_SIZE bytes must be present before the magic is compared and the count at
    // byte 8 is read. The first kind in KINDS whose magic matches wins.
    if (archive.size() < CFileArchive::HEADER_SIZE) Fail(path + ": not an archive (too short)");
    for (const auto& k : CFileArchive::KINDS)
        if (std::memcmp(archive.data(), k.magic, 8) == 0) return k;
    Fail(path + ": not an archive (unknown magic)");
}

std::vector<Entry> ReadEntries(const std::vector<unsigned char>& archive, const std::string& path,
                               const CFileArchive::SKind& kind) {
    // The count is taken as signed, so a stored value above 0x7FFFFFFF reads as negative and is
    // refused.
    const auto count = static_cast<std::int32_t>(CFileArchive::LoadU32(archive.data() + 8));
    if (count < 0) Fail(path + ": negative entry count");
    // Done in 64 bits so that a huge count times entrySize cannot wrap around and pass the check.
    const std::uint64_t end = CFileArchive::HEADER_SIZE + std::uint64_t(count) * kind.entrySize;
    if (end > archive.size()) Fail(path + ": the directory runs past the end of the file");
    std::vector<Entry> entries;
    for (std::int32_t i = 0; i < count; ++i) {
        const Entry entry = CFileArchive::ReadEntry(
            archive.data() + CFileArchive::HEADER_SIZE + i * kind.entrySize, kind);
        // Also 64-bit: an offset near 0xFFFFFFFF plus a stored size would wrap in 32 bits.
        if (std::uint64_t(entry.offset) + entry.storedSize > archive.size())
            Fail(path + ": member " + entry.name + " runs past the end of the file");
        // Checked before anything is allocated for the member.
        if (entry.storedSize != entry.size &&
            !CLzssCodec::IsPlausibleSize(entry.size, entry.storedSize))
            Fail(path + ": member " + entry.name + " claims " + std::to_string(entry.size) +
                 " bytes from " + std::to_string(entry.storedSize) +
                 " stored (a compressed member holds at most " +
                 std::to_string(CLzssCodec::MAX_EXPANSION) + " times its stored size)");
        entries.push_back(entry);
    }
    return entries;
}

// Expects an entry that passed ReadEntries. Equal sizes mean the member is stored raw and is
// copied. Otherwise its storedSize bytes are LZSS-decoded into exactly size bytes.
std::vector<unsigned char> MemberData(const std::vector<unsigned char>& archive, const Entry& e) {
    const unsigned char* stored = archive.data() + e.offset;
    if (e.storedSize == e.size) return {stored, stored + e.size};
    std::vector<unsigned char> out(e.size);
    // A zero-length member with a different stored size returns empty without calling the decoder.
    if (e.size == 0) return out;
    auto codec = std::make_unique<CLzssCodec>();
    unsigned char* p = out.data();
    if (codec->Decode(stored, e.storedSize, &p, e.size, false) != 0)
        Fail("member " + e.name + ": the compressed data is cut short");
    return out;
}

int List(const std::string& path) {
    const auto archive = ReadWhole(path);
    const auto& kind = KindOf(archive, path);
    std::printf("%s, %zu entry size\n", kind.magic, kind.entrySize);
    for (const auto& e : ReadEntries(archive, path, kind)) {
        const auto data = MemberData(archive, e);
        // Looks for the scramble magic in the unpacked bytes, which is where Create puts it.
        const bool scrambled = CScramble::HasMagic(data.data(), data.size());
        std::printf("%10u %10u %s%s%s\n", e.size, e.storedSize, e.name.c_str(),
                    e.storedSize != e.size ? "  (lzss)" : "", scrambled ? "  (scrambled)" : "");
    }
    return 0;
}

// A member name becomes a path below the folder; names that would leave it are refused.
std::string SafeMemberPath(const std::string& name) {
    // Works on the slash form of the name, so the checks below see one separator.
    const std::string p = Platform::ToSlashes(name);
    if (p.empty() || p[0] == '/') Fail("member name " + name + " is not a relative path");
    std::size_t i = 0;
    // The bound is <= so that a trailing slash gives an empty last part and is refused. For
    // "img/../x" the parts are img, .. and x, and the name is refused.
    while (i <= p.size()) {
        std::size_t j = p.find('/', i);
        if (j == std::string::npos) j = p.size();
        const std::string part = p.substr(i, j - i);
        if (part.empty() || part == "." || part == "..")
            Fail("member name " + name + " leaves the folder");
        i = j + 1;
    }
    return p;
}

int Extract(const std::string& path, std::string folder) {
    const auto archive = ReadWhole(path);
    const auto& kind = KindOf(archive, path);
    const auto entries = ReadEntries(archive, path, kind);
    // The default folder for "data1.dat" is "data1". A name without ".dat", or the bare ".dat",
    // gets ".d" appended.
    if (folder.empty()) {
        folder = path;
        if (folder.size() > 4 && folder.compare(folder.size() - 4, 4, ".dat") == 0)
            folder.resize(folder.size() - 4);
        else
            folder += ".d";
    }
    // Members whose paths differ only in case would land in one file here, and the game reads
    // only one of them: such an archive is not extracted at all.
    std::map<std::string, std::string> seen;
    // All names are checked before anything is written, so a bad archive leaves no files behind.
    for (const auto& e : entries) {
        std::string key = SafeMemberPath(e.name);
        Platform::LowerAscii(key);
        auto [it, added] = seen.emplace(key, e.name);
        if (!added)
            Fail(path + ": members " + it->second + " and " + e.name +
                 " differ only in case (one file when extracted)");
    }
    for (const auto& e : entries) {
        const fs::path target = fs::path(folder) / SafeMemberPath(e.name);
        std::error_code ec;
        // Failures come back through ec rather than as exceptions, and are turned into a Failure.
        fs::create_directories(target.parent_path(), ec);
        if (ec) Fail("cannot make folder " + target.parent_path().string());
        const auto data = MemberData(archive, e);
        WriteWhole(target.string(), data.data(), data.size());
    }
    return 0;
}

int ParseKey(const std::string& text) {
    char* end = nullptr;
    // Base 0 accepts decimal, 0x hex and a leading 0 for octal: "0x6C" gives 108 and "010" gives
    // 8. Trailing text or empty text is refused.
    const unsigned long v = std::strtoul(text.c_str(), &end, 0);
    if (text.empty() || *end != '\0' || v > 255) Fail("bad key " + text + " (0-255)");
    return static_cast<int>(v);
}

std::vector<unsigned char> Scrambled(const std::vector<unsigned char>& data, int key) {
    // The result is the magic followed by the data. Only the data part is encoded, so the length
    // is MAGIC_SIZE + data.size().
    std::vector<unsigned char> out(CScramble::MAGIC_SIZE + data.size());
    std::memcpy(out.data(), CScramble::MAGIC, CScramble::MAGIC_SIZE);
    if (!data.empty()) std::memcpy(out.data() + CScramble::MAGIC_SIZE, data.data(), data.size());
    CScramble::Encode(out.data() + CScramble::MAGIC_SIZE, data.size(),
                      static_cast<unsigned char>(key));
    return out;
}

int Create(const std::string& path, const std::string& folder, const std::string& kindName,
           bool compress, bool scramble, int key) {
    const CFileArchive::SKind* kind = nullptr;
    // The indexes follow the order of KINDS: pack, ex, dx.
    if (kindName == "pack") kind = &CFileArchive::KINDS[0];
    if (kindName == "ex") kind = &CFileArchive::KINDS[1];
    if (kindName == "dx") kind = &CFileArchive::KINDS[2];
    if (!kind) Fail("unknown kind " + kindName + " (pack, ex or dx)");
    // A kind without a stored-size field cannot mark a member as compressed, since readers tell
    // compression by size != storedSize.
    if (!kind->hasStoredSize) compress = false;

    std::error_code ec;
    if (!fs::is_directory(folder, ec)) Fail(folder + " is not a folder");
    // An archive written inside the folder it packs never packs an older copy of itself.
    const fs::path self = fs::weakly_canonical(path, ec);
    std::vector<std::string> names;
    for (fs::recursive_directory_iterator it(folder, ec), end; it != end; it.increment(ec)) {
        if (ec) Fail("cannot list " + folder);
        if (!it->is_regular_file()) continue;
        // Skips the file the archive is about to replace, when it sits inside the folder.
        if (fs::weakly_canonical(it->path(), ec) == self) continue;
        std::string rel = fs::relative(it->path(), folder).generic_string();
        names.push_back(rel);
    }
    // Sorting makes the member order, and so the archive bytes, the same on every run.
    std::sort(names.begin(), names.end());
    // Readers take the count as a signed 32-bit value.
    if (names.size() > 0x7FFFFFFF) Fail("too many files");

    std::string directory;
    std::string data;
    // Data starts after the header and the full directory, so each offset is known before any data
    // is added.
    std::uint64_t offset = CFileArchive::HEADER_SIZE + names.size() * kind->entrySize;
    auto codec = std::make_unique<CLzssCodec>();
    for (const auto& rel : names) {
        std::string stored = rel;
        std::replace(stored.begin(), stored.end(), '/', '\\');
        // The name field must keep at least one trailing NUL. With nameSize 32, names of at most
        // 31 bytes fit.
        if (stored.size() >= kind->nameSize)
            Fail("name too long for " + std::string(kind->magic) + ": " + stored + " (at most " +
                 std::to_string(kind->nameSize - 1) + " bytes; try --kind dx)");
        auto bytes = ReadWhole((fs::path(folder) / rel).string());
        // Scrambling comes first, so the size fields count the magic, and compression works on the
        // scrambled bytes.
        if (scramble) bytes = Scrambled(bytes, key);
        std::vector<unsigned char> packed;
        // Files of 16 bytes or less are stored raw. So is any file whose Encode fails, because
        // packed stays empty.
        if (compress && bytes.size() > 16) {
            unsigned char* out = nullptr;
            DWORD size = 0;
            if (codec->Encode(bytes.data(), &out, static_cast<DWORD>(bytes.size()), &size, true) ==
                0) {
                packed.assign(out, out + size);
                delete[] out;
            }
        }
        const auto& payload = packed.empty() ? bytes : packed;
        // The end of this member must still fit a 32-bit offset.
        if (offset + payload.size() > 0xFFFFFFFFull) Fail("archive too big (4 GB at most)");
        std::string entry = stored;
        entry.resize(kind->nameSize, '\0');
        StoreU32(entry, static_cast<std::uint32_t>(offset));
        // The size field holds the unpacked length (after scrambling). The stored-size field holds
        // what was actually written.
        StoreU32(entry, static_cast<std::uint32_t>(bytes.size()));
        if (kind->hasStoredSize) StoreU32(entry, static_cast<std::uint32_t>(payload.size()));
        directory += entry;
        data.append(reinterpret_cast<const char*>(payload.data()), payload.size());
        offset += payload.size();
    }
    // Header: the 8 magic bytes, then the member count.
    std::string archive(kind->magic, 8);
    StoreU32(archive, static_cast<std::uint32_t>(names.size()));
    archive += directory;
    archive += data;
    WriteWhole(path, archive.data(), archive.size());
    return 0;
}

int Run(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) Usage("no command");
    const std::string command = args[0];
    args.erase(args.begin());

    std::string kind = "dx";
    bool compress = true, scramble = false;
    // The default key comes from CScramble::GetKey. USAGE names ARCBOLT_SCRAMBLE_KEY, falling back
    // to 0x6C.
    int key = CScramble::GetKey();
    std::vector<std::string> rest;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument as this option's value and moves i past it, so the value is not
        // also read as a positional.
        auto value = [&]() -> std::string {
            if (i + 1 >= args.size()) Usage(a + " needs a value");
            return args[++i];
        };
        if (a == "--kind")
            kind = value();
        else if (a == "--no-compress")
            compress = false;
        else if (a == "--scramble")
            scramble = true;
        else if (a == "--key")
            key = ParseKey(value());
        else if (a.size() > 1 && a[0] == '-')
            Usage("unknown option " + a);
        else
            rest.push_back(a);
    }
    if (command == "list" && rest.size() == 1) return List(rest[0]);
    if (command == "extract" && (rest.size() == 1 || rest.size() == 2))
        return Extract(rest[0], rest.size() == 2 ? rest[1] : "");
    if (command == "create" && rest.size() == 2)
        return Create(rest[0], rest[1], kind, compress, scramble, key);
    if (command == "scramble" && rest.size() == 2) {
        const auto data = ReadWhole(rest[0]);
        // Refuses to scramble twice, since the second pass would add its magic in front of the
        // first.
        if (CScramble::HasMagic(data.data(), data.size())) Fail(rest[0] + " is already scrambled");
        const auto out = Scrambled(data, key);
        WriteWhole(rest[1], out.data(), out.size());
        return 0;
    }
    // Any other command, or a wrong number of arguments, ends up here.
    Usage("bad command line");
}

} // namespace

int main(int argc, char** argv) {
    try {
        return Run(argc, argv);
    } catch (const Failure& f) {
        std::fprintf(stderr, "dpack: %s\n%s", f.message.c_str(), f.usage ? USAGE : "");
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "dpack: %s\n", e.what());
        return 1;
    }
}
