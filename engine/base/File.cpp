/*
 * Reads whole files into one memory block and serves them back as lines, quoted strings or bytes,
 * and also writes whole files or text streams. Read resolves a relative name against the launch
 * directory and tries the disk first. When that fails it falls back to CFileArchive, decodes LZSS
 * members, and descrambles a block that starts with the CScramble magic. GetMemory, GetSize,
 * Rewind and the readers then hide that magic. The path helpers step over Shift-JIS pairs so that
 * a trail byte is never taken for a separator, and the launch directory and search path are held
 * in one state behind a mutex.
 */
#include "engine/base/File.h"

#include "engine/base/AppHookList.h"
#include "engine/base/DebugLog.h"
#include "engine/base/FileArchive.h"
#include "engine/base/Lzss.h"
#include "engine/base/Scramble.h"
#include "platform/Cp932Decoder.h"
#include "platform/DebugOutput.h"
#include "platform/FileSystem.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace Tamberlo {

namespace {

// Every access to these fields takes the lock, including the reads made by GetLaunchDir and
// GetSearchPath.
struct SFileLayerState {
    std::mutex lock;
    std::string launchDir;
    std::vector<std::string> searchPath;
};

// A function-local static is built on first use, so it already exists when the static initializer
// launchDirAtStart below reaches it.
SFileLayerState& State() {
    static SFileLayerState state;
    return state;
}

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

// Does path[i] begin a double-byte character? A '/' is never a trail byte: the system's own
// paths are UTF-8, where a byte in the lead range may stand right before a separator.
bool StartsDoubleByte(const std::string& path, std::size_t i) {
    return Platform::IsSjisLeadByte(static_cast<unsigned char>(path[i])) &&
           (i + 1 >= path.size() || path[i + 1] != '/');
}

void RecordLaunchDir() {
    CFile::SetLaunchDir(Platform::GetCurrentDir());
}

// The launch directory is the current directory when the program is loaded, and again when
// the application starts (a start hook), so later changes of the current directory do not
// move it.
const struct SLaunchDirAtStart {
    // GetLaunchDir records the current directory at once, while the stored one is still empty. The
    // start hook records it again later.
    SLaunchDirAtStart() {
        CFile::GetLaunchDir();
        if (CAppHookList* hooks = CAppHookList::EnsureInstance())
            hooks->AddStartHook(MakeCallback(&RecordLaunchDir));
    }
} launchDirAtStart;

} // namespace

CFile::~CFile() {
    Close();
}

// ---- paths

void CFile::ToLower(std::string& text) {
    Platform::LowerAscii(text);
}

std::string CFile::GetPureFileName(const std::string& path) {
    std::size_t start = 0;
    // Example: "a/b\c.txt" sets start to 4 at the backslash and returns "c.txt". The second byte
    // of a pair is skipped, so it never counts as a separator.
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (StartsDoubleByte(path, i))
            ++i;
        else if (IsSeparator(path[i]))
            start = i + 1;
    }
    return path.substr(std::min(start, path.size()));
}

std::string CFile::GetSuffix(const std::string& path) {
    const std::string name = GetPureFileName(path);
    std::size_t dot = std::string::npos;
    // Only the last dot in the file name counts, and dots in folders are ignored. For example,
    // "d.v2/x.tar.gz" gives "gz" and "a/readme" gives an empty string.
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (Platform::IsSjisLeadByte(c))
            ++i;
        else if (name[i] == '.')
            dot = i;
    }
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

int CFile::GetParentDir(std::string& path) {
    if (path.empty()) return 1;
    std::size_t start = 0;
    if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
        if (path.size() == 2) return 1;
        // A network path keeps its server prefix.
        start = 2;
        // The scan moves start past the server name and one separator. For "//srv/share/x", start
        // ends at 6, just after "//srv/".
        while (start < path.size() && !IsSeparator(path[start])) {
            if (StartsDoubleByte(path, start)) ++start;
            ++start;
        }
        if (start < path.size()) ++start;
    }
    // Examples: "a/b/c" becomes "a/b/", "a/b/" becomes "a/", and "abc", which has no separator,
    // becomes "abc/". A path ending in its only separator, such as "/", returns 1 and is
    // unchanged.
    std::size_t last = std::string::npos, secondLast = std::string::npos;
    bool endsInDoubleByte = false;
    for (std::size_t i = start; i < path.size(); ++i) {
        if (StartsDoubleByte(path, i)) {
            if (i + 1 >= path.size()) endsInDoubleByte = true;
            ++i;
        } else if (IsSeparator(path[i])) {
            secondLast = last;
            last = i;
        }
    }
    const bool endsInSeparator =
        endsInDoubleByte || (last != std::string::npos && last == path.size() - 1);
    if (endsInSeparator) {
        if (secondLast == std::string::npos) return 1;
        path.resize(secondLast + 1);
        return 0;
    }
    if (last == std::string::npos) {
        path += '/';
        return 0;
    }
    path.resize(last + 1);
    return 0;
}

