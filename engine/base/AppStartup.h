// The process's start-up record and life cycle: start-up and shutdown of the runtime, the
// module path, and the single-instance guard's naming and activation.
#pragma once

#include "platform/InstanceChannel.h"

#include <string>

namespace Tamberlo {

class CAppStartup {
public:
    CAppStartup() = default;
    // Stops being the current record.
    ~CAppStartup();
    CAppStartup(const CAppStartup&) = delete;
    CAppStartup& operator=(const CAppStartup&) = delete;

    // Keeps the entry point's arguments, makes this the current record, turns the
    // multi-thread flag on and runs the start hooks.
    CAppStartup& Init(void* instance, void* previousInstance, const char* commandLine,
                      int showCommand);
    // Waits until every runtime thread has ended, turns the flag off, runs the exit hooks.
    void End();

    void* GetInstance() const { return m_instance; }
    void* GetPreviousInstance() const { return m_previousInstance; }
    const char* GetCommandLine() const { return m_commandLine; }
    int GetShowCommand() const { return m_showCommand; }

    // The status the process ends with: 0 unless a failure set one.
    static void SetExitStatus(int status);
    static int GetExitStatus();

    // Memory ran out where no routine of the program ends the run itself (a thread that could
    // not start, a thread's body): the status becomes 1 and the run is asked to end as after a
    // quit, for want of memory (Platform::kEndOutOfMemory), which the program reports.
    static void OnOutOfMemory();

    // The record of the running process, or null before Init.
    static CAppStartup* GetCurrent();
    // The executable's full path.
    static std::string GetModulePath();
    // The path as a mutex name: every path separator ('/' here, '\' too) becomes '?'.
    static std::string GetModuleMutexName();
    static std::string MakeMutexName(const std::string& path);
    // Asks the copy of the program that holds the named single-instance lock to show its
    // window, waiting at most timeoutMs for its answer: what the channel found there.
    static Platform::EActivation ActivateOtherInstance(const std::string& mutexName,
                                                       int timeoutMs);
    // How long (ms) a start that finds another copy holding the lock waits for that copy to
    // answer, or to end when it is ending, before it ends itself.
    static constexpr int kOtherCopyWaitMs = 20000;

private:
    void* m_instance = nullptr;
    void* m_previousInstance = nullptr;
    const char* m_commandLine = nullptr;
    int m_showCommand = 0;
};

} // namespace Tamberlo
