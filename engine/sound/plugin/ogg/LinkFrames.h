// What a link's audio packets decode to, and where the library's count of the link stands
// against what plays (CountLinkFrames): a second walk over a link's pages, after the library's
// open.
#pragma once

#include "engine/sound/plugin/ogg/OggFile.h"

#include <vorbis/vorbisfile.h>

#include <utility>
#include <vector>

namespace Tamberlo::OggPlugIn {

// What a link's audio packets decode to, counted from its first audio packet, and where the
// library's count stands against what plays.
struct SLinkFrames {
    ogg_int64_t frames = 0; // what the link's audio packets decode to
    ogg_int64_t end = 0;    // of those, what the decoder gives (its last page's position cuts)
    ogg_int64_t block = 0;  // the most one packet gives
    ogg_int64_t skip = 0;   // of those, the frames before the first that plays
    ogg_int64_t head = 0;   // the frames that play up to where the library's count holds
    ogg_int64_t ahead = 0;  // how far that count runs ahead of what plays from there on
    // Where it runs further ahead (past a hole, or a position that does not follow on): from
    // which frame of what plays, how far.
    std::vector<std::pair<ogg_int64_t, ogg_int64_t>> aheadSteps;
    // Audio packets end on a page before the first with a granule position (which marks a
    // page where none ends): a damaged or crafted file.
    bool unmarked = false;
    // Up to the first damage seen (bytes lost or out of place, a position that does not hold
    // against the packets), the library's count holds: the frames that play from the link's
    // start up to the end of the last page whose position holds, and where that page ends in
    // what the library is shown.
    ogg_int64_t holds = 0;
    ogg_int64_t holdsTo = 0;
};

// The frames the library's link decodes to when no granule position cuts it: each audio
// packet after the first gives a quarter of its block and of the one before (the packets of
// the link's stream in the link's bytes as the library is shown them). What a first audio page
// (the first with a granule position past the headers) decodes to beyond its position is
// skipped at the link's start, unless that page also ends the link (then the end is cut). A
// position below zero skips into later pages: the head runs to the end of the first page at or
// past zero, where the library's count, which takes a position below zero for zero, is right
// again. A position larger than what the page decodes to starts the link late: the library
// counts from its first decoded frame, and nothing is skipped.
SLinkFrames CountLinkFrames(COggFile& file, OggVorbis_File& vorbis, int link);

} // namespace Tamberlo::OggPlugIn
