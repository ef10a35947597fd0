// IMA and Microsoft ADPCM encoders and the RIFF WAVE files that carry their blocks: the
// compressed fixtures of the tests and the demo tree.
#pragma once

#include "platform/AdpcmCodec.h"
#include "tools/soundgen/WaveFile.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace AdpcmEncoder {

using Platform::kAdpcmImaIndex;
using Platform::kAdpcmImaStep;
using Platform::kAdpcmMsAdapt;
using Platform::kAdpcmMsCoefficients;

// Limits a value to the signed 16-bit sample range.
inline int Clamp16(int v) {
    return std::clamp(v, -32768, 32767);
}

// Each channel's block header takes 4 bytes and carries one whole sample. The remaining bytes hold
// two 4-bit codes each. For example, blockAlign 1024 in stereo gives (1024 - 8) * 2 / 2 + 1 = 1017
// frames.
inline unsigned ImaFramesPerBlock(unsigned blockAlign, unsigned channels) {
    return (blockAlign - 4 * channels) * 2 / channels + 1;
}
// Each channel's 7-byte header carries two whole samples. For example, blockAlign 256 in mono
// gives (256 - 7) * 2 + 2 = 500 frames.
inline unsigned MsFramesPerBlock(unsigned blockAlign, unsigned channels) {
    return (blockAlign - 7 * channels) * 2 / channels + 2;
}

// Holds one channel's decoder state: the last reconstructed sample and the position in the step
// table.
struct SIma {
    int predictor = 0;
    int index = 0;
    int Encode(int sample) {
        const int step = kAdpcmImaStep[index];
        int diff = sample - predictor;
        int code = 0;
        if (diff < 0) {
            code = 8;
            diff = -diff;
        }
        // The magnitude of the difference is quantized by subtracting step, step / 2 and step / 4
        // in turn. With step 7 and diff 20, this sets all three bits, giving code 7.
        int part = step;
        if (diff >= part) {
            code |= 4;
            diff -= part;
        }
        part >>= 1;
        if (diff >= part) {
            code |= 2;
            diff -= part;
        }
        part >>= 1;
        if (diff >= part) code |= 1;
        // Follow the decoder exactly.
        int d = step >> 3;
        if (code & 4) d += step;
        if (code & 2) d += step >> 1;
        if (code & 1) d += step >> 2;
        // The predictor follows the reconstructed value, not the input, so encoder and decoder
        // stay in step. In the example above, d = 0 + 7 + 3 + 1 = 11.
        predictor = Clamp16(code & 8 ? predictor - d : predictor + d);
        // The step index moves by the table entry for the code and stays within the 89 entries of
        // the step table.
        index = std::clamp(index + kAdpcmImaIndex[code], 0, 88);
        return code;
    }
};

// frames × channels interleaved samples; the last block is padded with silence.
inline std::string ImaBlocks(const std::vector<std::int16_t>& s, unsigned channels,
                             unsigned blockAlign) {
    const unsigned fpb = ImaFramesPerBlock(blockAlign, channels);
    const std::size_t frames = s.size() / channels;
    auto at = [&](std::size_t f, unsigned c) -> int {
        return f < frames ? s[f * channels + c] : 0;
    };
    // state lives across blocks. Each header resets the predictor to the block's first sample, but
    // the step index carries over from the previous block.
    SIma state[2];
    std::string out;
    for (std::size_t start = 0; start < frames; start += fpb) {
        for (unsigned c = 0; c < channels; ++c) {
            state[c].predictor = at(start, c);
            WaveFile::Put16(out, std::uint16_t(std::int16_t(state[c].predictor)));
            out.push_back(char(state[c].index));
            out.push_back('\0');
        }
        // Each group takes 4 bytes per channel, holding 8 samples with the earlier one in each low
        // nibble. Channels alternate group by group. Frames past the input read as 0.
        for (unsigned group = 0; group < (fpb - 1) / 8; ++group)
            for (unsigned c = 0; c < channels; ++c)
                for (unsigned i = 0; i < 4; ++i) {
                    const std::size_t f = start + 1 + group * 8 + i * 2;
                    const int lo = state[c].Encode(at(f, c));
                    const int hi = state[c].Encode(at(f + 1, c));
                    out.push_back(char(lo | hi << 4));
                }
    }
    return out;
}

// c1 and c2 are prediction coefficients scaled by 256. s1 is the newest reconstructed sample and
// s2 the one before it.
struct SMs {
    int c1 = 256, c2 = 0, delta = 16, s1 = 0, s2 = 0;
    int Encode(int sample) {
        const int predicted = (s1 * c1 + s2 * c2) >> 8;
        int e = sample - predicted;
        // The error is rounded to the nearest multiple of delta and limited to a signed 4-bit
        // code. raw is that code as a two's complement nibble.
        int code = (e >= 0 ? e + delta / 2 : e - delta / 2) / delta;
        code = std::clamp(code, -8, 7);
        const int raw = code & 15;
        s2 = s1;
        s1 = Clamp16(predicted + code * delta);
        // delta adapts by a table factor over 256 and never drops below 16.
        delta = std::max(16, kAdpcmMsAdapt[raw] * delta / 256);
        return raw;
    }
};

