// List files: one entry per line (ended by CR LF or LF), a name and, in numbered lists, an id.
// Empty lines and lines that begin with "//" are skipped. A name cut short by a "/" that goes on
// as a path ("data1/sound/a.wav"), and an absolute name ("C:\sound\a.wav", "/sound/a.wav"), are
// named in the failure log once, with the list file and line. A file saved as UTF-16 is no list.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace Tamberlo {

class CFile;

class CListFile {
public:
    // Receives each entry: its id and its name field (blanks inside and at its end kept).
    using EntryHandler = std::function<void(int id, const std::string& name)>;

    // Lines are read 255 bytes at a time: a longer line is split and its rest read as the next.
    // In an unnumbered list the ids count 0, 1, 2, ... over the entry lines.
    static constexpr int LINE_BUFFER = 256;

    // The answer of Open for a file whose bytes read as UTF-16 (Platform::IsUtf16); no answer
    // of the file layer's.
    static constexpr int kReadsAsUtf16 = 100;

    // Reads a list file into file (through the search path when searched): 0 read; else the
    // file layer's answer (CFile::Read), or kReadsAsUtf16, and then nothing of it is loaded.
    static int Open(CFile& file, const std::string& fileName, bool searched);
    // Why Open answered code, in a few words for a message (CFile::DescribeReadFailure, or that
    // the file reads as UTF-16 and is to be saved as Shift-JIS).
    static std::string DescribeReadFailure(const std::string& fileName, int code);

    // 0 at the end of the file; 1 when the file cannot be read (Open's answer in readFailure,
    // when given; 0 there otherwise); 2 when a numbered line has no number (the entries before
    // it have been handed over).
    static int Load(const std::string& fileName, bool numbered, const EntryHandler& onEntry,
                    int* readFailure = nullptr);
    // The same on text already in memory (zero-terminated); nothing is reported.
    static int LoadText(const char* text, bool numbered, const EntryHandler& onEntry);

    // One entry line: 0 with the name and id (the id only in a numbered list), 2 when the
    // number is missing.
    static int ParseLine(const char* line, bool numbered, std::string& name, int& id);
    // True for a line that holds no entry.
    static bool IsSkipped(const char* line) {
        return line[0] == '\0' || (line[0] == '/' && line[1] == '/');
    }

    // A name or line of a list as messages show it: in double quotes, each control byte (NUL,
    // CR, tab ...) and DEL written "\xNN" (NUL as "\x00"), so that none cuts or hides the line.
    // Other bytes, "\" among them, stand as they are.
    static std::string Quote(std::string_view text);
};

} // namespace Tamberlo
