/*
 * Implements the id-to-entry cache and its recency registry. Load tells the listener, then
 * registers the id as most recently used. It looks up the entry and checks the memo of failed file
 * names. While the counter says it is over its limit, it evicts the oldest records, and then it
 * makes the object through the subclass's CreateObject. Registry keys pair the address of this
 * cache's entry map with the id.
 */
#include "engine/base/ResourceCache.h"

#include "engine/base/File.h"
#include "engine/base/ListFile.h"

namespace Tamberlo {

bool CResourceRegistry::Touch(const void* cache, int id) {
    Key key{cache, id};
    auto it = m_index.find(key);
    if (it != m_index.end()) {
        // splice relinks the node to the front without invalidating the stored iterator, so the
        // map needs no update.
        m_order.splice(m_order.begin(), m_order, it->second);
        return true;
    }
    // New keys go to the front; Last reads the back, so eviction takes the least recently used.
    m_order.push_front(key);
    m_index[key] = m_order.begin();
    return false;
}

bool CResourceRegistry::Remove(const void* cache, int id) {
    auto it = m_index.find(Key{cache, id});
    if (it == m_index.end()) return false;
    m_order.erase(it->second);
    m_index.erase(it);
    return true;
}

void CResourceRegistry::RemoveAll(const void* cache) {
    for (auto it = m_order.begin(); it != m_order.end();) {
        if (it->first == cache) {
            // Each matching list node goes together with its map entry, so the two never disagree.
            m_index.erase(*it);
            it = m_order.erase(it);
        } else {
            ++it;
        }
    }
}

bool CResourceRegistry::Contains(const void* cache, int id) const {
    return m_index.count(Key{cache, id}) != 0;
}

bool CResourceRegistry::Last(Key& key) const {
    if (m_order.empty()) return false;
    key = m_order.back();
    return true;
}

CResourceCache::CResourceCache()
    : m_listener(new IResourceListener), m_counter(new CResourceCounter),
      m_registry(new CResourceRegistry) {}

CResourceCache::~CResourceCache() {
    CResourceCache::ReleaseAll();
}

int CResourceCache::LoadListFile(const std::string& fileName, bool numbered) {
    // Reset first, so a disabled cache or a readable file reports 0.
    m_listReadFailure = 0;
    if (!m_enabled) return 0;
    return CListFile::Load(
        fileName, numbered,
        [this](int id, const std::string& name) {
            // Each name gets a fresh entry with no object, e.g. directory "data/" and name "a.bmp"
            // give "data/a.bmp"; a repeated id replaces the earlier entry.
            ResourceEntryPtr entry(new SResourceEntry);
            entry->fileName = m_directory + name;
            SetEntry(id, entry);
            PrepareEntry(entry, id);
        },
        &m_listReadFailure);
}

int CResourceCache::Load(int id) {
    if (m_listener) m_listener->OnLoad(id);
    // An id that already has a record returns 0 at once, even when its earlier make failed.
    if (m_registry->Touch(Identity(), id)) return 0;
    ResourceEntryPtr entry;
    if (FindEntry(id, entry) != 0) return 1;
    if (!m_failed.empty()) {
        // The memo holds only for the search path it was recorded under; any change clears it, so
        // the files are tried again.
        if (CFile::GetSearchPath() != m_failedSearchPath) m_failed.clear();
        auto failed = m_failed.find(entry->fileName);
        if (failed != m_failed.end()) return failed->second;
    }
    CResourceRegistry::Key last;
    // Evicts before making the new object, e.g. limit 2 and count 3: the oldest own record goes,
    // the count drops to 2 and the loop stops.
    while (m_counter && m_counter->IsOver() && m_registry->Last(last)) {
        // Records of ids without an entry are dropped on the way.
        m_registry->Remove(last.first, last.second);
        if (last.first != Identity()) continue;
        auto it = m_entries.find(last.second);
        if (it == m_entries.end()) continue;
        // The local holder keeps the evicted entry alive while the counter sees it and the map
        // lets it go.
        ResourceEntryPtr evicted = it->second;
        m_counter->Dec(evicted.GetPointer());
        m_entries.erase(it);
    }
    int r = CreateObject(entry);
    if (r != 0) {
        // The search path is captured with the first failure, so later Loads can tell whether it
        // has changed.
        if (m_failed.empty()) m_failedSearchPath = CFile::GetSearchPath();
        m_failed[entry->fileName] = r;
        return r;
    }
    // Only successful makes are counted; a failed id keeps its record but is never counted.
    if (m_counter) m_counter->Inc(entry.GetPointer());
    return 0;
}

int CResourceCache::Erase(int id) {
    m_entries.erase(id);
    // The entry goes even without a record; then the answer is 1.
    return m_registry->Remove(Identity(), id) ? 0 : 1;
}

int CResourceCache::ReleaseAll() {
    // Objects may reach back into the cache while they go: take the map out first.
    std::map<int, ResourceEntryPtr> entries;
    entries.swap(m_entries);
    entries.clear();
    m_failed.clear();
    m_registry->RemoveAll(Identity());
    return 0;
}

void CResourceCache::ForgetFailures(
    const std::function<bool(const SResourceEntry&)>& unusable) {
    for (const auto& [id, entry] : m_entries) {
        // An id that failed was never counted; one whose object is unusable was.
        const bool failed = m_failed.count(entry->fileName) != 0;
        if (!failed && !(unusable && unusable(*entry))) continue;
        // Counting down only when Remove found a record keeps an id that was already evicted or
        // erased from being counted down twice; the entry stays, so the next Load makes it again.
        if (m_registry->Remove(Identity(), id) && !failed && m_counter)
            m_counter->Dec(entry.GetPointer());
    }
    m_failed.clear();
}

int CResourceCache::GetEntry(int id, ResourceEntryPtr& entry) {
    return FindEntry(id, entry);
}

int CResourceCache::FindEntry(int id, ResourceEntryPtr& entry) {
    auto it = m_entries.find(id);
    if (it == m_entries.end()) return 1;
    // Copies the holder, adding a reference; entry is left untouched when the id is unknown.
    entry = it->second;
    return 0;
}

void CResourceCache::SetEntry(int id, const ResourceEntryPtr& entry) {
    m_entries[id] = entry;
}

bool CResourceCache::IsLoaded(int id) {
    return m_registry->Contains(Identity(), id);
}

void CResourceCache::SetLoadListener(const DTL::CRefPtr<IResourceListener>& listener) {
    m_listener = listener;
}

DTL::CRefPtr<IResourceListener> CResourceCache::GetLoadListener() {
    return m_listener;
}

void CResourceCache::SetLoadCounter(const DTL::CRefPtr<CResourceCounter>& counter) {
    m_counter = counter;
}

DTL::CRefPtr<CResourceCounter> CResourceCache::GetLoadCounter() {
    return m_counter;
}

void CResourceCache::SetEnabled(bool enabled) {
    m_enabled = enabled;
}

void CResourceCache::SetDirectory(const std::string& directory) {
    m_directory = directory;
}

std::string CResourceCache::GetDirectory() {
    return m_directory;
}

int CResourceCache::GetLoadedCount() {
    return m_registry->GetCount();
}

} // namespace Tamberlo
