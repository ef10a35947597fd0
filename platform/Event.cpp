/*
 * Provides auto-reset events, each on its own nonblocking eventfd counter. Set adds one to the
 * counter, and a successful read empties it, which is what consuming a signal means here. Wait is
 * WaitAny over a single event. WaitAny repeats two steps until a read succeeds or the monotonic
 * deadline passes: a round of reads in index order, then a poll on all the descriptors for the
 * time left.
 */
#include "platform/Event.h"

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <vector>

namespace Platform {

namespace {

// Monotonic clock in microseconds.
std::int64_t NowUs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Seconds and nanoseconds both become microseconds: 2 s and 1,500,000 ns give 2,001,500.
    return static_cast<std::int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

// Milliseconds left until the deadline, for poll (-1 waits without limit).
int PollTimeout(DWORD milliseconds, std::int64_t deadlineUs) {
    if (milliseconds == kInfinite) return -1;
    std::int64_t left = deadlineUs - NowUs();
    if (left <= 0) return 0;
    // Round up so that a wait never ends before its time.
    return static_cast<int>((left + 999) / 1000);
}

} // namespace

// The event is nonblocking, so reading an unset event returns at once. A failed eventfd leaves
// m_fd at -1, which IsValid, Set, Reset and WaitAny check.
CAutoResetEvent::CAutoResetEvent() : m_fd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

CAutoResetEvent::~CAutoResetEvent() {
    if (m_fd >= 0) ::close(m_fd);
}

bool CAutoResetEvent::Set() {
    if (m_fd < 0) return false;
    std::uint64_t one = 1;
    ssize_t n;
    do {
        // A second Set before a wait makes the counter 2, but one read still empties it, so both
        // count as one signal.
        n = ::write(m_fd, &one, sizeof(one));
    } while (n < 0 && errno == EINTR);
    return n == sizeof(one);
}

bool CAutoResetEvent::Reset() {
    if (m_fd < 0) return false;
    TryConsume();
    return true;
}

bool CAutoResetEvent::TryConsume() {
    std::uint64_t value;
    ssize_t n;
    do {
        // On an unset event the read fails rather than blocks, so the result is false.
        n = ::read(m_fd, &value, sizeof(value));
    } while (n < 0 && errno == EINTR);
    return n == sizeof(value);
}

DWORD CAutoResetEvent::Wait(DWORD milliseconds) {
    CAutoResetEvent* self = this;
    return WaitAny(&self, 1, milliseconds);
}

DWORD CAutoResetEvent::WaitAny(CAutoResetEvent* const* events, std::size_t count,
                               DWORD milliseconds) {
    if (count == 0) return kWaitFailed;
    std::vector<pollfd> fds(count);
    for (std::size_t i = 0; i < count; ++i) {
        if (!events[i] || events[i]->m_fd < 0) return kWaitFailed;
        fds[i] = {events[i]->m_fd, POLLIN, 0};
    }
    const std::int64_t deadline =
        NowUs() + (milliseconds == kInfinite ? 0 : static_cast<std::int64_t>(milliseconds) * 1000);
    for (;;) {
        // Consume the first signalled event, in index order.
        for (std::size_t i = 0; i < count; ++i) {
            if (events[i]->TryConsume()) return kWaitObject0 + static_cast<DWORD>(i);
        }
        int timeout = PollTimeout(milliseconds, deadline);
        // A 0 ms wait checks each event once and then returns kWaitTimeout here.
        if (milliseconds != kInfinite && timeout == 0) return kWaitTimeout;
        int r = ::poll(fds.data(), fds.size(), timeout);
        if (r < 0 && errno != EINTR) return kWaitFailed;
        // Signalled (another waiter may take it first: then try again), or timed out: the
        // next round tells.
        if (r == 0 && milliseconds != kInfinite && NowUs() >= deadline) {
            for (std::size_t i = 0; i < count; ++i) {
                if (events[i]->TryConsume()) return kWaitObject0 + static_cast<DWORD>(i);
            }
            return kWaitTimeout;
        }
    }
}

} // namespace Platform
