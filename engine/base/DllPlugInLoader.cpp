/*
 * Loads and frees one dynamic library through the platform wrappers and remembers the name given
 * to Load. Destruction frees a module that is still loaded.
 */
#include "engine/base/DllPlugInLoader.h"

#include "engine/base/DebugLog.h"
#include "engine/base/File.h"

namespace Tamberlo {

CDllPlugInLoader::~CDllPlugInLoader() {
    Release();
    m_name.clear();
}

int CDllPlugInLoader::Load(const std::string& name) {
    m_name = name;
    m_module = LoadLibraryA(name);
    if (!m_module) {
        CDebugLog::Print("CDllPlugInLoader::Load \"%s\"のロードに失敗",
                         CFile::ShownName(name).c_str());
        return 1;
    }
    return 0;
}

int CDllPlugInLoader::Release() {
    if (!m_module) return 0;
    bool freed = FreeLibrary(m_module);
    // The handle is cleared even when freeing fails, so a second Release returns 0.
    m_module = nullptr;
    return freed ? 0 : 1;
}

} // namespace Tamberlo
