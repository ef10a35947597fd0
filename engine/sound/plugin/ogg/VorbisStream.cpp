// The Ogg Vorbis stream plug-in ("ogg.dll", built as ogg.so): registers "CVorbisStream", a
// wave stream that decodes Ogg Vorbis to 16-bit PCM. Its failure reasons are plain ASCII (it is
// built without the program's character set). Files are read through the program's
// file layer (the class "CFile" it offers), so loose files and archive members both play.
//
// The stream is here; the file's bytes are in OggFile, the walk over its pages in LinkWalk,
// the count of a link's frames in LinkFrames, the decoder of a link's head in LinkHead and the
// timelines frames are counted on in Timelines.
#include "engine/base/ObjectCreater.h"
#include "engine/sound/WaveStream.h"
#include "engine/sound/plugin/ogg/LinkFrames.h"
#include "engine/sound/plugin/ogg/LinkHead.h"
#include "engine/sound/plugin/ogg/LinkWalk.h"
#include "engine/sound/plugin/ogg/OggFile.h"
#include "engine/sound/plugin/ogg/Timelines.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

using Tamberlo::WAVEFORMATEX;
using namespace Tamberlo::OggPlugIn;

Tamberlo::CObjectCreater* g_creater = nullptr;

class CVorbisStream : public Tamberlo::IWaveStream {
public:
    CVorbisStream() = default;
    ~CVorbisStream() override { Close(); }
    CVorbisStream(const CVorbisStream&) = delete;
    CVorbisStream& operator=(const CVorbisStream&) = delete;

    // 0 open; 1 the file cannot be read (no reason: the stream tried next names it); 2 not Ogg
    // Vorbis (not Ogg, damaged, or of another codec); 3 more than two channels or a length that
    // cannot be told. The length is that of the links from the first up to one
    // of another channel count or rate (those are not played).
    int Open(const char* fileName) override {
        Close();
        m_failure.clear();
        if (!m_file.Open(g_creater, fileName)) {
            Close();
            return 1;
        }
        const bool ended = EndsWithLastPage(m_file);
        const std::string head = m_file.Head(64);
        const SLinkCut cut = ShowLinks();
        int result = OpenLibrary(head);
        if (result == 0) result = CheckFirstLink();
        if (result != 0) return result;
        m_failure = cut.why;
        result = TellLinks();
        if (result != 0) return result;
        if (!ended && m_failure.empty()) m_failure = "the file ends inside the stream";
        SetFormat();
        PlaceStart();
        return 0;
    }

    int Close() override {
        m_head.Stop();
        if (m_vorbisOpen) ov_clear(&m_vorbis);
        m_vorbisOpen = false;
        m_file.Close();
        m_passedLinks.clear();
        m_timelines.Clear();
        m_decodable = kWhole;
        PlaceAt(0);
        m_onTimeline = false;
        m_format = WAVEFORMATEX{};
        return 0;
    }

    int GetLength() override {
        if (!m_vorbisOpen) return -1;
        return int(std::min<ogg_int64_t>(m_timelines.Frames() * 1000 / m_format.nSamplesPerSec,
                                         0x7FFFFFFF));
    }

    // 0, and the next Read starts at the frame of what plays; 1 nothing open or the seek failed;
    // 2 at or past the end.
    int SetCurrentPos(int ms) override {
        if (!m_vorbisOpen || ms < 0) return 1;
        if (ms > 0 && ms >= GetLength()) return 2;
        return Seek(ogg_int64_t(m_format.nSamplesPerSec) * ms / 1000) ? 0 : 1;
    }

    int GetCurrentPos() override {
        if (!m_vorbisOpen) return -1;
        return int(Tamberlo::PositionMs(std::uint64_t(m_position), m_format.nSamplesPerSec, 1,
                                        std::uint64_t(m_timelines.Frames())));
    }

