// The play time of one game: frames counted from its start on the title to the end of its
// last stage. A cleared game enters its time, with today's date, into the ranking group of
// the chosen difficulty.
#pragma once

#include <cstdint>

namespace ArcBolt::Game {

class CSaveData;

class CClearClock {
public:
    struct SDate {
        int day;
        int month;
        int year;
    };

    // From zero; counting.
    void Start() {
        m_frames = 0;
        m_running = true;
    }
    // One frame, while counting.
    void Tick() {
        if (m_running) ++m_frames;
    }
    void Stop() { m_running = false; }
    bool IsRunning() const { return m_running; }
    std::int64_t GetFrames() const { return m_frames; }

    // Hundredths of a second of a frame count at the given rate, rounded down.
    static std::int32_t ToHundredths(std::int64_t frames, int framesPerSecond);
    // The local date now.
    static SDate Today();

    // Stops the clock. When it was counting, enters its time and the date into the save
    // data's ranking at its difficulty; answers the rank, or -1 when nothing entered.
    int EnterCleared(CSaveData& save, int framesPerSecond, const SDate& date);
    int EnterCleared(CSaveData& save, int framesPerSecond) {
        return EnterCleared(save, framesPerSecond, Today());
    }

private:
    std::int64_t m_frames = 0;
    bool m_running = false;
};

} // namespace ArcBolt::Game
