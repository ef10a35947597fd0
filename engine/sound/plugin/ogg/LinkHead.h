// The head of a link, decoded by the plug-in itself rather than by libvorbisfile.
#pragma once

#include "engine/sound/plugin/ogg/OggFile.h"

#include <vorbis/codec.h>

namespace Tamberlo::OggPlugIn {

// A link's head: the frames that play from its start up to the end of its first audio page
// whose granule position is zero or more, where the library's count holds (the first audio
// page alone, or with pages after it where the first position lies below zero). The library
// decodes a link's first audio page whole and then drops only what its last packet gives, and
// counts a position below zero as zero, so these frames are decoded here, from the link's
// first page, as 16-bit PCM the way the library gives it. The link's bytes are read as the
// library is shown them, a piece at a time. Frames are counted on the head's timeline: from
// the link's first audio packet.
class CLinkHead {
public:
    CLinkHead() = default;
    ~CLinkHead() { Stop(); }
    CLinkHead(const CLinkHead&) = delete;
    CLinkHead& operator=(const CLinkHead&) = delete;

    // The link's bytes [from, to) of its serial, to give its frames [at, end): false when its
    // headers do not decode to the channel count.
    bool Start(COggFile& file, ogg_int64_t from, ogg_int64_t to, int serial, int channels,
               ogg_int64_t at, ogg_int64_t end);
    // The frames still to give.
    ogg_int64_t Left() const { return m_running && m_end > m_at ? m_end - m_at : 0; }
    // Up to `frames` frames into out: how many (fewer where the data ends or does not decode).
    ogg_int64_t Read(char* out, ogg_int64_t frames);
    // Whether a hole in the link's audio (a page lost, or one whose checksum fails) was passed.
    bool PassedHole() const { return m_hole; }
    void Stop();

private:
    bool Feed();

    COggFile* m_file = nullptr;
    ogg_int64_t m_pos = 0, m_to = 0; // the link's bytes still to read
    int m_serial = 0;
    ogg_int64_t m_decoded = 0; // the frames taken from the decoder
    ogg_int64_t m_at = 0;      // the next frame to give
    ogg_int64_t m_end = 0;     // and the first not to
    int m_headers = 0;
    bool m_hole = false;
    bool m_running = false;  // the states below are set up
    bool m_decoding = false; // and the decoder
    ogg_sync_state m_sync{};
    ogg_stream_state m_stream{};
    vorbis_info m_info{};
    vorbis_comment m_comment{};
    vorbis_dsp_state m_dsp{};
    vorbis_block m_block{};
};

} // namespace Tamberlo::OggPlugIn
