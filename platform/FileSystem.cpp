#include "platform/FileSystem.h"

#include "platform/Cp932Decoder.h"
#include "platform/WriteInProgress.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Platform {

std::string ToSlashes(std::string_view path) {
    std::string out(path);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const auto c = static_cast<unsigned char>(out[i]);
        if (IsSjisLeadByte(c)) {
            ++i;
        } else if (c == '\\') {
            out[i] = '/';
        }
    }
    return out;
}

void LowerAscii(std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (IsSjisLeadByte(c)) {
            ++i;
        } else if (c >= 'A' && c <= 'Z') {
            text[i] = static_cast<char>(c - 'A' + 'a');
        }
    }
}

std::string Utf8Spelling(const std::string& name) {
    if (std::none_of(name.begin(), name.end(), [](char c) { return (c & 0x80) != 0; })) return {};
    std::string out;
    for (const Cp932Char& ch : DecodeCp932(name.data(), name.size())) {
        const char32_t c = ch.code;
        if (c == 0xFFFD) return {};
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

namespace {

enum class Kind { None, File, Dir, Other };

Kind KindOf(const std::string& path) {
    struct stat st;
    if (::stat(path.empty() ? "." : path.c_str(), &st) != 0) return Kind::None;
    if (S_ISREG(st.st_mode)) return Kind::File;
    if (S_ISDIR(st.st_mode)) return Kind::Dir;
    return Kind::Other;
}

// A name without its trailing blanks and dots; a name of only dots or blanks ("..", "...")
// is kept as it is.
std::string TrimTrailing(std::string name) {
    std::size_t n = name.size();
    while (n > 0 && (name[n - 1] == ' ' || name[n - 1] == '.')) --n;
    if (n > 0) name.resize(n);
    return name;
}

// A component as Windows compares it: without trailing blanks and dots, letters folded. In
// UTF-8 every byte below 0x80 is a character of its own.
std::string FoldComponent(std::string_view name, bool utf8) {
    std::string out = TrimTrailing(std::string(name));
    if (!utf8) {
        LowerAscii(out);
        return out;
    }
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

} // namespace

std::string FoldPath(std::string_view path, bool utf8) {
    std::string out;
    out.reserve(path.size());
    for (std::size_t i = 0;;) {
        const std::size_t j = std::min(path.find('/', i), path.size());
        out += FoldComponent(path.substr(i, j - i), utf8);
        if (j == path.size()) return out;
        out += '/';
        i = j + 1;
    }
}

namespace {

// The entry of folder dir (ending in '/' or empty for the current folder) that matches name
// without regard to case, of the wanted kind; empty when none does.
std::string FindEntry(const std::string& dir, const std::string& name, Kind want, bool utf8) {
    const std::string key = FoldComponent(name, utf8);
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return {};
    std::string found;
    while (const dirent* e = ::readdir(d)) {
        const std::string entry = e->d_name;
        if (entry == "." || entry == "..") continue;
        if (FoldComponent(entry, utf8) != key) continue;
        if (KindOf(dir + entry) != want) continue;
        // Several spellings may match; take the first in name order so the choice is stable.
        if (found.empty() || entry < found) found = entry;
    }
    ::closedir(d);
    return found;
}

// The entry of dir that a missing component names: its Shift-JIS bytes matched without case,
// else its UTF-8 spelling (as Linux tools save names) exactly or without case.
std::string FindComponent(const std::string& dir, const std::string& name, Kind want) {
    std::string match = FindEntry(dir, name, want, false);
    if (!match.empty()) return match;
    const std::string utf8 = Utf8Spelling(name);
    if (utf8.empty()) return {};
    if (KindOf(dir + utf8) == want) return utf8;
    return FindEntry(dir, utf8, want, true);
}

// Walks the components of path; every folder component is matched case-insensitively when
// it is missing. The last component is returned unresolved in leaf.
bool ResolveFolders(const std::string& path, std::string& dir, std::string& leaf) {
    dir.clear();
    std::size_t i = 0;
    if (!path.empty() && path[0] == '/') {
        dir = "/";
        while (i < path.size() && path[i] == '/') ++i;
    }
    for (;;) {
        std::size_t j = path.find('/', i);
        if (j == std::string::npos) {
            leaf = path.substr(i);
            return true;
        }
        const std::string comp = path.substr(i, j - i);
        i = j;
        while (i < path.size() && path[i] == '/') ++i;
        if (comp.empty()) continue;
        if (comp == "." || comp == ".." || KindOf(dir + comp) == Kind::Dir) {
            dir += comp + "/";
            continue;
        }
        const std::string match = FindComponent(dir, comp, Kind::Dir);
        if (match.empty()) return false;
        dir += match + "/";
    }
}

} // namespace

bool ResolveFile(const std::string& path, std::string& out) {
    if (path.empty()) return false;
    if (KindOf(path) == Kind::File) {
        out = path;
        return true;
    }
    std::string dir, leaf;
    if (!ResolveFolders(path, dir, leaf) || leaf.empty()) return false;
    if (KindOf(dir + leaf) == Kind::File) {
        out = dir + leaf;
        return true;
    }
    const std::string match = FindComponent(dir, leaf, Kind::File);
    if (match.empty()) return false;
    out = dir + match;
    return true;
}

std::string ResolveForWrite(const std::string& path) {
    // Whatever has the exact name (a link to nothing yet included) is what a write meets.
    if (PathExists(path)) return path;
    std::string existing;
    if (ResolveFile(path, existing)) return existing;
    std::string dir, leaf;
    if (!ResolveFolders(path, dir, leaf)) return path;
    if (leaf.empty()) return path;
    return dir + TrimTrailing(leaf);
}

std::string GetCurrentDir() {
    std::vector<char> buf(4096);
    for (;;) {
        if (::getcwd(buf.data(), buf.size())) return buf.data();
        if (errno != ERANGE) return {};
        buf.resize(buf.size() * 2);
    }
}

std::string GetTempDir() {
    std::string dir;
    if (const char* env = std::getenv("TMPDIR"); env && *env) dir = env;
    if (dir.empty() || KindOf(dir) != Kind::Dir) dir = "/tmp";
    if (dir.back() != '/') dir += '/';
    return dir;
}

std::string GetRuntimeDir() {
    const char* env = std::getenv("XDG_RUNTIME_DIR");
    if (!env || env[0] != '/') return {};
    struct stat st;
    if (::stat(env, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() ||
        (st.st_mode & 077) != 0)
        return {};
    std::string dir = env;
    if (dir.back() != '/') dir += '/';
    return dir;
}

bool MakeTempFile(const std::string& prefix, std::string& out) {
    std::string pattern = GetTempDir() + prefix + "XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    const int fd = ::mkstemp(buf.data());
    if (fd < 0) return false;
    ::close(fd);
    out = buf.data();
    return true;
}

namespace {

bool WriteAll(int fd, const void* data, std::size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

namespace {

// Copies text into out (size bytes): false when it does not fit.
bool CopyPath(char* out, std::size_t size, const char* text, std::size_t length) {
    if (length >= size) return false;
    std::memcpy(out, text, length);
    out[length] = '\0';
    return true;
}

} // namespace

bool FollowLinksInto(const char* path, char* out, std::size_t size) {
    if (!CopyPath(out, size, path, std::strlen(path))) {
        errno = ENAMETOOLONG;
        return false;
    }
    // As many links as the system follows in one path.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (::lstat(out, &st) != 0 || !S_ISLNK(st.st_mode)) return true;
        char to[PATH_MAX];
        const ssize_t n = ::readlink(out, to, sizeof to);
        if (n < 0) return false;
        if (n == 0) {
            errno = ENOENT;
            return false;
        }
        if (static_cast<std::size_t>(n) == sizeof to) {
            errno = ENAMETOOLONG;
            return false;
        }
        // A relative link is taken from the folder of the link.
        const char* slash = to[0] == '/' ? nullptr : std::strrchr(out, '/');
        const std::size_t keep = slash ? static_cast<std::size_t>(slash - out) + 1 : 0;
        if (keep + static_cast<std::size_t>(n) >= size) {
            errno = ENAMETOOLONG;
            return false;
        }
        std::memcpy(out + keep, to, static_cast<std::size_t>(n));
        out[keep + static_cast<std::size_t>(n)] = '\0';
    }
    errno = ELOOP;
    return false;
}

std::string FollowLinks(const std::string& path) {
    char out[PATH_MAX];
    if (!FollowLinksInto(path.c_str(), out, sizeof out)) return {};
    return out;
}

namespace {

// The write itself, into the target (links followed), a step of running: makes no allocation.
int WriteTarget(const char* target, const void* data, std::size_t size, int& err,
                CWriteInProgress& running) {
    const std::size_t length = std::strlen(target);
    if (length == 0) {
        err = ENOENT;
        return 1;
    }
    if (target[length - 1] == '/') {
        err = EISDIR;
        return 1;
    }
    struct stat st;
    mode_t mode = 0644;
    if (::stat(target, &st) == 0) {
        if (!S_ISREG(st.st_mode)) {
            err = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
            return 1;
        }
        mode = st.st_mode & 07777;
    }
    char tmp[PATH_MAX];
    const std::size_t mark = sizeof kWriteTempMark - 1;
    if (length + 1 + mark + 6 >= sizeof tmp) {
        err = ENAMETOOLONG;
        return 1;
    }
    std::memcpy(tmp, target, length);
    tmp[length] = '.';
    std::memcpy(tmp + length + 1, kWriteTempMark, mark);
    std::memcpy(tmp + length + 1 + mark, "XXXXXX", 7);
    const int fd = ::mkstemp(tmp);
    if (fd < 0) {
        err = errno;
        return 1;
    }
    running.SetFile(tmp, fd);
    if (size > 0 && !WriteAll(fd, data, size)) {
        err = errno ? errno : EIO;
        ::close(fd);
        ::unlink(tmp);
        return 2;
    }
    running.Progress();
    bool ok = ::fchmod(fd, mode) == 0;
    if (!ok) err = errno;
    if (::fsync(fd) != 0 && ok) {
        err = errno;
        ok = false;
    }
    running.Progress();
    if (::close(fd) != 0 && ok) {
        err = errno;
        ok = false;
    }
    if (ok && ::rename(tmp, target) != 0) {
        err = errno;
        ok = false;
    }
    if (!ok) {
        ::unlink(tmp);
        return 3;
    }
    running.Progress();
    // The rename itself lasts only once the folder is synced.
    const char* slash = std::strrchr(target, '/');
    char folder[PATH_MAX] = ".";
    if (slash)
        CopyPath(folder, sizeof folder, target, static_cast<std::size_t>(slash - target) + 1);
    const int dirFd = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) {
        err = errno;
        return 3;
    }
    // Some file systems cannot sync a folder (EINVAL); theirs is done by the rename.
    ok = ::fsync(dirFd) == 0 || errno == EINVAL;
    if (!ok) err = errno;
    ::close(dirFd);
    return ok ? 0 : 3;
}

} // namespace

int WriteWholeFile(const std::string& path, const void* data, std::size_t size, int* error) {
    // An end asked for meanwhile waits for the write (its backstop too, while it goes on), from
    // its first step: finding the file and making the temporary one can take long too.
    CWriteInProgress running;
    return WriteWholeFile(path, data, size, running, error);
}

int WriteWholeFile(const std::string& path, const void* data, std::size_t size,
                   CWriteInProgress& running, int* error) {
    int ignored = 0;
    int& err = error ? *error : ignored;
    err = 0;
    // A link stays a link: the file it leads to is replaced.
    const std::string target = FollowLinks(ResolveForWrite(path));
    if (target.empty()) {
        err = errno ? errno : ENOENT;
        return 1;
    }
    return WriteTarget(target.c_str(), data, size, err, running);
}

int WriteWholeFileAsNamed(const char* path, const void* data, std::size_t size) {
    CWriteInProgress running;
    return WriteWholeFileAsNamed(path, data, size, running);
}

int WriteWholeFileAsNamed(const char* path, const void* data, std::size_t size,
                          CWriteInProgress& running) {
    int err = 0;
    char target[PATH_MAX];
    if (!FollowLinksInto(path, target, sizeof target)) return 1;
    return WriteTarget(target, data, size, err, running);
}

namespace {

// The part mkstemp puts after the mark: six ASCII letters or digits.
bool IsTempSuffix(std::string_view s) {
    if (s.size() != 6) return false;
    for (char c : s)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    return true;
}

} // namespace

int RemoveWriteLeftovers(const std::string& path) {
    // Writes through a link leave theirs beside the file it leads to.
    const std::string target = FollowLinks(ResolveForWrite(path));
    if (target.empty() || target.back() == '/') return 0;
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
    const std::string prefix =
        (slash == std::string::npos ? target : target.substr(slash + 1)) + "." + kWriteTempMark;
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return 0;
    DIR* dir = ::fdopendir(dirFd);
    if (!dir) {
        ::close(dirFd);
        return 0;
    }
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name.starts_with(prefix) && IsTempSuffix(name.substr(prefix.size())))
            names.emplace_back(name);
    }
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    int removed = 0;
    for (const auto& name : names) {
        struct stat st;
        if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
        // A younger file may be another copy's write between its creation and its rename; a
        // time in the future is never old enough.
        if (now.tv_sec - st.st_mtim.tv_sec < kWriteLeftoverAgeSeconds) continue;
        if (::unlinkat(dirFd, name.c_str(), 0) == 0) ++removed;
    }
    ::closedir(dir);
    return removed;
}

void AppendWithCrLf(std::string& out, const char* data, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == '\n') out += '\r';
        out += data[i];
    }
}

