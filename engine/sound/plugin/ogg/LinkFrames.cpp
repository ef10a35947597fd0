#include "engine/sound/plugin/ogg/LinkFrames.h"

#include <algorithm>

namespace Tamberlo::OggPlugIn {

namespace {

constexpr ogg_int64_t kMaxSkip = ogg_int64_t(1) << 62;

} // namespace

SLinkFrames CountLinkFrames(COggFile& file, OggVorbis_File& vorbis, int link) {
    SLinkFrames reach;
    vorbis_info* info = ov_info(&vorbis, link);
    if (!info || link >= vorbis.links || !vorbis.offsets) return reach;
    reach.block = vorbis_info_blocksize(info, 1) / 2;
    // The library keeps where each later link starts; the last one runs to the end.
    const size_t shown = file.Shown();
    const ogg_int64_t to = link + 1 < vorbis.links ? vorbis.offsets[link + 1] : ogg_int64_t(shown);
    ogg_sync_state sync;
    ogg_stream_state stream;
    ogg_sync_init(&sync);
    ogg_stream_init(&stream, int(vorbis.serialnos[link]));
    file.WidenWindow();
    long last = 0;
    bool firstPage = false, headEnds = true;
    // The decoder takes each granule position it reads for its count and, at the last page,
    // cuts what the last packet gives past that page's position: the page before it (its
    // position and the frames up to it), and what the latest packet gave.
    ogg_int64_t before = 0, framesBefore = 0, lastGives = 0;
    bool cut = false;
    // A hole: the frames that play up to it; the next position tells how many it lost.
    ogg_int64_t hole = -1;
    // The end of the last page taken, while no damage is seen.
    ogg_int64_t pageEnd = vorbis.offsets[link];
    bool damaged = false;
    for (ogg_int64_t at = vorbis.offsets[link]; at < to;) {
        const size_t want = size_t(std::min<ogg_int64_t>(to - at, 65536));
        char* into = ogg_sync_buffer(&sync, long(want));
        const size_t n = into && at < ogg_int64_t(shown)
                             ? file.ReadShown(size_t(at), into, std::min(want, shown - size_t(at)))
                             : 0;
        if (n == 0) break;
        ogg_sync_wrote(&sync, long(n));
        at += ogg_int64_t(n);
        ogg_page page;
        for (int r; (r = ogg_sync_pageout(&sync, &page)) != 0;) {
            damaged = damaged || r < 0;
            if (r > 0) pageEnd += page.header_len + page.body_len;
            if (r < 0 || ogg_page_serialno(&page) != int(vorbis.serialnos[link]) ||
                ogg_stream_pagein(&stream, &page) != 0)
                continue;
            ogg_packet packet;
            for (int out; (out = ogg_stream_packetout(&stream, &packet)) != 0;) {
                damaged = damaged || out < 0;
                if (out < 0 && last > 0 && headEnds && hole < 0)
                    hole = reach.frames - std::min(reach.skip, reach.frames);
                const long block = out > 0 ? vorbis_packet_blocksize(info, &packet) : 0;
                if (block <= 0) continue; // a hole, a header or a packet that does not decode
                lastGives = last > 0 ? last / 4 + block / 4 : 0;
                reach.frames += lastGives;
                last = block;
            }
            const ogg_int64_t granule = ogg_page_granulepos(&page);
            if (!firstPage && last > 0 && granule == -1) reach.unmarked = true;
            if (!firstPage && last > 0 && granule != -1) {
                firstPage = true;
                if (!ogg_page_eos(&page) && granule < reach.frames) {
                    // A crafted position far below zero skips all there is.
                    reach.skip = granule > -kMaxSkip ? reach.frames - granule : kMaxSkip;
                    headEnds = false;
                }
            }
            if (!headEnds && granule >= 0) {
                // What plays up to there, and how far the library's count, which that position
                // sets, runs ahead of it (none where the positions agree with the packets).
                headEnds = true;
                reach.head = reach.frames - std::min(reach.skip, reach.frames);
                reach.ahead = granule - reach.head;
            }
            if (headEnds && firstPage && granule >= 0 && !ogg_page_eos(&page)) {
                // The library's count at the page's end (its position less the link's start
                // offset) runs further ahead of what plays: past a hole, by the frames lost in
                // it; past a page whose position does not follow on from the one before it, from
                // that page's end, where the library takes the position (a crafted first one).
                // A count out of range (a first position near 2^63 sets it) is far behind.
                const ogg_int64_t played = reach.frames - std::min(reach.skip, reach.frames);
                ogg_int64_t ahead = 0;
                const bool fits =
                    !__builtin_sub_overflow(granule, vorbis.pcmlengths[2 * link], &ahead) &&
                    !__builtin_sub_overflow(ahead, played, &ahead);
                const ogg_int64_t now =
                    reach.aheadSteps.empty() ? reach.ahead : reach.aheadSteps.back().second;
                if (fits && ahead > now)
                    reach.aheadSteps.emplace_back(hole >= 0 ? hole : played, ahead);
                hole = -1;
                damaged = damaged || !fits || ahead != reach.ahead;
                if (!damaged) {
                    reach.holds = played;
                    reach.holdsTo = pageEnd;
                }
            }
            if (ogg_page_eos(&page) && headEnds && firstPage) {
                // The library counts on from the page before to the end the last position cuts.
                if (!damaged) {
                    reach.holds = reach.frames - std::min(reach.skip, reach.frames);
                    reach.holdsTo = pageEnd;
                }
                damaged = true; // nothing of the link's follows its last page
            }
            ogg_int64_t past = 0; // what the last page may give by its position
            if (ogg_page_eos(&page) && granule != -1 && firstPage && before != -1 &&
                framesBefore > 0 && !__builtin_sub_overflow(granule, before, &past) &&
                past < reach.frames - framesBefore) {
                reach.end = std::max(reach.frames - lastGives,
                                     framesBefore + std::max<ogg_int64_t>(past, 0));
                cut = true;
            }
            if (firstPage && granule != -1) {
                before = granule;
                framesBefore = reach.frames;
            }
        }
    }
    if (!cut) reach.end = reach.frames;
    ogg_stream_clear(&stream);
    ogg_sync_clear(&sync);
    file.NarrowWindow();
    return reach;
}

} // namespace Tamberlo::OggPlugIn
