/*
 * Holds the game's config index, mapping ids to file paths. Load parses an index file with
 * CConfigGrammar, whose actions call BeginFile, then BeginEntry, SetEntrySrc and EndEntry for each
 * entry. Each id is registered in m_names, and its path is stored in m_paths under the id's
 * number. m_seen and m_current hold state only while a file is being read and are reset after
 * every read. The free functions route all lookups through one process-wide table that
 * InitConfigTable replaces.
 */
#include "framework/definition/ConfigTable.h"

#include "engine/base/DebugLog.h"
#include "framework/definition/ConfigGrammar.h"
#include "framework/definition/DefinitionText.h"

#include <memory>

namespace Brim::Movie {

int CConfigTable::Load(const std::string& file) {
    CDefinitionText text;
    // If the text cannot be read, no table member is touched.
    if (text.Read(file) != 0) return kLoadUnreadable;
    return ReadConfigText(text);
}

int CConfigTable::ReadConfigText(const CDefinitionText& text) {
    CDefinitionReader reader(text);
    const bool read = reader.Run(CConfigGrammar(*this, reader));
    // Cleared whether or not the parse succeeded. Otherwise the next file would treat this file's
    // ids as repeats.
    m_seen.clear();
    m_current = -1;
    return read ? kLoadRead : kLoadSyntaxError;
}

std::string CConfigTable::GetConfigSrc(const std::string& id) const {
    // Lookup goes through the id's number. An id that was registered but never given a path has no
    // m_paths entry and yields an empty string.
    auto it = m_paths.find(m_names.Find(id));
    return it == m_paths.end() ? std::string() : it->second;
}

std::vector<std::pair<std::string, std::string>> CConfigTable::GetEntries() const {
    std::vector<std::pair<std::string, std::string>> entries;
    for (const auto& [id, number] : m_names.GetMap()) {
        auto it = m_paths.find(number);
        // Ids come in the iteration order of m_names' map. An id whose src was refused or repeated
        // appears with an empty path.
        entries.emplace_back(id, it == m_paths.end() ? std::string() : it->second);
    }
    return entries;
}

void CConfigTable::BeginFile() {
    m_seen.clear();
    m_current = -1;
}

bool CConfigTable::BeginEntry(const std::string& id) {
    m_current = -1;
    // A repeat within one file leaves m_current at -1, so SetEntrySrc drops its path. For example,
    // "LOGO" named twice keeps the path from its first entry.
    if (!m_seen.insert(id).second) return false;
    m_current = m_names.Register(id);
    return true;
}

void CConfigTable::SetEntrySrc(const std::string& src) {
    if (m_current >= 0) m_paths[m_current] = src;
}

namespace {
std::unique_ptr<CConfigTable>& GlobalTable() {
    // Built on first use, so GetConfigTable works even before InitConfigTable has been called.
    static std::unique_ptr<CConfigTable> table(new CConfigTable);
    return table;
}
} // namespace

CConfigTable& GetConfigTable() {
    return *GlobalTable();
}

void InitConfigTable() {
    // Destroys the previous table and all its entries. References obtained earlier from
    // GetConfigTable no longer refer to the live table.
    GlobalTable().reset(new CConfigTable);
}

int LoadConfig(const std::string& file) {
    // An unreadable index is named by the text reader.
    return GetConfigTable().Load(file);
}

std::string GetConfigSrc(const std::string& id) {
    return GetConfigTable().GetConfigSrc(id);
}

std::string GetConfigSrcToRead(const std::string& id, const char* reader) {
    std::string src = GetConfigSrc(id);
    // The empty result is still returned after the debug-log line, so the caller must handle an
    // empty path itself.
    if (src.empty())
        Tamberlo::CDebugLog::Print("%s: config id \"%s\" names no file 読み込み失敗！", reader,
                                   id.c_str());
    return src;
}

} // namespace Brim::Movie
