/*
 * Splits a millisecond count into clock parts and joins them back; each answers -1 on negative
 * input.
 */
#include "engine/sound/Sound.h"

namespace Tamberlo {

int ISound::ConvertFromMSec(int ms, int& hours, int& minutes, int& seconds, int& msec) {
    if (ms < 0) return -1;
    hours = ms / 3600000;
    minutes = (ms / 60000) % 60;
    seconds = (ms / 1000) % 60;
    msec = ms % 1000;
    return 0;
}

int ISound::ConvertToMSec(int& ms, int hours, int minutes, int seconds, int msec) {
    if (hours < 0 || minutes < 0 || seconds < 0 || msec < 0) return -1;
    // Summed in 64 bits, so 597 hours (2149200000 ms) is caught above the int limit.
    long long total = msec + 1000LL * seconds + 60000LL * minutes + 3600000LL * hours;
    if (total > 0x7FFFFFFF) return -1;
    ms = static_cast<int>(total);
    return 0;
}

} // namespace Tamberlo
