/*
 * Clock and sleep calls are routed through the installed time source, falling back to a built-in
 * one on CLOCK_MONOTONIC. The source pointer is atomic with release/acquire, so a source installed
 * on one thread is seen fully built on the others. The timer-resolution calls only check their
 * arguments.
 */
#include "platform/Time.h"

#include <atomic>
#include <cerrno>
#include <ctime>

namespace Platform {

namespace {

class CSystemTime : public ITimeSource {
public:
    // Truncating to 32 bits makes the reading wrap modulo 2^32.
    DWORD Now() override { return static_cast<DWORD>(MonotonicMs()); }

    void Sleep(DWORD ms) override {
        timespec ts{};
        ts.tv_sec = static_cast<time_t>(ms / 1000);
        // This splits ms into seconds and nanoseconds: 2500 ms gives 2 s and 500000000 ns.
        ts.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
        // clock_nanosleep returns the error number and leaves the remainder in the last argument.
        while (clock_nanosleep(CLOCK_MONOTONIC, 0, &ts, &ts) == EINTR) {
        }
    }
};

CSystemTime g_systemTime;
std::atomic<ITimeSource*> g_source{nullptr};

ITimeSource& Source() {
    ITimeSource* s = g_source.load(std::memory_order_acquire);
    return s ? *s : g_systemTime;
}

} // namespace

void SetTimeSource(ITimeSource* source) {
    g_source.store(source, std::memory_order_release);
}

ITimeSource* GetTimeSource() {
    return &Source();
}

long MonotonicMs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000L + t.tv_nsec / 1000000L;
}

DWORD GetTickCount() {
    return Source().Now();
}

DWORD timeGetTime() {
    return Source().Now();
}

void Sleep(DWORD ms) {
    Source().Sleep(ms);
}

UINT timeGetDevCaps(TIMECAPS* caps, UINT size) {
    if (!caps || size < sizeof(TIMECAPS)) return TIMERR_NOCANDO;
    caps->wPeriodMin = 1;
    caps->wPeriodMax = 1000000;
    return TIMERR_NOERROR;
}

UINT timeBeginPeriod(UINT period) {
    return period ? TIMERR_NOERROR : TIMERR_NOCANDO;
}

UINT timeEndPeriod(UINT period) {
    return period ? TIMERR_NOERROR : TIMERR_NOCANDO;
}

} // namespace Platform
