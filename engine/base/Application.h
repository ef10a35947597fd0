// The runtime's application: a thread of its own that creates the window, registers with
// the application manager, runs, and tears the window down; the message pump and the close
// protocol.
#pragma once

#include "engine/base/Thread.h"
#include "engine/base/TimerScheduler.h"
#include "engine/base/Window.h"

#include <atomic>

namespace Tamberlo {

// What other code sees of the application (the application manager stores this).
class IApplication {
public:
    virtual ~IApplication() = default;
    // One pump step; true while the application thread has not been asked to stop. An end
    // request from outside the program (platform/EndRequest.h) asks it to stop.
    virtual bool Pump() = 0;
    // Asks the application thread to stop (any thread may call it).
    virtual void Close() = 0;
    virtual IWindow* GetWindow() = 0;
    virtual HWND GetHWnd() = 0;
    virtual int RunAndWait() = 0;
    // Marks the close as confirmed and sends the window WM_CLOSE.
    virtual void CloseConfirmed() = 0;
    virtual CTimerScheduler* GetTimer() = 0;
    virtual bool IsMainApp() = 0;
    virtual void SetMainApp(bool mainApp) = 0;
    virtual CThread* GetThread() = 0;
};

class CApplication : public IWindowHook, public IApplication, public CThread {
public:
    CApplication();
    ~CApplication() override;

    // The message hook: WM_DESTROY (main application: quit message), WM_ACTIVATE (active
    // flag), WM_CLOSE (stop when confirmed or allowed; always consumed).
    LRESULT OnMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;

    // Framework hooks for derived applications.
    // Runs the application; the default pumps and sleeps 20 ms until stopped.
    virtual void Run();
    // Nonzero ends the thread procedure with that value.
    virtual int OnPreCreate() { return 0; }
    // Fills the window settings; nonzero skips the whole run.
    virtual int OnSetWindowSettings(CWindowSettings& settings);
    // After the window is created; nonzero skips the run.
    virtual int OnCreate() { return 0; }
    virtual void OnExit() {}
    // Asked on a close request that is not confirmed: 0 allows the close.
    virtual int OnQueryClose() { return 0; }
    virtual void OnNothing() {}

    bool Pump() override;
    void Close() override;
    IWindow* GetWindow() override { return &m_window; }
    HWND GetHWnd() override { return m_window.GetHWnd(); }
    // Starts the thread and waits until its run began (or its procedure ended): 0, or 1
    // when the thread did not start.
    int RunAndWait() override;
    void CloseConfirmed() override;
    CTimerScheduler* GetTimer() override { return &m_timer; }
    bool IsMainApp() override { return m_mainApp.load(); }
    void SetMainApp(bool mainApp) override { m_mainApp.store(mainApp); }
    CThread* GetThread() override { return this; }

    // The thread part's stop request is the application's close.
    void RequestStop() override;

    bool IsActive() const { return m_active.load(); }
    bool IsInRun() const { return m_inRun.load(); }
    bool IsCloseConfirmed() const { return m_closeConfirmed.load(); }

protected:
    void ThreadProc() override;

private:
    // Run, reporting an exception that escapes it to the failure-message sink and marking the
    // process as failed (CAppStartup::SetExitStatus).
    void RunGuarded();
    // Dispatches every waiting message of this thread.
    static void Drain();

    CWindow m_window;
    std::atomic<bool> m_inRun{false};
    std::atomic<bool> m_active{true};
    std::atomic<bool> m_closeConfirmed{false};
    CTimerScheduler m_timer;
    std::atomic<bool> m_mainApp{false};
    std::atomic<int> m_startStatus{0};
};

} // namespace Tamberlo