void CFile::SetLaunchDir(const std::string& text) {
    std::string dir = Platform::ToSlashes(text);
    // A text that starts with a quote and contains a dot is taken as a file path, and the text
    // after the quote is cut back to its folder. For example, "\"/g/x/run.bin" gives "/g/x/".
    if (!dir.empty() && dir[0] == '"') {
        dir.erase(0, 1);
        if (dir.find('.') != std::string::npos) {
            GetParentDir(dir);
            std::lock_guard<std::mutex> guard(State().lock);
            State().launchDir = dir;
            return;
        }
    }
    // Any other text is used as a folder, with a '/' added when it has no trailing separator. An
    // empty text becomes "/".
    if (dir.empty() || !IsSeparator(dir.back())) dir += '/';
    std::lock_guard<std::mutex> guard(State().lock);
    State().launchDir = dir;
}

std::string CFile::GetLaunchDir() {
    {
        std::lock_guard<std::mutex> guard(State().lock);
        // The value is read under the lock but set outside it, because SetLaunchDir takes the same
        // mutex, which is not recursive.
        if (!State().launchDir.empty()) return State().launchDir;
    }
    SetLaunchDir(Platform::GetCurrentDir());
    std::lock_guard<std::mutex> guard(State().lock);
    return State().launchDir;
}

void CFile::MakeFullName(const std::string& name, std::string& out) {
    std::string base, rest;
    SplitFullName(name, base, rest);
    out = Platform::ToSlashes(base + rest);
}

std::string CFile::ShownName(const std::string& name) {
    std::string base, rest;
    SplitFullName(name, base, rest);
    // The folder part is the system's (UTF-8 already); the rest is spelt as the game wrote it.
    return Platform::AsIs(Platform::ToSlashes(base)) + Platform::ToSlashes(rest);
}

void CFile::SplitFullName(const std::string& name, std::string& base, std::string& rest) {
    const std::string n = Platform::ToSlashes(name);
    // A name starting with '/' is absolute. It becomes the whole base unchanged, and no "../" in
    // it is resolved.
    if (!n.empty() && n[0] == '/') {
        base = n;
        rest.clear();
        return;
    }
    base = GetLaunchDir();
    std::size_t i = 0;
    // Each leading "../" climbs one folder of the launch directory, while "./" and extra '/' are
    // dropped. Example: with "/g/data/", the name "../a.txt" splits into "/g/" and "a.txt".
    for (;;) {
        const std::string_view left(n.data() + i, n.size() - i);
        if (left.starts_with("../")) {
            GetParentDir(base);
            i += 3;
        } else if (left.starts_with("./")) {
            i += 2;
        } else if (left.empty() || Platform::IsSjisLeadByte(static_cast<unsigned char>(left[0]))) {
            break;
        } else if (left[0] == '/') {
            ++i;
        } else {
            break;
        }
    }
    rest = n.substr(i);
}

std::string CFile::MakeFullName(const std::string& name) {
    std::string out;
    MakeFullName(name, out);
    return out;
}

void CFile::SetSearchPath(const std::vector<std::string>& dirs) {
    std::lock_guard<std::mutex> guard(State().lock);
    State().searchPath = dirs;
}

std::vector<std::string> CFile::GetSearchPath() {
    std::lock_guard<std::mutex> guard(State().lock);
    return State().searchPath;
}

int CFile::GetTempName(std::string& out) {
    return Platform::MakeTempFile("DRN", out) ? 0 : 2;
}

// ---- reading

void CFile::FreeBlock() {
    // A block lent through ReadFromMemory belongs to the caller, so it is only forgotten and never
    // deleted.
    if (m_block && !m_borrowed) delete[] m_block;
    m_block = nullptr;
    m_size = 0;
    m_position = 0;
    m_borrowed = false;
    m_descrambled = false;
}

