// An auto-reset event that also remembers its state as last set or reset through it.
#pragma once

#include "engine/base/CriticalSection.h"
#include "platform/Event.h"

namespace Tamberlo {

class CEvent {
public:
    CEvent() = default;
    virtual ~CEvent() = default;
    CEvent(const CEvent&) = delete;
    CEvent& operator=(const CEvent&) = delete;

    virtual void Set();
    virtual void Reset();
    // 0 signalled, 1 timed out, 2 the wait failed. A consumed signal leaves IsSet true.
    virtual int Wait(DWORD milliseconds);
    virtual Platform::CAutoResetEvent* GetHandle();
    // The state as last set or reset through this object.
    virtual bool IsSet();

    // Waits for any of the events (WaitForMultipleObjects, any): 0 + index of the one that
    // woke the wait, Platform::kWaitTimeout, or Platform::kWaitFailed.
    static DWORD WaitAny(CEvent* const* events, int count, DWORD milliseconds);

private:
    Platform::CAutoResetEvent m_handle;
    bool m_set = false;
    CCriticalSection m_lock;
};

} // namespace Tamberlo
