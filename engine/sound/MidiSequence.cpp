/*
 * Parses a standard MIDI file's header and track chunks into channel events and tempo changes,
 * then stable-sorts the events by tick and turns the tempo changes into a map of cumulative times.
 * Parse calls ParseTrack once per MTrk chunk, which appends to m_events, m_endTick, m_damage and
 * the caller's tempo list; BuildTempoMap runs last over that list. Times are integers in units of
 * 1 / m_unitsPerMicro microseconds, and the conversions only read the finished map.
 */
#include "engine/sound/MidiSequence.h"

#include <algorithm>
#include <cstring>

namespace Tamberlo {

namespace {

std::uint32_t Be32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}
std::uint16_t Be16(const std::uint8_t* p) {
    return std::uint16_t(p[0] << 8 | p[1]);
}

// A variable-length quantity of at most four bytes; false when it runs past end.
bool ReadVarLen(const std::uint8_t*& p, const std::uint8_t* end, std::uint32_t& value) {
    // Seven bits per byte, high bit set on all but the last: bytes 81 00 give 128, 7F gives 127. A
    // fourth byte with its high bit still set makes the loop end and return false.
    value = 0;
    for (int i = 0; i < 4; ++i) {
        if (p >= end) return false;
        const std::uint8_t b = *p++;
        value = value << 7 | (b & 0x7F);
        if (!(b & 0x80)) return true;
    }
    return false;
}

struct STrackEvent {
    SMidiEvent event;
    std::size_t order; // position in the file, so that equal ticks keep the file's order
};

} // namespace

void CMidiSequence::Clear() {
    m_events.clear();
    m_sequenceStarts.clear();
    m_tempo.clear();
    m_format = 0;
    m_tracks = 0;
    m_division = 480;
    m_smpteUnitsPerTick = 0;
    m_unitsPerMicro = 480;
    m_endTick = 0;
    m_damage.clear();
}

const char* CMidiSequence::Reason(int result) {
    switch (result) {
    case NOT_MIDI:
        return "MIDIファイルでない";
    case DAMAGED:
        return "トラックがファイルの終わりを越えるか、イベントでないバイトがある";
    case TOO_LARGE:
        return "イベントかティックが多すぎる";
    case RUNNING_AFTER_SYSEX:
        return "システムエクスクルーシブの後のイベントにステータスバイトが無い"
               "(ランニングステータスはシステムエクスクルーシブで打ち切られるので読まない)";
    default:
        return "";
    }
}