int CFile::Close() {
    // A stream is opened only after Close has freed any block, so closing the stream is all there
    // is to do here, and the result of fclose is returned.
    if (m_stream) {
        const int r = std::fclose(m_stream);
        m_stream = nullptr;
        return r;
    }
    FreeBlock();
    // A temporary written by MakeDiskFile is deleted from disk when it is closed.
    if (m_temporary) {
        Delete(m_name);
        m_temporary = false;
    }
    m_member = false;
    m_name.clear();
    return 0;
}

int CFile::ReadFromMemory(const void* data, DWORD size) {
    Close();
    if (!data) return 6;
    char name[40];
    // The name records the address and the size in hex, such as "!7f00a0,400" for 1024 bytes.
    std::snprintf(name, sizeof name, "!%zx,%x", reinterpret_cast<std::size_t>(data), size);
    m_name = name;
    // The caller's bytes are used in place and must outlive their use here. No magic check is
    // made, so they are served exactly as given.
    m_block = static_cast<BYTE*>(const_cast<void*>(data));
    m_size = size;
    m_position = 0;
    m_borrowed = true;
    return 0;
}

int CFile::Read(const std::string& name) {
    if (name.empty()) return -1;
    Close();
    m_name = name;

    const std::string full = MakeFullName(name);
    if (full.size() > kMaxPathBytes) {
        // No such file can exist, and the archive search above it would climb every level.
        // Its start, not cut inside a UTF-8 character.
        std::size_t shown = std::min<std::size_t>(full.size(), 200);
        while (shown > 0 && shown < full.size() && (full[shown] & 0xC0) == 0x80) --shown;
        CDebugLog::Print("CFile::Read \"%s%s\" (%zu bytes) is longer than the path limit of "
                         "%zu bytes",
                         Platform::AsIs(full.substr(0, shown)).c_str(),
                         full.size() > shown ? "..." : "", full.size(), kMaxPathBytes);
        return 1;
    }
    Platform::CFileHandle file;
    SArchiveMember where;
    // A loose file on disk wins over an archive member of the same name. A loose file is never
    // compressed, so its two sizes are equal.
    if (file.OpenRead(full)) {
        std::uint64_t size = 0;
        if (!file.GetSize(size)) return 2;
        // The block holds size + 1 bytes and its size must fit the 32-bit count.
        if (size >= 0xFFFFFFFFu) return 3;
        where.size = where.storedSize = static_cast<DWORD>(size);
    } else {
        // When no loose file opens, the archives are asked. m_member then marks the data as coming
        // from an archive, which both the failure messages and MakeDiskFile use.
        if (!CFileArchive::Lookup(full, file, where)) return 1;
        m_member = true;
    }
    // A member that cannot be read is named with its archive.
    auto refuse = [&](int code) {
        if (m_member)
            CDebugLog::Print("CFile::Read \"%s\": member \"%s\" of \"%s\" is damaged (size %u, "
                             "stored size %u)",
                             name.c_str(), where.name.c_str(),
                             Platform::AsIs(where.archive).c_str(),
                             unsigned(where.size), unsigned(where.storedSize));
        // m_block is still null here, so Close frees nothing and only clears the name and
        // m_member; a refused read leaves the object empty.
        Close();
        return code;
    };
    // 0xFFFFFFFF is refused because the block needs size + 1 bytes, which would wrap the 32-bit
    // count.
    if (where.size == 0xFFFFFFFFu) return refuse(3);
    // A compressed member whose sizes IsPlausibleSize rejects is refused before any memory is
    // allocated.
    if (where.compressed && !CLzssCodec::IsPlausibleSize(where.size, where.storedSize))
        return refuse(4);
    // The callback receives the larger of the two sizes before allocating. It is set only while
    // the ReadWithSearchPath overload that takes one is running.
    if (m_beforeLoad && *m_beforeLoad) (*m_beforeLoad)(std::max(where.size, where.storedSize));
    BYTE* block = new (std::nothrow) BYTE[static_cast<std::size_t>(where.size) + 1];
    if (!block) return refuse(3);
    // A zero byte follows the data, one past GetSize, so the block can also be read as a
    // zero-terminated string.
    block[where.size] = 0;
    bool ok = true;
    if (where.compressed) {
        // An empty member has nothing to decode, whatever its stored size says.
        if (where.size > 0) {
            std::unique_ptr<BYTE[]> stored(new (std::nothrow) BYTE[where.storedSize]);
            ok = stored && file.ReadExact(stored.get(), where.storedSize);
            if (ok) {
                auto codec = std::make_unique<CLzssCodec>();
                BYTE* out = block;
                // Any non-zero result from Decode fails the read with code 4, and the partly
                // filled block is deleted.
                ok = codec->Decode(stored.get(), where.storedSize, &out, where.size, false) == 0;
            }
        }
    } else {
        ok = file.ReadExact(block, where.storedSize);
    }
    if (!ok) {
        delete[] block;
        return refuse(4);
    }
    m_block = block;
    m_size = where.size;
    // The block is kept only if the handle also closes. A failing close discards the block and
    // returns 5.
    if (!file.Close()) {
        Close();
        return 5;
    }
    // A block that starts with the scramble magic is decoded in place after the magic, and the
    // position starts past it. The magic stays in the block, and GetMemory, GetSize and Rewind
    // hide it.
    if (CScramble::HasMagic(m_block, m_size)) {
        CScramble::Decode(m_block + CScramble::MAGIC_SIZE, m_size - CScramble::MAGIC_SIZE,
                          CScramble::GetKey());
        m_descrambled = true;
        m_position = CScramble::MAGIC_SIZE;
    } else {
        m_descrambled = false;
        m_position = 0;
    }
    return 0;
}