    // Whole frames only; a damaged stream answers what was decoded before the damage, or
    // DWORD(-1) when nothing was. The stream ends where a link of another format starts.
    DWORD Read(void* buffer, DWORD bytes) override {
        if (!m_vorbisOpen || !buffer) return 0;
        bytes -= bytes % m_format.nBlockAlign;
        auto* out = static_cast<char*>(buffer);
        DWORD got = 0;
        while (got < bytes) {
            if (m_link >= m_decodable) break; // a link the library could not decode ends it
            if (m_linkLeft == 0) {
                if (m_link + 1 >= std::min(m_timelines.Links(), m_decodable)) break; // the end told
                // The library does not read on from a link it did not play: the next link is
                // placed. (Read on into a link whose start is skipped, it is placed below.)
                if (!m_libraryPlaced) {
                    if (!Place(m_position)) {
                        if (m_failure.empty()) m_failure = "the data does not decode";
                        break;
                    }
                    continue;
                }
            }
            if (m_head.Left() > 0 && m_linkLeft > 0) {
                got += ReadHead(out + got, bytes - got);
                continue;
            }
            int section = 0;
            const long n = LibraryRead(out + got, int(bytes - got), &section);
            if (n == 0) break;
            if (n == OV_HOLE) {
                if (m_failure.empty()) m_failure = "a hole in the data was skipped";
                continue;
            }
            if (n < 0) return got ? got : DWORD(-1);
            // A link of another format ends what plays.
            const vorbis_info* info = ov_info(&m_vorbis, section);
            if (!info || info->channels != m_format.nChannels ||
                DWORD(info->rate) != m_format.nSamplesPerSec ||
                size_t(section) >= m_timelines.Links())
                break;
            if (size_t(section) != m_link) {
                // Read on into a link whose start is skipped, the library is placed at what
                // plays (at a later link each time).
                if (size_t(section) > m_link && m_timelines.Link(size_t(section)).skip > 0) {
                    if (!Place(m_timelines.LinkStart(size_t(section)))) break;
                    continue;
                }
                m_link = size_t(section);
                m_linkLeft = m_timelines.Link(m_link).frames;
            }
            // Each link plays as long as it is told: what the decoder gives past that is
            // dropped (the next read writes over it).
            const ogg_int64_t frames = n / m_format.nBlockAlign;
            const ogg_int64_t keep = std::min(frames, m_linkLeft);
            m_linkLeft -= keep;
            m_position += keep;
            got += DWORD(keep * m_format.nBlockAlign);
        }
        return got - got % m_format.nBlockAlign;
    }

    const WAVEFORMATEX* GetFormat() override { return m_vorbisOpen ? &m_format : nullptr; }
    const char* GetFailure() override { return m_failure.c_str(); }

private:
    // Open's steps.

    // Walks the links and shows the library those up to a later one it cannot open (of
    // another codec, or with its headers cut), less the cut links it is shown past, each of a
    // serial number of its own: link 1 plays, the links shown play, and the first link not
    // played is named.
    SLinkCut ShowLinks() {
        SLinkCut cut = FindLinkCut(m_file);
        m_file.Cut(cut.at);
        m_file.Show(cut.passed);
        m_file.ShowSerials(cut.serials);
        m_passedLinks = cut.passedLinks;
        return cut;
    }

    // Opens the library on what it is shown: 0, or 2 with the file named. A file that starts
    // as Ogg is named damaged unless its first packet is of another codec; one that does not
    // is named not Ogg.
    int OpenLibrary(const std::string& head) {
        if (ov_open_callbacks(&m_file, &m_vorbis, nullptr, 0, COggFile::Callbacks()) == 0) {
            m_vorbisOpen = true;
            return 0;
        }
        Close();
        const unsigned char* h = reinterpret_cast<const unsigned char*>(head.data());
        const size_t first = head.size() >= 27 ? 27 + size_t(h[26]) : head.size();
        if (head.compare(0, 4, "OggS") != 0)
            m_failure = "not an Ogg file";
        else if (head.size() >= first + 7 && head.compare(first, 7, "\x01vorbis") != 0)
            m_failure = "an Ogg file without a Vorbis stream";
        else
            m_failure = "a damaged Ogg file (its Vorbis headers are cut or do not decode)";
        return 2;
    }

    // Whether link 1 is played: 0, 3 for a format not played, 2 for a setup header that does
    // not set up the decoder.
    int CheckFirstLink() {
        const vorbis_info* info = ov_info(&m_vorbis, 0);
        if (!info || info->channels < 1 || info->channels > 2 || info->rate < 100 ||
            info->rate > 200000) {
            Close();
            m_failure = "not 1 or 2 channels at 100 to 200000 Hz";
            return 3;
        }
        if (!SetsUpDecoder(0)) {
            Close();
            m_failure = "a damaged Ogg file (its Vorbis setup header does not decode)";
            return 2;
        }
        return 0;
    }

