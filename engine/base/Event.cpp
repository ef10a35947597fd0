/*
 * Pairs a platform auto-reset event with a flag that records the last Set or Reset, and both are
 * updated under the object's own lock. Waits go straight to the platform handle without that lock,
 * so a wait that consumes the signal leaves the flag unchanged.
 */
#include "engine/base/Event.h"

#include <vector>

namespace Tamberlo {

void CEvent::Set() {
    CScopedLock lock(m_lock);
    m_set = true;
    m_handle.Set();
}

void CEvent::Reset() {
    CScopedLock lock(m_lock);
    m_handle.Reset();
    m_set = false;
}

int CEvent::Wait(DWORD milliseconds) {
    switch (m_handle.Wait(milliseconds)) {
    case Platform::kWaitObject0:
        return 0;
    case Platform::kWaitTimeout:
        return 1;
    default:
        return 2;
    }
}

Platform::CAutoResetEvent* CEvent::GetHandle() {
    return &m_handle;
}

bool CEvent::IsSet() {
    CScopedLock lock(m_lock);
    return m_set;
}

DWORD CEvent::WaitAny(CEvent* const* events, int count, DWORD milliseconds) {
    if (count <= 0) return Platform::kWaitFailed;
    std::vector<Platform::CAutoResetEvent*> handles(static_cast<std::size_t>(count));
    // Handles are gathered in the same order as events, so the index in the result matches the
    // position in events.
    for (int i = 0; i < count; ++i) handles[i] = events[i]->GetHandle();
    return Platform::CAutoResetEvent::WaitAny(handles.data(), handles.size(), milliseconds);
}

} // namespace Tamberlo
