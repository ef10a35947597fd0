/*
 * Tests the manager that keeps one entry per thread, binding that thread's application, window and
 * current routine. Queries from a thread with no entry answer null, and an Add it cannot place is
 * reported through the debug log rather than thrown. Add fills the calling thread's entry and Del
 * empties it, so each test pairs them to leave the process-wide manager as it found it. Hooks
 * reach the current application's window only once that window has been created.
 */
#include "engine/base/AppManager.h"
#include "engine/base/AppRoutine.h"
#include "engine/base/Application.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <thread>

using Tamberlo::CAppManager;
using Tamberlo::IApplication;

namespace {

// The message is compared exactly, both when a CFastDraw is added on a thread with no entry and
// when one application is added twice.
constexpr char kNoRoom[] = "CAppManager::Addするのに空きが無い";

// An application without a thread: only its window matters to the manager.
class CFakeApp : public IApplication {
public:
    bool Pump() override { return true; }
    void Close() override {}
    Tamberlo::IWindow* GetWindow() override { return &window; }
    HWND GetHWnd() override { return window.GetHWnd(); }
    int RunAndWait() override { return 0; }
    void CloseConfirmed() override {}
    Tamberlo::CTimerScheduler* GetTimer() override { return nullptr; }
    bool IsMainApp() override { return false; }
    void SetMainApp(bool) override {}
    Tamberlo::CThread* GetThread() override { return nullptr; }

    // Not created until a test calls Create, so until then the manager treats the application as
    // having no window to hook.
    Tamberlo::CWindow window;
};

class CNullHook : public Tamberlo::IWindowHook {
public:
    LRESULT OnMessage(HWND, UINT, WPARAM, LPARAM) override { return 0; }
};

class CRoutine : public Tamberlo::CAppRoutine {
public:
    int Main() override { return 0; }
};

TEST(AppManager, QueriesWithoutAnEntryAnswerNull) {
    CAppManager* manager = CAppManager::EnsureInstance();
    EXPECT_EQ(manager->GetCurrentApp(), nullptr);
    EXPECT_EQ(manager->GetHWnd(), nullptr);
    EXPECT_EQ(CAppManager::GetCurrentHWnd(), nullptr);
    EXPECT_EQ(CAppManager::GetCurrentWindow(), nullptr);
    TestSupport::CLogCapture log;
    // With no entry for this thread there is nowhere to put the CFastDraw: the manager logs once
    // and carries on.
    manager->Add(static_cast<Tamberlo::CFastDraw*>(nullptr));
    ASSERT_EQ(log.Messages().size(), 1u);
    EXPECT_EQ(log.Messages()[0], kNoRoom);
}

TEST(AppManager, EntriesBelongToTheirThread) {
    CFakeApp app;
    CAppManager::Add(&app);
    CAppManager* manager = CAppManager::EnsureInstance();
    EXPECT_EQ(manager->GetCurrentApp(), &app);
    EXPECT_EQ(CAppManager::GetCurrentWindow(), &app.window);
    IApplication* seenElsewhere = &app;
    // Entries are looked up by the calling thread, so a new thread sees none even while this
    // thread's entry exists.
    std::thread([&] { seenElsewhere = manager->GetCurrentApp(); }).join();
    EXPECT_EQ(seenElsewhere, nullptr);
    CAppManager::Del(&app);
    EXPECT_EQ(manager->GetCurrentApp(), nullptr) << "the thread still runs but has no entry";
}

TEST(AppManager, RegisteringTwiceReportsAndKeepsOneEntry) {
    CFakeApp app;
    CAppManager* manager = CAppManager::EnsureInstance();
    int before = manager->GetEntryCount();
    TestSupport::CLogCapture log;
    CAppManager::Add(&app);
    // The second Add of the same application is refused with a logged message, so the count rises
    // by one, not two.
    CAppManager::Add(&app);
    EXPECT_EQ(manager->GetEntryCount(), before + 1);
    ASSERT_EQ(log.Messages().size(), 1u);
    EXPECT_EQ(log.Messages()[0], kNoRoom);
    CAppManager::Del(&app);
    EXPECT_EQ(manager->GetEntryCount(), before);
}

TEST(AppManager, RoutineRegistersInItsThreadsEntry) {
    CFakeApp app;
    CAppManager::Add(&app);
    CAppManager* manager = CAppManager::EnsureInstance();
    {
        // Constructing a routine makes it the thread's current routine, and its destruction at the
        // end of the block clears it again.
        CRoutine routine;
        EXPECT_EQ(manager->GetCurrentRoutine(), &routine);
        EXPECT_EQ(routine.GetApp(), nullptr) << "bound only by Start";
        EXPECT_EQ(routine.Start(), 0);
        EXPECT_EQ(routine.GetApp(), &app);
    }
    EXPECT_EQ(manager->GetCurrentRoutine(), nullptr);
    CAppManager::Del(&app);
}

TEST(AppManager, RoutineWithoutAnApplicationRefusesToForward) {
    CRoutine routine;
    EXPECT_EQ(CAppManager::EnsureInstance()->GetCurrentRoutine(), nullptr);
    routine.Start();
    // Start bound no application because this thread has no entry, so forwarding Pump finds a null
    // application and throws.
    EXPECT_THROW(routine.Pump(), Tamberlo::DTL::CNullPointerException);
}

TEST(AppManager, HookNeedsAWindow) {
    // The dummy video driver lets a window be created without a display; the last argument 0 keeps
    // a driver already chosen.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    CFakeApp app;
    CAppManager::Add(&app);
    CNullHook hook;
    CAppManager::Hook(&hook); // no window yet: nothing happens
    EXPECT_EQ(app.window.GetHookList().GetCount(), 0);
    Tamberlo::CWindowSettings settings;
    settings.className = "APP_MANAGER_TEST";
    ASSERT_EQ(app.window.Create(settings, nullptr), 0);
    EXPECT_EQ(CAppManager::GetCurrentHWnd(), app.window.GetHWnd());
    CAppManager::Hook(&hook);
    CAppManager::Hook(&hook);
    // One hook the window installs itself plus the same hook registered twice: duplicates are kept
    // as separate entries.
    EXPECT_EQ(app.window.GetHookList().GetCount(), 3);
    CAppManager::Unhook(&hook);
    // Going from 3 to 1, Unhook removes every copy of the hook and leaves the window's own.
    EXPECT_EQ(app.window.GetHookList().GetCount(), 1);
    CAppManager::Del(&app);
}

} // namespace
