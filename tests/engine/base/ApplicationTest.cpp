#include "engine/base/Application.h"
#include "engine/base/AppManager.h"
#include "engine/base/AppRoutine.h"
#include "engine/base/Stopwatch.h"
#include "support/Xvfb.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>

using Tamberlo::CApplication;

namespace {

using TestSupport::WaitUntil;

// An application whose hooks the test steers and watches.
class CTestApp : public CApplication {
public:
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
    void Run() override {
        ran = true;
        hwnd = GetHWnd();
        if (body)
            body(*this);
        else
            CApplication::Run();
    }
    void OnExit() override { exited = true; }
    int OnQueryClose() override {
        ++questions;
        if (answerOk) CloseConfirmed();
        return 1;
    }

    int settingsResult = 0;
    int preCreateResult = 0;
    std::function<void(CTestApp&)> body;
    std::atomic<bool> created{false}, ran{false}, exited{false}, answerOk{false};
    std::atomic<int> questions{0};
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
    PostMessageA(app.hwnd, WM_CLOSE, 0, 0);
    ASSERT_TRUE(WaitUntil([&] { return app.questions == 1; }));
    TestSupport::SleepMs(60);
    EXPECT_FALSE(app.exited);
    EXPECT_TRUE(app.ShouldContinue());
    app.answerOk = true;
    PostMessageA(app.hwnd, WM_CLOSE, 0, 0);
    EXPECT_TRUE(WaitUntil([&] { return app.exited.load(); }));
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
    PostMessageA(app.hwnd, WM_NULL, 0, 0);
    TestSupport::SleepMs(80);
    EXPECT_FALSE(app.IsActive());
    PostMessageA(app.hwnd, WM_ACTIVATE, WA_ACTIVE, 0);
    EXPECT_TRUE(WaitUntil([&] { return app.IsActive(); }));
    app.Close();
    EXPECT_EQ(app.StopAndJoin(), 0);
    EXPECT_TRUE(app.exited);
}

TEST_F(ApplicationThread, RefusedSettingsGiveNoWindowAndNoRun) {
    CTestApp app;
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
    refused.preCreateResult = 3;
    Tamberlo::CStopwatch watch;
    EXPECT_EQ(refused.RunAndWait(), 0);
    EXPECT_LT(watch.Get(), 1000u);
    EXPECT_FALSE(refused.ran);
    EXPECT_EQ(refused.StopAndJoin(), 0);
    EXPECT_EQ(refused.GetHWnd(), nullptr);
}

TEST_F(ApplicationThread, DefaultRunLeavesSoonAfterAStop) {
    CTestApp app;
    ASSERT_EQ(app.RunAndWait(), 0);
    EXPECT_TRUE(app.ran);
    Tamberlo::CStopwatch watch;
    app.Close();
    EXPECT_TRUE(WaitUntil([&] { return app.exited.load(); }));
    EXPECT_LT(watch.Get(), 500u);
    EXPECT_EQ(app.StopAndJoin(), 0);
}

TEST_F(ApplicationThread, ManagerKnowsTheApplicationOnlyOnItsThread) {
    CTestApp app;
    std::atomic<bool> registered{false}, routineBound{false}, hooked{false};
    app.body = [&](CTestApp& self) {
        Tamberlo::CAppManager* manager = Tamberlo::CAppManager::EnsureInstance();
        registered = manager->GetCurrentApp() == static_cast<Tamberlo::IApplication*>(&self);
        hooked = self.GetWindow()->GetHookList().GetCount() == 2;
        struct CRoutine : Tamberlo::CAppRoutine {
            int Main() override { return 7; }
        } routine;
        routineBound = routine.Start() == 7 && routine.GetApp() == manager->GetCurrentApp();
    };
    ASSERT_EQ(app.Start(), 0);
    EXPECT_EQ(Tamberlo::CAppManager::EnsureInstance()->GetCurrentApp(), nullptr);
    EXPECT_EQ(app.StopAndJoin(), 0);
    EXPECT_TRUE(registered);
    EXPECT_TRUE(hooked) << "the window's own hook, then the application's";
    EXPECT_TRUE(routineBound);
    EXPECT_TRUE(app.exited);
}

TEST_F(ApplicationThread, RoutineWaitPumpsWhileItWaits) {
    CTestApp app;
    std::atomic<int> zeroWaitMs{-1}, pumpedDuringWait{0}, stoppedWaitMs{-1};
    app.body = [&](CTestApp& self) {
        struct CRoutine : Tamberlo::CAppRoutine {
            int Main() override { return 0; }
        } routine;
        routine.Start();
        Tamberlo::CStopwatch watch;
        routine.Wait(0);
        zeroWaitMs = static_cast<int>(watch.Get());
        // A message posted during the wait is dispatched by it.
        PostMessageA(self.GetHWnd(), WM_ACTIVATE, WA_INACTIVE, 0);
        routine.Wait(60);
        pumpedDuringWait = self.IsActive() ? 0 : 1;
        self.Close();
        watch.Reset();
        routine.Wait(1000);
        stoppedWaitMs = static_cast<int>(watch.Get());
    };
    ASSERT_EQ(app.Start(), 0);
    EXPECT_EQ(app.StopAndJoin(), 0);
    EXPECT_GE(zeroWaitMs, 0);
    EXPECT_LT(zeroWaitMs, 500);
    EXPECT_EQ(pumpedDuringWait, 1);
    EXPECT_GE(stoppedWaitMs, 0);
    EXPECT_LT(stoppedWaitMs, 500) << "a stopped application ends the wait of 1000 ms at once";
}

} // namespace
