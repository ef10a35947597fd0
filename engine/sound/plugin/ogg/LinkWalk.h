// Walks over an Ogg file's pages: which links the library is shown, passed over or not shown
// (CLinkWalk, with the later links' Vorbis headers decoded by CHeaders), and whether the file
// ends with its last page.
#pragma once

#include "engine/sound/plugin/ogg/OggFile.h"

#include <vorbis/codec.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Tamberlo::OggPlugIn {

// No place in the file: the whole file.
inline constexpr size_t kWhole = ~size_t(0);

// What the walk over the links found: where the links not shown start, the cut links shown
// past, and the first link not played, named.
struct SLinkCut {
    size_t at = kWhole; // where the links not shown start
    std::string why;
    // The cut links shown past, in order (those in a row as one), and their numbers.
    ByteRanges passed;
    std::vector<int> passedLinks;
    // The pages of links that repeat a serial number of a link shown before, shown with serial
    // numbers of their own.
    std::vector<SPageSerial> serials;
};

// A link's Vorbis headers, decoded as their pages are read: the library refuses the whole
// file for a link whose headers do not decode, and cannot decode the audio of one whose headers
// do not set up a decoder (a setup header whose codebooks do not each make a whole code tree: a
// codeword length list that over- or under-fills it, which the library takes; its decoder then
// fails to set up, and keeps codebooks it half made, which a second try runs). The one check
// that the headers set up a decoder, for the walk and for the links the library is shown.
class CHeaders {
public:
    CHeaders() { Init(0); }
    ~CHeaders() { Clear(); }
    CHeaders(const CHeaders&) = delete;
    CHeaders& operator=(const CHeaders&) = delete;

    void Start(std::uint32_t serial);
    // Takes the stream's next whole page: false once a header does not decode.
    bool Take(unsigned char* header, size_t headerBytes, unsigned char* body, size_t bodyBytes);
    // Whether the three headers were taken and set up a decoder.
    bool SetUpDecoder() const { return m_ok && m_count == 3; }

private:
    void Init(std::uint32_t serial);
    void Clear();

    ogg_stream_state m_stream;
    vorbis_info m_info;
    vorbis_comment m_comment;
    int m_count = 0;
    bool m_ok = true;
};

// Walks the pages from the start for a link after the first that has no Vorbis stream, or
// that the library cannot open: one whose three Vorbis headers the file does not hold whole,
// or, followed by another link, one with no whole audio page (the library looks for the
// link's first granule position up to the next link and fails past it). Up to a link's first
// audio page with a granule position, a page counts only when it is whole and its checksum
// matches: a page cut short with other bytes after the cut runs on into them, and its lacing
// then counts packets the file does not hold. Past it, a page not followed by the next one
// (a cut in the audio) is passed over to the next whole page; where none follows the walk
// ends and the rest is left to the library. A cut link followed by a Vorbis link is passed
// over (the library is shown the links on either side); followed by anything else, the links
// from it are not shown, but for a link cut in its audio, which the library takes at the end.
// Pages of serials not the link's own (of a link whose first pages are lost) are passed over
// up to the next link, and not shown at the end; so are pages of the link's Vorbis serial
// after its last page (a later link of the same serial that lost its first pages), unless
// their last granule position lies past that page's. A link (a stream's first page after another
// link) that repeats a serial number of a link shown before is shown with a serial number no
// page of the file has: the library finds links where the serial number changes.
SLinkCut FindLinkCut(COggFile& file);

// Whether the Vorbis headers of the serial in what the library is shown from `from` up to `to`
// decode and set up a decoder.
bool HeadersSetUpDecoder(COggFile& file, ogg_int64_t from, ogg_int64_t to, std::uint32_t serial);

// Whether the file's last page is whole and ends the stream (a cut file does not end so), with
// nothing after it or only bytes that are no page (a tag, padding or text some tools append).
bool EndsWithLastPage(COggFile& file);

} // namespace Tamberlo::OggPlugIn