inline std::string MsBlocks(const std::vector<std::int16_t>& s, unsigned channels,
                            unsigned blockAlign) {
    const unsigned fpb = MsFramesPerBlock(blockAlign, channels);
    const std::size_t frames = s.size() / channels;
    auto at = [&](std::size_t f, unsigned c) -> int {
        return f < frames ? s[f * channels + c] : 0;
    };
    std::string out;
    for (std::size_t start = 0; start < frames; start += fpb) {
        // Unlike IMA, every block starts with fresh state. Its header sets both history samples
        // and the starting delta.
        SMs state[2];
        int choice[2] = {0, 0};
        for (unsigned c = 0; c < channels; ++c) {
            // The coefficient pair with the smallest error over the block.
            long long best = -1;
            for (int k = 0; k < 7; ++k) {
                SMs trial{kAdpcmMsCoefficients[k][0], kAdpcmMsCoefficients[k][1], 16,
                          at(start + 1, c), at(start, c)};
                // The starting delta is a quarter of the first step, with a floor of 16. For
                // example, samples 100 then 140 give 10, which is raised to 16.
                trial.delta = std::max(16, std::abs(at(start + 2, c) - at(start + 1, c)) / 4);
                const int firstDelta = trial.delta;
                long long err = 0;
                for (unsigned f = 2; f < fpb; ++f) {
                    const int want = at(start + f, c);
                    trial.Encode(want);
                    err += std::llabs(want - trial.s1);
                }
                // On a tie, the lower coefficient index is kept. The chosen state is rebuilt from
                // the block's start, because the trial has already run through the block.
                if (best < 0 || err < best) {
                    best = err;
                    choice[c] = k;
                    state[c] = SMs{kAdpcmMsCoefficients[k][0], kAdpcmMsCoefficients[k][1],
                                   firstDelta, at(start + 1, c), at(start, c)};
                }
            }
        }
        // The header stores each field for every channel before the next field: coefficient index,
        // delta, newer sample, then older sample.
        for (unsigned c = 0; c < channels; ++c) out.push_back(char(choice[c]));
        for (unsigned c = 0; c < channels; ++c) WaveFile::Put16(out, unsigned(state[c].delta));
        for (unsigned c = 0; c < channels; ++c)
            WaveFile::Put16(out, std::uint16_t(std::int16_t(state[c].s1)));
        for (unsigned c = 0; c < channels; ++c)
            WaveFile::Put16(out, std::uint16_t(std::int16_t(state[c].s2)));
        int pending = -1;
        for (unsigned f = 2; f < fpb; ++f)
            for (unsigned c = 0; c < channels; ++c) {
                const int raw = state[c].Encode(at(start + f, c));
                if (pending < 0) {
                    pending = raw;
                } else {
                    // Codes are paired high nibble first, alternating between channels frame by
                    // frame.
                    out.push_back(char(pending << 4 | raw));
                    pending = -1;
                }
            }
        if (pending >= 0) out.push_back(char(pending << 4));
    }
    return out;
}

inline std::string FormatBody(unsigned tag, unsigned rate, unsigned channels, unsigned blockAlign,
                              unsigned fpb, const std::string& extra) {
    std::string f;
    WaveFile::Put16(f, tag);
    WaveFile::Put16(f, channels);
    WaveFile::Put32(f, rate);
    // The average bytes per second is rate * blockAlign / fpb, computed in 64 bits. For example,
    // 22050 Hz with blockAlign 256 and 505 frames gives 11177.
    WaveFile::Put32(f, std::uint32_t(std::uint64_t(rate) * blockAlign / fpb));
    WaveFile::Put16(f, blockAlign);
    WaveFile::Put16(f, 4);
    std::string e;
    WaveFile::Put16(e, fpb);
    e += extra;
    // The extra-size field counts the frames-per-block word plus any extra data, such as the
    // Microsoft coefficient table.
    WaveFile::Put16(f, unsigned(e.size()));
    return f + e;
}

inline std::string FactChunk(std::size_t frames) {
    std::string b;
    // Holds the input's frame count. The padded last block would otherwise read as longer audio.
    WaveFile::Put32(b, std::uint32_t(frames));
    return WaveFile::Chunk("fact", b);
}

// An IMA ADPCM WAVE file (format 0x11).
inline std::string ImaWave(const std::vector<std::int16_t>& s, unsigned rate, unsigned channels,
                           unsigned blockAlign) {
    const unsigned fpb = ImaFramesPerBlock(blockAlign, channels);
    return WaveFile::Riff(
        WaveFile::Chunk("fmt ", FormatBody(0x11, rate, channels, blockAlign, fpb, "")) +
        FactChunk(s.size() / channels) +
        WaveFile::Chunk("data", ImaBlocks(s, channels, blockAlign)));
}

// A Microsoft ADPCM WAVE file (format 2) with the standard coefficient table.
inline std::string MsWave(const std::vector<std::int16_t>& s, unsigned rate, unsigned channels,
                          unsigned blockAlign) {
    const unsigned fpb = MsFramesPerBlock(blockAlign, channels);
    std::string table;
    // The table is a count of 7 followed by each coefficient pair as signed 16-bit values.
    WaveFile::Put16(table, 7);
    for (const auto& c : kAdpcmMsCoefficients) {
        WaveFile::Put16(table, std::uint16_t(std::int16_t(c[0])));
        WaveFile::Put16(table, std::uint16_t(std::int16_t(c[1])));
    }
    return WaveFile::Riff(
        WaveFile::Chunk("fmt ", FormatBody(2, rate, channels, blockAlign, fpb, table)) +
        FactChunk(s.size() / channels) +
        WaveFile::Chunk("data", MsBlocks(s, channels, blockAlign)));
}

} // namespace AdpcmEncoder
