// The Ogg Vorbis stream plug-in ("ogg.dll", built as ogg.so): registers "CVorbisStream", a
// wave stream that decodes Ogg Vorbis to 16-bit PCM. Its failure reasons are plain ASCII (it is
// built without the program's character set). Files are read through the program's
// file layer (the class "CFile" it offers), so loose files and archive members both play.
#include "engine/base/File.h"
#include "engine/base/ObjectCreater.h"
#include "engine/sound/WaveStream.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

using Tamberlo::WAVEFORMATEX;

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
        if (!g_creater || !fileName) return 1;
        m_file = static_cast<Tamberlo::IFile*>(g_creater->CreateObject("CFile"));
        if (!m_file) return 1;
        if (m_file->Open(fileName, "rb") == 0 && m_file->GetStream()) {
            std::FILE* f = m_file->GetStream();
            const long size = std::fseek(f, 0, SEEK_END) == 0 ? std::ftell(f) : -1;
            m_size = size_t(size > 0 ? size : 0);
        } else if (m_file->ReadWithSearchPath(fileName) == 0) {
            m_memory = m_file->GetMemory();
            m_size = m_file->GetSize();
        } else {
            Close();
            return 1;
        }
        m_pos = 0;
        const ov_callbacks callbacks{&ReadItems, &Seek, nullptr, &Tell};
        const bool ended = EndsWithLastPage();
        const std::string head = Head(64);
        // The library is shown the links up to a later one it cannot open (of another codec, or
        // with its headers cut), less the cut links it is shown past: link 1 plays, the links
        // shown play, and the first link not played is named.
        const SLinkCut cut = FindLinkCut();
        m_size = std::min(m_size, cut.at);
        m_passed = cut.passed;
        m_passedLinks = cut.passedLinks;
        m_shown = m_size;
        for (const auto& [from, to] : m_passed) {
            m_passedAt.push_back(from - (m_size - m_shown));
            m_shown -= to - from;
        }
        if (ov_open_callbacks(this, &m_vorbis, nullptr, 0, callbacks) != 0) {
            Close();
            // A file that starts as Ogg is named damaged unless its first packet is of another
            // codec; one that does not is named not Ogg.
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
        m_vorbisOpen = true;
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
        m_failure = cut.why;
        // What plays: the links from the first up to one of another format.
        m_frames = 0;
        m_links.clear();
        for (int link = 0; link < ov_streams(&m_vorbis); ++link) {
            const vorbis_info* l = ov_info(&m_vorbis, link);
            const bool format = l && l->channels == info->channels && l->rate == info->rate;
            if (!format || (link > 0 && !SetsUpDecoder(link))) {
                // The first link not played is named: one passed over before this one stays.
                if (m_passedLinks.empty() || m_passedLinks.front() > FileLink(link))
                    m_failure = "link " + std::to_string(FileLink(link)) +
                                (format ? " on is damaged in its Vorbis headers and not played"
                                        : " on is of another channel count or rate and not played");
                // The library is not shown it: it does not read on into a link it cannot decode.
                if (format) m_shown = std::min(m_shown, size_t(m_vorbis.offsets[link]));
                break;
            }
            const ogg_int64_t frames = ov_pcm_total(&m_vorbis, link);
            if (frames < 0) {
                Close();
                m_failure = "its length cannot be told";
                return 3;
            }
            // A last granule position past what the link's packets decode to is not believed
            // (the link plays its packets); audio past a position that ends the link early is
            // not played (the decoder would go on), and is named. What a link's start skips
            // does not play.
            const SLinkFrames reach = ReachableFrames(link);
            const ogg_int64_t told =
                std::max<ogg_int64_t>(std::min(frames, reach.frames - reach.skip), 0);
            if (reach.frames - reach.skip - told > reach.block && m_failure.empty())
                m_failure = "link " + std::to_string(FileLink(link)) + " decodes to " +
                            std::to_string((reach.frames - reach.skip - told) * 1000 / info->rate) +
                            " ms more than its granule positions tell, which is not played";
            m_links.push_back({told, frames, reach.skip, reach.head});
            m_frames += told;
        }
        if (!ended && m_failure.empty()) m_failure = "the file ends inside the stream";
        m_format.wFormatTag = Tamberlo::WAVE_FORMAT_PCM;
        m_format.nChannels = WORD(info->channels);
        m_format.nSamplesPerSec = DWORD(info->rate);
        m_format.wBitsPerSample = 16;
        m_format.nBlockAlign = WORD(2 * info->channels);
        m_format.nAvgBytesPerSec = m_format.nSamplesPerSec * m_format.nBlockAlign;
        m_format.cbSize = 0;
        // Fresh from the open, the library can start a chain whose links differ in block size
        // at its second link: the stream is placed at its start.
        if (!Place(0)) {
            ov_raw_seek(&m_vorbis, 0);
            PlaceAt(0);
        }
        return 0;
    }

    int Close() override {
        m_head.Stop();
        if (m_vorbisOpen) ov_clear(&m_vorbis);
        m_vorbisOpen = false;
        delete m_file;
        m_file = nullptr;
        m_memory = nullptr;
        m_size = m_pos = m_shown = 0;
        m_passed.clear();
        m_passedAt.clear();
        m_passedLinks.clear();
        m_window.clear();
        m_windowStart = 0;
        m_frames = 0;
        m_links.clear();
        m_decodable = kWhole;
        PlaceAt(0);
        m_format = WAVEFORMATEX{};
        return 0;
    }

    int GetLength() override {
        if (!m_vorbisOpen) return -1;
        return int(std::min<ogg_int64_t>(m_frames * 1000 / m_format.nSamplesPerSec, 0x7FFFFFFF));
    }

    // 0; 1 nothing open or the seek failed; 2 at or past the end.
    int SetCurrentPos(int ms) override {
        if (!m_vorbisOpen || ms < 0) return 1;
        if (ms > 0 && ms >= GetLength()) return 2;
        return Place(ogg_int64_t(m_format.nSamplesPerSec) * ms / 1000) ? 0 : 1;
    }

    int GetCurrentPos() override {
        if (!m_vorbisOpen) return -1;
        return int(Tamberlo::PositionMs(std::uint64_t(m_position), m_format.nSamplesPerSec, 1,
                                        std::uint64_t(m_frames)));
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
                if (m_link + 1 >= std::min(m_links.size(), m_decodable)) break; // the end told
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
                const ogg_int64_t want =
                    std::min<ogg_int64_t>((bytes - got) / m_format.nBlockAlign, m_linkLeft);
                const ogg_int64_t n = m_head.Read(out + got, want);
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
                got += DWORD(n * m_format.nBlockAlign);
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
                DWORD(info->rate) != m_format.nSamplesPerSec || size_t(section) >= m_links.size())
                break;
            if (size_t(section) != m_link) {
                // Read on into a link whose start is skipped, the library is placed at what
                // plays (at a later link each time).
                if (size_t(section) > m_link && m_links[size_t(section)].skip > 0) {
                    if (!Place(LinkStart(size_t(section)))) break;
                    continue;
                }
                m_link = size_t(section);
                m_linkLeft = m_links[m_link].frames;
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
    // Places the stream so that the next Read starts at the frame: the library at it, or, in a
    // link's head, the head at it and the library at the head's end.
    bool Place(ogg_int64_t frame) {
        m_head.Stop();
        m_libraryPlaced = true;
        if (m_links.empty()) return false;
        const SLinkAt at = FindLink(frame);
        if (at.link >= m_decodable) return false;
        const SLink l = m_links[at.link];
        const ogg_int64_t inLink = frame - at.start;
        // The library's frame where the head ends, where there is one.
        const ogg_int64_t headEnd = l.skip > 0 ? at.libraryStart + l.head : -1;
        if (inLink >= l.frames) {
            m_libraryPlaced = false; // at the end of what plays: nothing more is read
        } else if (inLink < std::min(l.head, l.frames)) {
            if (!StartHead(at.link, inLink)) return false;
            if (l.frames <= l.head)
                m_libraryPlaced = false;
            else if (!SeekTo(headEnd, headEnd)) {
                m_head.Stop();
                return false;
            }
        } else if (!SeekTo(at.libraryStart + inLink, headEnd)) {
            return false;
        }
        PlaceAt(frame);
        return true;
    }

    // Places the library so that its next read starts at the frame. Its own sample seek lands
    // late in a link whose blocks are longer than the first link's, so this goes to the page
    // before the frame and decodes forward to it. The position is the library's only right
    // after its page seek: reading on in the first link, it counts from the granule positions'
    // zero, not from the link's start. The library decodes a link's first audio page whole,
    // and so never lands before the end of the link's head (headEnd; -1 where there is none):
    // its page seek to one past there lands on it.
    bool SeekTo(ogg_int64_t frame, ogg_int64_t headEnd) {
        if (ov_pcm_seek_page(&m_vorbis, frame == headEnd ? frame + 1 : frame) != 0) return false;
        ogg_int64_t at = ov_pcm_tell(&m_vorbis);
        if (at < 0 || at < headEnd || at > frame) return false;
        const int link = m_vorbis.current_link;
        char scratch[4096]; // whole frames of 2 or 4 bytes
        while (at < frame) {
            const ogg_int64_t left = (frame - at) * m_format.nBlockAlign;
            const int want = int(left < ogg_int64_t(sizeof scratch) ? left : sizeof scratch);
            int section = 0;
            const long n = LibraryRead(scratch, want, &section);
            if (n == OV_HOLE) continue;
            if (n <= 0 || section != link) return false;
            at += n / m_format.nBlockAlign;
        }
        return true;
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
            m_shown = std::min(m_shown, size_t(m_vorbis.offsets[link]));
        } else {
            m_decodable = 0;
        }
        PlaceAt(LinkStart(m_decodable));
        return n;
    }

    // Whether the library's link's headers, as the library is shown them, decode and set up a
    // decoder. The library takes a setup header whose codebooks do not each make a whole code
    // tree (a codeword length list that over- or under-fills it): its decoder then fails to set
    // up, and keeps codebooks it half made, which a second try runs.
    bool SetsUpDecoder(int link) {
        const vorbis_info* info = ov_info(&m_vorbis, link);
        if (!info || link >= m_vorbis.links || !m_vorbis.offsets || !m_vorbis.serialnos)
            return false;
        const ogg_int64_t to =
            link + 1 < m_vorbis.links ? m_vorbis.offsets[link + 1] : ogg_int64_t(m_shown);
        const bool ok = m_head.Start(*this, m_vorbis.offsets[link], to,
                                     int(m_vorbis.serialnos[link]), info->channels, 0, 0);
        m_head.Stop();
        return ok;
    }

    // Where the next Read starts: the frame, and in which link with how many of its frames
    // left to play.
    void PlaceAt(ogg_int64_t frame) {
        m_position = frame;
        const SLinkAt at = FindLink(frame);
        m_link = at.link;
        m_linkLeft = m_links.empty()
                         ? 0
                         : std::max<ogg_int64_t>(m_links[m_link].frames - (frame - at.start), 0);
    }

    // The link a frame plays in (the last one past the end), and where that link starts in
    // what plays and in the library's count (each link by its granule positions).
    struct SLinkAt {
        size_t link = 0;
        ogg_int64_t start = 0;
        ogg_int64_t libraryStart = 0;
    };
    SLinkAt FindLink(ogg_int64_t frame) const {
        SLinkAt at;
        while (at.link + 1 < m_links.size() && frame >= at.start + m_links[at.link].frames) {
            at.start += m_links[at.link].frames;
            at.libraryStart += m_links[at.link].libraryFrames;
            ++at.link;
        }
        return at;
    }

    // Where the link starts in what plays.
    ogg_int64_t LinkStart(size_t link) const {
        ogg_int64_t start = 0;
        for (size_t i = 0; i < link && i < m_links.size(); ++i) start += m_links[i].frames;
        return start;
    }

    // Starts the link's head at its frame (of what plays).
    bool StartHead(size_t link, ogg_int64_t frame) {
        const int l = int(link);
        if (l >= m_vorbis.links || !m_vorbis.offsets || !m_vorbis.serialnos) return false;
        const ogg_int64_t to =
            l + 1 < m_vorbis.links ? m_vorbis.offsets[l + 1] : ogg_int64_t(m_shown);
        const SLink& k = m_links[link];
        return m_head.Start(*this, m_vorbis.offsets[l], to, int(m_vorbis.serialnos[l]),
                            m_format.nChannels, k.skip + frame,
                            k.skip + std::min(k.head, k.frames));
    }

    struct SLinkFrames {
        ogg_int64_t frames = 0; // what the link's audio packets decode to
        ogg_int64_t block = 0;  // the most one packet gives
        ogg_int64_t skip = 0;   // of those, the frames before the first that plays
        ogg_int64_t head = 0;   // the frames that play up to where the library's count holds
    };

    // The frames the library's link decodes to when no granule position cuts it: each audio
    // packet after the first gives a quarter of its block and of the one before (the packets
    // of the link's stream in the link's bytes, read through the library's own read and seek,
    // whose place is kept). What a first audio page (the first with a granule position past
    // the headers) decodes to beyond its position is skipped at the link's start, unless that
    // page also ends the link (then the end is cut). A position below zero skips into later
    // pages: the head runs to the end of the first page at or past zero, where the library's
    // count, which takes a position below zero for zero, is right again. A position larger
    // than what the page decodes to starts the link late: the library counts from its first
    // decoded frame, and nothing is skipped.
    SLinkFrames ReachableFrames(int link) {
        SLinkFrames reach;
        vorbis_info* info = ov_info(&m_vorbis, link);
        if (!info || link >= m_vorbis.links || !m_vorbis.offsets) return reach;
        reach.block = vorbis_info_blocksize(info, 1) / 2;
        // The library keeps where each later link starts; the last one runs to the end.
        const size_t place = m_pos;
        Seek(this, 0, SEEK_END);
        const ogg_int64_t to =
            link + 1 < m_vorbis.links ? m_vorbis.offsets[link + 1] : ogg_int64_t(Tell(this));
        ogg_sync_state sync;
        ogg_stream_state stream;
        ogg_sync_init(&sync);
        ogg_stream_init(&stream, int(m_vorbis.serialnos[link]));
        m_windowSize = kWalkWindow;
        long last = 0;
        bool firstPage = false, headEnds = true;
        for (ogg_int64_t at = m_vorbis.offsets[link]; at < to;) {
            const size_t want = size_t(std::min<ogg_int64_t>(to - at, 65536));
            char* into = ogg_sync_buffer(&sync, long(want));
            const size_t n =
                into && Seek(this, at, SEEK_SET) == 0 ? ReadItems(into, 1, want, this) : 0;
            if (n == 0) break;
            ogg_sync_wrote(&sync, long(n));
            at += ogg_int64_t(n);
            ogg_page page;
            for (int r; (r = ogg_sync_pageout(&sync, &page)) != 0;) {
                if (r < 0 || ogg_page_serialno(&page) != int(m_vorbis.serialnos[link]) ||
                    ogg_stream_pagein(&stream, &page) != 0)
                    continue;
                ogg_packet packet;
                for (int out; (out = ogg_stream_packetout(&stream, &packet)) != 0;) {
                    const long block = out > 0 ? vorbis_packet_blocksize(info, &packet) : 0;
                    if (block <= 0) continue; // a hole, a header or a packet that does not decode
                    if (last > 0) reach.frames += last / 4 + block / 4;
                    last = block;
                }
                const ogg_int64_t granule = ogg_page_granulepos(&page);
                if (!firstPage && last > 0 && granule != -1) {
                    firstPage = true;
                    if (!ogg_page_eos(&page) && granule < reach.frames) {
                        // A crafted position far below zero skips all there is.
                        reach.skip = granule > -kMaxSkip ? reach.frames - granule : kMaxSkip;
                        headEnds = false;
                    }
                }
                if (!headEnds && granule >= 0) {
                    headEnds = true;
                    reach.head = granule;
                }
            }
        }
        ogg_stream_clear(&stream);
        ogg_sync_clear(&sync);
        m_pos = place;
        m_windowSize = kWindow;
        std::vector<char>().swap(m_window);
        m_windowStart = 0;
        return reach;
    }

    struct SLinkCut {
        size_t at = kWhole; // where the links not shown start
        std::string why;
        // The cut links shown past, in order (those in a row as one), and their numbers.
        std::vector<std::pair<size_t, size_t>> passed;
        std::vector<int> passedLinks;
    };

    // Walks the pages from the start for a link after the first that has no Vorbis stream, or
    // that the library cannot open: one whose three Vorbis headers the file does not hold whole,
    // or, followed by another link, one with no whole audio page (the library looks for the
    // link's first granule position up to the next link and fails past it). Up to a link's first
    // audio page with a granule position, a page counts only when it is whole and its checksum
    // matches: a page cut short with other bytes after the cut runs on into them, and its lacing
    // then counts packets the file does not hold. Past it, a page not followed by the next one
    // (a cut in the audio) is passed over to the next whole page; where none follows the walk
    // ends and the rest is left to the library. A cut link followed by a Vorbis link of a serial
    // not shown before is passed over (the library is shown the links on either side); followed
    // by anything else, the links from it are not shown, but for a link cut in its audio, which
    // the library takes at the end. Pages of serials not the link's own (of a link whose first
    // pages are lost) are passed over up to the next link, and not shown at the end.
    SLinkCut FindLinkCut() {
        // The walk touches every page: a loose file is read in larger windows for it.
        m_windowSize = kWalkWindow;
        m_searchLeft = 2 * m_size + kWalkWindow;
        const SLinkCut cut = WalkLinks();
        m_windowSize = kWindow;
        std::vector<char>().swap(m_window);
        m_windowStart = 0;
        return cut;
    }

    // A later link's Vorbis headers, decoded as the walk reads their pages: the library refuses
    // the whole file for a link whose headers do not decode, and cannot decode the audio of one
    // whose headers do not set up a decoder.
    class CHeaders {
    public:
        CHeaders() { Init(0); }
        ~CHeaders() { Clear(); }
        CHeaders(const CHeaders&) = delete;
        CHeaders& operator=(const CHeaders&) = delete;

        void Start(std::uint32_t serial) {
            Clear();
            Init(serial);
        }
        // Takes the stream's next whole page: false once a header does not decode.
        bool Take(unsigned char* header, size_t headerBytes, unsigned char* body,
                  size_t bodyBytes) {
            ogg_page page{header, long(headerBytes), body, long(bodyBytes)};
            m_ok = m_ok && ogg_stream_pagein(&m_stream, &page) == 0;
            ogg_packet packet;
            while (m_ok && m_count < 3) {
                const int r = ogg_stream_packetout(&m_stream, &packet);
                if (r == 0) break;
                m_ok = r > 0 && vorbis_synthesis_headerin(&m_info, &m_comment, &packet) == 0;
                if (m_ok && ++m_count == 3) {
                    vorbis_dsp_state dsp;
                    m_ok = vorbis_synthesis_init(&dsp, &m_info) == 0;
                    if (m_ok) vorbis_dsp_clear(&dsp);
                }
            }
            return m_ok;
        }

    private:
        void Init(std::uint32_t serial) {
            ogg_stream_init(&m_stream, int(serial));
            vorbis_info_init(&m_info);
            vorbis_comment_init(&m_comment);
            m_count = 0;
            m_ok = true;
        }
        void Clear() {
            vorbis_comment_clear(&m_comment);
            vorbis_info_clear(&m_info);
            ogg_stream_clear(&m_stream);
        }

        ogg_stream_state m_stream;
        vorbis_info m_info;
        vorbis_comment m_comment;
        int m_count = 0;
        bool m_ok = true;
    };

    // What follows a link where the walk ends it: nothing, a Vorbis link of a serial no link
    // shown before has, one of a serial shown before, or another codec.
    enum ENext { kNothing, kFreshVorbis, kRepeatedVorbis, kOther };

    SLinkCut WalkLinks() {
        const size_t size = m_size;
        unsigned char h[27 + 255];
        size_t at = 0, start = 0;
        int link = 0, packets = 0;
        bool vorbis = false, audio = false, damaged = false, lastBos = false;
        std::uint32_t serial = 0;
        CHeaders decoded;
        std::vector<unsigned char> page;
        std::string codec;       // of the link's first stream
        size_t orphans = kWhole; // the first page of the link's serials that are not its own
        std::vector<std::uint32_t> linkSerials;
        std::unordered_set<std::uint32_t> shownSerials;
        SLinkCut cut;
        // Ends the link that starts at `start` where `next` follows it: false when the links from
        // it are not shown (cut.at is set), true when it is shown or passed over.
        auto endLink = [&](ENext next) {
            const bool headers = vorbis && packets >= 3 && !damaged;
            const std::string number = "link " + std::to_string(link);
            if (link < 2 || (headers && (audio || next == kNothing || next == kOther))) {
                shownSerials.insert(linkSerials.begin(), linkSerials.end());
                if (orphans == kWhole) return true;
                // Pages of a link whose first pages are lost: the library takes them for the
                // end of this link and a link it cannot open.
                const std::string what = "a link after " + number + " has lost its first pages";
                if (next == kNothing) {
                    cut.at = orphans;
                    if (cut.why.empty()) cut.why = what + " and is not played";
                    return false;
                }
                if (!cut.passed.empty() && cut.passed.back().second == orphans)
                    cut.passed.back().second = at;
                else
                    cut.passed.emplace_back(orphans, at);
                if (cut.why.empty()) cut.why = what + " and is passed over";
                return true;
            }
            const std::string what = !vorbis   ? " on is " + codec + ", not Vorbis,"
                                     : headers ? " is cut before its first whole audio page"
                                     : damaged ? " is damaged in its Vorbis headers"
                                               : " is cut inside its Vorbis headers";
            if (vorbis && next == kFreshVorbis) {
                if (!cut.passed.empty() && cut.passed.back().second == start)
                    cut.passed.back().second = at;
                else
                    cut.passed.emplace_back(start, at);
                cut.passedLinks.push_back(link);
                if (cut.why.empty()) cut.why = number + what + " and passed over";
                return true;
            }
            cut.at = start;
            if (cut.why.empty())
                cut.why = number + (vorbis ? " on" : "") + what + " and not played";
            return false;
        };
        // A cut page: past a link's headers the walk goes on at the next whole page (a later
        // link, which the cut page's length may run past); inside a later link's headers, only
        // at a later link's first page.
        auto passCut = [&] {
            const bool headers = vorbis && packets >= 3;
            if (!headers && !(vorbis && link >= 2)) return false;
            const size_t next = NextWholePage(at + 1);
            unsigned char flags = 0;
            if (next == kWhole || (!headers && (ReadAt(next + 5, &flags, 1) < 1 || !(flags & 2))))
                return false;
            at = next;
            lastBos = false;
            return true;
        };
        for (;;) {
            if (ReadAt(at, h, 27) < 27 || std::memcmp(h, "OggS", 4) != 0 ||
                ReadAt(at + 27, h + 27, h[26]) < h[26]) {
                if (passCut()) continue;
                break;
            }
            const size_t segments = h[26];
            size_t body = 0;
            for (size_t i = 0; i < segments; ++i) body += h[27 + i];
            const std::uint32_t pageSerial = PageSerial(h);
            const bool bos = (h[5] & 2) != 0;
            if (bos) {
                char id[8] = {};
                const size_t idBytes = ReadAt(at + 27 + segments, id, sizeof id);
                const bool isVorbis = idBytes >= 7 && std::memcmp(id, "\x01vorbis", 7) == 0;
                if (!lastBos) { // the first stream of a link
                    if (link > 0 && !endLink(LinkKind(at, shownSerials))) return cut;
                    ++link;
                    start = at;
                    packets = 0;
                    vorbis = audio = damaged = false;
                    orphans = kWhole;
                    linkSerials.clear();
                    static const char kFlac[] = "\x7F"
                                                "FLAC";
                    if (isVorbis)
                        codec = "Vorbis";
                    else if (idBytes >= 8 && std::memcmp(id, "OpusHead", 8) == 0)
                        codec = "Opus";
                    else if (idBytes >= 5 && std::memcmp(id, kFlac, 5) == 0)
                        codec = "FLAC";
                    else
                        codec = "of another codec";
                }
                linkSerials.push_back(pageSerial);
                if (isVorbis && !vorbis) {
                    vorbis = true;
                    serial = pageSerial;
                    decoded.Start(serial);
                }
            } else if (lastBos && !vorbis && link >= 2 && !endLink(kNothing)) {
                return cut;
            } else if (orphans == kWhole && link > 0 &&
                       std::find(linkSerials.begin(), linkSerials.end(), pageSerial) ==
                           linkSerials.end()) {
                orphans = at;
            }
            lastBos = bos;
            const size_t end = at + 27 + segments + body;
            const bool past = vorbis && packets >= 3 && audio;
            if (end > size ||
                (past ? end < size && !StartsPage(end) : !ChecksumMatches(at, h, segments, body))) {
                if (passCut()) continue;
                break; // a cut page holds no packet
            }
            if (vorbis && pageSerial == serial) {
                // The first audio page: one past the headers with a granule position.
                if (packets >= 3 &&
                    !std::all_of(h + 6, h + 14, [](unsigned char c) { return c == 0xFF; }))
                    audio = true;
                // A later link's header pages are decoded.
                if (packets < 3 && link >= 2 && !damaged) {
                    page.resize(body);
                    damaged = ReadAt(at + 27 + segments, page.data(), body) != body ||
                              !decoded.Take(h, 27 + segments, page.data(), body);
                }
                for (size_t i = 0; i < segments; ++i) packets += h[27 + i] < 255;
            }
            at = end;
        }
        if (link > 0) endLink(kNothing);
        return cut;
    }

    // What the link whose first page is at pos is, by its first pages (one for each stream):
    // Vorbis (of a serial not among those shown, or one of them), or another codec.
    ENext LinkKind(size_t pos, const std::unordered_set<std::uint32_t>& shown) {
        bool vorbis = false, repeated = false;
        unsigned char h[27 + 255];
        while (ReadAt(pos, h, 27) == 27 && std::memcmp(h, "OggS", 4) == 0 && (h[5] & 2) != 0 &&
               ReadAt(pos + 27, h + 27, h[26]) == h[26]) {
            size_t body = 0;
            for (size_t i = 0; i < h[26]; ++i) body += h[27 + i];
            char id[7] = {};
            vorbis = vorbis || (ReadAt(pos + 27 + h[26], id, sizeof id) == sizeof id &&
                                std::memcmp(id, "\x01vorbis", 7) == 0);
            repeated = repeated || shown.count(PageSerial(h)) != 0;
            pos += 27 + h[26] + body;
        }
        return !vorbis ? kOther : repeated ? kRepeatedVorbis : kFreshVorbis;
    }

    // Whether a page's capture pattern stands at pos.
    bool StartsPage(size_t pos) {
        char pattern[4];
        return ReadAt(pos, pattern, 4) == 4 && std::memcmp(pattern, "OggS", 4) == 0;
    }

    // The first page at or after pos that the file holds whole with a matching checksum, or
    // kWhole. The checksums tried on the way (a capture pattern may stand anywhere in a crafted
    // file) count against m_searchLeft: past it there is none.
    size_t NextWholePage(size_t pos) {
        std::vector<char> piece(65536);
        unsigned char h[27 + 255];
        while (pos + 27 <= m_size) {
            const size_t n = ReadAt(pos, piece.data(), piece.size());
            const char* found = nullptr;
            for (const char* p = piece.data(); n >= 4 && p <= piece.data() + n - 4; ++p)
                if (std::memcmp(p, "OggS", 4) == 0) {
                    found = p;
                    break;
                }
            if (!found) {
                if (n < piece.size()) break;
                pos += n - 3;
                continue;
            }
            pos += size_t(found - piece.data());
            if (ReadAt(pos, h, 27) == 27 && ReadAt(pos + 27, h + 27, h[26]) == h[26]) {
                size_t body = 0;
                for (size_t i = 0; i < h[26]; ++i) body += h[27 + i];
                if (pos + 27 + h[26] + body <= m_size) {
                    if (m_searchLeft < 27 + h[26] + body) break;
                    m_searchLeft -= 27 + h[26] + body;
                    if (ChecksumMatches(pos, h, h[26], body)) return pos;
                }
            }
            ++pos;
        }
        return kWhole;
    }

    // Whether the checksum of the page at `at` (its header and lacing in h, its body within the
    // file) matches its bytes.
    bool ChecksumMatches(size_t at, const unsigned char* h, size_t segments, size_t body) {
        unsigned char header[27 + 255];
        std::memcpy(header, h, 27 + segments);
        std::memset(header + 22, 0, 4); // the checksum counts itself as zeros
        std::uint32_t crc = PageCrc(0, header, 27 + segments);
        unsigned char piece[4096];
        for (size_t done = 0; done < body;) {
            const size_t n = std::min(body - done, sizeof piece);
            if (ReadAt(at + 27 + segments + done, piece, n) != n) return false;
            crc = PageCrc(crc, piece, n);
            done += n;
        }
        return crc == (std::uint32_t(h[22]) | std::uint32_t(h[23]) << 8 |
                       std::uint32_t(h[24]) << 16 | std::uint32_t(h[25]) << 24);
    }

    // The Ogg page checksum (CRC-32, polynomial 0x04C11DB7, unreflected, starting from 0)
    // carried on over n bytes.
    static std::uint32_t PageCrc(std::uint32_t crc, const unsigned char* p, size_t n) {
        static const auto table = [] {
            std::array<std::uint32_t, 256> t{};
            for (std::uint32_t i = 0; i < 256; ++i) {
                std::uint32_t r = i << 24;
                for (int k = 0; k < 8; ++k) r = r & 0x80000000u ? r << 1 ^ 0x04C11DB7u : r << 1;
                t[i] = r;
            }
            return t;
        }();
        for (size_t i = 0; i < n; ++i) crc = crc << 8 ^ table[(crc >> 24 ^ p[i]) & 0xFF];
        return crc;
    }

    // Up to n bytes of the file from pos into out: how many. A loose file is read a window of
    // 64 KiB at a time: the library asks for 2 KiB at a time and seeks about while it opens,
    // so a slow disk pays one read a window, not one an ask.
    size_t ReadAt(size_t pos, void* out, size_t n) {
        if (pos >= m_size) return 0;
        if (n > m_size - pos) n = m_size - pos;
        if (m_memory) {
            std::memcpy(out, m_memory + pos, n);
            return n;
        }
        size_t done = 0;
        while (done < n) {
            const size_t at = pos + done;
            if (at < m_windowStart || at >= m_windowStart + m_window.size()) {
                std::FILE* f = m_file->GetStream();
                m_window.resize(m_windowSize);
                const size_t got = std::fseek(f, long(at), SEEK_SET) == 0
                                       ? std::fread(m_window.data(), 1, m_windowSize, f)
                                       : 0;
                m_window.resize(got);
                m_windowStart = at;
                if (got == 0) break;
            }
            const size_t from = at - m_windowStart;
            const size_t k = n - done < m_window.size() - from ? n - done : m_window.size() - from;
            std::memcpy(static_cast<char*>(out) + done, m_window.data() + from, k);
            done += k;
        }
        return done;
    }

    // Up to n bytes from the file's start.
    std::string Head(size_t n) {
        std::string head(n, '\0');
        head.resize(ReadAt(0, head.data(), n));
        return head;
    }

    static std::uint32_t PageSerial(const unsigned char* h) {
        return std::uint32_t(h[14]) | std::uint32_t(h[15]) << 8 | std::uint32_t(h[16]) << 16 |
               std::uint32_t(h[17]) << 24;
    }

    // Whether the file's last page is whole and ends the stream (a cut file does not end so).
    bool EndsWithLastPage() {
        const size_t n = m_size < 65536 ? m_size : 65536;
        std::string tail(n, '\0');
        if (ReadAt(m_size - n, tail.data(), n) != n) return true;
        const size_t at = tail.rfind("OggS");
        if (at == std::string::npos || tail.size() - at < 27) return false;
        const auto* h = reinterpret_cast<const unsigned char*>(tail.data() + at);
        const size_t segments = h[26];
        if (tail.size() - at < 27 + segments) return false;
        size_t body = 0;
        for (size_t i = 0; i < segments; ++i) body += h[27 + i];
        return (h[5] & 4) != 0 && at + 27 + segments + body == tail.size();
    }

    // Up to n bytes of what the library is shown (the file less the links passed over) from
    // pos into out: how many.
    size_t ReadShown(size_t pos, char* out, size_t n) {
        size_t done = 0;
        while (done < n) {
            // After the passed links that start at or before it, up to the next one.
            const size_t shown = pos + done;
            const size_t k = size_t(std::upper_bound(m_passedAt.begin(), m_passedAt.end(), shown) -
                                    m_passedAt.begin());
            const size_t at = k > 0 ? shown + m_passed[k - 1].second - m_passedAt[k - 1] : shown;
            const size_t limit = k < m_passed.size() ? m_passed[k].first : m_size;
            if (at >= limit) break;
            const size_t got = ReadAt(at, out + done, std::min(n - done, limit - at));
            if (got == 0) break;
            done += got;
        }
        return done;
    }

    // The number in the file of the library's link (counted from 0).
    int FileLink(int link) const {
        int n = link + 1;
        for (int passed : m_passedLinks) n += passed <= n ? 1 : 0;
        return n;
    }

    static size_t ReadItems(void* ptr, size_t size, size_t count, void* selfPtr) {
        auto* self = static_cast<CVorbisStream*>(selfPtr);
        if (size == 0) return 0;
        const size_t left = self->m_pos < self->m_shown ? self->m_shown - self->m_pos : 0;
        const size_t items = count < left / size ? count : left / size;
        const size_t got =
            self->ReadShown(self->m_pos, static_cast<char*>(ptr), items * size) / size;
        self->m_pos += got * size;
        return got;
    }
    static int Seek(void* selfPtr, ogg_int64_t offset, int whence) {
        auto* self = static_cast<CVorbisStream*>(selfPtr);
        ogg_int64_t base = 0;
        if (whence == SEEK_CUR) base = ogg_int64_t(self->m_pos);
        if (whence == SEEK_END) base = ogg_int64_t(self->m_shown);
        const ogg_int64_t to = base + offset;
        if (to < 0 || to > ogg_int64_t(self->m_shown)) return -1;
        self->m_pos = size_t(to);
        return 0;
    }
    static long Tell(void* self) { return long(static_cast<CVorbisStream*>(self)->m_pos); }

    // A link's head: the frames its first audio page decodes to past its start's skip, decoded
    // here from the link's first page (the library decodes that page whole and then drops only
    // what its last packet gives, with the frames that play), as 16-bit PCM the way the library
    // gives it. The link's bytes are read as the library is shown them, a piece at a time.
    class CLinkHead {
    public:
        CLinkHead() = default;
        ~CLinkHead() { Stop(); }
        CLinkHead(const CLinkHead&) = delete;
        CLinkHead& operator=(const CLinkHead&) = delete;

        // The link's bytes [from, to) of its serial, to give its frames [at, end) counted from
        // its first audio packet: false when its headers do not decode to the channel count.
        bool Start(CVorbisStream& owner, ogg_int64_t from, ogg_int64_t to, int serial, int channels,
                   ogg_int64_t at, ogg_int64_t end) {
            Stop();
            m_owner = &owner;
            m_pos = from;
            m_to = to;
            m_serial = serial;
            m_at = at;
            m_end = end;
            m_decoded = 0;
            m_headers = 0;
            ogg_sync_init(&m_sync);
            ogg_stream_init(&m_stream, serial);
            vorbis_info_init(&m_info);
            vorbis_comment_init(&m_comment);
            m_running = true;
            if (!Feed() || !m_decoding || m_info.channels != channels) {
                Stop();
                return false;
            }
            return true;
        }

        ogg_int64_t Left() const { return m_running && m_end > m_at ? m_end - m_at : 0; }

        // Up to `frames` frames into out: how many (fewer where the data ends or does not
        // decode).
        ogg_int64_t Read(char* out, ogg_int64_t frames) {
            ogg_int64_t done = 0;
            while (done < frames && Left() > 0) {
                float** pcm = nullptr;
                const int ready = vorbis_synthesis_pcmout(&m_dsp, &pcm);
                if (ready <= 0) {
                    if (!Feed()) break;
                    continue;
                }
                ogg_int64_t take = ready;
                if (m_decoded < m_at) {
                    take = std::min(take, m_at - m_decoded); // before the frames wanted
                } else {
                    take = std::min({take, frames - done, m_end - m_at});
                    auto* to = reinterpret_cast<unsigned char*>(out) +
                               size_t(done) * 2 * size_t(m_info.channels);
                    for (ogg_int64_t j = 0; j < take; ++j)
                        for (int c = 0; c < m_info.channels; ++c) {
                            // As the library rounds: to the nearest, ties to even.
                            const long v = std::clamp(std::lrint(double(pcm[c][j] * 32768.f)),
                                                      -32768L, 32767L);
                            *to++ = static_cast<unsigned char>(v & 0xFF);
                            *to++ = static_cast<unsigned char>(v >> 8 & 0xFF);
                        }
                    done += take;
                    m_at += take;
                }
                vorbis_synthesis_read(&m_dsp, int(take));
                m_decoded += take;
            }
            return done;
        }

        void Stop() {
            if (!m_running) return;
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

    private:
        // Takes the link's next packet: its headers up to the decoder's start, then one audio
        // packet into the decoder. False at the link's end or where its headers do not decode.
        bool Feed() {
            for (;;) {
                ogg_packet packet;
                const int out = ogg_stream_packetout(&m_stream, &packet);
                if (out < 0) continue; // a hole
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
                    if (ogg_page_serialno(&page) == m_serial) ogg_stream_pagein(&m_stream, &page);
                    continue;
                }
                if (got < 0) continue;
                if (m_pos >= m_to) return false;
                const size_t want = size_t(std::min<ogg_int64_t>(m_to - m_pos, 65536));
                char* into = ogg_sync_buffer(&m_sync, long(want));
                const size_t n = into ? m_owner->ReadShown(size_t(m_pos), into, want) : 0;
                if (n == 0) return false;
                ogg_sync_wrote(&m_sync, long(n));
                m_pos += ogg_int64_t(n);
            }
        }

        CVorbisStream* m_owner = nullptr;
        ogg_int64_t m_pos = 0, m_to = 0; // the link's bytes still to read
        int m_serial = 0;
        ogg_int64_t m_decoded = 0; // the frames taken from the decoder
        ogg_int64_t m_at = 0;      // the next frame to give
        ogg_int64_t m_end = 0;     // and the first not to
        int m_headers = 0;
        bool m_running = false;  // the states below are set up
        bool m_decoding = false; // and the decoder
        ogg_sync_state m_sync{};
        ogg_stream_state m_stream{};
        vorbis_info m_info{};
        vorbis_comment m_comment{};
        vorbis_dsp_state m_dsp{};
        vorbis_block m_block{};
    };

    static constexpr size_t kWindow = 65536;
    static constexpr size_t kWalkWindow = 1 << 20;

    static constexpr size_t kWhole = ~size_t(0);
    static constexpr ogg_int64_t kMaxSkip = ogg_int64_t(1) << 62;

    Tamberlo::IFile* m_file = nullptr;
    const BYTE* m_memory = nullptr; // an archive member read whole; else the file is loose
    size_t m_size = 0;
    std::vector<std::pair<size_t, size_t>> m_passed; // cut links the library is not shown
    std::vector<size_t> m_passedAt;                  // where each would start in what is shown
    std::vector<int> m_passedLinks;                  // their numbers
    size_t m_shown = 0; // the bytes the library is shown: the file less those links
    size_t m_pos = 0;   // the library's read position in them
    std::vector<char> m_window;
    size_t m_windowStart = 0;
    size_t m_windowSize = kWindow;
    size_t m_searchLeft = 0; // bytes the walk may still checksum looking for a page
    OggVorbis_File m_vorbis{};
    bool m_vorbisOpen = false;
    ogg_int64_t m_frames = 0; // what plays: the sum of the links' frames
    struct SLink {
        ogg_int64_t frames;        // what the link plays
        ogg_int64_t libraryFrames; // what the library counts for it (by its granule positions)
        ogg_int64_t skip;          // what its packets decode to before what plays
        ogg_int64_t head;          // what plays from its first audio pages (decoded by m_head)
    };
    std::vector<SLink> m_links;  // the links that play
    size_t m_decodable = kWhole; // the first library link that did not decode: none plays past
    CLinkHead m_head;            // the head of the link read, while it gives frames
    bool m_libraryPlaced = true; // whether the library reads on from what plays
    ogg_int64_t m_position = 0;  // the frame the next Read starts at
    size_t m_link = 0;           // the link it is in
    ogg_int64_t m_linkLeft = 0;  // and that link's frames still to play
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
