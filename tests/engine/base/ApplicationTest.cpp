/*
 * Tests CApplication running on its own thread: Start takes the settings, pre-create, window
 * creation, OnCreate and Run steps there, then OnExit, and StopAndJoin ends and joins the thread.
 * CTestApp lets each test choose what those hooks return and records which of them ran. Tests talk
 * to the running application only by posting messages to its window, which are handled in order on
 * its thread, and watch the results through WaitUntil. A WM_CLOSE goes through OnQueryClose, and
 * an exception leaving Run is logged, the window and entry still torn down, and the process exit
 * status set to 1.
 */
#include "engine/base/Application.h"
#include "engine/base/AppManager.h"
#include "engine/base/AppRoutine.h"
#include "engine/base/AppStartup.h"
#include "engine/base/Exception.h"
#include "platform/InstanceChannel.h"
#include "support/LogCapture.h"
#include "support/Xvfb.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <unistd.h>

using Tamberlo::CApplication;

namespace {

using TestSupport::WaitUntil;

// An application whose hooks the test steers and watches.
class CTestApp : public CApplication {
public:
    // The base settings are kept and only the class name changed; a nonzero settingsResult stops
    // the start before any window exists.
    int OnSetWindowSettings(Tamberlo::CWindowSettings& settings) override {
        CApplication::OnSetWindowSettings(settings);
        settings.className = "APPLICATION_TEST";
        return settingsResult;
    }
    int OnPreCreate() override { return preCreateResult; }
    int OnCreate() override {
        created = true;
        return 0;
    }
    // hwnd is set from the application thread once Run begins, which is what tests wait on; a body
    // replaces the default Run loop.
    void Run() override {
        ran = true;
        hwnd = GetHWnd();
        if (body)
            body(*this);
        else
            CApplication::Run();
    }
    void OnExit() override { exited = true; }
    LRESULT OnMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_USER) ++markers;
        return CApplication::OnMessage(hwnd, message, wParam, lParam);
    }
    // The close is not confirmed by the return value here: it goes ahead only if CloseConfirmed is
    // called, which depends on answerOk.
    int OnQueryClose() override {
        ++questions;
        if (answerOk) CloseConfirmed();
        return 1;
    }

    int settingsResult = 0;
    int preCreateResult = 0;
    std::function<void(CTestApp&)> body;
    // Atomic because the application thread writes these while the test thread reads them.
    std::atomic<bool> created{false}, ran{false}, exited{false}, answerOk{false};
    std::atomic<int> questions{0}, markers{0};
    std::atomic<HWND> hwnd{nullptr};
};

class ApplicationThread : public ::testing::Test {
protected:
    void SetUp() override { setenv("SDL_VIDEODRIVER", "dummy", 0); }
};

TEST_F(ApplicationThread, CloseAskedCancelKeepsRunningOkStops) {
    CTestApp app;
    ASSERT_EQ(app.Start(), 0);
    ASSERT_TRUE(WaitUntil([&] { return app.hwnd.load() != nullptr; }));
    // answerOk is still false, so this close is asked about and cancelled.
    PostMessageA(app.hwnd, WM_CLOSE, 0, 0);
    ASSERT_TRUE(WaitUntil([&] { return app.questions == 1; }));
    EXPECT_TRUE(app.ShouldContinue());
    app.answerOk = true;
    PostMessageA(app.hwnd, WM_CLOSE, 0, 0);
    EXPECT_TRUE(WaitUntil([&] { return app.exited.load(); }));
    // The second close was asked again: the cancelled one left the pump running.
    EXPECT_EQ(app.questions, 2) << "the confirmed close is not asked again";
    EXPECT_TRUE(app.IsCloseConfirmed());
    EXPECT_EQ(app.StopAndJoin(), 0);
}

TEST_F(ApplicationThread, ActivationTracksTheActiveFlag) {
    CTestApp app;
    ASSERT_EQ(app.Start(), 0);
    ASSERT_TRUE(WaitUntil([&] { return app.hwnd.load() != nullptr; }));
    EXPECT_TRUE(app.IsActive());
    PostMessageA(app.hwnd, WM_ACTIVATE, WA_INACTIVE, 0);
    EXPECT_TRUE(WaitUntil([&] { return !app.IsActive(); }));
    PostMessageA(app.hwnd, WM_ACTIVATE, WA_ACTIVE | 0x10000, 0); // activated while minimised
    // The marker lets the test know the minimised activation before it was handled, since waiting
    // on IsActive alone could not tell "not yet" from "stayed inactive".
    PostMessageA(app.hwnd, WM_USER, 0, 0);
    // Messages are handled in order: once the marker is, so is the activation before it.
    ASSERT_TRUE(WaitUntil([&] { return app.markers.load() == 1; }));
    EXPECT_FALSE(app.IsActive());
    PostMessageA(app.hwnd, WM_ACTIVATE, WA_ACTIVE, 0);
    EXPECT_TRUE(WaitUntil([&] { return app.IsActive(); }));
    app.Close();
    EXPECT_EQ(app.StopAndJoin(), 0);
    EXPECT_TRUE(app.exited);
}

