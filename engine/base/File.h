// Whole-file access: a file or archive member read into one block, read back by lines,
// quoted strings or bytes; whole files written; text streams; path helpers.
#pragma once

#include "platform/WinTypes.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <list>
#include <string>
#include <vector>

namespace Tamberlo {

class IFile {
public:
    virtual int Open(const std::string& name, const std::string& mode) = 0;
    virtual int Write(const std::string& name, const void* data, DWORD size) = 0;
    virtual int Print(const std::string& text) = 0;
    virtual int Close() = 0;
    virtual std::FILE* GetStream() = 0;
    virtual int ReadWithSearchPath(const std::string& name) = 0;
    virtual std::string GetName() const = 0;
    virtual std::string GetFileName() const = 0;
    virtual std::string GetSuffix() const = 0;
    virtual BYTE* GetMemory() const = 0;
    virtual DWORD GetSize() const = 0;
    virtual int ReadLine(std::string& line) = 0;
    virtual int ReadLine(char* buffer, int size) = 0;
    virtual int ReadQuotedString(char* out, int size) = 0;
    virtual BYTE* Rewind() = 0;
    virtual int ReadBytes(void* buffer, DWORD size) = 0;
    virtual int WriteSelf(const std::string& name) = 0;
    virtual int Scramble() = 0;
    virtual int Delete(const std::string& name) = 0;
    virtual int MakeDiskFile(bool force) = 0;
    virtual int ReadToVector(const std::string& name, std::vector<BYTE>& out) = 0;
    virtual int WriteLines(const std::string& name, const std::list<std::string>& lines) = 0;
    virtual int WriteVector(const std::string& name, const std::vector<BYTE>& data) = 0;
    virtual ~IFile() = default;
};

// Result codes are small integers; see each member. Names are relative to the launch
// directory unless they begin with '/'; '\' separators are accepted.
class CFile : public IFile {
public:
    CFile() = default;
    ~CFile() override;
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    // A text stream on MakeFullName(name), then on each search-path folder; 0 open, else 1.
    int Open(const std::string& name, const std::string& mode) override;
    // Replaces the whole file: 0 written, 1 cannot be created, 2 writing failed,
    // 3 finishing (close or rename) failed.
    int Write(const std::string& name, const void* data, DWORD size) override;
    // -1 without a stream, 1 when the stream reports an error, else 0.
    int Print(const std::string& text) override;
    int Close() override;
    std::FILE* GetStream() override { return m_stream; }
    int ReadWithSearchPath(const std::string& name) override;
    // The same; beforeLoad is told the size of the file found (an archive member's larger
    // size, stored or unpacked) before its memory is taken and its bytes read. It may throw:
    // nothing is loaded then.
    using BeforeLoad = std::function<void(std::uint64_t size)>;
    int ReadWithSearchPath(const std::string& name, const BeforeLoad& beforeLoad);
    std::string GetName() const override { return m_name; }
    std::string GetFileName() const override { return GetPureFileName(m_name); }
    std::string GetSuffix() const override { return GetSuffix(m_name); }
    BYTE* GetMemory() const override;
    DWORD GetSize() const override;
    // 0 a line (without its CR LF or LF; a lone CR stays in the line), 1 at the end, 3 nothing
    // loaded. A UTF-8 byte-order mark at the start of the data is passed over.
    int ReadLine(std::string& line) override;
    // As above into buffer; 2 when the line did not fit in size - 1 bytes (the rest follows).
    int ReadLine(char* buffer, int size) override;
    // 0 the text between double quotes (may span lines, joined by LF), 1 at the line "END"
    // (in double quotes) or when no line can be read. At most size - 1 bytes are kept.
    int ReadQuotedString(char* out, int size) override;
    BYTE* Rewind() override;
    // 0 copied, 1 fewer than size bytes remain (nothing copied), 2 nothing loaded.
    int ReadBytes(void* buffer, DWORD size) override;
    int WriteSelf(const std::string& name) override;
    // 0 scrambled in place, 1 unchanged (nothing loaded, or already scrambled).
    int Scramble() override;
    // -1 empty name, 0 deleted, 1 failed.
    int Delete(const std::string& name) override;
    // Makes the data a real file under GetName(): 0 done, 1 nothing loaded,
    // 2 a temporary file could not be made or written.
    int MakeDiskFile(bool force) override;
    int ReadToVector(const std::string& name, std::vector<BYTE>& out) override;
    // Writes the strings as they stand to a text stream on name (not made full): 0, 1 cannot
    // open, 2 a write failed.
    int WriteLines(const std::string& name, const std::list<std::string>& lines) override;
    int WriteVector(const std::string& name, const std::vector<BYTE>& data) override;

