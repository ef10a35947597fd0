// One loaded plug-in library: its module, its full name and how many users hold it.
#pragma once

#include "platform/DynamicLibrary.h"

#include <string>

namespace Tamberlo {

class CDllPlugInLoader {
public:
    CDllPlugInLoader() = default;
    virtual ~CDllPlugInLoader();
    CDllPlugInLoader(const CDllPlugInLoader&) = delete;
    CDllPlugInLoader& operator=(const CDllPlugInLoader&) = delete;

    // Stores the name and loads the library: 0 loaded, 1 failed (reported with the name).
    virtual int Load(const std::string& name);
    // Frees a loaded library: 1 when freeing failed, else 0.
    virtual int Release();
    virtual std::string GetName() const { return m_name; }
    virtual HMODULE GetModule() const { return m_module; }

    int GetUseCount() const { return m_useCount; }
    void SetUseCount(int count) { m_useCount = count; }

private:
    HMODULE m_module = nullptr;
    std::string m_name;
    int m_useCount = 0;
};

} // namespace Tamberlo
