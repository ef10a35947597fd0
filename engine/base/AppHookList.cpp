/*
 * Keeps the process-wide start and exit hook lists behind one lock. Adding appends under the lock.
 * Running copies the list under the lock and invokes the copy after releasing it, so a hook may
 * add hooks without re-entering the lock while it is held or changing the vector being walked.
 */
#include "engine/base/AppHookList.h"

#include "engine/base/Singleton.h"

namespace Tamberlo {

CAppHookList* CAppHookList::EnsureInstance() {
    return CSingleton<CAppHookList>::Ensure();
}

void CAppHookList::AddStartHook(const Hook& hook) {
    CScopedLock lock(m_lock);
    m_startHooks.push_back(hook);
}

void CAppHookList::AddExitHook(const Hook& hook) {
    CScopedLock lock(m_lock);
    m_exitHooks.push_back(hook);
}

void CAppHookList::Run(const std::vector<Hook>& hooks) {
    for (const Hook& hook : hooks) hook.Get()->invoke();
}

void CAppHookList::RunStartHooks() {
    std::vector<Hook> hooks;
    {
        CScopedLock lock(m_lock);
        hooks = m_startHooks;
    }
    Run(hooks);
}

void CAppHookList::RunExitHooks() {
    std::vector<Hook> hooks;
    {
        CScopedLock lock(m_lock);
        hooks = m_exitHooks;
    }
    Run(hooks);
}

// The size is read under the lock, so a concurrent add is either fully counted or not at all.
std::size_t CAppHookList::GetStartHookCount() const {
    CScopedLock lock(m_lock);
    return m_startHooks.size();
}

std::size_t CAppHookList::GetExitHookCount() const {
    CScopedLock lock(m_lock);
    return m_exitHooks.size();
}

} // namespace Tamberlo
