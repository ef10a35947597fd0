/*
 * Turns the counted frames into ranking time and inserts that time, with a date, into the save
 * data's ranking.
 */
#include "game/game/ClearClock.h"

#include "game/game/SaveData.h"

#include <algorithm>
#include <ctime>

namespace ArcBolt::Game {

std::int32_t CClearClock::ToHundredths(std::int64_t frames, int framesPerSecond) {
    if (frames <= 0 || framesPerSecond <= 0) return 0;
    // At 60 fps, 150 frames give 15000 / 60 = 250 hundredths and 61 frames give 101, rounded down;
    // anything above kMaxTime is capped.
    const std::int64_t hundredths = frames * 100 / framesPerSecond;
    return static_cast<std::int32_t>(std::min<std::int64_t>(hundredths, CRankingEntry::kMaxTime));
}

CClearClock::SDate CClearClock::Today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm months start at 0 and tm years count from 1900, hence the offsets.
    return {local.tm_mday, local.tm_mon + 1, local.tm_year + 1900};
}

int CClearClock::EnterCleared(CSaveData& save, int framesPerSecond, const SDate& date) {
    if (!m_running) return -1;
    // Stopping first makes a second call return -1, so a time is never entered twice.
    m_running = false;
    return save.ranking.Insert(save.difficulty, ToHundredths(m_frames, framesPerSecond), date.day,
                               date.month, date.year);
}

} // namespace ArcBolt::Game
