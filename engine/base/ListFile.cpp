#include "engine/base/ListFile.h"

#include "engine/base/File.h"
#include "engine/base/TextScanner.h"
#include "engine/base/UnusableFile.h"
#include "platform/DebugOutput.h"

#include <cstdio>
#include <cstring>

namespace Tamberlo {

namespace {

bool IsAbsolute(std::string_view name) {
    if (!name.empty() && (name[0] == '/' || name[0] == '\\')) return true;
    const char drive = name.size() >= 2 && name[1] == ':' ? name[0] : '\0';
    return (drive >= 'A' && drive <= 'Z') || (drive >= 'a' && drive <= 'z');
}

// The name a whole line writes: from its first byte that is no blank or comma up to a comma, a
// "//" or its end, without the blanks at its end.
std::string_view WrittenName(const char* start) {
    const char* end = start;
    while (*end != '\0' && *end != ',' && !(end[0] == '/' && end[1] == '/')) ++end;
    while (end > start && (end[-1] == ' ' || end[-1] == '\t')) --end;
    return std::string_view(start, static_cast<std::size_t>(end - start));
}

// The forms of a name that a list does not read as written, named with the list and line: an
// absolute name (a list names its files from the game's folder), and a name ended by a single
// "/" followed by more of a path ("data1/sound/a.wav"), which names only its first folder (the
// list names its folders with "\"). The entry stays as read.
void ReportNameForm(const std::string& fileName, int lineNumber, const char* line) {
    const char* p = line;
    CTextScanner::SkipSeparators(p);
    const char* start = p;
    const std::string where = fileName + ":" + std::to_string(lineNumber);
    const std::string_view written = WrittenName(start);
    if (IsAbsolute(written)) {
        ReportOnceForFile("list", fileName, "absolute at line " + std::to_string(lineNumber),
                          where + ": " + CListFile::Quote(written) +
                              " is an absolute name, where a list names its files from the "
                              "game's folder (\"data1\\sound\\a.wav\")");
        return;
    }
    while (*p != '\0' && *p != ',' && *p != '/') ++p;
    if (p[0] != '/' || p[1] == '/' || p[1] == '\0' || p[1] == ' ' || p[1] == '\t') return;
    ReportOnceForFile("list", fileName, "slash at line " + std::to_string(lineNumber),
                      where + ": \"/\" ends the name, so the line names " +
                          CListFile::Quote(std::string_view(start, p - start)) +
                          ": write \"\\\" between folders");
}

int Scan(CFile& file, bool numbered, const std::string& fileName,
         const CListFile::EntryHandler& onEntry) {
    char line[CListFile::LINE_BUFFER];
    int next = 0;
    int lineNumber = 1; // of the line the piece read begins in
    bool pieceStartsLine = true;
    for (;;) {
        const int r = file.ReadLine(line, sizeof(line));
        if (r != 0 && r != 2) return 0;
        const int number = lineNumber;
        const bool whole = pieceStartsLine;
        pieceStartsLine = r == 0;
        if (r == 0) ++lineNumber;
        if (CListFile::IsSkipped(line)) continue;
        if (whole && !fileName.empty()) ReportNameForm(fileName, number, line);
        std::string name;
        int id = 0;
        if (CListFile::ParseLine(line, numbered, name, id) != 0) return 2;
        if (!numbered) id = next++;
        if (onEntry) onEntry(id, name);
    }
}

} // namespace

int CListFile::Open(CFile& file, const std::string& fileName, bool searched) {
    const int read = searched ? file.ReadWithSearchPath(fileName) : file.Read(fileName);
    if (read != 0) return read;
    const char* bytes = reinterpret_cast<const char*>(file.GetMemory());
    if (bytes && Platform::IsUtf16(std::string_view(bytes, file.GetSize()))) {
        file.Close();
        return kReadsAsUtf16;
    }
    return 0;
}

std::string CListFile::DescribeReadFailure(const std::string& fileName, int code) {
    if (code != kReadsAsUtf16) return CFile::DescribeReadFailure(fileName, code);
    // The hint without its parentheses: " (the file reads as UTF-16: ...)".
    return std::string(Platform::kUtf16Hint.substr(2, Platform::kUtf16Hint.size() - 3));
}

int CListFile::ParseLine(const char* line, bool numbered, std::string& name, int& id) {
    const char* p = line;
    CTextScanner::ReadField(p, name);
    if (!numbered) return 0;
    return CTextScanner::ReadNumber(p, id, false) == 0 ? 0 : 2;
}

int CListFile::Load(const std::string& fileName, bool numbered, const EntryHandler& onEntry,
                    int* readFailure) {
    CFile file;
    const int read = Open(file, fileName, true);
    if (readFailure) *readFailure = read;
    if (read != 0) return 1;
    return Scan(file, numbered, fileName, onEntry);
}

int CListFile::LoadText(const char* text, bool numbered, const EntryHandler& onEntry) {
    CFile file;
    if (file.ReadFromMemory(text, static_cast<DWORD>(std::strlen(text))) != 0) return 1;
    return Scan(file, numbered, std::string(), onEntry);
}

std::string CListFile::Quote(std::string_view text) {
    std::string quoted = "\"";
    quoted.reserve(text.size() + 2);
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7F) {
            quoted += c;
            continue;
        }
        char escaped[5];
        std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned>(byte));
        quoted += escaped;
    }
    return quoted + "\"";
}

} // namespace Tamberlo