// Codes -1 and 2 to 5 have fixed texts. Any other code is explained by looking at the disk again,
// and the first check below that applies gives the reason.
std::string CFile::DescribeReadFailure(const std::string& name, int code) {
    switch (code) {
    case -1:
        return "an empty name";
    case 2:
        return "its size cannot be found";
    case 3:
        return "too big for the memory";
    case 4:
        return "reading or decoding failed";
    case 5:
        return "closing failed";
    default:
        break;
    }
    std::string full = MakeFullName(name);
    if (full.size() > kMaxPathBytes) return "the name is longer than the path limit";
    struct stat st;
    // lstat looks at a link itself rather than where it leads, so a link pointing nowhere can be
    // told apart from a missing name.
    if (::lstat(full.c_str(), &st) != 0) {
        // The file layer matches names regardless of case: what it met under another case is
        // described as it stands.
        std::string matched;
        if (!Platform::ResolveFile(full, matched) || ::lstat(matched.c_str(), &st) != 0)
            return Platform::FolderExists(full) ? "a folder, not a file" : "not found";
        full = matched;
    }
    // The link is followed with stat, and errno from that call gives the reason it leads nowhere.
    if (S_ISLNK(st.st_mode) && ::stat(full.c_str(), &st) != 0)
        return std::string("a link that leads nowhere: ") + std::strerror(errno);
    if (S_ISDIR(st.st_mode)) return "a folder, not a file";
    if (!S_ISREG(st.st_mode)) return "not a regular file";
    // When the file opens now, nothing on disk explains the failure, so only the general text
    // remains.
    const int fd = ::open(full.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::strerror(errno);
    ::close(fd);
    return "cannot be read";
}

int CFile::ReadWithSearchPath(const std::string& name) {
    // The name as given, resolved through the launch directory, is tried first. The search folders
    // follow in order, and the code of the last failure is returned; with no search folders, that
    // is the first read's code.
    int r = Read(name);
    if (r == 0) return 0;
    for (const auto& dir : GetSearchPath()) {
        r = Read(dir + "/" + name);
        if (r == 0) break;
    }
    return r;
}

int CFile::ReadWithSearchPath(const std::string& name, const BeforeLoad& beforeLoad) {
    // The destructor of SGiven clears m_beforeLoad on every way out, including a throw, so the
    // reference to the caller's callback is never kept after the call.
    struct SGiven {
        const BeforeLoad*& slot;
        ~SGiven() { slot = nullptr; }
    } given{m_beforeLoad};
    m_beforeLoad = &beforeLoad;
    return ReadWithSearchPath(name);
}

int CFile::ReadToVector(const std::string& name, std::vector<BYTE>& out) {
    const int r = ReadWithSearchPath(name);
    if (r != 0) return r;
    // The bytes are copied as GetMemory and GetSize show them, so the scramble magic is left out.
    out.assign(GetMemory(), GetMemory() + GetSize());
    return 0;
}

BYTE* CFile::GetMemory() const {
    if (!m_block) return nullptr;
    return m_descrambled ? m_block + CScramble::MAGIC_SIZE : m_block;
}

DWORD CFile::GetSize() const {
    return m_descrambled ? m_size - static_cast<DWORD>(CScramble::MAGIC_SIZE) : m_size;
}

BYTE* CFile::Rewind() {
    if (!m_block) return nullptr;
    m_position = m_descrambled ? CScramble::MAGIC_SIZE : 0;
    return m_block + m_position;
}

namespace {

// The line that starts at pos ends at the first CR LF or LF (a lone CR stays in the line), or
// at the end of the block. Neither byte is ever the second half of a Shift-JIS pair.
struct SLineEnd {
    std::size_t at;         // offset of the line end
    std::size_t terminator; // its length: 2, 1, or 0 at the end of the block
};

// Examples: "ab\r\ncd" from 0 gives {2, 2}, while "ab\rcd" keeps its lone CR and gives {5, 0}.
SLineEnd FindLineEnd(const BYTE* block, std::size_t size, std::size_t pos) {
    for (std::size_t i = pos; i < size; ++i) {
        if (block[i] == '\n') return {i, 1};
        if (block[i] == '\r' && i + 1 < size && block[i + 1] == '\n') return {i, 2};
    }
    return {size, 0};
}

} // namespace

void CFile::PassByteOrderMark() {
    const std::size_t start = m_descrambled ? CScramble::MAGIC_SIZE : 0;
    // A byte order mark is skipped only when the position is at the start of the data, so it is
    // passed once, on the first line read.
    if (m_position == start)
        m_position +=
            ByteOrderMarkSize(reinterpret_cast<const char*>(m_block) + start, m_size - start);
}

int CFile::ReadLine(std::string& line) {
    if (!m_block) return 3;
    PassByteOrderMark();
    // Code 1 means every line has been read, and code 3 means no block is loaded.
    if (m_position >= m_size) return 1;
    const SLineEnd end = FindLineEnd(m_block, m_size, m_position);
    // The terminator is not copied, and the position moves past it to the next line.
    line.assign(reinterpret_cast<const char*>(m_block) + m_position, end.at - m_position);
    m_position = end.at + end.terminator;
    return 0;
}

int CFile::ReadLine(char* buffer, int size) {
    if (!m_block) return 3;
    PassByteOrderMark();
    if (m_position >= m_size) return 1;
    if (size <= 0) return 2;
    const SLineEnd end = FindLineEnd(m_block, m_size, m_position);
    const std::size_t length = end.at - m_position;
    const std::size_t room = static_cast<std::size_t>(size) - 1;
    // A line needs length + 1 bytes with the zero. A longer one is cut to size - 1 bytes and
    // returns 2, and the rest comes on the next call. Example: size 4 with "hello" gives "hel" and
    // then "lo". A line exactly size - 1 long also returns 2, and the next call yields an empty
    // line.
    if (length < room) {
        std::memcpy(buffer, m_block + m_position, length);
        buffer[length] = '\0';
        m_position = end.at + end.terminator;
        return 0;
    }
    std::memcpy(buffer, m_block + m_position, room);
    buffer[room] = '\0';
    m_position += room;
    return 2;
}

int CFile::ReadQuotedString(char* out, int size) {
    if (size <= 0) return 1;
    out[0] = '\0';
    char line[256];
    if (ReadLine(line, sizeof line) != 0) return 1;
    // A line that is exactly "END" in quotes ends the list and reads as code 1.
    if (std::strcmp(line, "\"END\"") == 0) return 1;
    // The opening quote is dropped, and lines are joined with '\n' until one ends in a quote,
    // which is then removed. Example: the lines "\"ab" and "cd\"" give "ab\ncd".
    std::string text = line[0] ? line + 1 : line;
    while (text.empty() || text.back() != '"') {
        if (ReadLine(line, sizeof line) != 0) return 1;
        text += '\n';
        text += line;
    }
    text.pop_back();
    // The result is cut to size - 1 bytes to leave room for the zero.
    const std::size_t n = std::min(text.size(), static_cast<std::size_t>(size) - 1);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
    return 0;
}

int CFile::ReadBytes(void* buffer, DWORD size) {
    if (!m_block) return 2;
    if (m_position >= m_size) return 1;
    // Comparing against the remaining count avoids overflowing position + size. A request past the
    // end copies nothing and returns 1.
    if (size > m_size - m_position) return 1;
    std::memcpy(buffer, m_block + m_position, size);
    m_position += size;
    return 0;
}

// ---- writing

int CFile::Write(const std::string& name, const void* data, DWORD size) {
    return Platform::WriteWholeFile(MakeFullName(name), data, size);
}

int CFile::WriteSelf(const std::string& name) {
    // Writes what GetMemory shows, which for a descrambled file is the plain data without the
    // magic.
    return Write(name, GetMemory(), GetSize());
}

int CFile::WriteVector(const std::string& name, const std::vector<BYTE>& data) {
    return Write(name, data.data(), static_cast<DWORD>(data.size()));
}

int CFile::OpenStream(const std::string& fullName, const std::string& mode) {
    Close();
    std::FILE* f = Platform::OpenStream(Platform::ToSlashes(fullName), mode.c_str());
    if (!f) return 1;
    m_stream = f;
    m_name = fullName;
    return 0;
}

int CFile::Open(const std::string& name, const std::string& mode) {
    // The full name is tried first, then each search folder, and the last failure's code is kept.
    int r = OpenStream(MakeFullName(name), mode);
    if (r == 0) return 0;
    for (const auto& dir : GetSearchPath()) {
        r = OpenStream(dir + "/" + name, mode);
        if (r == 0) break;
    }
    return r;
}

int CFile::Print(const std::string& text) {
    if (!m_stream) return -1;
    // ferror stays set once a stream has failed, so an earlier failed write also makes this return
    // 1.
    std::fwrite(text.data(), 1, text.size(), m_stream);
    return std::ferror(m_stream) ? 1 : 0;
}

int CFile::WriteLines(const std::string& name, const std::list<std::string>& lines) {
    // As a text stream writes them, but replacing the whole file at once: an interrupted write
    // leaves the old file.
    std::string text;
    for (const auto& line : lines) Platform::AppendWithCrLf(text, line.data(), line.size());
    int r = Platform::WriteWholeFile(Platform::ToSlashes(name), text.data(), text.size());
    // Any result of WriteWholeFile other than 0 and 1 is folded into 2.
    return r == 0 ? 0 : r == 1 ? 1 : 2;
}

int CFile::Delete(const std::string& name) {
    if (name.empty()) return -1;
    return Platform::RemoveFile(MakeFullName(name)) ? 0 : 1;
}

int CFile::Scramble() {
    if (!m_block) return 1;
    // A descrambled block, or one that already has the magic at the position, is refused so that
    // data is never scrambled twice.
    if (m_descrambled) return 1;
    // The position may stand past the end once everything has been read.
    if (m_position < m_size && CScramble::HasMagic(m_block + m_position, m_size - m_position))
        return 1;
    if (m_size > 0xFFFFFFFFu - 5) return 1;
    const DWORD size = m_size;
    BYTE* block = new BYTE[static_cast<std::size_t>(size) + 5];
    std::memcpy(block, CScramble::MAGIC, CScramble::MAGIC_SIZE);
    std::memcpy(block + CScramble::MAGIC_SIZE, m_block, size);
    CScramble::Encode(block + CScramble::MAGIC_SIZE, size, CScramble::GetKey());
    // The scrambled block gets the same trailing zero that Read adds.
    block[size + CScramble::MAGIC_SIZE] = 0;
    // Close frees or forgets the old block and clears the name, so the scrambled block is left
    // without a name.
    Close();
    m_block = block;
    m_size = size + static_cast<DWORD>(CScramble::MAGIC_SIZE);
    m_position = 0;
    m_descrambled = false;
    return 0;
}

int CFile::MakeDiskFile(bool force) {
    // Without force, a file with no block is refused. With force and no block, a temporary is
    // written from zero bytes.
    if (!m_block && !force) return 1;
    // A plain loose file already exists under its name. A descrambled one does not: the
    // file on disk holds the scrambled bytes.
    if (m_block && !m_member && !m_borrowed && !m_descrambled && !m_temporary && !force) {
        // Only the block is dropped; the name still points at the file on disk.
        const std::string name = m_name;
        Close();
        m_name = name;
        return 0;
    }
    std::string temp;
    if (GetTempName(temp) != 0) return 2;
    if (WriteSelf(temp) != 0) {
        // A failed write removes the partial temporary so that none is left behind.
        Platform::RemoveFile(temp);
        return 2;
    }
    Close();
    // Marking the file temporary makes the next Close delete it from disk.
    m_temporary = true;
    m_name = temp;
    return 0;
}

} // namespace Tamberlo
