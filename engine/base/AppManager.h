// Which application, main routine and screen the calling thread runs for: one entry per
// application thread. Also attaches message hooks to the current application's window.
#pragma once

#include "engine/base/CriticalSection.h"
#include "engine/base/RefPtr.h"
#include "platform/Window.h"

#include <vector>

namespace Tamberlo {

class IApplication;
class IWindow;
class IWindowHook;
class CAppRoutine;
class CFastDraw;

class CAppManager {
public:
    // The process-wide manager, made on first use.
    static CAppManager* EnsureInstance();

    // Registers the application for the calling thread; registering one that already has
    // a thread reports "CAppManager::Addするのに空きが無い" and changes nothing.
    static void Add(IApplication* app);
    // Removes every entry of the application, whatever its thread.
    static void Del(IApplication* app);
    // Appends the hook to (removes it from) the current application's window hook chain.
    static void Hook(IWindowHook* hook);
    static void Unhook(IWindowHook* hook);
    // The current application's window (handle); null without an entry.
    static IWindow* GetCurrentWindow();
    static HWND GetCurrentHWnd();

    virtual ~CAppManager() = default;

    // Stores the screen in the calling thread's entry (reported when there is none).
    void Add(CFastDraw* screen);
    void AddRoutine(CAppRoutine* routine);
    void DelDraw(CFastDraw* screen);
    void DelRoutine(CAppRoutine* routine);

    IApplication* GetCurrentApp();
    CAppRoutine* GetCurrentRoutine();
    CFastDraw* GetCurrentDraw();
    HWND GetHWnd();
    int GetEntryCount();

private:
    struct SEntry {
        IApplication* app;
        CAppRoutine* routine;
        CFastDraw* screen;
        DWORD threadId;
    };

    void AddApp(IApplication* app);
    void DelApp(IApplication* app);
    void HookImpl(IWindowHook* hook, bool add);
    // The calling thread's entry, or null.
    SEntry* Current();

    std::vector<DTL::CRefPtr<SEntry>> m_table;
    CCriticalSection m_lock;
};

} // namespace Tamberlo