    // What plays: the links from the first up to one of another format, or one whose headers
    // do not set up the decoder, each as long as it plays. 0, or 3 for a length that cannot be
    // told.
    int TellLinks() {
        const vorbis_info* info = ov_info(&m_vorbis, 0);
        m_timelines.Clear();
        for (int link = 0; link < ov_streams(&m_vorbis); ++link) {
            const vorbis_info* l = ov_info(&m_vorbis, link);
            const bool format = l && l->channels == info->channels && l->rate == info->rate;
            // The page walk refuses the later links it reaches whose headers do not set up the
            // decoder; its search for a page past a cut is bounded, and the library may find
            // links past where it ended.
            if (!format || (link > 0 && !SetsUpDecoder(link))) {
                // The first link not played is named: one passed over before this one stays.
                if (m_passedLinks.empty() || m_passedLinks.front() > FileLink(link))
                    m_failure = "link " + std::to_string(FileLink(link)) +
                                (format ? " on is damaged in its Vorbis headers and not played"
                                        : " on is of another channel count or rate and not played");
                // The library is not shown it: it does not read on into a link it cannot decode.
                if (format) m_file.EndShownAt(size_t(m_vorbis.offsets[link]));
                // The library sums every link's length in its seeks: one up to 2^63 - 1 here
                // would make the sum overflow and every seek fail. Those not played count none.
                for (int l = link; m_vorbis.pcmlengths && l < m_vorbis.links; ++l)
                    m_vorbis.pcmlengths[2 * l + 1] = 0;
                break;
            }
            const ogg_int64_t frames = ov_pcm_total(&m_vorbis, link);
            if (frames < 0) {
                Close();
                m_failure = "its length cannot be told";
                return 3;
            }
            m_timelines.Add(TellLink(link, frames, info->rate));
        }
        return 0;
    }

    // A link's length: what its granule positions tell (the library's count, `frames`), but
    // no more than its packets decode to: a last granule position past that is not believed
    // (the link plays its packets); audio past a position that ends the link early is not
    // played (the decoder would go on), and is named. What a link's start skips does not play.
    CTimelines::SLink TellLink(int link, ogg_int64_t frames, long rate) {
        const SLinkFrames reach = CountLinkFrames(m_file, m_vorbis, link);
        ogg_int64_t told = std::max<ogg_int64_t>(std::min(frames, reach.end - reach.skip), 0);
        if (reach.frames - reach.skip - told > reach.block && m_failure.empty())
            m_failure = "link " + std::to_string(FileLink(link)) + " decodes to " +
                        std::to_string((reach.frames - reach.skip - told) * 1000 / rate) +
                        " ms more than its granule positions tell, which is not played";
        // The library's count runs `ahead` of what plays past the head (past a hole in the head,
        // by the frames lost). Where it runs outside the library's count of the link (a crafted
        // position up to 2^63 - 1), it cannot place the library there, and no sum of counts is
        // to overflow, nor is the sum of the links' counts (`room` is what the links before
        // leave): the link plays its head, named. A link that plays its head alone is decoded
        // by the stream, never by the library, and counts no more than it plays.
        const ogg_int64_t room =
            std::numeric_limits<ogg_int64_t>::max() - m_timelines.LibraryFrames();
        ogg_int64_t head = std::min(reach.head, told);
        ogg_int64_t ahead = reach.ahead;
        if (head == told || ahead > frames - told || ahead < -head || ahead > room - told) {
            head = std::min(head, room);
            if (head < told && m_failure.empty())
                m_failure = "link " + std::to_string(FileLink(link)) +
                            " has granule positions its audio does not reach: the last " +
                            std::to_string((told - head) * 1000 / rate) + " ms are not played";
            told = head;
            ahead = 0;
        }
        // It runs further ahead past a hole, by the frames lost in it, or past a position that
        // does not follow on (within the link too; one that goes back is not taken).
        ogg_int64_t last = ahead;
        std::vector<std::pair<ogg_int64_t, ogg_int64_t>> steps;
        for (const auto& [from, further] : reach.aheadSteps)
            if (from < told && further >= last && further <= told && further <= room - told) {
                steps.emplace_back(from, further);
                last = further;
            }
        // The library counts the link as long as its last granule position tells, and sums
        // those counts over the links in its seeks and positions: a position past what plays
        // (up to 2^63 - 1) makes its sums overflow, and every seek fail. It is told the link's
        // length as it plays, in its own count (within `room`).
        const ogg_int64_t library = std::min(frames, told + last);
        if (library < frames) m_vorbis.pcmlengths[2 * link + 1] = library;
        return {told,  library,        reach.skip,  head,         ahead,
                steps, reach.unmarked, reach.holds, reach.holdsTo};
    }