bool RemoveFile(const std::string& path) {
    std::string resolved;
    if (!ResolveFile(path, resolved)) return false;
    return ::unlink(resolved.c_str()) == 0;
}

bool PathExists(const std::string& path) {
    struct stat st;
    return !path.empty() && ::lstat(path.c_str(), &st) == 0;
}

bool FolderExists(const std::string& path) {
    std::string dir, leaf;
    // With a '/' at its end every part is a folder that must be there.
    return !path.empty() && ResolveFolders(path + "/", dir, leaf) && leaf.empty();
}

bool RenameFile(const std::string& from, const std::string& to) {
    return !from.empty() && !to.empty() && ::rename(from.c_str(), to.c_str()) == 0;
}

namespace {

// A text stream over a file descriptor: LF is written as CR LF, CR LF is read as LF.
struct TextCookie {
    int fd;
    bool pendingCr = false; // a CR at the end of the last chunk, waiting for its next byte
    std::string ready;      // converted bytes not yet delivered
};

ssize_t TextRead(void* cookie, char* buf, size_t size) {
    auto* t = static_cast<TextCookie*>(cookie);
    while (t->ready.empty()) {
        char raw[4096];
        const ssize_t n = ::read(t->fd, raw, sizeof raw);
        if (n < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (n == 0) {
            if (!t->pendingCr) return 0;
            t->pendingCr = false;
            t->ready = "\r";
            break;
        }
        for (ssize_t i = 0; i < n; ++i) {
            const char c = raw[i];
            if (t->pendingCr) {
                t->pendingCr = false;
                if (c != '\n') t->ready += '\r';
            }
            if (c == '\r')
                t->pendingCr = true;
            else
                t->ready += c;
        }
    }
    const std::size_t count = std::min(size, t->ready.size());
    std::memcpy(buf, t->ready.data(), count);
    t->ready.erase(0, count);
    return static_cast<ssize_t>(count);
}

ssize_t TextWrite(void* cookie, const char* buf, size_t size) {
    auto* t = static_cast<TextCookie*>(cookie);
    std::string out;
    out.reserve(size + size / 8 + 1);
    AppendWithCrLf(out, buf, size);
    if (!WriteAll(t->fd, out.data(), out.size())) return -1;
    return static_cast<ssize_t>(size);
}

int TextSeek(void* cookie, off64_t* pos, int whence) {
    auto* t = static_cast<TextCookie*>(cookie);
    const off_t r = ::lseek(t->fd, *pos, whence);
    if (r < 0) return -1;
    t->pendingCr = false;
    t->ready.clear();
    *pos = r;
    return 0;
}

int TextClose(void* cookie) {
    auto* t = static_cast<TextCookie*>(cookie);
    const int r = ::close(t->fd);
    delete t;
    return r;
}

} // namespace

std::FILE* OpenStream(const std::string& path, const char* mode) {
    if (!mode || !*mode) return nullptr;
    const bool binary = std::strchr(mode, 'b') != nullptr;
    const bool plus = std::strchr(mode, '+') != nullptr;
    std::string target;
    if (mode[0] == 'r') {
        if (!ResolveFile(path, target)) return nullptr;
    } else {
        target = ResolveForWrite(path);
        const Kind kind = KindOf(target);
        if (kind == Kind::Dir || kind == Kind::Other) return nullptr;
    }
    if (binary) return std::fopen(target.c_str(), mode);

    int flags = 0;
    switch (mode[0]) {
    case 'r':
        flags = plus ? O_RDWR : O_RDONLY;
        break;
    case 'w':
        flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
        break;
    case 'a':
        flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
        break;
    default:
        return nullptr;
    }
    const int fd = ::open(target.c_str(), flags | O_CLOEXEC, 0644);
    if (fd < 0) return nullptr;
    auto* cookie = new TextCookie{fd, false, {}};
    cookie_io_functions_t io{TextRead, TextWrite, TextSeek, TextClose};
    std::FILE* f = ::fopencookie(cookie, mode, io);
    if (!f) {
        ::close(fd);
        delete cookie;
    }
    return f;
}

bool CFileHandle::OpenRead(const std::string& path) {
    Close();
    std::string resolved;
    if (!ResolveFile(path, resolved)) return false;
    const int fd = ::open(resolved.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

bool CFileHandle::GetSize(std::uint64_t& size) const {
    struct stat st;
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0 || st.st_size < 0) return false;
    size = static_cast<std::uint64_t>(st.st_size);
    return true;
}

bool CFileHandle::ReadExact(void* buffer, std::size_t size) {
    auto* p = static_cast<unsigned char*>(buffer);
    while (size > 0) {
        const long long n = ReadSome(p, size);
        if (n <= 0) return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

long long CFileHandle::ReadSome(void* buffer, std::size_t size) {
    if (m_fd < 0) return -1;
    for (;;) {
        const ssize_t n = ::read(m_fd, buffer, size);
        if (n < 0 && errno == EINTR) continue;
        return n;
    }
}

bool CFileHandle::Seek(std::uint64_t offset) {
    if (m_fd < 0 || offset > static_cast<std::uint64_t>(INT64_MAX)) return false;
    return ::lseek(m_fd, static_cast<off_t>(offset), SEEK_SET) >= 0;
}

bool CFileHandle::Close() {
    if (m_fd < 0) return true;
    const int r = ::close(m_fd);
    m_fd = -1;
    return r == 0;
}

} // namespace Platform
