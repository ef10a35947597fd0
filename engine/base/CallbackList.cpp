/*
 * Tracks thread-local holders in a list guarded by m_lock. The constructor registers DetachAll as
 * an exit hook. At shutdown, every holder still listed is marked detached and the list is emptied.
 * EnsureThreadLocalList makes the singleton on first use.
 */
#include "engine/base/CallbackList.h"

#include "engine/base/AppHookList.h"
#include "engine/base/Singleton.h"
#include "engine/base/ThreadLocal.h"

#include <algorithm>

namespace Tamberlo {

CCallbackList::CCallbackList() {
    if (CAppHookList* hooks = CAppHookList::EnsureInstance()) {
        hooks->AddExitHook(MakeCallback(this, &CCallbackList::DetachAll));
    }
}

void CCallbackList::Add(IThreadLocal* holder) {
    CScopedLock lock(m_lock);
    m_holders.push_back(holder);
}

void CCallbackList::Del(IThreadLocal* holder) {
    CScopedLock lock(m_lock);
    auto it = std::find(m_holders.begin(), m_holders.end(), holder);
    // Only the first occurrence is removed, so a holder added twice stays listed once.
    if (it != m_holders.end()) m_holders.erase(it);
}

void CCallbackList::DetachAll() {
    CScopedLock lock(m_lock);
    // Holders are marked while the lock is held and then dropped, so a later Contains answers
    // false for them.
    for (IThreadLocal* holder : m_holders) holder->SetDetached(true);
    m_holders.clear();
}

bool CCallbackList::Contains(IThreadLocal* holder) {
    CScopedLock lock(m_lock);
    return std::find(m_holders.begin(), m_holders.end(), holder) != m_holders.end();
}

CCallbackList* EnsureThreadLocalList() {
    return CSingleton<CCallbackList>::Ensure();
}

} // namespace Tamberlo