// Once the main application's run has ended (the program is ending, its save still to be
// written), an "activate" is refused: a copy started then waits for this one's end. Another
// application's end changes nothing. In a process of its own: an end, once begun, stays.
void ActivationAcrossEachEnd() {
    // The process id keeps the activation channel name unique to this run.
    const std::string name = "?test?run-ends?" + std::to_string(getpid());
    // Each failure exits with its own code so the death test reports which step broke: 10 and 11
    // for the non-main application, 20 and 21 for the main one.
    if (!Platform::ListenForActivation(name)) std::_Exit(2);
    int step = 10;
    for (const bool main : {false, true}) {
        CTestApp app;
        app.SetMainApp(main);
        if (app.Start() != 0) std::_Exit(3);
        if (!WaitUntil([&] { return app.hwnd.load() != nullptr; })) std::_Exit(4);
        // While either application is running, activation is accepted.
        if (Platform::SendActivation(name, 60000) != Platform::EActivation::kSent) std::_Exit(step);
        app.Close();
        if (!WaitUntil([&] { return app.exited.load(); })) std::_Exit(5);
        // Only once the main application has exited is the activation answered kEnding.
        const auto expected = main ? Platform::EActivation::kEnding : Platform::EActivation::kSent;
        if (Platform::SendActivation(name, 60000) != expected) std::_Exit(step + 1);
        app.StopAndJoin();
        step += 10;
    }
    Platform::StopListeningForActivation();
    std::_Exit(0);
}

TEST_F(ApplicationThread, TheMainApplicationsEndRefusesActivation) {
    // The threadsafe style re-runs the test binary for the child, so the application threads start
    // in a fresh process instead of a forked copy.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(ActivationAcrossEachEnd(), ::testing::ExitedWithCode(0), "");
}

TEST_F(ApplicationThread, RefusedSettingsGiveNoWindowAndNoRun) {
    CTestApp app;
    // Nonzero refuses the settings: no window, no OnCreate, no Run and no OnExit follow.
    app.settingsResult = 1;
    ASSERT_EQ(app.Start(), 0);
    EXPECT_EQ(app.StopAndJoin(), 0);
    EXPECT_FALSE(app.created);
    EXPECT_FALSE(app.ran);
    EXPECT_FALSE(app.exited);
    EXPECT_EQ(app.GetHWnd(), nullptr);
}

TEST_F(ApplicationThread, RunAndWaitReturnsWhenTheProcedureEndsBeforeRunning) {
    CTestApp refused;
    // A nonzero pre-create result ends the procedure before Run; RunAndWait must still return 0
    // rather than wait for a Run that never comes.
    refused.preCreateResult = 3;
    EXPECT_EQ(refused.RunAndWait(), 0);
    EXPECT_FALSE(refused.ran);
    EXPECT_EQ(refused.StopAndJoin(), 0);
    EXPECT_EQ(refused.GetHWnd(), nullptr);
}

TEST_F(ApplicationThread, DefaultRunLeavesAfterAStop) {
    CTestApp app;
    // RunAndWait returns once Run has started, so the application is still running here and must
    // be closed.
    ASSERT_EQ(app.RunAndWait(), 0);
    EXPECT_TRUE(app.ran);
    app.Close();
    EXPECT_TRUE(WaitUntil([&] { return app.exited.load(); }));
    EXPECT_EQ(app.StopAndJoin(), 0);
}

