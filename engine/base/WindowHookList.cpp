#include "engine/base/WindowHookList.h"

#include <algorithm>

namespace Tamberlo {

void CWindowHookList::Add(IWindowHook* hook) {
    CScopedLock lock(m_lock);
    m_hooks.push_back(hook);
}

void CWindowHookList::Remove(IWindowHook* hook) {
    CScopedLock lock(m_lock);
    m_hooks.erase(std::remove(m_hooks.begin(), m_hooks.end(), hook), m_hooks.end());
}

void CWindowHookList::Clear() {
    CScopedLock lock(m_lock);
    m_hooks.clear();
}

int CWindowHookList::GetCount() {
    CScopedLock lock(m_lock);
    return static_cast<int>(m_hooks.size());
}

LRESULT CWindowHookList::Offer(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, bool* taken) {
    CScopedLock lock(m_lock);
    // A hook may add or remove hooks of this chain while it runs: the hooks of the chain get
    // the message in order unless they were removed before their turn, and hooks added
    // meanwhile get it after them. Removing one hook never hides the message from another.
    std::vector<IWindowHook*> round = m_hooks;
    std::vector<IWindowHook*> offered = round;
    auto contains = [](const std::vector<IWindowHook*>& list, IWindowHook* hook) {
        return std::find(list.begin(), list.end(), hook) != list.end();
    };
    while (!round.empty()) {
        for (IWindowHook* hook : round) {
            if (!contains(m_hooks, hook)) continue;
            LRESULT r = hook->OnMessage(hwnd, message, wParam, lParam);
            if (r != 0) {
                *taken = true;
                return r;
            }
        }
        round.clear();
        for (IWindowHook* hook : m_hooks) {
            if (contains(offered, hook)) continue;
            round.push_back(hook);
            offered.push_back(hook);
        }
    }
    *taken = false;
    return 0;
}

LRESULT CWindowHookList::DispatchWindow(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                                        WNDPROC previous) {
    bool taken;
    LRESULT r = Offer(hwnd, message, wParam, lParam, &taken);
    if (taken) return r;
    if (previous) return CallWindowProcA(previous, hwnd, message, wParam, lParam);
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

LRESULT CWindowHookList::DispatchDialog(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                                        WNDPROC) {
    bool taken;
    return Offer(hwnd, message, wParam, lParam, &taken);
}

} // namespace Tamberlo
