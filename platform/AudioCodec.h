// The codec layer that turns compressed audio into 16-bit PCM: suggest a PCM format for a
// source format, open a conversion, size it, convert block by block, close it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace Platform {

// A wave format record as stored in a file's fmt chunk (little-endian), with its extra bytes.
struct SCodecFormat {
    std::uint16_t tag = 0;
    std::uint16_t channels = 0;
    std::uint32_t rate = 0;
    std::uint32_t avgBytes = 0;
    std::uint16_t blockAlign = 0;
    std::uint16_t bits = 0;
    std::vector<std::uint8_t> extra;

    // Reads a record of at least 16 bytes; the extra bytes are the ones its size field names
    // that lie inside size. False when shorter than 16 bytes.
    static bool Parse(const void* data, std::size_t size, SCodecFormat& out);
};

inline constexpr std::uint16_t kCodecPcm = 1;
inline constexpr std::uint16_t kCodecMsAdpcm = 2;
inline constexpr std::uint16_t kCodecImaAdpcm = 0x11;
inline constexpr std::uint16_t kCodecMp3 = 0x55;

// One conversion, as ACMSTREAMHEADER carries it.
struct SCodecBuffers {
    const std::uint8_t* source = nullptr;
    std::uint32_t sourceLength = 0;
    std::uint32_t sourceUsed = 0;
    std::uint8_t* destination = nullptr;
    std::uint32_t destinationLength = 0;
    std::uint32_t destinationUsed = 0;
};

class CAudioCodec {
public:
    enum { SIZE_FROM_SOURCE = 0, SIZE_FROM_DESTINATION = 1 };

    virtual ~CAudioCodec() = default;

    // The PCM format a codec here decodes the source to: false when no codec takes it.
    static bool Suggest(const SCodecFormat& source, SCodecFormat& pcm);
    // A conversion from source to pcm (as Suggest gave it); null when none can be made.
    static std::unique_ptr<CAudioCodec> Open(const SCodecFormat& source, const SCodecFormat& pcm);

    // Bytes on the other side for bytes on one side, in whole source blocks: false when the
    // size cannot be told.
    virtual bool Size(std::uint32_t bytes, std::uint32_t& out, int direction) const = 0;
    // Converts as much as fits; false on a failure of the codec.
    virtual bool Convert(SCodecBuffers& buffers) = 0;
    // Whether a conversion met a block it could not decode and went on after it.
    virtual bool SawDamage() const { return false; }
};

} // namespace Platform
