// A hand-driven millisecond clock for tests: installed as the platform time source while it
// lives; Sleep advances it instead of waiting.
#pragma once

#include "platform/Time.h"

#include <atomic>
#include <mutex>
#include <vector>

class CFakeClock : public Platform::ITimeSource {
public:
    explicit CFakeClock(DWORD start = 1000) : m_now(start) {
        m_previous = Platform::GetTimeSource();
        Platform::SetTimeSource(this);
    }
    ~CFakeClock() override { Platform::SetTimeSource(m_previous); }
    CFakeClock(const CFakeClock&) = delete;
    CFakeClock& operator=(const CFakeClock&) = delete;

    DWORD Now() override {
        ++m_reads;
        return m_now.load();
    }
    void Sleep(DWORD ms) override {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_sleeps.push_back(ms);
        }
        m_now += ms;
    }

    void Advance(DWORD ms) { m_now += ms; }
    // Clock readings taken so far.
    int Reads() const { return m_reads.load(); }
    void SetNow(DWORD ms) { m_now = ms; }

    std::vector<DWORD> Sleeps() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_sleeps;
    }
    void ClearSleeps() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_sleeps.clear();
    }

private:
    std::atomic<DWORD> m_now;
    std::atomic<int> m_reads{0};
    std::mutex m_mutex;
    std::vector<DWORD> m_sleeps;
    Platform::ITimeSource* m_previous = nullptr;
};
