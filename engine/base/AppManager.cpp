/*
 * Keeps a table of entries, each tying an application to the thread that registered it, along with
 * that thread's routine and screen. Every lookup matches the calling thread's id against the
 * table. The static entry points forward to the singleton made on first use. All table access
 * holds m_lock. The hook calls read the window under that lock but change its chain only after
 * releasing it.
 */
#include "engine/base/AppManager.h"

#include "engine/base/Application.h"
#include "engine/base/DebugLog.h"
#include "engine/base/Singleton.h"
#include "engine/base/Window.h"
#include "platform/ThreadId.h"

namespace Tamberlo {

namespace {
constexpr char kNoRoom[] = "CAppManager::Addするのに空きが無い";
}

CAppManager* CAppManager::EnsureInstance() {
    return CSingleton<CAppManager>::Ensure();
}

void CAppManager::Add(IApplication* app) {
    EnsureInstance()->AddApp(app);
}
void CAppManager::Del(IApplication* app) {
    EnsureInstance()->DelApp(app);
}
void CAppManager::Hook(IWindowHook* hook) {
    EnsureInstance()->HookImpl(hook, true);
}
void CAppManager::Unhook(IWindowHook* hook) {
    EnsureInstance()->HookImpl(hook, false);
}

IWindow* CAppManager::GetCurrentWindow() {
    CAppManager* self = EnsureInstance();
    CScopedLock lock(self->m_lock);
    IApplication* app = self->GetCurrentApp();
    return app ? app->GetWindow() : nullptr;
}

HWND CAppManager::GetCurrentHWnd() {
    return EnsureInstance()->GetHWnd();
}

// Takes no lock of its own, so callers must hold m_lock. This is a linear scan, and the first
// entry with the caller's thread id wins.
CAppManager::SEntry* CAppManager::Current() {
    DWORD me = GetCurrentThreadId();
    for (auto& entry : m_table)
        if (entry->threadId == me) return entry.Get();
    return nullptr;
}

void CAppManager::AddApp(IApplication* app) {
    CScopedLock lock(m_lock);
    for (auto& entry : m_table) {
        if (entry->app != app) continue;
        // An entry for this application whose thread id is 0 is claimed by the calling thread.
        if (entry->threadId == 0)
            entry->threadId = GetCurrentThreadId();
        else
            CDebugLog::Print(kNoRoom);
        return;
    }
    // A new entry starts with no routine and no screen.
    m_table.push_back(
        DTL::CRefPtr<SEntry>(new SEntry{app, nullptr, nullptr, GetCurrentThreadId()}));
}

void CAppManager::DelApp(IApplication* app) {
    CScopedLock lock(m_lock);
    // The index is not advanced after an erase, because the next entry has moved into slot i.
    // Every duplicate entry of the application is therefore removed.
    for (size_t i = 0; i < m_table.size();) {
        if (m_table[i]->app == app)
            m_table.erase(m_table.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
}

void CAppManager::Add(CFastDraw* screen) {
    CScopedLock lock(m_lock);
    if (SEntry* entry = Current())
        entry->screen = screen;
    else
        CDebugLog::Print(kNoRoom);
}

void CAppManager::AddRoutine(CAppRoutine* routine) {
    CScopedLock lock(m_lock);
    // Unlike Add(screen), this does nothing and reports nothing when the calling thread has no
    // entry.
    if (SEntry* entry = Current()) entry->routine = routine;
}

void CAppManager::DelDraw(CFastDraw* screen) {
    CScopedLock lock(m_lock);
    DWORD me = GetCurrentThreadId();
    for (auto& entry : m_table)
        if (entry->threadId == me && entry->screen == screen) entry->screen = nullptr;
}

void CAppManager::DelRoutine(CAppRoutine* routine) {
    CScopedLock lock(m_lock);
    for (auto& entry : m_table)
        if (entry->routine == routine) entry->routine = nullptr;
}

IApplication* CAppManager::GetCurrentApp() {
    CScopedLock lock(m_lock);
    SEntry* entry = Current();
    return entry ? entry->app : nullptr;
}

CAppRoutine* CAppManager::GetCurrentRoutine() {
    CScopedLock lock(m_lock);
    SEntry* entry = Current();
    return entry ? entry->routine : nullptr;
}

CFastDraw* CAppManager::GetCurrentDraw() {
    CScopedLock lock(m_lock);
    SEntry* entry = Current();
    return entry ? entry->screen : nullptr;
}

HWND CAppManager::GetHWnd() {
    CScopedLock lock(m_lock);
    // m_lock is held here while GetCurrentApp takes it again, so m_lock must let the thread that
    // holds it enter again.
    IApplication* app = GetCurrentApp();
    return app ? app->GetHWnd() : nullptr;
}

// Counts entries of all threads, not just the caller's.
int CAppManager::GetEntryCount() {
    CScopedLock lock(m_lock);
    return static_cast<int>(m_table.size());
}

void CAppManager::HookImpl(IWindowHook* hook, bool add) {
    IWindow* window = nullptr;
    {
        CScopedLock lock(m_lock);
        IApplication* app = GetCurrentApp();
        if (app) window = app->GetWindow();
    }
    // The chain is changed outside the manager's lock: a chain dispatching a message holds
    // its own lock while its hooks ask the manager, so taking both here would invert them.
    if (!window || !window->GetHWnd()) return;
    if (add)
        window->GetHookList().Add(hook);
    else
        window->GetHookList().Remove(hook);
}

} // namespace Tamberlo
