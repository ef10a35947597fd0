// POSIX files for the engine's file layer.
//
// Paths use '/' inside. Data made on Windows names files case-insensitively and ignores
// trailing blanks and dots, so a name that does not exist exactly is resolved component by
// component (ASCII letters compared without case, Shift-JIS double-byte characters as units);
// a component found in no such spelling is looked for in its UTF-8 spelling, as Linux tools
// name files.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace Platform {

class CWriteInProgress;

// A Shift-JIS lead byte: 0x81-0x9F or 0xE0-0xFC.
inline bool IsSjisLeadByte(unsigned char c) {
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

// '\' becomes '/', except the second byte of a double-byte character.
std::string ToSlashes(std::string_view path);

// Lower-cases ASCII letters, leaving both bytes of double-byte characters alone.
void LowerAscii(std::string& text);

// The UTF-8 spelling of a Shift-JIS name, as Linux tools save it (CP932 table; "ローラー.png"
// for its Shift-JIS bytes): empty when the name is all ASCII, or holds a byte that is no CP932
// character.
std::string Utf8Spelling(const std::string& name);

// A '/'-separated path as loose names compare: every part without its trailing blanks and
// dots, ASCII letters lowered (double-byte characters kept whole, unless the path is UTF-8).
std::string FoldPath(std::string_view path, bool utf8);

// The existing regular file a path names: exact, else resolved case-insensitively (a
// component in Shift-JIS also in UTF-8).
// False when there is none (a folder or device is not a file).
bool ResolveFile(const std::string& path, std::string& out);

// The path to create or replace a file at: the path itself when anything is there under
// that exact name; else existing folders and an existing file are matched
// case-insensitively, a new last component is kept (without trailing blanks and dots).
std::string ResolveForWrite(const std::string& path);

std::string GetCurrentDir();
// The system's folder for temporary files ($TMPDIR, else /tmp), ending in '/'.
std::string GetTempDir();
// The user's private run-time folder ($XDG_RUNTIME_DIR when it is an absolute path to a
// folder the current user owns and nobody else may enter), ending in '/'; empty otherwise.
std::string GetRuntimeDir();

// Creates a new empty file "<temp dir>/<prefix>XXXXXX" with mode 0600.
bool MakeTempFile(const std::string& prefix, std::string& out);

// The path with a link at its end followed (link after link) to what it leads to, which may
// not exist; the path itself when it is no link; empty (errno set) for a link that cannot be
// read or a loop.
std::string FollowLinks(const std::string& path);
// The same into out (size bytes, PATH_MAX at most needed), making no allocation: false (errno
// set) where FollowLinks answers empty, or when the path does not fit.
bool FollowLinksInto(const char* path, char* out, std::size_t size);

// Replaces (or creates) a whole file: the data goes to a temporary file
// "<file>.arcbolt-tmp-XXXXXX" in the same folder, is synced, and is renamed over the target;
// then the folder is synced. A link is written through: the file it leads to is the target
// (and the temporary file goes beside it). The target is never half written. 0 written, 1 the
// file could not be created, 2 writing failed, 3 finishing failed; *error gets the system's
// error number of the failure (0 when written).
int WriteWholeFile(const std::string& path, const void* data, std::size_t size,
                   int* error = nullptr);
// The same write as a step of running, a write in progress its caller registered and ends
// (once the result is known where the end looks for it).
int WriteWholeFile(const std::string& path, const void* data, std::size_t size,
                   CWriteInProgress& running, int* error = nullptr);
// The same write of the file named exactly so (its name is not looked up in another case),
// making no allocation and calling only async-signal-safe functions (mkstemp aside, which
// only opens a file): for an end that memory or a crash left without the heap.
int WriteWholeFileAsNamed(const char* path, const void* data, std::size_t size);
int WriteWholeFileAsNamed(const char* path, const void* data, std::size_t size,
                          CWriteInProgress& running);
// What a temporary file of WriteWholeFile is named after its file's name and the dot.
inline constexpr char kWriteTempMark[] = "arcbolt-tmp-";
// A temporary file younger than this (by its modification time) may belong to a write still
// running in another copy of the program, and is left alone.
inline constexpr long kWriteLeftoverAgeSeconds = 60;
// Removes the temporary files a WriteWholeFile of path left behind when the process was
// killed: regular files of the current user named exactly "<file>.arcbolt-tmp-" and six
// letters or digits, in the file's folder (for a link, the folder and name of the file it
// leads to), last changed kWriteLeftoverAgeSeconds or more ago.
// Links, folders, younger files and every other name stay. The count removed.
int RemoveWriteLeftovers(const std::string& path);
// Appends the bytes to out as a text stream writes them: every LF as CR LF.
void AppendWithCrLf(std::string& out, const char* data, std::size_t size);

// Removes a file (resolved as for reading); false when there is none or it cannot go.
bool RemoveFile(const std::string& path);

// Whether anything (file, folder, link, device) is at the exact path.
bool PathExists(const std::string& path);

// Whether the path names an existing folder, its parts matched as ResolveFile matches them.
bool FolderExists(const std::string& path);

// Renames a file at its exact path, replacing what is at the new one; false when it fails.
bool RenameFile(const std::string& from, const std::string& to);

// Opens a standard stream. Without 'b' in the mode the stream is a text stream as on
// Windows: LF is written as CR LF, and CR LF reads as LF.
std::FILE* OpenStream(const std::string& path, const char* mode);

// A read-only file handle; regular files only.
class CFileHandle {
public:
    CFileHandle() = default;
    ~CFileHandle() { Close(); }
    CFileHandle(const CFileHandle&) = delete;
    CFileHandle& operator=(const CFileHandle&) = delete;

    bool OpenRead(const std::string& path);
    bool IsOpen() const { return m_fd >= 0; }
    bool GetSize(std::uint64_t& size) const;
    // Reads exactly size bytes (looping on short reads); false on error or end of file.
    bool ReadExact(void* buffer, std::size_t size);
    // Reads up to size bytes; the count read, 0 at the end, -1 on error.
    long long ReadSome(void* buffer, std::size_t size);
    bool Seek(std::uint64_t offset);
    // False when closing reported an error.
    bool Close();

private:
    int m_fd = -1;
};

} // namespace Platform
