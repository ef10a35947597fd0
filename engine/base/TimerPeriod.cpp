/*
 * Keeps one shared CTimerPeriod alive while a count of users stays above zero, with the count and
 * the object guarded by one mutex in a function-local holder. Constructing it raises the platform
 * timer resolution to the device minimum when that minimum is below 10, and destroying it restores
 * the resolution.
 */
#include "engine/base/TimerPeriod.h"

#include "platform/Time.h"

#include <memory>
#include <mutex>

namespace Tamberlo {

namespace {

struct SHolder {
    std::mutex lock;
    int users = 0;
    std::unique_ptr<CTimerPeriod> object;
};

SHolder& Holder() {
    static SHolder holder;
    return holder;
}

} // namespace

CTimerPeriod::CTimerPeriod() {
    Platform::TIMECAPS caps{};
    if (Platform::timeGetDevCaps(&caps, sizeof(caps)) == Platform::TIMERR_NOERROR &&
        caps.wPeriodMin < 10) {
        m_active = true;
        m_periodMin = caps.wPeriodMin;
        Platform::timeBeginPeriod(m_periodMin);
    }
}

CTimerPeriod::~CTimerPeriod() {
    if (m_active) Platform::timeEndPeriod(m_periodMin);
}

CTimerPeriod* CTimerPeriod::GetInstance() {
    SHolder& h = Holder();
    std::lock_guard<std::mutex> guard(h.lock);
    return h.object.get();
}

void CTimerPeriod::AddUser() {
    SHolder& h = Holder();
    std::lock_guard<std::mutex> guard(h.lock);
    // Only the step from zero users creates the object, and an existing object is never replaced.
    if (h.users++ == 0 && !h.object) h.object = std::make_unique<CTimerPeriod>();
}

void CTimerPeriod::RemoveUser() {
    SHolder& h = Holder();
    std::lock_guard<std::mutex> guard(h.lock);
    // With no users this does nothing, so an unmatched call cannot drive the count negative.
    if (h.users > 0 && --h.users == 0) h.object.reset();
}

int CTimerPeriod::GetUserCount() {
    SHolder& h = Holder();
    std::lock_guard<std::mutex> guard(h.lock);
    return h.users;
}

} // namespace Tamberlo
