/*
 * Decodes IMA and Microsoft ADPCM blocks into interleaved 16-bit PCM. Each codec supplies a
 * frames-per-block count and a block decoder, and two shared templates use them: SizeByBlocks
 * turns a byte count on one side into the other, and ConvertBlocks walks the source one blockAlign
 * at a time into the destination. The IMA decoder keeps a predictor and a step index per channel.
 * The Microsoft decoder keeps two previous samples, a step delta and a coefficient pair per
 * channel, all seeded from each block's header. A Microsoft block naming an unknown coefficient
 * pair is skipped and remembered as damage.
 */
#include "platform/AdpcmCodec.h"

#include <algorithm>

namespace Platform {

namespace {

int Clamp16(int v) {
    return std::clamp(v, -32768, 32767);
}
// Reads a little-endian signed 16-bit value from two bytes.
std::int16_t S16(const std::uint8_t* p) {
    return std::int16_t(std::uint16_t(p[0] | p[1] << 8));
}

// Per-channel IMA decoder state: the last sample and the index into kAdpcmImaStep.
struct SImaState {
    int predictor = 0;
    int index = 0;
    // Bits 4, 2 and 1 of the nibble add step, step/2 and step/4 to a base of step/8, and bit 8
    // gives the sign. For example, with index 0 (step 7) and nibble 5, diff is 0+7+1=8, so the
    // predictor rises by 8 and the index moves to 4.
    std::int16_t Next(int nibble) {
        const int step = kAdpcmImaStep[index];
        int diff = step >> 3;
        if (nibble & 4) diff += step;
        if (nibble & 2) diff += step >> 1;
        if (nibble & 1) diff += step >> 2;
        predictor = Clamp16(nibble & 8 ? predictor - diff : predictor + diff);
        index = std::clamp(index + kAdpcmImaIndex[nibble], 0, 88);
        return std::int16_t(predictor);
    }
};

// Block sizes in bytes for one side of a conversion, through whole blocks and a short tail.
template <class Frames>
bool SizeByBlocks(std::uint32_t bytes, std::uint32_t& out, int direction, std::uint32_t blockAlign,
                  std::uint32_t channels, Frames framesOf) {
    // With IMA mono and blockAlign 256, a block gives 505 frames, which is 1010 bytes. From a
    // source of 600 bytes: 2 blocks give 2020 bytes, and the 88-byte tail gives 169 frames (338
    // bytes), for 2358 in all. From a destination of 3000 bytes: 2 whole blocks, so 512 source
    // bytes, and the tail is ignored.
    const std::uint64_t frameBytes = 2ull * channels;
    const std::uint64_t blockPcm = framesOf(blockAlign) * frameBytes;
    // A block too small for even one header cannot be sized, so the call reports failure instead
    // of dividing by zero.
    if (blockPcm == 0) return false;
    std::uint64_t r;
    if (direction == CAudioCodec::SIZE_FROM_SOURCE)
        r = bytes / blockAlign * blockPcm + framesOf(bytes % blockAlign) * frameBytes;
    else
        r = bytes / blockPcm * blockAlign;
    // Results that do not fit the 32-bit size fields are refused rather than truncated.
    if (r > 0xFFFFFFFFu) return false;
    out = std::uint32_t(r);
    return true;
}

// Decodes whole blocks (and a short last one) while the destination has room for them.
template <class Frames, class Decode>
bool ConvertBlocks(SCodecBuffers& b, std::uint32_t blockAlign, std::uint32_t channels,
                   Frames framesOf, Decode decode) {
    b.sourceUsed = b.destinationUsed = 0;
    // Null buffers convert nothing and succeed only when there was nothing to convert.
    if (!b.source || !b.destination) return b.sourceLength == 0;
    const std::uint32_t frameBytes = 2 * channels;
    // Sized for a full block, the largest a decoder ever writes.
    std::vector<std::int16_t> block(std::size_t(framesOf(blockAlign)) * channels);
    while (b.sourceUsed < b.sourceLength) {
        const std::uint32_t size = std::min(blockAlign, b.sourceLength - b.sourceUsed);
        const std::uint32_t frames = framesOf(size);
        if (frames == 0) {
            b.sourceUsed = b.sourceLength; // a tail too short for a header
            break;
        }
        // A block that does not fit stops the loop with sourceUsed at its start, so the caller can
        // resubmit it with more destination room; the call still returns true.
        if (std::uint64_t(frames) * frameBytes > b.destinationLength - b.destinationUsed) break;
        const std::uint32_t got = decode(b.source + b.sourceUsed, size, block.data());
        std::copy_n(reinterpret_cast<const std::uint8_t*>(block.data()), got * frameBytes,
                    b.destination + b.destinationUsed);
        b.destinationUsed += got * frameBytes;
        // The whole block is consumed even when the decoder produced fewer frames, so a damaged
        // block is skipped rather than retried.
        b.sourceUsed += size;
    }
    return true;
}

} // namespace

bool CImaAdpcmCodec::Accepts(const SCodecFormat& f) {
    // The bytes after the per-channel 4-byte headers must form whole groups of 4 bytes per
    // channel.
    return (f.channels == 1 || f.channels == 2) && f.bits == 4 && f.rate > 0 &&
           f.blockAlign > 4u * f.channels &&
           (f.blockAlign - 4u * f.channels) % (4u * f.channels) == 0;
}

CImaAdpcmCodec::CImaAdpcmCodec(const SCodecFormat& f)
    : m_channels(f.channels), m_blockAlign(f.blockAlign) {}

std::uint32_t CImaAdpcmCodec::FramesPerBlock(std::uint32_t size, std::uint32_t channels) {
    if (channels == 0 || size < 4 * channels) return 0;
    // Counts the header sample plus 8 frames per whole group of 4 bytes per channel. For example,
    // mono 256 gives 1+63*8=505, and stereo 2048 gives 1+255*8=2041. Partial groups in a short
    // tail are dropped.
    return 1 + (size - 4 * channels) / (4 * channels) * 8;
}

std::uint32_t CImaAdpcmCodec::DecodeBlock(const std::uint8_t* block, std::uint32_t size,
                                          std::uint32_t channels, std::int16_t* out) {
    const std::uint32_t frames = FramesPerBlock(size, channels);
    if (frames == 0) return 0;
    SImaState state[2];
    for (std::uint32_t c = 0; c < channels; ++c) {
        // Each channel's header holds a 16-bit first sample, a step index byte and one unused
        // byte. The first sample is output as is.
        state[c].predictor = S16(block + 4 * c);
        // The index is clamped so a damaged header cannot read past kAdpcmImaStep.
        state[c].index = std::min<int>(block[4 * c + 2], 88);
        out[c] = std::int16_t(state[c].predictor);
    }
    // Groups of 4 bytes per channel, 8 samples each, low nibble first.
    const std::uint8_t* p = block + 4 * channels;
    for (std::uint32_t group = 0; group < (frames - 1) / 8; ++group) {
        for (std::uint32_t c = 0; c < channels; ++c) {
            for (std::uint32_t i = 0; i < 4; ++i) {
                const std::uint8_t byte = *p++;
                // Each byte holds two consecutive frames of one channel, so byte i of a group
                // fills frames 1+group*8+2i and the one after.
                const std::uint32_t frame = 1 + group * 8 + i * 2;
                out[frame * channels + c] = state[c].Next(byte & 15);
                out[(frame + 1) * channels + c] = state[c].Next(byte >> 4);
            }
        }
    }
    return frames;
}

bool CImaAdpcmCodec::Size(std::uint32_t bytes, std::uint32_t& out, int direction) const {
    const std::uint32_t ch = m_channels;
    return SizeByBlocks(bytes, out, direction, m_blockAlign, ch,
                        [ch](std::uint32_t s) { return FramesPerBlock(s, ch); });
}

bool CImaAdpcmCodec::Convert(SCodecBuffers& buffers) {
    const std::uint32_t ch = m_channels;
    return ConvertBlocks(
        buffers, m_blockAlign, ch, [ch](std::uint32_t s) { return FramesPerBlock(s, ch); },
        [ch](const std::uint8_t* p, std::uint32_t s, std::int16_t* out) {
            return DecodeBlock(p, s, ch, out);
        });
}

bool CMsAdpcmCodec::Accepts(const SCodecFormat& f) {
    if (!(f.channels == 1 || f.channels == 2) || f.bits != 4 || f.rate == 0 ||
        f.blockAlign < 7u * f.channels)
        return false;
    if (f.extra.size() >= 4) {
        // Bytes 2–3 of the extra data give the count of coefficient pairs, which must be nonzero
        // and fully present as 4-byte pairs after the first 4 bytes. Records with less than 4
        // extra bytes pass and later get the standard table.
        const std::size_t n = std::size_t(f.extra[2] | f.extra[3] << 8);
        if (n == 0 || f.extra.size() < 4 + 4 * n) return false;
    }
    return true;
}

CMsAdpcmCodec::CMsAdpcmCodec(const SCodecFormat& f)
    : m_channels(f.channels), m_blockAlign(f.blockAlign) {
    if (f.extra.size() >= 4) {
        const std::size_t n = std::size_t(f.extra[2] | f.extra[3] << 8);
        // Stops early if a pair's 4 bytes would run past the extra data.
        for (std::size_t i = 0; i < n && 4 + 4 * i + 3 < f.extra.size(); ++i)
            m_coefficients.push_back({S16(&f.extra[4 + 4 * i]), S16(&f.extra[6 + 4 * i])});
    }
    if (m_coefficients.empty())
        for (const auto& c : kAdpcmMsCoefficients) m_coefficients.push_back({c[0], c[1]});
}

std::uint32_t CMsAdpcmCodec::FramesPerBlock(std::uint32_t size, std::uint32_t channels) {
    if (channels == 0 || size < 7 * channels) return 0;
    // Two frames come from the header, and every byte after the 7-byte-per-channel header holds
    // two nibbles. For example, mono 256 gives 2+249*2=500, and stereo 512 gives 2+498*2/2=500.
    return 2 + (size - 7 * channels) * 2 / channels;
}

std::uint32_t CMsAdpcmCodec::DecodeBlock(const std::uint8_t* block, std::uint32_t size,
                                         std::int16_t* out) const {
    const std::uint32_t ch = m_channels;
    const std::uint32_t frames = FramesPerBlock(size, ch);
    if (frames == 0) return 0;
    int c1[2], c2[2], delta[2], s1[2], s2[2];
    for (std::uint32_t c = 0; c < ch; ++c) {
        const std::size_t pred = block[c];
        // An unknown predictor returns 0 frames, which Convert counts as damage.
        if (pred >= m_coefficients.size()) return 0;
        c1[c] = m_coefficients[pred][0];
        c2[c] = m_coefficients[pred][1];
        // The header holds, for each field in turn and channel-interleaved, the predictor byte,
        // then the 16-bit delta, the newer sample s1 and the older sample s2. s2 is output first.
        delta[c] = S16(block + ch + 2 * c);
        s1[c] = S16(block + 3 * ch + 2 * c);
        s2[c] = S16(block + 5 * ch + 2 * c);
        out[c] = std::int16_t(s2[c]);
        out[ch + c] = std::int16_t(s1[c]);
    }
    // High nibble first; in stereo the high nibble is the left channel.
    const std::uint8_t* p = block + 7 * ch;
    const std::uint32_t nibbles = (frames - 2) * ch;
    for (std::uint32_t i = 0; i < nibbles; ++i) {
        // Even nibble indexes take the high half of a byte. In stereo the channel alternates with
        // the nibble, and in mono every nibble goes to channel 0.
        const int raw = i & 1 ? p[i / 2] & 15 : p[i / 2] >> 4;
        const std::uint32_t c = ch == 2 ? i & 1 : 0;
        const int signedNibble = raw >= 8 ? raw - 16 : raw;
        // Weights the last two samples by the coefficient pair, in 1/256 units. For example, the
        // pair {512,-256} gives 2*s1-s2.
        const std::int64_t predicted =
            (std::int64_t(s1[c]) * c1[c] + std::int64_t(s2[c]) * c2[c]) >> 8;
        const int sample = int(std::clamp<std::int64_t>(
            predicted + std::int64_t(signedNibble) * delta[c], -32768, 32767));
        s2[c] = s1[c];
        s1[c] = sample;
        // The step adapts by the raw nibble's factor over 256. For example, delta 16 and nibble 7
        // give 614*16/256=38.
        delta[c] =
            std::clamp(kAdpcmMsAdapt[raw] * delta[c] / 256, kAdpcmMsMinDelta, kAdpcmMsMaxDelta);
        // Nibble i is interleaved sample i after the two header frames, so no per-channel index is
        // needed.
        out[2 * ch + i] = std::int16_t(sample);
    }
    return frames;
}

bool CMsAdpcmCodec::Size(std::uint32_t bytes, std::uint32_t& out, int direction) const {
    const std::uint32_t ch = m_channels;
    return SizeByBlocks(bytes, out, direction, m_blockAlign, ch,
                        [ch](std::uint32_t s) { return FramesPerBlock(s, ch); });
}

bool CMsAdpcmCodec::Convert(SCodecBuffers& buffers) {
    const std::uint32_t ch = m_channels;
    return ConvertBlocks(
        buffers, m_blockAlign, ch, [ch](std::uint32_t s) { return FramesPerBlock(s, ch); },
        [this, ch](const std::uint8_t* p, std::uint32_t s, std::int16_t* out) {
            const std::uint32_t got = DecodeBlock(p, s, out);
            // Only the unknown-predictor case returns fewer frames than the block holds.
            if (got < FramesPerBlock(s, ch)) m_damaged = true;
            return got;
        });
}

} // namespace Platform
