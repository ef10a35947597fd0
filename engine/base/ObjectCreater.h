// The class factory: creates objects by class name. Plug-in libraries add their classes
// through their exported initializer "DornDllInitializer" and take them away on release.
#pragma once

#include "engine/base/CriticalSection.h"
#include "engine/base/DllPlugInLoader.h"
#include "engine/base/RefPtr.h"

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace Tamberlo {

class IClassCreator {
public:
    virtual ~IClassCreator() = default;
    virtual void* Create() = 0;
};

class CObjectCreater;

// The entry every plug-in exports (extern "C"); it registers the plug-in's classes.
using DornDllInitializerProc = void (*)(CObjectCreater* creater);
inline constexpr char kPlugInInitializerName[] = "DornDllInitializer";

class CObjectCreater {
public:
    static CObjectCreater& GetInstance();

    CObjectCreater() = default;
    virtual ~CObjectCreater();
    CObjectCreater(const CObjectCreater&) = delete;
    CObjectCreater& operator=(const CObjectCreater&) = delete;

    // A new object of the first class registered under the name, or null.
    virtual void* CreateObject(const std::string& name);
    virtual void* CreateObject(const char* name);
    // Takes ownership of the creator. Inside a plug-in's initializer the class belongs to
    // that plug-in.
    virtual void RegisterClass(const std::string& name, IClassCreator* creator);
    virtual void RegisterClass(const char* name, IClassCreator* creator);
    // "name.dll" loads "name.so" from the program's folder; loading again counts a user.
    // Always 0; failures go to the failure sink.
    virtual int LoadPlugIn(const std::string& name);
    virtual int LoadPlugIn(const char* name);
    // Drops one user; the last one removes the plug-in's classes and unloads it. Releasing a
    // name whose load failed (and was reported then) says nothing more. Always 0.
    virtual int ReleasePlugIn(const std::string& name);
    virtual int ReleasePlugIn(const char* name);
    // The program's heap, lent to plug-ins.
    virtual void* Alloc(std::size_t size);
    virtual void Free(void* block);

    // The full name a plug-in name resolves to.
    static std::string MakePlugInName(const std::string& name);
    int GetPlugInCount();
    int GetClassCount();

private:
    struct SClassEntry {
        CDllPlugInLoader* owner;
        std::string name;
        IClassCreator* creator;
        ~SClassEntry() { delete creator; }
    };

    std::vector<DTL::CRefPtr<CDllPlugInLoader>> m_plugIns;
    std::vector<DTL::CRefPtr<SClassEntry>> m_classes;
    CCriticalSection m_lock;
    CDllPlugInLoader* m_loading = nullptr;
    // Full names of plug-ins that failed to load, each with its loads not yet released.
    std::map<std::string, int> m_failed;
};

} // namespace Tamberlo
