#include "engine/base/ListFile.h"

#include "engine/base/File.h"
#include "engine/base/TextScanner.h"

#include <cstring>

namespace Tamberlo {

namespace {

int Scan(CFile& file, bool numbered, const CListFile::EntryHandler& onEntry) {
    char line[CListFile::LINE_BUFFER];
    int next = 0;
    for (;;) {
        const int r = file.ReadLine(line, sizeof(line));
        if (r != 0 && r != 2) return 0;
        if (CListFile::IsSkipped(line)) continue;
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

int CListFile::Load(const std::string& fileName, bool numbered, const EntryHandler& onEntry) {
    CFile file;
    if (file.ReadWithSearchPath(fileName) != 0) return 1;
    return Scan(file, numbered, onEntry);
}

int CListFile::LoadText(const char* text, bool numbered, const EntryHandler& onEntry) {
    CFile file;
    if (file.ReadFromMemory(text, static_cast<DWORD>(std::strlen(text))) != 0) return 1;
    return Scan(file, numbered, onEntry);
}

} // namespace Tamberlo
