// IMA and Microsoft ADPCM, decoded block by block into interleaved 16-bit samples.
#pragma once

#include "platform/AudioCodec.h"

#include <array>
#include <cstdint>

namespace Platform {

// The step index changes and step sizes of IMA ADPCM, the delta adaptation of Microsoft ADPCM
// and its seven standard predictor coefficient pairs.
inline constexpr int kAdpcmImaIndex[16] = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};
inline constexpr int kAdpcmImaStep[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,   21,    23,
    25,    28,    31,    34,    37,    41,    45,    50,    55,    60,    66,   73,    80,
    88,    97,    107,   118,   130,   143,   157,   173,   190,   209,   230,  253,   279,
    307,   337,   371,   408,   449,   494,   544,   598,   658,   724,   796,  876,   963,
    1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,  2272,  2499,  2749, 3024,  3327,
    3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,  9493, 10442, 11487,
    12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
inline constexpr int kAdpcmMsAdapt[16] = {230, 230, 230, 230, 307, 409, 512, 614,
                                          768, 614, 512, 409, 307, 230, 230, 230};
// The bounds of the Microsoft ADPCM step size after each adaptation: a damaged block cannot grow
// it past what the next adaptation can multiply without overflow.
inline constexpr int kAdpcmMsMinDelta = 16;
inline constexpr int kAdpcmMsMaxDelta = 0x7FFFFFFF / 768;
inline constexpr int kAdpcmMsCoefficients[7][2] = {{256, 0}, {512, -256}, {0, 0},     {192, 64},
                                                   {240, 0}, {460, -208}, {392, -232}};

class CImaAdpcmCodec : public CAudioCodec {
public:
    // Checks the format: 1 or 2 channels, 4 bits, a block of at least one header per channel
    // and whole 4-byte groups after it.
    static bool Accepts(const SCodecFormat& f);
    explicit CImaAdpcmCodec(const SCodecFormat& f);

    // Frames a whole block holds.
    static std::uint32_t FramesPerBlock(std::uint32_t blockAlign, std::uint32_t channels);
    // Decodes one block of size bytes (a short last block gives the frames it holds) into out,
    // which has room for FramesPerBlock frames: the frames written.
    static std::uint32_t DecodeBlock(const std::uint8_t* block, std::uint32_t size,
                                     std::uint32_t channels, std::int16_t* out);

    bool Size(std::uint32_t bytes, std::uint32_t& out, int direction) const override;
    bool Convert(SCodecBuffers& buffers) override;

private:
    std::uint32_t m_channels;
    std::uint32_t m_blockAlign;
};

class CMsAdpcmCodec : public CAudioCodec {
public:
    // Checks the format: 1 or 2 channels, 4 bits, a block of at least one header, and a
    // coefficient table (the standard seven when the record carries none).
    static bool Accepts(const SCodecFormat& f);
    explicit CMsAdpcmCodec(const SCodecFormat& f);

    static std::uint32_t FramesPerBlock(std::uint32_t blockAlign, std::uint32_t channels);
    // As CImaAdpcmCodec::DecodeBlock; a block naming a coefficient pair past the table gives
    // no frames.
    std::uint32_t DecodeBlock(const std::uint8_t* block, std::uint32_t size,
                              std::int16_t* out) const;

    bool Size(std::uint32_t bytes, std::uint32_t& out, int direction) const override;
    // A block naming a coefficient pair past the table gives no frames and counts as damage.
    bool Convert(SCodecBuffers& buffers) override;
    bool SawDamage() const override { return m_damaged; }

private:
    std::uint32_t m_channels;
    std::uint32_t m_blockAlign;
    std::vector<std::array<int, 2>> m_coefficients;
    bool m_damaged = false;
};

} // namespace Platform
