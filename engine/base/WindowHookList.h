// Window-message hooks: every message to a window is offered to its hooks in order; the
// first nonzero answer consumes it.
#pragma once

#include "engine/base/CriticalSection.h"
#include "platform/Window.h"

#include <vector>

namespace Tamberlo {

class IWindowHook {
public:
    virtual ~IWindowHook() = default;
    // Nonzero consumes the message and becomes the window procedure's result.
    virtual LRESULT OnMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) = 0;
};

class CWindowHookList {
public:
    CWindowHookList() = default;
    virtual ~CWindowHookList() = default;

    virtual void Add(IWindowHook* hook);
    // Removes every occurrence.
    virtual void Remove(IWindowHook* hook);
    virtual void Clear();
    // Offers the message to each hook; when none takes it, the previous procedure (if any)
    // or the default procedure answers, outside the lock.
    virtual LRESULT DispatchWindow(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                                   WNDPROC previous);
    // As DispatchWindow, but answers 0 when no hook took the message.
    virtual LRESULT DispatchDialog(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                                   WNDPROC previous);

    int GetCount();

private:
    // The first nonzero answer of the hooks, or 0.
    LRESULT Offer(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, bool* taken);

    std::vector<IWindowHook*> m_hooks;
    CCriticalSection m_lock;
};

} // namespace Tamberlo