int CMidiSequence::Parse(const void* data, std::size_t size) {
    Clear();
    const auto* p = static_cast<const std::uint8_t*>(data);
    if (!p || size < 14 || std::memcmp(p, "MThd", 4) != 0 || Be32(p + 4) < 6) return NOT_MIDI;
    const std::uint64_t headerSize = Be32(p + 4);
    m_format = Be16(p + 8);
    const int tracks = Be16(p + 10);
    const std::uint16_t division = Be16(p + 12);
    if (m_format > 2 || division == 0) return NOT_MIDI;
    if (division & 0x8000) {
        // SMPTE: frames per second (negative, 29 meaning 29.97) and ticks per frame; a tick
        // is 1 / (frames × ticks) seconds, kept as that fraction.
        const int fps = -int(std::int8_t(division >> 8));
        const int ticks = division & 0xFF;
        if (fps <= 0 || ticks == 0) return NOT_MIDI;
        // Example: division 0xE728 has high byte -25, so 25 frames and 40 ticks a frame;
        // m_unitsPerMicro becomes 1000 and a tick is 1000000 units, which is 1000 µs, a thousandth
        // of a second. For 29 the scale is a hundred times finer so that 29.97 stays an integer.
        m_division = 0;
        if (fps == 29) {
            m_unitsPerMicro = 2997u * std::uint64_t(ticks);
            m_smpteUnitsPerTick = 100000000u;
        } else {
            m_unitsPerMicro = std::uint64_t(fps) * std::uint64_t(ticks);
            m_smpteUnitsPerTick = 1000000u;
        }
    } else {
        // Metrical timing: a unit is 1 / division microseconds, so a tick lasts exactly the
        // tempo's microseconds per quarter in units.
        m_division = division;
        m_unitsPerMicro = division;
    }
    std::vector<STempo> tempos;
    std::size_t pos = std::size_t(std::min<std::uint64_t>(8 + headerSize, size));
    int found = 0;
    while (found < tracks && pos + 8 <= size) {
        const std::uint64_t length = Be32(p + pos + 4);
        const bool track = std::memcmp(p + pos, "MTrk", 4) == 0;
        // pos + 8 <= size holds here, so the subtraction can't wrap. An overlong track is damage;
        // an overlong chunk of another kind only ends the scan.
        if (length > size - pos - 8) {
            if (track) {
                Clear();
                return DAMAGED;
            }
            break;
        }
        if (track) {
            // Format 2: the next sequence starts where those before end, at the default tempo
            // unless it sets its own there (the later change at one tick holds).
            std::uint64_t start = 0;
            if (m_format == 2 && found > 0) {
                start = m_endTick;
                // The index is taken before sorting and stays valid: every earlier event lies at
                // or before m_endTick, every later one at or after it, and the sort is stable.
                m_sequenceStarts.push_back(m_events.size());
                // Pushed before the track adds its own tempo events, so one of those at the start
                // tick wins in BuildTempoMap.
                tempos.push_back({start, 0, kDefaultMicrosPerQuarter});
            }
            const int r = ParseTrack(p + pos + 8, std::size_t(length), start, tempos);
            if (r != OK) {
                Clear();
                return r;
            }
            ++found;
        }
        pos += 8 + std::size_t(length);
    }
    m_tracks = found;
    // A short file is still accepted; the shortfall is only recorded in m_damage.
    if (found < tracks) {
        if (!m_damage.empty()) m_damage += ", ";
        m_damage += "ヘッダのトラック数" + std::to_string(tracks) + "に対してトラックが" +
                    std::to_string(found) + "個しかない";
    }
    // Stable, so events at one tick keep the order they were read in, track by track.
    std::stable_sort(m_events.begin(), m_events.end(),
                     [](const SMidiEvent& a, const SMidiEvent& b) { return a.tick < b.tick; });
    BuildTempoMap(tempos);
    return OK;
}

bool CMidiSequence::StartsSequence(std::size_t event) const {
    return std::binary_search(m_sequenceStarts.begin(), m_sequenceStarts.end(), event);
}

std::size_t CMidiSequence::SequenceStart(std::size_t event) const {
    // The last start at or before the event: with starts {10, 25}, event 12 gives 10, event 25
    // gives 25 and event 5 gives 0.
    const auto it = std::upper_bound(m_sequenceStarts.begin(), m_sequenceStarts.end(), event);
    return it == m_sequenceStarts.begin() ? 0 : *(it - 1);
}

int CMidiSequence::ParseTrack(const std::uint8_t* p, std::size_t size, std::uint64_t start,
                              std::vector<STempo>& tempos) {
    const std::uint8_t* end = p + size;
    std::uint64_t tick = start;
    std::uint8_t running = 0;
    bool sysex = false; // a system-exclusive event ended running status
    while (p < end) {
        std::uint32_t delta = 0;
        if (!ReadVarLen(p, end, delta)) return DAMAGED;
        tick += delta;
        if (tick > kMaxTick) return TOO_LARGE;
        if (p >= end) return DAMAGED;
        std::uint8_t status = *p;
        if (status == 0xFF) {
            if (end - p < 2) return DAMAGED;
            const std::uint8_t type = p[1];
            p += 2;
            std::uint32_t length = 0;
            if (!ReadVarLen(p, end, length) || length > std::size_t(end - p)) return DAMAGED;
            if (type == 0x51 && length == 3) {
                const std::uint32_t tempo = std::uint32_t(p[0]) << 16 | p[1] << 8 | p[2];
                if (tempo > 0)
                    tempos.push_back({tick, 0, tempo});
                else if (m_damage.find("テンポ0") == std::string::npos)
                    m_damage += std::string(m_damage.empty() ? "" : ", ") + "テンポ0を無視した";
            }
            p += length;
            // Meta and system-exclusive events extend the end tick too, so a trailing end-of-track
            // delta lengthens the sequence.
            m_endTick = std::max(m_endTick, tick);
            if (type == 0x2F) break; // end of track
            continue;
        }
        if (status == 0xF0 || status == 0xF7) {
            ++p;
            std::uint32_t length = 0;
            if (!ReadVarLen(p, end, length) || length > std::size_t(end - p)) return DAMAGED;
            p += length;
            running = 0;
            sysex = true;
            m_endTick = std::max(m_endTick, tick);
            continue;
        }
        if (status & 0x80) {
            if (status >= 0xF0) return DAMAGED; // system common bytes have no place in a file
            running = status;
            ++p;
        } else if (running) {
            status = running;
        } else {
            return sysex ? RUNNING_AFTER_SYSEX : DAMAGED;
        }
        const int kind = status & 0xF0;
        // Program change and channel pressure carry one data byte, every other channel message
        // two.
        const int bytes = kind == 0xC0 || kind == 0xD0 ? 1 : 2;
        if (end - p < bytes) return DAMAGED;
        SMidiEvent e;
        e.tick = tick;
        e.status = status;
        e.data1 = p[0] & 0x7F;
        e.data2 = bytes == 2 ? p[1] & 0x7F : 0;
        p += bytes;
        if (m_events.size() >= kMaxEvents) return TOO_LARGE;
        m_events.push_back(e);
        m_endTick = std::max(m_endTick, tick);
    }
    return OK;
}

