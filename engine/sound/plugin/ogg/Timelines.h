// The three timelines a Vorbis stream counts frames on, and the conversions between them.
#pragma once

#include <vorbis/codec.h>

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace Tamberlo::OggPlugIn {

// The links that play and where a frame lies on each timeline:
// - what plays: the links one after another, each as long as it plays (the stream's length,
//   positions, reads and seeks);
// - the library's count (ov_pcm_tell, ov_pcm_seek_page): each link as long as its granule
//   positions tell; inside a link it runs with what plays from the end of the link's head on,
//   `ahead` frames ahead of it (none but where a crafted first position disagrees with the
//   packets), and further ahead past a hole (by the frames lost) or a position that does not
//   follow on;
// - a link head's: the frames the link's audio packets decode to, from its first audio packet;
//   what plays in the link starts `skip` frames in.
class CTimelines {
public:
    struct SLink {
        ogg_int64_t frames;        // what the link plays
        ogg_int64_t libraryFrames; // what the library counts for it, up to where it ends
        ogg_int64_t skip;          // what its packets decode to before what plays (head's)
        ogg_int64_t head;          // what plays from its first audio pages (decoded by the head)
        ogg_int64_t ahead;         // past the head, the library's count less what plays
        // From which frames of what plays the library's count runs further ahead, and how far
        // (past a hole, or a crafted position that does not follow on from the one before).
        std::vector<std::pair<ogg_int64_t, ogg_int64_t>> aheadSteps;
        bool unmarked; // audio packets end on pages before its first granule position
        // What plays from its start before the first damage, where the library's count holds,
        // and where the last page of that ends in what the library is shown.
        ogg_int64_t holds;
        ogg_int64_t holdsTo;
    };

    // A frame of what plays: the link it plays in (the last one past the end), where that link
    // starts in what plays and in the library's count, and the frame within the link.
    struct SAt {
        size_t link = 0;
        ogg_int64_t start = 0;
        ogg_int64_t libraryStart = 0;
        ogg_int64_t inLink = 0;
    };

    void Clear() {
        m_links.clear();
        m_frames = 0;
        m_libraryFrames = 0;
    }
    // Takes a link whose count in the library (`libraryFrames`, and `ahead` and its steps past
    // the head) fits in what the links before leave of 2^63 - 1, LibraryFrames() less (the
    // sums here and the library's own sums of the links do not overflow).
    void Add(const SLink& link) {
        m_links.push_back(link);
        m_frames += link.frames;
        m_libraryFrames += link.libraryFrames;
    }
    bool Empty() const { return m_links.empty(); }
    size_t Links() const { return m_links.size(); }
    const SLink& Link(size_t link) const { return m_links[link]; }
    // What plays, in all.
    ogg_int64_t Frames() const { return m_frames; }
    // The library's count of the links, in all.
    ogg_int64_t LibraryFrames() const { return m_libraryFrames; }

    // Where a frame of what plays lies.
    SAt At(ogg_int64_t frame) const {
        SAt at;
        while (at.link + 1 < m_links.size() && frame >= at.start + m_links[at.link].frames) {
            at.start += m_links[at.link].frames;
            at.libraryStart += m_links[at.link].libraryFrames;
            ++at.link;
        }
        at.inLink = frame - at.start;
        return at;
    }
    // Where the link starts in what plays.
    ogg_int64_t LinkStart(size_t link) const {
        ogg_int64_t start = 0;
        for (size_t i = 0; i < link && i < m_links.size(); ++i) start += m_links[i].frames;
        return start;
    }
    // The frames of its link still to play from the frame (none past the link's end).
    ogg_int64_t LeftInLink(const SAt& at) const {
        return m_links.empty() ? 0 : std::max<ogg_int64_t>(m_links[at.link].frames - at.inLink, 0);
    }
    // Whether the frame plays from its link's head, which the library does not give.
    bool InHead(const SAt& at) const {
        const SLink& l = m_links[at.link];
        return at.inLink < std::min(l.head, l.frames);
    }
    // Whether the library's page seek to the frame finds it by a count that holds: in the head,
    // or before the link's first damage.
    bool CountHolds(const SAt& at) const {
        const SLink& l = m_links[at.link];
        return at.inLink < std::min(std::max(l.head, l.holds), l.frames);
    }

    // The last frame of what plays up to the link's frame `inLink` (its last where past it) that
    // the library's page seek finds by a count that holds, or the link's start where none.
    ogg_int64_t BeforeDamage(size_t link, ogg_int64_t inLink) const {
        const SLink& l = m_links[link];
        const ogg_int64_t holds = std::min(std::max(l.head, l.holds), l.frames);
        return LinkStart(link) + std::max<ogg_int64_t>(std::min(inLink, holds - 1), 0);
    }

    // The frame in the library's count (past its link's head).
    ogg_int64_t LibraryFrame(const SAt& at) const {
        const SLink& l = m_links[at.link];
        ogg_int64_t ahead = l.ahead;
        for (const auto& [from, past] : l.aheadSteps)
            if (at.inLink >= from) ahead = past;
        return at.libraryStart + at.inLink + ahead;
    }
    // The library's frame where the frame's link's head ends, or -1 where there is none.
    ogg_int64_t LibraryHeadEnd(const SAt& at) const {
        const SLink& l = m_links[at.link];
        return l.skip > 0 ? at.libraryStart + l.head + l.ahead : -1;
    }

    // The frame on its link head's timeline.
    ogg_int64_t HeadFrame(const SAt& at) const { return m_links[at.link].skip + at.inLink; }
    // The end of the link's head on its own timeline: the first frame the head does not give.
    ogg_int64_t HeadEnd(size_t link) const {
        const SLink& l = m_links[link];
        return l.skip + std::min(l.head, l.frames);
    }

private:
    std::vector<SLink> m_links;
    ogg_int64_t m_frames = 0;
    ogg_int64_t m_libraryFrames = 0;
};

} // namespace Tamberlo::OggPlugIn
