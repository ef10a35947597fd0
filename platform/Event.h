// Auto-reset events and waits on one or several of them, on eventfd and poll.
#pragma once

#include "platform/WinTypes.h"

#include <cstddef>

namespace Platform {

constexpr DWORD kInfinite = 0xFFFFFFFFu;
constexpr DWORD kWaitObject0 = 0;
constexpr DWORD kWaitTimeout = 258;
constexpr DWORD kWaitFailed = 0xFFFFFFFFu;

// An auto-reset event: a wait that sees it signalled consumes the signal, so exactly one
// waiter wakes per signal; setting it twice before a wait is one signal.
class CAutoResetEvent {
public:
    CAutoResetEvent();
    ~CAutoResetEvent();
    CAutoResetEvent(const CAutoResetEvent&) = delete;
    CAutoResetEvent& operator=(const CAutoResetEvent&) = delete;

    bool IsValid() const { return m_fd >= 0; }
    bool Set();
    bool Reset();
    // kWaitObject0 when signalled, kWaitTimeout, or kWaitFailed.
    DWORD Wait(DWORD milliseconds);

    // Waits until any of the events is signalled and consumes only that one (the lowest index
    // among those signalled): kWaitObject0 + index, kWaitTimeout, or kWaitFailed.
    static DWORD WaitAny(CAutoResetEvent* const* events, std::size_t count, DWORD milliseconds);

private:
    bool TryConsume();
    int m_fd;
};

} // namespace Platform
