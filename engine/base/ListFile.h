// List files: one entry per line (ended by CR LF or LF), a name and, in numbered lists, an id.
// Empty lines and lines that begin with "//" are skipped. A name cut short by a "/" that goes on
// as a path ("data1/sound/a.wav") is named in the failure log once, with the list file and line.
#pragma once

#include <functional>
#include <string>

namespace Tamberlo {

class CListFile {
public:
    // Receives each entry: its id and its name field (blanks inside and at its end kept).
    using EntryHandler = std::function<void(int id, const std::string& name)>;

    // Lines are read 255 bytes at a time: a longer line is split and its rest read as the next.
    // In an unnumbered list the ids count 0, 1, 2, ... over the entry lines.
    static constexpr int LINE_BUFFER = 256;

    // 0 at the end of the file; 1 when the file cannot be read (the file layer's answer in
    // readFailure, when given; 0 there otherwise); 2 when a numbered line has no number (the
    // entries before it have been handed over).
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
};

} // namespace Tamberlo
