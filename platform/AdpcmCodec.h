// IMA and Microsoft ADPCM, decoded block by block into interleaved 16-bit samples.
#pragma once

#include "platform/AudioCodec.h"

#include <array>
#include <cstdint>

namespace Platform {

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
    bool Convert(SCodecBuffers& buffers) override;

private:
    std::uint32_t m_channels;
    std::uint32_t m_blockAlign;
    std::vector<std::array<int, 2>> m_coefficients;
};

} // namespace Platform