    void SetFormat() {
        const vorbis_info* info = ov_info(&m_vorbis, 0);
        m_format.wFormatTag = Tamberlo::WAVE_FORMAT_PCM;
        m_format.nChannels = WORD(info->channels);
        m_format.nSamplesPerSec = DWORD(info->rate);
        m_format.wBitsPerSample = 16;
        m_format.nBlockAlign = WORD(2 * info->channels);
        m_format.nAvgBytesPerSec = m_format.nSamplesPerSec * m_format.nBlockAlign;
        m_format.cbSize = 0;
    }

    // Whether the library's link's headers, as the library is shown them, decode and set up a
    // decoder (the library takes some that do not).
    bool SetsUpDecoder(int link) {
        if (link >= m_vorbis.links || !m_vorbis.offsets || !m_vorbis.serialnos) return false;
        return HeadersSetUpDecoder(m_file, m_vorbis.offsets[link], LinkEnd(link),
                                   std::uint32_t(m_vorbis.serialnos[link]));
    }

    // Where the library's link ends in what it is shown.
    ogg_int64_t LinkEnd(int link) const {
        return link + 1 < m_vorbis.links ? m_vorbis.offsets[link + 1] : ogg_int64_t(m_file.Shown());
    }

    // The number in the file of the library's link (counted from 0).
    int FileLink(int link) const {
        int n = link + 1;
        for (int passed : m_passedLinks) n += passed <= n ? 1 : 0;
        return n;
    }

    // Seeks to the frame of what plays. The library's page seek finds it where the library's
    // count holds; past damage (bytes lost or out of place, a position that does not hold),
    // where that count may place it anywhere, the stream is placed at a frame before it that
    // the page seek finds (or the start of its link, or of the stream) and reads on to it as
    // Read does, dropping what it reads. Where it already is before the frame and past there, it
    // reads on from where it is.
    bool Seek(ogg_int64_t frame) {
        if (m_timelines.Empty()) return false;
        const CTimelines::SAt at = m_timelines.At(frame);
        if (PlaceByCount(frame)) return true;
        const ogg_int64_t before = m_timelines.BeforeDamage(at.link, at.inLink);
        if (!m_onTimeline || m_position > frame || m_position < before) {
            // The nearest such frame: in its link, or the last in a link before it.
            bool placed = PlaceByCount(before);
            for (size_t link = at.link; !placed && link-- > 0;)
                placed =
                    PlaceByCount(m_timelines.BeforeDamage(link, m_timelines.Link(link).frames));
            if (!placed) PlaceStart();
        }
        return ReadOnTo(frame);
    }

    // Places the stream at the frame where what the library's page seek finds is what plays:
    // in a link's head (decoded from the link's start, as Read does), or before the link's first
    // damage, found on a page there.
    bool PlaceByCount(ogg_int64_t frame) {
        const CTimelines::SAt at = m_timelines.At(frame);
        const ogg_int64_t frames = m_timelines.Link(at.link).frames;
        if (at.inLink < frames && !m_timelines.CountHolds(at)) return false;
        m_landedBeforeDamage = false;
        m_onTimeline =
            Place(frame) && (at.inLink >= frames || m_timelines.InHead(at) || m_landedBeforeDamage);
        return m_onTimeline;
    }

    // Places the stream at the start of what plays, as the open does: fresh from the open, the
    // library can start a chain whose links differ in block size at its second link.
    void PlaceStart() {
        if (!Place(0)) {
            ov_raw_seek(&m_vorbis, 0);
            PlaceAt(0);
        }
        m_onTimeline = true;
    }

