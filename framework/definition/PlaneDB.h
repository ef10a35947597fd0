// The store of plane definitions: the plane cache with a name index and a reader of
// "planedef" files. Reading definitions loads no image; the cache loads a plane's image when
// the plane is first asked for (CPlaneCache::Get).
#pragma once

#include "engine/graphics/PlaneCache.h"
#include "framework/definition/IncludeStack.h"
#include "framework/definition/NameMap.h"

#include <string>

namespace Brim::Movie {

class CDefinitionText;

class CPlaneDB : public Tamberlo::CPlaneCache {
public:
    CPlaneDB() = default;
    ~CPlaneDB() override;

    // Reads one planedef file with a name prefix, unless force is false and a file was read
    // since construction or the last Clear. Answers an ELoadResult: read (or nothing to do),
    // unreadable, a syntax error (what was registered before it stays), or a refused include
    // chain. The reload flag is cleared by every read whose file could be opened.
    int LoadPlaneDef(const std::string& file, const std::string& prefix, bool force);
    // LoadPlaneDef with an empty prefix: the cache's load operation.
    int Load(const std::string& file, bool force);
    using Tamberlo::CResourceCache::Load;
    // Parses a text already read (no reload check).
    int ReadPlaneDefText(const CDefinitionText& text, const std::string& prefix);

    // Forgets every name, entry and loaded plane and sets the reload flag.
    void Clear() { ReleaseAll(); }
    int ReleaseAll() override;
    // The cache's load operation is the planedef reader.
    int LoadListFile(const std::string& file, bool force) override;

    // The index of a name exactly as registered (prefix included), -1 when absent.
    int GetPlaneIndex(const std::string& name) const { return m_planeNames.Find(name); }
    const CNameMap& GetPlaneNames() const { return m_planeNames; }

    // Reader step: registers name (prefix included) with the image file base directory + src.
    void AddPlane(const std::string& name, const std::string& src);

private:
    CNameMap m_planeNames;
    CIncludeStack m_reading;
};

} // namespace Brim::Movie
