// PCM RIFF WAVE files in memory, and the test tone: shared by soundgen and the sound tests.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace WaveFile {

inline void Put16(std::string& b, unsigned v) {
    b.push_back(char(v & 255));
    b.push_back(char((v >> 8) & 255));
}
inline void Put32(std::string& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(char((v >> (8 * i)) & 255));
}

// A chunk: its id, size and body, with the pad byte after an odd body.
inline std::string Chunk(const std::string& id, const std::string& body) {
    std::string c = id;
    Put32(c, std::uint32_t(body.size()));
    c += body;
    if (body.size() & 1) c.push_back('\0');
    return c;
}

// The 16-byte PCM fmt body.
inline std::string FormatBody(unsigned rate, unsigned bits, unsigned channels) {
    std::string f;
    Put16(f, 1);
    Put16(f, channels);
    Put32(f, rate);
    Put32(f, rate * channels * bits / 8);
    Put16(f, channels * bits / 8);
    Put16(f, bits);
    return f;
}

// A whole file: "RIFF" size "WAVE" and the chunks.
inline std::string Riff(const std::string& chunks) {
    std::string r = "RIFF";
    Put32(r, std::uint32_t(4 + chunks.size()));
    return r + "WAVE" + chunks;
}

inline std::string Wave(unsigned rate, unsigned bits, unsigned channels, const std::string& pcm) {
    return Riff(Chunk("fmt ", FormatBody(rate, bits, channels)) + Chunk("data", pcm));
}

// The test tone: frames of a 440-Hz sine (and 660 Hz on the right), 16-bit, amplitude 12000.
inline std::vector<std::int16_t> Tone(unsigned rate, unsigned channels, unsigned frames) {
    std::vector<std::int16_t> s;
    const double pi = 3.14159265358979323846;
    for (unsigned i = 0; i < frames; ++i)
        for (unsigned c = 0; c < channels; ++c)
            s.push_back(std::int16_t(std::lround(
                12000.0 * std::sin(2.0 * pi * (c ? 660.0 : 440.0) * i / rate))));
    return s;
}

inline std::string Pcm16(const std::vector<std::int16_t>& samples) {
    std::string b;
    for (std::int16_t v : samples) Put16(b, std::uint16_t(v));
    return b;
}

} // namespace WaveFile
