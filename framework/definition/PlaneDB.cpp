/*
 * Loads planedef files into the plane cache. LoadPlaneDef checks the reload flag, which is the
 * cache's enabled flag. It then reads through the include stack and parses with a grammar that
 * calls AddPlane for each plane. ReleaseAll sets the flag again and forgets the names.
 */
#include "framework/definition/PlaneDB.h"

#include "framework/definition/PlaneDefGrammar.h"

namespace Brim::Movie {

CPlaneDB::~CPlaneDB() = default;

int CPlaneDB::LoadPlaneDef(const std::string& file, const std::string& prefix, bool force) {
    // The reload flag is the cache's enabled flag.
    if (!force && !IsEnabled()) return kLoadRead;
    return m_reading.Read(
        file, [&](const CDefinitionText& text) { return ReadPlaneDefText(text, prefix); });
}

int CPlaneDB::Load(const std::string& file, bool force) {
    return LoadPlaneDef(file, std::string(), force);
}

int CPlaneDB::ReadPlaneDefText(const CDefinitionText& text, const std::string& prefix) {
    CDefinitionReader reader(text);
    const bool read = reader.Run(CPlaneDefGrammar(*this, reader, prefix));
    // The flag is cleared even after a syntax error, because the planes registered before the
    // error stay.
    SetEnabled(false);
    return read ? kLoadRead : kLoadSyntaxError;
}

int CPlaneDB::ReleaseAll() {
    SetEnabled(true);
    m_planeNames.Clear();
    return CPlaneCache::ReleaseAll();
}

int CPlaneDB::LoadListFile(const std::string& file, bool force) {
    return Load(file, force);
}

void CPlaneDB::AddPlane(const std::string& name, const std::string& src) {
    // A repeated name reuses its index, so its entry is replaced rather than a second one added.
    const int index = m_planeNames.Register(name);
    Tamberlo::ResourceEntryPtr entry(new Tamberlo::SResourceEntry);
    entry->fileName = GetDirectory() + src;
    // Dropping the old entry's load record makes the new file load on next use.
    Erase(index);
    SetEntry(index, entry);
}

} // namespace Brim::Movie
