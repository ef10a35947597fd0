// Resource caches: small integer ids mapped to objects made from files on first use, with a
// registry of loaded ids in least-recently-used order and a counter that can bound them.
#pragma once

#include "engine/base/RefPtr.h"

#include <functional>
#include <list>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Tamberlo {

// What a cache entry holds; each cache puts its own kind of object here.
class IResourceObject {
public:
    virtual ~IResourceObject() = default;
};

// A counted object of type T as a cache entry's object.
template <class T> class CResourceObject : public IResourceObject {
public:
    explicit CResourceObject(DTL::CRefPtr<T> held) : m_held(std::move(held)) {}
    DTL::CRefPtr<T>& Get() { return m_held; }

private:
    DTL::CRefPtr<T> m_held;
};

struct SResourceEntry {
    DTL::CRefPtr<IResourceObject> object; // empty until made
    std::string fileName;
};
using ResourceEntryPtr = DTL::CRefPtr<SResourceEntry>;

class IResourceListener {
public:
    virtual ~IResourceListener() = default;
    // Called at the start of every load request.
    virtual void OnLoad(int) {}
};

class CResourceCounter {
public:
    virtual ~CResourceCounter() = default;
    virtual void Inc(SResourceEntry*) { ++m_count; }
    virtual void Dec(SResourceEntry*) { --m_count; }
    virtual bool IsOver() { return m_count > m_limit; }

    int GetCount() const { return m_count; }
    int GetLimit() const { return m_limit; }
    void SetLimit(int limit) { m_limit = limit; }

private:
    int m_count = 0;
    int m_limit = 2147483647;
};

// Loaded (cache, id) pairs, most recently used first.
class CResourceRegistry {
public:
    using Key = std::pair<const void*, int>;

    // Moves the record to the front: true when it was there already, else it is added.
    bool Touch(const void* cache, int id);
    // Removes the record: true when there was one.
    bool Remove(const void* cache, int id);
    // Removes every record of the cache.
    void RemoveAll(const void* cache);
    bool Contains(const void* cache, int id) const;
    // The least recently used record; false when empty.
    bool Last(Key& key) const;
    int GetCount() const { return static_cast<int>(m_order.size()); }

private:
    std::list<Key> m_order;
    std::map<Key, std::list<Key>::iterator> m_index;
};

class CResourceCache {
public:
    CResourceCache();
    virtual ~CResourceCache();
    CResourceCache(const CResourceCache&) = delete;
    CResourceCache& operator=(const CResourceCache&) = delete;

    // Reads a list file of names (numbered: a name and its id per line); 0 read (or not
    // enabled), 1 unreadable, 2 a numbered line without a number (entries before it stay).
    virtual int LoadListFile(const std::string& fileName, bool numbered);
    // The list reader's answer (CListFile::Open) when the last LoadListFile could not read its
    // file; 0 otherwise.
    int GetListReadFailure() const { return m_listReadFailure; }
    // Makes the id's object when it is not loaded yet: 0 made or already loaded, 1 unknown
    // id, else the maker's answer (the id then counts as loaded with a null object). A file
    // name whose object could not be made is not tried again for any id until ReleaseAll or
    // a change of the file search path: its ids get the first answer and no object.
    virtual int Load(int id);
    // Forgets the id's entry and record: 0 when a record was removed, else 1.
    virtual int Erase(int id);
    // Forgets every entry, record and failed file name.
    virtual int ReleaseAll();
    // Forgets the failed file names and the records of the ids that failed with them, or whose
    // entry unusable (when given) picks: the next Load of such an id makes its object again.
    void ForgetFailures(const std::function<bool(const SResourceEntry&)>& unusable = {});
    // 0 with a counted copy of the entry, 1 when the id has none.
    virtual int GetEntry(int id, ResourceEntryPtr& entry);
    virtual void SetLoadListener(const DTL::CRefPtr<IResourceListener>& listener);
    virtual DTL::CRefPtr<IResourceListener> GetLoadListener();
    virtual void SetLoadCounter(const DTL::CRefPtr<CResourceCounter>& counter);
    virtual DTL::CRefPtr<CResourceCounter> GetLoadCounter();
    virtual void SetEnabled(bool enabled);
    // Put in front of every file name read from a list file.
    virtual void SetDirectory(const std::string& directory);
    virtual std::string GetDirectory();
    virtual int GetLoadedCount();

    int FindEntry(int id, ResourceEntryPtr& entry);
    void SetEntry(int id, const ResourceEntryPtr& entry);
    // Whether the id has a registry record (was asked to load).
    bool IsLoaded(int id);
    bool IsEnabled() const { return m_enabled; }

protected:
    // Makes the entry's object: 0 made, else a failure code (a null object is left).
    virtual int CreateObject(ResourceEntryPtr& entry) = 0;
    // Called for each entry read from a list file.
    virtual void PrepareEntry(ResourceEntryPtr&, int) {}
    // Calls visit(id, entry) for every entry in ascending id order, without copying them;
    // visit must not add or remove entries.
    template <class Visit> void ForEachEntry(Visit visit) {
        for (auto& [id, entry] : m_entries) visit(id, entry);
    }

private:
    const void* Identity() const { return &m_entries; }

    DTL::CRefPtr<IResourceListener> m_listener;
    DTL::CRefPtr<CResourceCounter> m_counter;
    DTL::CRefPtr<CResourceRegistry> m_registry;
    std::map<int, ResourceEntryPtr> m_entries;
    std::map<std::string, int> m_failed;         // file names that failed, with the answer
    std::vector<std::string> m_failedSearchPath; // the file search path they failed under
    bool m_enabled = true;
    std::string m_directory;
    int m_listReadFailure = 0;
};

} // namespace Tamberlo
