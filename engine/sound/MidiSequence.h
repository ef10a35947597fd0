// A standard MIDI file read into one time-ordered list of channel events, with its tempo map:
// exact times for ticks and back (each tick's time kept as a fraction, so nothing rounds
// until a time is asked for). The sequences of a format-2 file play in
// turn: each starts where the one before ends, at 120 quarter notes a minute until it says
// otherwise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Tamberlo {

struct SMidiEvent {
    std::uint64_t tick = 0;
    std::uint8_t status = 0; // 0x80 to 0xEF
    std::uint8_t data1 = 0;
    std::uint8_t data2 = 0;
};

class CMidiSequence {
public:
    enum { OK = 0, NOT_MIDI = 1, DAMAGED = 2, TOO_LARGE = 3, RUNNING_AFTER_SYSEX = 4 };
    static constexpr std::size_t kMaxEvents = 1u << 22;
    static constexpr std::uint64_t kMaxTick = std::uint64_t(1) << 32;
    // 120 quarter notes a minute, until a tempo event says otherwise.
    static constexpr std::uint32_t kDefaultMicrosPerQuarter = 500000;

    // Reads the file: OK, NOT_MIDI (no header), DAMAGED (a track runs past the file or holds
    // a byte no event starts with), RUNNING_AFTER_SYSEX (a data byte with no status of its own
    // after a system-exclusive event, which cancels running status) or TOO_LARGE (more than
    // kMaxEvents events or kMaxTick ticks). A failed read leaves the sequence empty.
    int Parse(const void* data, std::size_t size);
    void Clear();
    // Damage a read that succeeded went around (fewer tracks than the header counts, a tempo
    // of 0, which is ignored); empty when none.
    const std::string& GetDamage() const { return m_damage; }
    // A few words on a failed read's answer.
    static const char* Reason(int result);

    const std::vector<SMidiEvent>& GetEvents() const { return m_events; }
    // Whether the event at the index is the first of a sequence after the first (format 2):
    // the synthesizer starts it afresh.
    bool StartsSequence(std::size_t event) const;
    // The first event of the sequence that the event at the index belongs to (0 for formats 0
    // and 1).
    std::size_t SequenceStart(std::size_t event) const;
    int GetFormat() const { return m_format; }
    int GetTrackCount() const { return m_tracks; }
    // Ticks per quarter note, or 0 for SMPTE timing.
    int GetDivision() const { return m_division; }
    // The last tick of the longest track.
    std::uint64_t GetEndTick() const { return m_endTick; }

    // The tick's time in units of 1 / perSecond seconds, rounded down.
    std::uint64_t TickToTime(std::uint64_t tick, std::uint64_t perSecond) const;
    std::uint64_t TickToMicros(std::uint64_t tick) const { return TickToTime(tick, 1000000u); }
    // The last tick at or before the time.
    std::uint64_t MicrosToTick(std::uint64_t micros) const;
    // Milliseconds of the whole sequence, rounded down.
    std::uint64_t GetLengthMs() const { return TickToTime(m_endTick, 1000u); }

private:
    // Times are counted in units of 1 / m_unitsPerMicro microseconds.
    struct STempo {
        std::uint64_t tick;
        std::uint64_t units;        // when the tempo starts
        std::uint64_t unitsPerTick; // microseconds a quarter note, or per tick for SMPTE
    };
    // The track's events from tick `start` on.
    int ParseTrack(const std::uint8_t* p, std::size_t size, std::uint64_t start,
                   std::vector<STempo>& tempos);
    void BuildTempoMap(std::vector<STempo>& tempos);
    STempo TempoAtTick(std::uint64_t tick) const;

    std::vector<SMidiEvent> m_events;
    std::vector<std::size_t> m_sequenceStarts; // format 2: first events of the later sequences
    std::vector<STempo> m_tempo;
    int m_format = 0;
    int m_tracks = 0;
    int m_division = 480;
    // SMPTE timing: one fixed tick of m_smpteUnitsPerTick units.
    std::uint64_t m_smpteUnitsPerTick = 0;
    std::uint64_t m_unitsPerMicro = 480; // the division, or frames × ticks a frame for SMPTE
    std::uint64_t m_endTick = 0;
    std::string m_damage;
};

} // namespace Tamberlo