void CMidiSequence::BuildTempoMap(std::vector<STempo>& tempos) {
    m_tempo.clear();
    // SMPTE: one fixed tick length for the whole file; tempo events are collected but not applied.
    if (m_division == 0) {
        m_tempo.push_back({0, 0, m_smpteUnitsPerTick}); // tempo events do not count
        return;
    }
    std::stable_sort(tempos.begin(), tempos.end(),
                     [](const STempo& a, const STempo& b) { return a.tick < b.tick; });
    m_tempo.push_back({0, 0, kDefaultMicrosPerQuarter});
    for (const STempo& t : tempos) {
        STempo& last = m_tempo.back();
        if (t.tick == last.tick) {
            last.unitsPerTick = t.unitsPerTick; // the later change at one tick holds
            continue;
        }
        // Units accumulate: division 480 with a change to 250000 at tick 960 gives an entry at 960
        // × 500000 = 480000000 units, which is 480000000 / 480 µs = 1 s.
        m_tempo.push_back(
            {t.tick, last.units + (t.tick - last.tick) * last.unitsPerTick, t.unitsPerTick});
    }
}

CMidiSequence::STempo CMidiSequence::TempoAtTick(std::uint64_t tick) const {
    if (m_tempo.empty()) return {0, 0, kDefaultMicrosPerQuarter};
    auto it = std::upper_bound(m_tempo.begin(), m_tempo.end(), tick,
                               [](std::uint64_t t, const STempo& s) { return t < s.tick; });
    // Every map starts with an entry at tick 0, so upper_bound never returns the first entry and
    // it - 1 is the segment in force.
    return *(it - 1);
}

std::uint64_t CMidiSequence::TickToTime(std::uint64_t tick, std::uint64_t perSecond) const {
    const STempo s = TempoAtTick(tick);
    // 128 bits because units times perSecond can pass 64 bits: tick 2^32 at 16777215 units per
    // tick alone needs 56.
    const unsigned __int128 units = s.units + (unsigned __int128)(tick - s.tick) * s.unitsPerTick;
    // With the entry above, tick 960 at perSecond 1000 gives 480000000 × 1000 / (480 × 1000000) =
    // 1000 ms; the division rounds down.
    return std::uint64_t(units * perSecond / ((unsigned __int128)m_unitsPerMicro * 1000000u));
}

std::uint64_t CMidiSequence::MicrosToTick(std::uint64_t micros) const {
    const unsigned __int128 units = (unsigned __int128)micros * m_unitsPerMicro;
    STempo s{0, 0, kDefaultMicrosPerQuarter};
    if (!m_tempo.empty()) {
        auto it =
            std::upper_bound(m_tempo.begin(), m_tempo.end(), units,
                             [](unsigned __int128 u, const STempo& t) { return u < t.units; });
        s = *(it - 1);
    }
    // Rounds down within the segment: 1.5 s with the entry above is 720000000 units, 240000000
    // past that entry, which is 960 ticks at 250000, so tick 1920.
    return s.tick + std::uint64_t((units - s.units) / s.unitsPerTick);
}

} // namespace Tamberlo