    // Reads on from where the stream is to the frame of what plays, as Read gives it, dropping
    // what it reads: false where the stream is not placed on what plays (its placing failed), or
    // where the reads end before the frame (what plays ends there, or does not decode).
    bool ReadOnTo(ogg_int64_t frame) {
        char scratch[4096]; // whole frames of 2 or 4 bytes
        ogg_int64_t read = m_position;
        while (m_onTimeline && read < frame) {
            const ogg_int64_t left = (frame - read) * m_format.nBlockAlign;
            const DWORD n = Read(scratch, DWORD(std::min<ogg_int64_t>(left, sizeof scratch)));
            if (n == 0 || n == DWORD(-1)) break;
            read += n / m_format.nBlockAlign;
        }
        m_onTimeline = m_onTimeline && read == frame && m_position == frame;
        return m_onTimeline;
    }

    // Places the stream so that the next Read starts at the frame of what plays: the library
    // at it, or, in a link's head, the head at it and the library at the head's end.
    bool Place(ogg_int64_t frame) {
        m_head.Stop();
        m_libraryPlaced = true;
        if (m_timelines.Empty()) return false;
        const CTimelines::SAt at = m_timelines.At(frame);
        if (at.link >= m_decodable) return false;
        const CTimelines::SLink& l = m_timelines.Link(at.link);
        const ogg_int64_t headEnd = m_timelines.LibraryHeadEnd(at);
        if (at.inLink >= l.frames) {
            m_libraryPlaced = false; // at the end of what plays: nothing more is read
        } else if (m_timelines.InHead(at)) {
            if (!StartHead(at)) return false;
            if (l.frames <= l.head)
                m_libraryPlaced = false;
            else if (!SeekTo(headEnd, headEnd, at)) {
                m_head.Stop();
                return false;
            }
        } else if (!SeekTo(m_timelines.LibraryFrame(at), headEnd, at)) {
            return false;
        }
        PlaceAt(frame);
        return true;
    }

    // Places the library so that its next read starts at the frame of its count. Its own
    // sample seek lands late in a link whose blocks are longer than the first link's, so this
    // goes to the page before the frame and decodes forward to it. The position is the
    // library's only right after its page seek: reading on in the first link, it counts from
    // the granule positions' zero, not from the link's start. Within a link's head the
    // library's count does not hold (it decodes the link's first audio page whole and counts a
    // position below zero as zero), so it never lands before the head's end (headEnd; -1 where
    // there is none): its page seek to one past there lands on it.
    bool SeekTo(ogg_int64_t frame, ogg_int64_t headEnd, const CTimelines::SAt& to) {
        if (ov_pcm_seek_page(&m_vorbis, frame == headEnd ? frame + 1 : frame) != 0) return false;
        ogg_int64_t at = ov_pcm_tell(&m_vorbis);
        // Landed in another link than the one sought (on the next link's first page where a
        // link's count jumps to its end past a hole), the next read would play that link.
        const int link = int(to.link);
        if (m_vorbis.current_link != link) return false;
        if (at == to.libraryStart && m_timelines.Link(to.link).unmarked) {
            // Landed before the link's first granule position, the library starts from the
            // page that carries it, passing over the audio pages before it (where packets end
            // with no position: damaged): it is placed at the link's first audio page instead.
            // It does not know its count there; the frames are counted from the link's start.
            if (ov_raw_seek(&m_vorbis, m_vorbis.dataoffsets[link]) != 0) return false;
        }
        if (at < 0 || at < headEnd || at > frame) return false;
        // Landed on a page before the link's first damage, it counts on to the frame right.
        m_landedBeforeDamage = ov_raw_tell(&m_vorbis) <= m_timelines.Link(to.link).holdsTo;
        char scratch[4096]; // whole frames of 2 or 4 bytes
        while (at < frame) {
            const ogg_int64_t left = (frame - at) * m_format.nBlockAlign;
            const int want = int(left < ogg_int64_t(sizeof scratch) ? left : sizeof scratch);
            int section = 0;
            const ogg_int64_t page = ov_raw_tell(&m_vorbis); // the next page to read
            const long n = LibraryRead(scratch, want, &section);
            if (n == OV_HOLE) {
                // The frames lost in the hole are not read: the library is placed at the page
                // after it, and counts from its position. A frame in the hole lands on the
                // first one after it.
                if (ov_raw_seek(&m_vorbis, page) != 0) return false;
                at = ov_pcm_tell(&m_vorbis);
                if (at < 0 || m_vorbis.current_link != link) return false;
                continue;
            }
            if (n <= 0 || section != link) return false;
            at += n / m_format.nBlockAlign;
        }
        return true;
    }

