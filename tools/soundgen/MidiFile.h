// Standard MIDI files written from notes: the MIDI fixtures of the tests and the demo music.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace MidiFile {

struct SNote {
    std::uint32_t tick; // start
    std::uint32_t length;
    int channel;
    int key;
    int velocity;
};

struct STempo {
    std::uint32_t tick;
    std::uint32_t microsPerQuarter;
};

inline void PutVarLen(std::string& b, std::uint32_t v) {
    char bytes[5];
    int n = 0;
    bytes[n++] = char(v & 0x7F);
    while (v >>= 7) bytes[n++] = char((v & 0x7F) | 0x80);
    while (n) b.push_back(bytes[--n]);
}

inline void PutBig(std::string& b, std::uint32_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) b.push_back(char((v >> (8 * i)) & 255));
}

inline std::string Track(const std::string& events) {
    std::string t = "MTrk";
    PutBig(t, std::uint32_t(events.size()), 4);
    return t + events;
}

// A format-1 file: a tempo track ending at endTick, and one track of the notes (with a
// program change per channel used) ending at endTick too.
inline std::string Song(std::uint16_t division, const std::vector<STempo>& tempos,
                        const std::vector<SNote>& notes, const std::vector<int>& programs,
                        std::uint32_t endTick) {
    std::string tempo;
    std::uint32_t last = 0;
    for (const STempo& t : tempos) {
        PutVarLen(tempo, t.tick - last);
        last = t.tick;
        tempo += "\xFF\x51\x03";
        PutBig(tempo, t.microsPerQuarter, 3);
    }
    PutVarLen(tempo, endTick - last);
    tempo += std::string("\xFF\x2F\x00", 3);

    struct SEvent {
        std::uint32_t tick;
        int order; // note-offs before note-ons at one tick
        std::string bytes;
    };
    std::vector<SEvent> events;
    for (std::size_t c = 0; c < programs.size(); ++c)
        events.push_back({0, 0, {char(0xC0 | c), char(programs[c])}});
    for (const SNote& n : notes) {
        events.push_back({n.tick, 2, {char(0x90 | n.channel), char(n.key), char(n.velocity)}});
        events.push_back({n.tick + n.length, 1, {char(0x80 | n.channel), char(n.key), char(64)}});
    }
    std::stable_sort(events.begin(), events.end(), [](const SEvent& a, const SEvent& b) {
        return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
    });
    std::string body;
    last = 0;
    for (const SEvent& e : events) {
        PutVarLen(body, e.tick - last);
        last = e.tick;
        body += e.bytes;
    }
    PutVarLen(body, endTick - last);
    body += std::string("\xFF\x2F\x00", 3);

    std::string file = "MThd";
    PutBig(file, 6, 4);
    PutBig(file, 1, 2);
    PutBig(file, 2, 2);
    PutBig(file, division, 2);
    return file + Track(tempo) + Track(body);
}

} // namespace MidiFile
