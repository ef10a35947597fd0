// MPEG audio through libmpg123, fed a slice of the source at a time as output is asked for.
#pragma once

#include "platform/AudioCodec.h"

struct mpg123_handle_struct;

namespace Platform {

class CMp3Codec : public CAudioCodec {
public:
    static constexpr std::uint32_t kFeedBytes = 1024;
    static constexpr std::uint32_t kFrameSamples = 1152;
    // How far the decoder looks past junk inside the stream for the next frame.
    static constexpr long kResyncLimit = 65536;

    // Checks the format: 1 or 2 channels, a rate, a block size (the frame length) in extra.
    static bool Accepts(const SCodecFormat& f);
    explicit CMp3Codec(const SCodecFormat& f);
    ~CMp3Codec() override;
    CMp3Codec(const CMp3Codec&) = delete;
    CMp3Codec& operator=(const CMp3Codec&) = delete;

    bool IsOpen() const { return m_handle != nullptr; }
    // The block size of the record (nBlockSize of its extra bytes), 0 when it has none.
    static std::uint32_t BlockSize(const SCodecFormat& f);

    // One frame of source block size for kFrameSamples frames of PCM.
    bool Size(std::uint32_t bytes, std::uint32_t& out, int direction) const override;
    // Fills the destination from what the decoder holds, feeding it more source as it runs dry;
    // sourceUsed counts the bytes the decoder has taken in; the source given to the next call
    // starts after them and the decoder keeps the slice it was fed last. Decoded samples that do
    // not fit wait for the next call.
    bool Convert(SCodecBuffers& buffers) override;

private:
    mpg123_handle_struct* m_handle = nullptr;
    std::uint32_t m_channels;
    std::uint32_t m_rate;
    std::uint32_t m_blockSize;
    std::uint32_t m_pending = 0; // fed, not yet counted as used
};

} // namespace Platform