    // Starts the frame's link's head at the frame.
    bool StartHead(const CTimelines::SAt& at) {
        const int l = int(at.link);
        if (l >= m_vorbis.links || !m_vorbis.offsets || !m_vorbis.serialnos) return false;
        return m_head.Start(m_file, m_vorbis.offsets[l], LinkEnd(l), int(m_vorbis.serialnos[l]),
                            m_format.nChannels, m_timelines.HeadFrame(at),
                            m_timelines.HeadEnd(at.link));
    }

    // Where the next Read starts: the frame of what plays, and in which link with how many of
    // its frames left to play.
    void PlaceAt(ogg_int64_t frame) {
        m_position = frame;
        const CTimelines::SAt at = m_timelines.At(frame);
        m_link = at.link;
        m_linkLeft = m_timelines.LeftInLink(at);
    }

    // Read from the link's head into out (up to `bytes`): the bytes given.
    DWORD ReadHead(char* out, DWORD bytes) {
        const ogg_int64_t want = std::min<ogg_int64_t>(bytes / m_format.nBlockAlign, m_linkLeft);
        const ogg_int64_t n = m_head.Read(out, want);
        if (m_head.PassedHole() && m_failure.empty()) m_failure = "a hole in the data was skipped";
        if (n < want && m_head.Left() > 0) {
            // What the head does not give is passed over: the library goes on past it.
            if (m_failure.empty()) m_failure = "the data does not decode";
            const ogg_int64_t lost = std::min(m_head.Left(), m_linkLeft - n);
            m_head.Stop();
            m_linkLeft -= lost;
            m_position += lost;
        }
        m_linkLeft -= n;
        m_position += n;
        return DWORD(n * m_format.nBlockAlign);
    }

    // The library's next 16-bit PCM into out. It fails only where it cannot set up the decoder
    // of the link it reads (a setup header it took that does not decode), and tried again it
    // would run that link's half-made codebooks and fault: the link and those after it are
    // never read again (the library is shown the file up to the link), and the stream ends
    // where the link starts, named once.
    long LibraryRead(char* out, int bytes, int* section) {
        const long n = ov_read(&m_vorbis, out, bytes, 0, 2, 1, section);
        if (n >= 0 || n == OV_HOLE) return n;
        if (m_failure.empty()) m_failure = "the data does not decode";
        const int link = m_vorbis.current_link;
        if (link >= 0 && link < m_vorbis.links && m_vorbis.offsets) {
            m_decodable = std::min(m_decodable, size_t(link));
            m_file.EndShownAt(size_t(m_vorbis.offsets[link]));
        } else {
            m_decodable = 0;
        }
        PlaceAt(m_timelines.LinkStart(m_decodable));
        return n;
    }

    COggFile m_file;
    std::vector<int> m_passedLinks; // the numbers of the cut links the library is shown past
    OggVorbis_File m_vorbis{};
    bool m_vorbisOpen = false;
    CTimelines m_timelines;      // the links that play
    size_t m_decodable = kWhole; // the first library link that did not decode: none plays past
    CLinkHead m_head;            // the head of the link read, while it gives frames
    bool m_libraryPlaced = true; // whether the library reads on from what plays
    bool m_onTimeline = false;   // whether the next Read starts at m_position of what plays
    // Whether the last page seek landed before its link's damage.
    bool m_landedBeforeDamage = false;
    ogg_int64_t m_position = 0; // the frame of what plays the next Read starts at
    size_t m_link = 0;          // the link it is in
    ogg_int64_t m_linkLeft = 0; // and that link's frames still to play
    WAVEFORMATEX m_format{};
    std::string m_failure;
};

class CVorbisStreamCreator : public Tamberlo::IClassCreator {
public:
    void* Create() override { return static_cast<Tamberlo::IWaveStream*>(new CVorbisStream); }
};

} // namespace

extern "C" __attribute__((visibility("default"))) void
DornDllInitializer(Tamberlo::CObjectCreater* creater) {
    g_creater = creater;
    creater->RegisterClass("CVorbisStream", new CVorbisStreamCreator);
}
