/*
 * Decodes the start of one link without the library's decoder. Start sets up the Ogg and Vorbis
 * states and feeds in the three header packets. Read then pulls PCM from the decoder, and Feed
 * adds one audio packet each time the decoder runs dry. Frames before m_at are drawn off and
 * dropped, and those up to m_end are written out as interleaved 16-bit little-endian samples. Stop
 * frees the states; Start and the destructor both call it, so a head can be started again.
 */
#include "engine/sound/plugin/ogg/LinkHead.h"

#include <algorithm>
#include <cmath>

namespace Tamberlo::OggPlugIn {

bool CLinkHead::Start(COggFile& file, ogg_int64_t from, ogg_int64_t to, int serial, int channels,
                      ogg_int64_t at, ogg_int64_t end) {
    Stop();
    m_file = &file;
    m_pos = from;
    m_to = to;
    m_serial = serial;
    m_at = at;
    m_end = end;
    m_decoded = 0;
    m_headers = 0;
    m_hole = false;
    ogg_sync_init(&m_sync);
    ogg_stream_init(&m_stream, serial);
    vorbis_info_init(&m_info);
    vorbis_comment_init(&m_comment);
    // Set before Feed, so that the Stop below also frees these states when the headers fail.
    m_running = true;
    // The headers must decode to the caller's channel count, or the head refuses to start.
    if (!Feed() || !m_decoding || m_info.channels != channels) {
        Stop();
        return false;
    }
    return true;
}

ogg_int64_t CLinkHead::Read(char* out, ogg_int64_t frames) {
    ogg_int64_t done = 0;
    while (done < frames && Left() > 0) {
        float** pcm = nullptr;
        const int ready = vorbis_synthesis_pcmout(&m_dsp, &pcm);
        // Nothing is waiting, so one more packet goes in; the loop ends once the link's bytes run
        // out.
        if (ready <= 0) {
            if (!Feed()) break;
            continue;
        }
        ogg_int64_t take = ready;
        // For example, with m_decoded 0, m_at 100 and ready 256, this drops 100 frames, and the
        // next pass starts giving at frame 100.
        if (m_decoded < m_at) {
            take = std::min(take, m_at - m_decoded); // before the frames wanted
        } else {
            take = std::min({take, frames - done, m_end - m_at});
            // Each frame takes 2 bytes per channel, so for stereo with done 10 the writing starts
            // at byte 40.
            auto* to =
                reinterpret_cast<unsigned char*>(out) + size_t(done) * 2 * size_t(m_info.channels);
            for (ogg_int64_t j = 0; j < take; ++j)
                for (int c = 0; c < m_info.channels; ++c) {
                    // As the library rounds: to the nearest, ties to even.
                    const long v =
                        std::clamp(std::lrint(double(pcm[c][j] * 32768.f)), -32768L, 32767L);
                    *to++ = static_cast<unsigned char>(v & 0xFF);
                    *to++ = static_cast<unsigned char>(v >> 8 & 0xFF);
                }
            done += take;
            m_at += take;
        }
        // Both branches release what they took, keeping m_decoded in step with the decoder on the
        // head's timeline.
        vorbis_synthesis_read(&m_dsp, int(take));
        m_decoded += take;
    }
    return done;
}

void CLinkHead::Stop() {
    if (!m_running) return;
    // The block and DSP states exist only once the third header has started the decoder.
    if (m_decoding) {
        vorbis_block_clear(&m_block);
        vorbis_dsp_clear(&m_dsp);
    }
    vorbis_comment_clear(&m_comment);
    vorbis_info_clear(&m_info);
    ogg_stream_clear(&m_stream);
    ogg_sync_clear(&m_sync);
    m_running = m_decoding = false;
}

// Takes the link's next packet: its headers up to the decoder's start, then one audio packet
// into the decoder. False at the link's end or where its headers do not decode.
bool CLinkHead::Feed() {
    for (;;) {
        ogg_packet packet;
        const int out = ogg_stream_packetout(&m_stream, &packet);
        if (out < 0) { // a hole
            // A hole among the headers is not recorded; only one after them counts as passed.
            m_hole = m_hole || m_headers == 3;
            continue;
        }
        if (out > 0 && m_headers < 3) {
            if (vorbis_synthesis_headerin(&m_info, &m_comment, &packet) != 0) return false;
            if (++m_headers < 3) continue;
            if (vorbis_synthesis_init(&m_dsp, &m_info) != 0) return false;
            vorbis_block_init(&m_dsp, &m_block);
            m_decoding = true;
            return true;
        }
        if (out > 0) {
            // Counted here: the decoder is not to cut by granule positions.
            packet.granulepos = -1;
            if (vorbis_synthesis(&m_block, &packet) == 0 &&
                vorbis_synthesis_blockin(&m_dsp, &m_block) == 0)
                return true;
            continue; // a packet that does not decode
        }
        ogg_page page;
        const int got = ogg_sync_pageout(&m_sync, &page);
        if (got > 0) {
            // Pages of other serials within the byte range are dropped.
            if (ogg_page_serialno(&page) == m_serial) ogg_stream_pagein(&m_stream, &page);
            continue;
        }
        // Bytes that formed no page were skipped, so the loop tries again.
        if (got < 0) continue;
        if (m_pos >= m_to) return false;
        // Reads at most 64 KiB at a time, never past m_to.
        const size_t want = size_t(std::min<ogg_int64_t>(m_to - m_pos, 65536));
        char* into = ogg_sync_buffer(&m_sync, long(want));
        const size_t n = into ? m_file->ReadShown(size_t(m_pos), into, want) : 0;
        if (n == 0) return false;
        ogg_sync_wrote(&m_sync, long(n));
        m_pos += ogg_int64_t(n);
    }
}

} // namespace Tamberlo::OggPlugIn