    // Other names of the same operations.
    int CreateTemporary(bool force) { return MakeDiskFile(force); }
    DWORD GetMemorySize() const { return GetSize(); }
    std::FILE* GetHandle() { return m_stream; }

    // The system's limit on a path's length in bytes; a longer full name is refused.
    static constexpr std::size_t kMaxPathBytes = 4096;

    // Loads a file or archive member: 0 loaded, -1 empty name, 1 not found (or a full name
    // longer than kMaxPathBytes, reported), 2 size unknown, 3 no memory (or too big), 4
    // reading or decoding failed, 5 closing failed. A damaged member (3 or 4) is reported with
    // its archive.
    int Read(const std::string& name);
    // Why Read(name) answered code, in a few words for a message ("not found", "is a
    // folder", the system's reason an existing file cannot be opened ...). A file or folder
    // the name matches only in another case is described as what stands there.
    static std::string DescribeReadFailure(const std::string& name, int code);
    // Uses size bytes at data as the loaded file, without copying; Close forgets them.
    // For the program's own blocks only: names never lead here.
    int ReadFromMemory(const void* data, DWORD size);
    int OpenStream(const std::string& fullName, const std::string& mode);

    // Is the data loaded from an archive / descrambled / a temporary copy?
    bool IsMember() const { return m_member; }
    bool IsDescrambled() const { return m_descrambled; }
    bool IsTemporary() const { return m_temporary; }

    static int GetTempName(std::string& out);
    static void MakeFullName(const std::string& name, std::string& out);
    static std::string MakeFullName(const std::string& name);
    // The full name as a message shows it: the launch folder (or a whole absolute name) as it
    // stands on disk, the rest as the game spelt it (converted from Shift-JIS with the message).
    static std::string ShownName(const std::string& name);
    // Climbs one folder in place: 0 changed, 1 unchanged.
    static int GetParentDir(std::string& path);
    static std::string GetPureFileName(const std::string& path);
    static std::string GetSuffix(const std::string& path);
    static void ToLower(std::string& text);
    static void SetLaunchDir(const std::string& text);
    static std::string GetLaunchDir();

    // Folders tried by Open and ReadWithSearchPath after the name itself (empty by default).
    static void SetSearchPath(const std::vector<std::string>& dirs);
    static std::vector<std::string> GetSearchPath();

private:
    // The folder a name starts from (the launch folder climbed by its leading "../", or the
    // whole absolute name) and the rest of it.
    static void SplitFullName(const std::string& name, std::string& base, std::string& rest);

    void FreeBlock();
    // At the start of the data, moves past a UTF-8 byte-order mark (text read by lines).
    void PassByteOrderMark();

    std::FILE* m_stream = nullptr;
    BYTE* m_block = nullptr;
    DWORD m_size = 0;
    std::size_t m_position = 0; // offset into the block, valid while m_block is set
    std::string m_name;
    bool m_descrambled = false;
    bool m_temporary = false;
    bool m_member = false;
    bool m_borrowed = false;
    const BeforeLoad* m_beforeLoad = nullptr; // while ReadWithSearchPath with one runs
};

} // namespace Tamberlo
