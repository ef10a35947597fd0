/*
 * GetCurrentThreadId caches the kernel tid per thread on its first call; ThisThreadId asks the
 * kernel each time.
 */
#include "platform/ThreadId.h"

#include <sys/syscall.h>
#include <unistd.h>

DWORD GetCurrentThreadId() {
    thread_local DWORD id = static_cast<DWORD>(Platform::ThisThreadId());
    return id;
}

namespace Platform {

long ThisThreadId() {
    return ::syscall(SYS_gettid);
}

} // namespace Platform
