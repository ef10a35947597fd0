/*
 * Tests the startup record and the single-instance guard. MakeMutexName builds the guard name from
 * the module path byte for byte, turning each slash and backslash into '?'. Init stores the
 * instance handle, command line and show command, sets the multi-thread flag and runs the start
 * hooks, and End clears the flag and runs the exit hooks. A CMutex guard holding a name refuses a
 * second holder, which signals activation to the first, and frees the name once closed.
 */
#include "engine/base/AppStartup.h"
#include "engine/base/AppHookList.h"
#include "engine/base/Mutex.h"
#include "engine/base/Singleton.h"
#include "platform/InstanceChannel.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

using Tamberlo::CAppStartup;

namespace {

// Plain functions so MakeCallback can wrap them; tests compare against values read beforehand
// because the process-wide hook list keeps hooks added by earlier runs.
int g_starts = 0, g_exits = 0;
void CountStart() {
    ++g_starts;
}
void CountExit() {
    ++g_exits;
}

TEST(AppStartup, MutexNameIsThePathWithSlashesTurnedIntoQuestionMarks) {
    EXPECT_EQ(CAppStartup::MakeMutexName("/opt/game dir/arcbolt"), "?opt?game dir?arcbolt");
    EXPECT_EQ(CAppStartup::MakeMutexName("C:\\Games\\arcbolt.exe"), "C:?Games?arcbolt.exe");
    // Byte for byte: a path from the system is not Shift-JIS text.
    EXPECT_EQ(CAppStartup::MakeMutexName("/\xE3\x81\x82/x"), "?\xE3\x81\x82?x");
    std::string path = CAppStartup::GetModulePath();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.front(), '/');
    EXPECT_EQ(CAppStartup::GetModuleMutexName(), CAppStartup::MakeMutexName(path));
}

TEST(AppStartup, InitAndEndRunTheHooksAroundTheMultiThreadFlag) {
    auto* hooks = Tamberlo::CAppHookList::EnsureInstance();
    hooks->AddStartHook(Tamberlo::MakeCallback(&CountStart));
    hooks->AddExitHook(Tamberlo::MakeCallback(&CountExit));
    int starts = g_starts, exits = g_exits;
    {
        CAppStartup startup;
        char line[] = "-x";
        // The instance value is checked only for being returned unchanged, as are the line and the
        // show command 5.
        startup.Init(reinterpret_cast<void*>(0x1234), nullptr, line, 5);
        EXPECT_EQ(CAppStartup::GetCurrent(), &startup);
        EXPECT_EQ(startup.GetInstance(), reinterpret_cast<void*>(0x1234));
        EXPECT_EQ(startup.GetCommandLine(), line);
        EXPECT_EQ(startup.GetShowCommand(), 5);
        EXPECT_TRUE(Tamberlo::IsMultiThreadFlag());
        EXPECT_EQ(g_starts, starts + 1);
        startup.End(); // no thread was started: returns at once
        EXPECT_FALSE(Tamberlo::IsMultiThreadFlag());
        EXPECT_EQ(g_exits, exits + 1);
    }
    EXPECT_EQ(CAppStartup::GetCurrent(), nullptr) << "a destroyed record is not current";
}

TEST(AppStartup, SecondGuardOfOneNameIsRefusedAndActivatesTheFirst) {
    // The process id keeps concurrent runs from sharing one lock file; SRemover deletes it even
    // when an assertion ends the test early.
    std::string name = "?tmp?arcbolt-guard-test?" + std::to_string(::getpid());
    struct SRemover {
        std::string path;
        ~SRemover() { ::unlink(path.c_str()); }
    } remover{Tamberlo::CMutex::LockFilePath(name)};
    Tamberlo::CMutex first, second;
    ASSERT_TRUE(first.IsFirstInstance(name));
    EXPECT_FALSE(second.IsFirstInstance(name));
    bool activated = false;
    // The activation arrives asynchronously, so the first instance polls up to 50 times before the
    // test gives up.
    for (int i = 0; i < 50 && !activated; ++i) activated = Platform::PollActivation();
    EXPECT_TRUE(activated) << "the first instance hears the second";
    first.Close();
    Tamberlo::CMutex third;
    EXPECT_TRUE(third.IsFirstInstance(name)) << "free again once the first let go";
    Platform::StopListeningForActivation();
}

} // namespace
