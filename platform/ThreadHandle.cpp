/*
 * A heap handle owns one std::thread. Begin starts it after giving the new thread its fault stack,
 * Join waits for it at most once, and the destructor detaches any thread that was never joined.
 */
#include "platform/ThreadHandle.h"

#include "platform/Event.h"
#include "platform/FatalSignal.h"

#include <new>
#include <system_error>

namespace Platform {

CThreadHandle* CThreadHandle::Begin(Entry entry, void* arg) {
    auto* handle = new (std::nothrow) CThreadHandle;
    if (!handle) return nullptr;
    try {
        handle->m_thread = std::thread([entry, arg] {
            GiveThreadFaultStack();
            entry(arg);
        });
    } catch (const std::system_error&) {
        delete handle;
        return nullptr;
    }
    return handle;
}

CThreadHandle::~CThreadHandle() {
    if (m_thread.joinable()) m_thread.detach();
}

DWORD CThreadHandle::Join() {
    if (!m_thread.joinable() || m_thread.get_id() == std::this_thread::get_id()) {
        return kWaitFailed;
    }
    try {
        m_thread.join();
    } catch (const std::system_error&) {
        return kWaitFailed;
    }
    return kWaitObject0;
}

} // namespace Platform
