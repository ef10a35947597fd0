/*
 * Keeps a per-thread count of COM users in a thread-local cell, and one process-wide lock covers
 * every access to it. Init calls CoInitializeStandIn only when the calling thread's count is 0,
 * and counts up only after that call succeeds. Release counts down and calls CoUninitializeStandIn
 * when the count reaches 0.
 */
#include "engine/base/ComThreadInit.h"

#include "engine/base/DebugLog.h"
#include "engine/base/ThreadLocal.h"

namespace Tamberlo {

namespace {

CThreadLocal& UseCount() {
    static CThreadLocal cell;
    return cell;
}

CCriticalSection& ComLock() {
    static CCriticalSection lock;
    return lock;
}

// The stand-in for initializing and uninitializing COM on the calling thread.
int CoInitializeStandIn() {
    return 0;
}
void CoUninitializeStandIn() {}

} // namespace

int CComThreadInit::Init() {
    CScopedLock lock(ComLock());
    CThreadLocal::Value* count = UseCount().Get();
    // Only a thread's first use initializes. A failure leaves the count at 0, so the next Init
    // tries again.
    if (*count == 0) {
        if (CoInitializeStandIn() != 0) {
            CDebugLog::Print("CoInitializeに失敗...");
            return 1;
        }
    }
    ++*count;
    return 0;
}

int CComThreadInit::Release() {
    CScopedLock lock(ComLock());
    if (UseCount().IsEmpty()) return 1;
    CThreadLocal::Value* count = UseCount().Get();
    --*count;
    if (*count == 0) CoUninitializeStandIn();
    return 0;
}

int CComThreadInit::GetCount() {
    CScopedLock lock(ComLock());
    if (UseCount().IsEmpty()) return 0;
    return static_cast<int>(*UseCount().Get());
}

} // namespace Tamberlo
