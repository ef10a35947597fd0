/*
 * Reads little-endian wave format records and matches them to the decoders here by format tag.
 * Suggest checks that a decoder accepts the source and derives the 16-bit PCM format of the same
 * channels and rate. Open repeats that check against the caller's PCM format before building the
 * decoder.
 */
#include "platform/AudioCodec.h"

#include "platform/AdpcmCodec.h"
#include "platform/Mp3Codec.h"

namespace Platform {

namespace {

std::uint16_t Le16(const std::uint8_t* p) {
    return std::uint16_t(p[0] | p[1] << 8);
}
std::uint32_t Le32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

} // namespace

bool SCodecFormat::Parse(const void* data, std::size_t size, SCodecFormat& out) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    if (!p || size < 16) return false;
    out.tag = Le16(p);
    out.channels = Le16(p + 2);
    out.rate = Le32(p + 4);
    out.avgBytes = Le32(p + 8);
    out.blockAlign = Le16(p + 12);
    out.bits = Le16(p + 14);
    out.extra.clear();
    // The extra size field is honoured only up to the bytes actually present. For example, a
    // 20-byte record whose field says 32 keeps 2 extra bytes.
    if (size >= 18) {
        std::size_t extra = Le16(p + 16);
        if (extra > size - 18) extra = size - 18;
        out.extra.assign(p + 18, p + 18 + extra);
    }
    return true;
}

bool CAudioCodec::Suggest(const SCodecFormat& source, SCodecFormat& pcm) {
    bool ok = false;
    switch (source.tag) {
    case kCodecImaAdpcm:
        ok = CImaAdpcmCodec::Accepts(source);
        break;
    case kCodecMsAdpcm:
        ok = CMsAdpcmCodec::Accepts(source);
        break;
    case kCodecMp3:
        ok = CMp3Codec::Accepts(source);
        break;
    default:
        break;
    }
    if (!ok) return false;
    // Resets every field, so nothing, the extra bytes included, carries over from an earlier use
    // of pcm.
    pcm = SCodecFormat{};
    pcm.tag = kCodecPcm;
    pcm.channels = source.channels;
    pcm.rate = source.rate;
    pcm.bits = 16;
    // For stereo at 44100 Hz this gives 4 bytes per frame and 176400 bytes per second.
    pcm.blockAlign = std::uint16_t(source.channels * 2);
    pcm.avgBytes = source.rate * pcm.blockAlign;
    return true;
}

std::unique_ptr<CAudioCodec> CAudioCodec::Open(const SCodecFormat& source,
                                               const SCodecFormat& pcm) {
    SCodecFormat want;
    // Only the PCM format Suggest would give is accepted; blockAlign and avgBytes are not
    // compared.
    if (!Suggest(source, want) || pcm.tag != kCodecPcm || pcm.channels != want.channels ||
        pcm.rate != want.rate || pcm.bits != 16)
        return nullptr;
    switch (source.tag) {
    case kCodecImaAdpcm:
        return std::make_unique<CImaAdpcmCodec>(source);
    case kCodecMsAdpcm:
        return std::make_unique<CMsAdpcmCodec>(source);
    case kCodecMp3: {
        auto mp3 = std::make_unique<CMp3Codec>(source);
        // The MP3 decoder can fail after construction, so a decoder that did not open gives null
        // like an unsupported format.
        if (!mp3->IsOpen()) return nullptr;
        return mp3;
    }
    default:
        return nullptr;
    }
}

} // namespace Platform
