// The config index: resource ids ("LOGO", "SCENARIO_STAGE" ...) to file paths, read from
// "data1/config.xml".
#pragma once

#include "framework/definition/NameMap.h"

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Brim::Movie {

class CDefinitionText;

class CConfigTable {
public:
    // Reads an index file; answers an ELoadResult: read, unreadable (nothing changes) or a
    // syntax error (reported; the entries before it stay). Each id takes the path the file gives
    // it, a repeated id in one file keeps its first path, and ids the file does not name
    // keep theirs.
    int Load(const std::string& file);
    // The same for a text already read.
    int ReadConfigText(const CDefinitionText& text);
    // The id's path, empty for an unknown id or one without a path.
    std::string GetConfigSrc(const std::string& id) const;
    // Every id with its path (empty when it has none), in id order.
    std::vector<std::pair<std::string, std::string>> GetEntries() const;

    // Reader steps.
    void BeginFile();
    // Starts an entry of id; false when this file named the id already (its path is ignored).
    bool BeginEntry(const std::string& id);
    // The path of the entry begun last.
    void SetEntrySrc(const std::string& src);
    void EndEntry() { m_current = -1; }

private:
    std::map<int, std::string> m_paths;
    CNameMap m_names;
    std::set<std::string> m_seen; // ids of the file being read
    int m_current = -1;           // number of the entry being read, -1 when its path is ignored
};

// The game's index, made empty by InitConfigTable at start-up and kept until exit.
CConfigTable& GetConfigTable();
void InitConfigTable();
// Reads the game's index; a file that cannot be read is reported. Answers as Load.
int LoadConfig(const std::string& file);
std::string GetConfigSrc(const std::string& id);
// GetConfigSrc for a file the caller must read: an id without a path (the index cut or
// missing) is reported as "<reader>: config id "<id>" names no file 読み込み失敗！".
std::string GetConfigSrcToRead(const std::string& id, const char* reader);

} // namespace Brim::Movie
