// OS threads: started on std::thread, joined once, and never destroyed while joinable.
#pragma once

#include "platform/WinTypes.h"

#include <thread>

namespace Platform {

class CThreadHandle {
public:
    using Entry = unsigned (*)(void* arg);

    // Starts a thread running entry(arg), with its stack for the fault handler
    // (GiveThreadFaultStack, FatalSignal.h); null when the thread could not be made.
    static CThreadHandle* Begin(Entry entry, void* arg);

    // A thread never joined is detached (destroying a joinable std::thread would end the
    // process).
    ~CThreadHandle();
    CThreadHandle(const CThreadHandle&) = delete;
    CThreadHandle& operator=(const CThreadHandle&) = delete;

    // Waits for the thread's end: 0 when it ended; kWaitFailed when called by the thread
    // itself or when it was joined already.
    DWORD Join();

private:
    CThreadHandle() = default;
    std::thread m_thread;
};

} // namespace Platform
