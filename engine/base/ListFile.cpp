#include "engine/base/ListFile.h"

#include "engine/base/File.h"
#include "engine/base/TextScanner.h"
#include "engine/base/UnusableFile.h"

#include <cstring>

namespace Tamberlo {

namespace {

// A name field ended by a single "/" followed by more of a path ("data1/sound/a.wav") names
// only its first folder: the list names its folders with "\".
void ReportSlash(const std::string& fileName, int lineNumber, const char* line) {
    const char* p = line;
    CTextScanner::SkipSeparators(p);
    const char* start = p;
    while (*p != '\0' && *p != ',' && *p != '/') ++p;
    if (p[0] != '/' || p[1] == '/' || p[1] == '\0' || p[1] == ' ' || p[1] == '\t') return;
    const std::string where = fileName + ":" + std::to_string(lineNumber);
    ReportOnceForFile("list", fileName, "slash at line " + std::to_string(lineNumber),
                      where + ": \"/\" ends the name, so the line names \"" +
                          std::string(start, p) + "\": write \"\\\" between folders");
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
        if (whole && !fileName.empty()) ReportSlash(fileName, number, line);
        std::string name;
        int id = 0;
        if (CListFile::ParseLine(line, numbered, name, id) != 0) return 2;
        if (!numbered) id = next++;
        if (onEntry) onEntry(id, name);
    }
}

} // namespace

int CListFile::ParseLine(const char* line, bool numbered, std::string& name, int& id) {
    const char* p = line;
    CTextScanner::ReadField(p, name);
    if (!numbered) return 0;
    return CTextScanner::ReadNumber(p, id, false) == 0 ? 0 : 2;
}

int CListFile::Load(const std::string& fileName, bool numbered, const EntryHandler& onEntry,
                    int* readFailure) {
    CFile file;
    const int read = file.ReadWithSearchPath(fileName);
    if (readFailure) *readFailure = read;
    if (read != 0) return 1;
    return Scan(file, numbered, fileName, onEntry);
}

int CListFile::LoadText(const char* text, bool numbered, const EntryHandler& onEntry) {
    CFile file;
    if (file.ReadFromMemory(text, static_cast<DWORD>(std::strlen(text))) != 0) return 1;
    return Scan(file, numbered, std::string(), onEntry);
}

} // namespace Tamberlo
