/*
 * Keeps the program's one list of class creators and one list of loaded plug-in libraries behind
 * one lock. LoadPlugIn resolves the name and either counts another user on a loader it already
 * has, or loads the library and calls its exported initializer, which in turn calls RegisterClass.
 * m_loading is set for the length of that call, so each class is tagged with its plug-in.
 * ReleasePlugIn counts users down and, at the last one, drops that plug-in's class entries (which
 * delete their creators) before its loader.
 */
#include "engine/base/ObjectCreater.h"

#include "engine/base/DebugLog.h"
#include "engine/base/Singleton.h"

#include <algorithm>

namespace Tamberlo {

CObjectCreater& CObjectCreater::GetInstance() {
    return *CSingleton<CObjectCreater>::Ensure();
}

CObjectCreater::~CObjectCreater() {
    // Creators live in the plug-ins' code: destroy them before the libraries go.
    m_classes.clear();
    m_plugIns.clear();
}

std::string CObjectCreater::MakePlugInName(const std::string& name) {
    return Platform::ResolvePlugInPath(name);
}

void* CObjectCreater::CreateObject(const std::string& name) {
    return CreateObject(name.c_str());
}

void* CObjectCreater::CreateObject(const char* name) {
    // A linear search in registration order: with duplicate names the earliest creator wins.
    CScopedLock lock(m_lock);
    for (auto& entry : m_classes)
        if (entry->name == name) return entry->creator->Create();
    return nullptr;
}

void CObjectCreater::RegisterClass(const std::string& name, IClassCreator* creator) {
    RegisterClass(name.c_str(), creator);
}

void CObjectCreater::RegisterClass(const char* name, IClassCreator* creator) {
    // The lock is recursive: an initializer registers under the load's own lock.
    CScopedLock lock(m_lock);
    // m_loading is non-null only inside LoadPlugIn, so a class registered at any other time has a
    // null owner and stays until the destructor.
    m_classes.push_back(DTL::CRefPtr<SClassEntry>(new SClassEntry{m_loading, name, creator}));
}

int CObjectCreater::LoadPlugIn(const std::string& name) {
    return LoadPlugIn(name.c_str());
}

int CObjectCreater::LoadPlugIn(const char* name) {
    // Resolved before locking; the duplicate check and m_failed both use this full name, so two
    // spellings that resolve alike share one count.
    std::string fullName = MakePlugInName(name);
    CScopedLock lock(m_lock);
    for (auto& plugIn : m_plugIns) {
        // A repeat load only raises the count; the initializer does not run again, so its classes
        // are not registered twice.
        if (plugIn->GetName() == fullName) {
            plugIn->SetUseCount(plugIn->GetUseCount() + 1);
            return 0;
        }
    }
    DTL::CRefPtr<CDllPlugInLoader> loader(new CDllPlugInLoader);
    loader->SetUseCount(1);
    m_loading = loader.Get();
    bool loaded = false;
    if (loader->Load(fullName) == 0) {
        auto init = reinterpret_cast<DornDllInitializerProc>(
            GetProcAddress(loader->GetModule(), kPlugInInitializerName));
        // The loader is kept only when the library loads and exports the initializer; otherwise
        // the local holder drops it and the name's failure count rises, e.g. two failed loads
        // leave m_failed[fullName] at 2.
        if (init) {
            init(this);
            m_plugIns.push_back(loader);
            loaded = true;
        }
    }
    m_loading = nullptr;
    if (!loaded) ++m_failed[fullName];
    return 0;
}

int CObjectCreater::ReleasePlugIn(const std::string& name) {
    return ReleasePlugIn(name.c_str());
}

int CObjectCreater::ReleasePlugIn(const char* name) {
    std::string fullName = MakePlugInName(name);
    CScopedLock lock(m_lock);
    auto it = std::find_if(m_plugIns.begin(), m_plugIns.end(),
                           [&](const auto& p) { return p->GetName() == fullName; });
    if (it == m_plugIns.end()) {
        // The user of a load that failed lets go: the failure was named when it happened.
        auto failed = m_failed.find(fullName);
        if (failed == m_failed.end())
            CDebugLog::Print("CObjectCreater::ReleasePlugIn 登録されていないPlugInの削除");
        else if (--failed->second == 0)
            m_failed.erase(failed);
        return 0;
    }
    // A local holder keeps the loader alive past the erase below while its classes are matched by
    // address.
    DTL::CRefPtr<CDllPlugInLoader> plugIn = *it;
    int count = plugIn->GetUseCount();
    plugIn->SetUseCount(count - 1);
    // count is the value before the decrement: after two loads, the second release is the one that
    // removes the plug-in.
    if (count == 1) {
        CDllPlugInLoader* owner = plugIn.Get();
        m_classes.erase(std::remove_if(m_classes.begin(), m_classes.end(),
                                       [&](const auto& e) { return e->owner == owner; }),
                        m_classes.end());
        m_plugIns.erase(it);
    }
    return 0;
}

void* CObjectCreater::Alloc(std::size_t size) {
    // A block must come back through Free, which pairs this new[] with delete[].
    return new char[size];
}

void CObjectCreater::Free(void* block) {
    delete[] static_cast<char*>(block);
}

int CObjectCreater::GetPlugInCount() {
    CScopedLock lock(m_lock);
    return static_cast<int>(m_plugIns.size());
}

int CObjectCreater::GetClassCount() {
    CScopedLock lock(m_lock);
    return static_cast<int>(m_classes.size());
}

} // namespace Tamberlo