TEST_F(ApplicationThread, AnExceptionLeavingRunStillTearsDownAndMarksTheProcessFailed) {
    struct SCase {
        const char* name;
        std::function<void()> raise;
        const char* text;
    };
    const SCase cases[] = {
        {"runtime exception", [] { throw Tamberlo::DTL::CRuntimeException("broken run"); },
         "broken run"},
        {"standard exception", [] { throw std::logic_error("logic gone"); }, "logic gone"},
        {"anything else", [] { throw 42; }, "?"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case installs its own recording sink and restores the previous one, so only the
        // message from this case is counted.
        auto sink =
            Tamberlo::DTL::CRefPtr<TestSupport::CRecordingSink>(new TestSupport::CRecordingSink);
        Tamberlo::DTL::CRefPtr<Tamberlo::ILogSink> previous =
            Tamberlo::CDebugLog::GetInstance().GetSink();
        Tamberlo::CDebugLog::GetInstance().SetSink(sink);
        // Reset so the status 1 checked below can only come from this case's exception.
        Tamberlo::CAppStartup::SetExitStatus(0);
        // Recorded to check that the application thread's entry is removed even when Run throws.
        int entries = Tamberlo::CAppManager::EnsureInstance()->GetEntryCount();
        CTestApp app;
        app.body = [&](CTestApp&) { c.raise(); };
        ASSERT_EQ(app.Start(), 0);
        EXPECT_TRUE(WaitUntil([&] { return app.exited.load(); })) << "OnExit was skipped";
        EXPECT_EQ(app.StopAndJoin(), 0);
        EXPECT_TRUE(app.ran);
        EXPECT_FALSE(IsWindow(app.hwnd.load())) << "the window was left standing";
        EXPECT_EQ(Tamberlo::CAppManager::EnsureInstance()->GetEntryCount(), entries);
        EXPECT_EQ(Tamberlo::CAppStartup::GetExitStatus(), 1);
        Tamberlo::CDebugLog::GetInstance().SetSink(previous);
        std::vector<std::string> messages = sink->Messages();
        ASSERT_EQ(messages.size(), 1u);
        // The message names CApplication::Run and the exception text; a thrown value that is no
        // exception is reported as "?".
        EXPECT_NE(messages[0].find("CApplication::Run"), std::string::npos) << messages[0];
        EXPECT_NE(messages[0].find(c.text), std::string::npos) << messages[0];
    }
    Tamberlo::CAppStartup::SetExitStatus(0);
}

TEST_F(ApplicationThread, ManagerKnowsTheApplicationOnlyOnItsThread) {
    CTestApp app;
    std::atomic<bool> registered{false}, routineBound{false}, hooked{false};
    app.body = [&](CTestApp& self) {
        Tamberlo::CAppManager* manager = Tamberlo::CAppManager::EnsureInstance();
        // Checked inside Run, on the application thread, since only there does the manager have an
        // entry for the application.
        registered = manager->GetCurrentApp() == static_cast<Tamberlo::IApplication*>(&self);
        hooked = self.GetWindow()->GetHookList().GetCount() == 2;
        struct CRoutine : Tamberlo::CAppRoutine {
            int Main() override { return 7; }
        } routine;
        routineBound = routine.Start() == 7 && routine.GetApp() == manager->GetCurrentApp();
    };
    ASSERT_EQ(app.Start(), 0);
    // The test thread has no entry even while the application runs on its own thread.
    EXPECT_EQ(Tamberlo::CAppManager::EnsureInstance()->GetCurrentApp(), nullptr);
    EXPECT_EQ(app.StopAndJoin(), 0);
    EXPECT_TRUE(registered);
    EXPECT_TRUE(hooked) << "the window's own hook, then the application's";
    EXPECT_TRUE(routineBound);
    EXPECT_TRUE(app.exited);
}

TEST_F(ApplicationThread, RoutineWaitPumpsWhileItWaits) {
    CTestApp app;
    std::atomic<int> pumpedDuringWait{0};
    std::atomic<bool> zeroWaitReturned{false}, stoppedWaitReturned{false};
    app.body = [&](CTestApp& self) {
        struct CRoutine : Tamberlo::CAppRoutine {
            int Main() override { return 0; }
        } routine;
        routine.Start();
        // A zero wait returns at once.
        routine.Wait(0);
        zeroWaitReturned = true;
        // A message posted during the wait is dispatched by it.
        PostMessageA(self.GetHWnd(), WM_ACTIVATE, WA_INACTIVE, 0);
        // The 60 ms wait pumps the application's messages, so the posted deactivation has been
        // handled when it returns.
        routine.Wait(60);
        pumpedDuringWait = self.IsActive() ? 0 : 1;
        self.Close();
        // An hour: only a stopped application's early return lets the test end in its time.
        routine.Wait(3600 * 1000);
        stoppedWaitReturned = true;
    };
    ASSERT_EQ(app.Start(), 0);
    EXPECT_EQ(app.StopAndJoin(), 0);
    EXPECT_TRUE(zeroWaitReturned);
    EXPECT_EQ(pumpedDuringWait, 1);
    EXPECT_TRUE(stoppedWaitReturned) << "a stopped application ends a wait at once";
}

} // namespace
