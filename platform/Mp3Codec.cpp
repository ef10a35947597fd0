#include "platform/Mp3Codec.h"

#include <mpg123.h>

#include <algorithm>
#include <mutex>

namespace Platform {

namespace {

bool InitLibrary() {
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [] { ok = mpg123_init() == MPG123_OK; });
    return ok;
}

} // namespace

std::uint32_t CMp3Codec::BlockSize(const SCodecFormat& f) {
    // wID (2), fdwFlags (4), nBlockSize (2), nFramesPerBlock (2), nCodecDelay (2).
    if (f.extra.size() < 8) return 0;
    return std::uint32_t(f.extra[6] | f.extra[7] << 8);
}

bool CMp3Codec::Accepts(const SCodecFormat& f) {
    return (f.channels == 1 || f.channels == 2) && f.rate >= 8000 && f.rate <= 48000 &&
           BlockSize(f) > 0;
}

CMp3Codec::CMp3Codec(const SCodecFormat& f)
    : m_channels(f.channels), m_rate(f.rate), m_blockSize(BlockSize(f)) {
    if (!InitLibrary()) return;
    int err = 0;
    m_handle = mpg123_new(nullptr, &err);
    if (!m_handle) return;
    // The source starts on a frame found by its caller: no header after it need confirm it
    // (else libmpg123 drops a first frame that junk or a tag follows, or that is alone).
    mpg123_param(m_handle, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_NO_READAHEAD, 0);
    mpg123_param(m_handle, MPG123_RESYNC_LIMIT, kResyncLimit, 0);
    mpg123_format_none(m_handle);
    if (mpg123_format(m_handle, long(m_rate), m_channels == 1 ? MPG123_MONO : MPG123_STEREO,
                      MPG123_ENC_SIGNED_16) != MPG123_OK ||
        mpg123_open_feed(m_handle) != MPG123_OK) {
        mpg123_delete(m_handle);
        m_handle = nullptr;
    }
}

CMp3Codec::~CMp3Codec() {
    if (m_handle) mpg123_delete(m_handle);
}

bool CMp3Codec::Size(std::uint32_t bytes, std::uint32_t& out, int direction) const {
    const std::uint64_t framePcm = std::uint64_t(kFrameSamples) * 2 * m_channels;
    if (m_blockSize == 0) return false;
    const std::uint64_t r = direction == SIZE_FROM_SOURCE
                                ? (std::uint64_t(bytes) + m_blockSize - 1) / m_blockSize * framePcm
                                : std::uint64_t(bytes) / framePcm * m_blockSize;
    if (r > 0xFFFFFFFFu) return false;
    out = std::uint32_t(r);
    return true;
}

bool CMp3Codec::Convert(SCodecBuffers& b) {
    b.sourceUsed = b.destinationUsed = 0;
    if (!m_handle) return false;
    if (!b.destination) return true;
    // The last slice fed counts as used only once the decoder asks for more, so that what it
    // still holds is not taken for the end of the data.
    if (m_pending > b.sourceLength) m_pending = b.sourceLength;
    while (b.destinationUsed < b.destinationLength) {
        size_t done = 0;
        const int r = mpg123_read(m_handle, b.destination + b.destinationUsed,
                                  b.destinationLength - b.destinationUsed, &done);
        b.destinationUsed += std::uint32_t(done);
        if (r == MPG123_NEW_FORMAT || (r == MPG123_OK && done > 0)) continue;
        if (r == MPG123_OK || r == MPG123_NEED_MORE || r == MPG123_DONE) {
            b.sourceUsed += m_pending;
            m_pending = 0;
            if (b.sourceUsed >= b.sourceLength || !b.source) break;
            const std::uint32_t n = std::min(kFeedBytes, b.sourceLength - b.sourceUsed);
            if (mpg123_feed(m_handle, b.source + b.sourceUsed, n) != MPG123_OK) return false;
            m_pending = n;
            continue;
        }
        return b.destinationUsed > 0;
    }
    return true;
}

} // namespace Platform
