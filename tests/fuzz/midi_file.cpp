// The MIDI file reader on arbitrary bytes: it stays inside them, and what it accepts is in time
// order with times that only grow.
#include "engine/sound/MidiSequence.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Tamberlo::CMidiSequence s;
    if (s.Parse(data, size) != Tamberlo::CMidiSequence::OK) {
        if (!s.GetEvents().empty()) std::abort();
        return 0;
    }
    const auto& events = s.GetEvents();
    std::uint64_t last = 0;
    for (const auto& e : events) {
        if (e.tick < last || e.tick > s.GetEndTick() || e.status < 0x80 || e.status > 0xEF)
            std::abort();
        if (s.TickToMicros(e.tick) < s.TickToMicros(last)) std::abort();
        last = e.tick;
    }
    (void)s.GetLengthMs();
    (void)s.MicrosToTick(s.TickToMicros(s.GetEndTick()));
    return 0;
}
