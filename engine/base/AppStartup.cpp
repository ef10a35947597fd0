/*
 * Process-wide state lives in two atomics: the current record and the exit status. Init stores the
 * entry-point arguments, publishes the record, turns on the multi-thread flag, sets the calling
 * thread's cell to 0 and then runs the start hooks. End is meant to follow at shutdown; it waits
 * for threads before the exit hooks run.
 */
#include "engine/base/AppStartup.h"

#include "engine/base/AppHookList.h"
#include "engine/base/Singleton.h"
#include "engine/base/Thread.h"
#include "engine/base/ThreadManager.h"
#include "platform/DynamicLibrary.h"
#include "platform/EndRequest.h"
#include "platform/InstanceChannel.h"
#include "platform/MemoryShortage.h"

#include <atomic>

namespace Tamberlo {
namespace {
std::atomic<CAppStartup*> g_current{nullptr};
std::atomic<int> g_exitStatus{0};
} // namespace

CAppStartup::~CAppStartup() {
    CAppStartup* self = this;
    // Clears the pointer only while it still names this record, so destroying an older record
    // leaves a newer current one in place.
    g_current.compare_exchange_strong(self, nullptr);
}

CAppStartup& CAppStartup::Init(void* instance, void* previousInstance, const char* commandLine,
                               int showCommand) {
    m_instance = instance;
    m_previousInstance = previousInstance;
    m_commandLine = commandLine;
    m_showCommand = showCommand;
    g_current.store(this);
    SetMultiThreadFlag(true);
    CThread::GetCurrentThreadCell().Set(0);
    CAppHookList::EnsureInstance()->RunStartHooks();
    return *this;
}

void CAppStartup::End() {
    // Waiting comes first, so exit hooks run only after every runtime thread has ended.
    CThreadManager::EnsureInstance()->WaitAll();
    SetMultiThreadFlag(false);
    CAppHookList::EnsureInstance()->RunExitHooks();
}

void CAppStartup::SetExitStatus(int status) {
    g_exitStatus.store(status);
}

int CAppStartup::GetExitStatus() {
    return g_exitStatus.load();
}

void CAppStartup::OnOutOfMemory() {
    // The status is set to 1 before the shortage is noted.
    SetExitStatus(1);
    Platform::NoteShortage();
}

CAppStartup* CAppStartup::GetCurrent() {
    return g_current.load();
}

std::string CAppStartup::GetModulePath() {
    return Platform::GetModuleFileName();
}

std::string CAppStartup::MakeMutexName(const std::string& path) {
    // Byte for byte: the path comes from the system, not from Shift-JIS data.
    std::string name = path;
    for (char& c : name)
        if (c == '/' || c == '\\') c = '?';
    return name;
}

std::string CAppStartup::GetModuleMutexName() {
    return MakeMutexName(GetModulePath());
}

Platform::EActivation CAppStartup::ActivateOtherInstance(const std::string& mutexName,
                                                         int timeoutMs) {
    return Platform::SendActivation(mutexName, timeoutMs);
}

} // namespace Tamberlo
