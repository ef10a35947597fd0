#include "engine/sound/plugin/ogg/LinkWalk.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace Tamberlo::OggPlugIn {

namespace {

std::uint32_t PageSerial(const unsigned char* h) {
    return std::uint32_t(h[14]) | std::uint32_t(h[15]) << 8 | std::uint32_t(h[16]) << 16 |
           std::uint32_t(h[17]) << 24;
}

// The Ogg page checksum (CRC-32, polynomial 0x04C11DB7, unreflected, starting from 0) carried
// on over n bytes.
std::uint32_t PageCrc(std::uint32_t crc, const unsigned char* p, size_t n) {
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

// The checksum of a page of `bytes` bytes whose only bytes not zero are its serial number's,
// `serial`: the checksum is linear, so a page whose serial number changes by that (xor) has
// its old checksum xor this one (a page whose checksum did not match still does not).
std::uint32_t SerialChecksum(std::uint32_t serial, size_t bytes) {
    const unsigned char s[4] = {
        static_cast<unsigned char>(serial), static_cast<unsigned char>(serial >> 8),
        static_cast<unsigned char>(serial >> 16), static_cast<unsigned char>(serial >> 24)};
    std::uint32_t crc = PageCrc(0, s, 4); // the 14 zeros before them leave it 0
    static const unsigned char zeros[4096] = {};
    for (size_t left = bytes > 18 ? bytes - 18 : 0; left > 0;) {
        const size_t n = std::min(left, sizeof zeros);
        crc = PageCrc(crc, zeros, n);
        left -= n;
    }
    return crc;
}

// What follows a link where the walk ends it: nothing, a Vorbis link, or another codec.
enum ENext { kNothing, kVorbis, kOther };

// The walk of FindLinkCut, a page at a time.
class CLinkWalk {
public:
    explicit CLinkWalk(COggFile& file) : m_file(file), m_searchLeft(2 * file.Size() + kWalk) {}

    SLinkCut Walk() {
        WalkPages();
        ShowOwnSerials();
        return m_cut;
    }

private:
    static constexpr size_t kWalk = COggFile::kWalkWindow;

    // A page of a link that repeats a serial number shown before: where it starts, its size
    // and checksum, and the serial number it is shown with (the repeated one's index in
    // m_repeats).
    struct SRepeatPage {
        size_t at;
        size_t size;
        std::uint32_t checksum;
        size_t repeat;
    };

    void WalkPages() {
        for (;;) {
            if (!ReadPage()) {
                if (PassCut()) continue;
                break;
            }
            m_allSerials.insert(m_page.serial);
            if (m_page.bos) {
                if (!TakeStreamStart()) return;
            } else if (m_lastBos && !m_vorbis && m_link >= 2 && !EndLink(kNothing)) {
                return;
            } else if (m_lostLinkAt == kWhole && m_link > 0 &&
                       std::find(m_linkSerials.begin(), m_linkSerials.end(), m_page.serial) ==
                           m_linkSerials.end()) {
                m_lostLinkAt = m_at;
            }
            if (!m_page.bos) TakeAfterEnd();
            m_lastBos = m_page.bos;
            TakeRepeatedSerial();
            if (!PageIsWhole()) {
                if (PassCut()) continue;
                break; // a cut page holds no packet
            }
            if (m_vorbis && m_page.serial == m_serial) TakeVorbisPage();
            if (m_vorbis && m_page.serial == m_serial && (m_page.h[5] & 4) != 0 && !m_ended &&
                Granule() != -1 && ChecksumMatches(m_at, m_page.h, m_page.segments, m_page.body)) {
                m_ended = true;
                m_endGranule = Granule();
            }
            m_at = m_page.end;
        }
        if (m_link > 0) EndLink(kNothing);
    }

    ogg_int64_t Granule() const {
        std::uint64_t g = 0;
        for (int i = 13; i >= 6; --i) g = g << 8 | m_page.h[i];
        return ogg_int64_t(g);
    }

    // Pages of the link's Vorbis stream after its last (from a whole one with a matching
    // checksum): a later link of the same serial number whose first pages are lost, as in two
    // files of one serial number joined. The library takes them for more of this link, and
    // plays it up to their last granule position.
    void TakeAfterEnd() {
        if (!m_ended || m_page.serial != m_serial) return;
        if (m_afterEnd == kWhole) {
            if (!ChecksumMatches(m_at, m_page.h, m_page.segments, m_page.body)) return;
            m_afterEnd = m_at;
        }
        if (Granule() != -1) m_afterEndGranule = std::max(m_afterEndGranule, Granule());
    }

    // A page of a serial number the link repeats from a link shown before is shown with a
    // serial number of its own: the library finds links where the serial number changes.
    void TakeRepeatedSerial() {
        const auto repeat =
            std::find_if(m_repeats.begin() + std::ptrdiff_t(m_linkRepeats), m_repeats.end(),
                         [&](const auto& r) { return r.first == m_page.serial; });
        if (repeat == m_repeats.end()) return;
        const std::uint32_t checksum =
            std::uint32_t(m_page.h[22]) | std::uint32_t(m_page.h[23]) << 8 |
            std::uint32_t(m_page.h[24]) << 16 | std::uint32_t(m_page.h[25]) << 24;
        m_repeatPages.push_back(
            {m_at, m_page.end - m_at, checksum, size_t(repeat - m_repeats.begin())});
    }

    // Gives each repeated serial number of a link one no page of the file has, and the pages
    // of those their serial numbers and checksums as shown.
    void ShowOwnSerials() {
        for (auto& [serial, own] : m_repeats) {
            own = serial;
            while (m_allSerials.count(++own) != 0) {
            }
            m_allSerials.insert(own);
        }
        for (const SRepeatPage& p : m_repeatPages) {
            const auto& [serial, own] = m_repeats[p.repeat];
            m_cut.serials.push_back({p.at, own, p.checksum ^ SerialChecksum(serial ^ own, p.size)});
        }
    }

    struct SPage {
        unsigned char h[27 + 255]; // its header and lacing
        size_t segments = 0;
        size_t body = 0;
        std::uint32_t serial = 0;
        bool bos = false;
        size_t end = 0;
    };

    // The page header at m_at into m_page: false where none stands there whole.
    bool ReadPage() {
        unsigned char* h = m_page.h;
        if (m_file.ReadAt(m_at, h, 27) < 27 || std::memcmp(h, "OggS", 4) != 0 ||
            m_file.ReadAt(m_at + 27, h + 27, h[26]) < h[26])
            return false;
        m_page.segments = h[26];
        m_page.body = 0;
        for (size_t i = 0; i < m_page.segments; ++i) m_page.body += h[27 + i];
        m_page.serial = PageSerial(h);
        m_page.bos = (h[5] & 2) != 0;
        m_page.end = m_at + 27 + m_page.segments + m_page.body;
        return true;
    }

    // A stream's first page: a link starts with the first of its streams (the one before it
    // ends, false when the links from it are not shown), and its Vorbis stream is followed.
    bool TakeStreamStart() {
        char id[8] = {};
        const size_t idBytes = m_file.ReadAt(m_at + 27 + m_page.segments, id, sizeof id);
        const bool isVorbis = idBytes >= 7 && std::memcmp(id, "\x01vorbis", 7) == 0;
        if (!m_lastBos) { // the first stream of a link
            if (m_link > 0 && !EndLink(LinkKind(m_at))) return false;
            ++m_link;
            m_start = m_at;
            m_packets = 0;
            m_vorbis = m_audio = m_damaged = m_ended = false;
            m_lostLinkAt = m_afterEnd = kWhole;
            m_afterEndGranule = -1;
            m_linkSerials.clear();
            m_linkRepeats = m_repeats.size();
            m_codec = CodecName(id, idBytes);
        }
        if (m_shownSerials.count(m_page.serial) != 0) m_repeats.emplace_back(m_page.serial, 0);
        m_linkSerials.push_back(m_page.serial);
        if (isVorbis && !m_vorbis) {
            m_vorbis = true;
            m_serial = m_page.serial;
            m_decoded.Start(m_serial);
        }
        return true;
    }

    static std::string CodecName(const char* id, size_t idBytes) {
        static const char kFlac[] = "\x7F"
                                    "FLAC";
        if (idBytes >= 7 && std::memcmp(id, "\x01vorbis", 7) == 0) return "Vorbis";
        if (idBytes >= 8 && std::memcmp(id, "OpusHead", 8) == 0) return "Opus";
        if (idBytes >= 5 && std::memcmp(id, kFlac, 5) == 0) return "FLAC";
        return "of another codec";
    }

    // Whether the page counts: whole in the file, and up to the link's first audio page with
    // its checksum matching, past it followed by a page (or the file's end).
    bool PageIsWhole() {
        const size_t size = m_file.Size();
        const size_t end = m_page.end;
        const bool past = m_vorbis && m_packets >= 3 && m_audio;
        return end <= size &&
               (past ? end >= size || StartsPage(end)
                     : ChecksumMatches(m_at, m_page.h, m_page.segments, m_page.body));
    }

    // A page of the link's Vorbis stream: the first audio page (one past the headers with a
    // granule position) is marked, and a later link's header pages are decoded.
    void TakeVorbisPage() {
        const unsigned char* h = m_page.h;
        if (m_packets >= 3 &&
            !std::all_of(h + 6, h + 14, [](unsigned char c) { return c == 0xFF; }))
            m_audio = true;
        if (m_packets < 3 && m_link >= 2 && !m_damaged) {
            m_body.resize(m_page.body);
            m_damaged = m_file.ReadAt(m_at + 27 + m_page.segments, m_body.data(), m_page.body) !=
                            m_page.body ||
                        !m_decoded.Take(m_page.h, 27 + m_page.segments, m_body.data(), m_page.body);
        }
        for (size_t i = 0; i < m_page.segments; ++i) m_packets += h[27 + i] < 255;
    }

    // Ends the link that starts at m_start where `next` follows it: false when the links from
    // it are not shown (the cut's place is set), true when it is shown or passed over.
    bool EndLink(ENext next) {
        const bool headers = m_vorbis && m_packets >= 3 && !m_damaged;
        // Pages after the link's last are not shown where the library, which plays the link up
        // to their last position, would play less of it than its own last page tells.
        if (m_afterEnd != kWhole && m_afterEndGranule <= m_endGranule)
            m_lostLinkAt = std::min(m_lostLinkAt, m_afterEnd);
        const std::string number = "link " + std::to_string(m_link);
        if (m_link < 2 || (headers && (m_audio || next == kNothing || next == kOther))) {
            m_shownSerials.insert(m_linkSerials.begin(), m_linkSerials.end());
            if (m_lostLinkAt == kWhole) return true;
            // Pages of a link whose first pages are lost: the library takes them for the end
            // of this link and a link it cannot open.
            const std::string what = "a link after " + number + " has lost its first pages";
            if (next == kNothing) {
                m_cut.at = m_lostLinkAt;
                if (m_cut.why.empty()) m_cut.why = what + " and is not played";
                return false;
            }
            Pass(m_lostLinkAt);
            if (m_cut.why.empty()) m_cut.why = what + " and is passed over";
            return true;
        }
        const std::string what = !m_vorbis   ? " on is " + m_codec + ", not Vorbis,"
                                 : headers   ? " is cut before its first whole audio page"
                                 : m_damaged ? " is damaged in its Vorbis headers"
                                             : " is cut inside its Vorbis headers";
        if (m_vorbis && next == kVorbis) {
            Pass(m_start);
            m_cut.passedLinks.push_back(m_link);
            if (m_cut.why.empty()) m_cut.why = number + what + " and passed over";
            return true;
        }
        m_cut.at = m_start;
        if (m_cut.why.empty())
            m_cut.why = number + (m_vorbis ? " on" : "") + what + " and not played";
        return false;
    }

    // The library is not shown the bytes from `from` up to here (joined to a range passed
    // just before).
    void Pass(size_t from) {
        if (!m_cut.passed.empty() && m_cut.passed.back().second == from)
            m_cut.passed.back().second = m_at;
        else
            m_cut.passed.emplace_back(from, m_at);
    }

    // A cut page: past a link's headers the walk goes on at the next whole page (a later
    // link, which the cut page's length may run past); inside a later link's headers, only
    // at a later link's first page.
    bool PassCut() {
        const bool headers = m_vorbis && m_packets >= 3;
        if (!headers && !(m_vorbis && m_link >= 2)) return false;
        const size_t next = NextWholePage(m_at + 1);
        unsigned char flags = 0;
        if (next == kWhole ||
            (!headers && (m_file.ReadAt(next + 5, &flags, 1) < 1 || !(flags & 2))))
            return false;
        m_at = next;
        m_lastBos = false;
        return true;
    }

    // What the link whose first page is at pos is, by its first pages (one for each stream):
    // Vorbis or another codec.
    ENext LinkKind(size_t pos) {
        bool vorbis = false;
        unsigned char h[27 + 255];
        while (m_file.ReadAt(pos, h, 27) == 27 && std::memcmp(h, "OggS", 4) == 0 &&
               (h[5] & 2) != 0 && m_file.ReadAt(pos + 27, h + 27, h[26]) == h[26]) {
            size_t body = 0;
            for (size_t i = 0; i < h[26]; ++i) body += h[27 + i];
            char id[7] = {};
            vorbis = vorbis || (m_file.ReadAt(pos + 27 + h[26], id, sizeof id) == sizeof id &&
                                std::memcmp(id, "\x01vorbis", 7) == 0);
            pos += 27 + h[26] + body;
        }
        return vorbis ? kVorbis : kOther;
    }

    // Whether a page's capture pattern stands at pos.
    bool StartsPage(size_t pos) {
        char pattern[4];
        return m_file.ReadAt(pos, pattern, 4) == 4 && std::memcmp(pattern, "OggS", 4) == 0;
    }

    // The first page at or after pos that the file holds whole with a matching checksum, or
    // kWhole. The checksums tried on the way (a capture pattern may stand anywhere in a crafted
    // file) count against m_searchLeft: past it there is none.
    size_t NextWholePage(size_t pos) {
        std::vector<char> piece(65536);
        unsigned char h[27 + 255];
        const size_t size = m_file.Size();
        while (pos + 27 <= size) {
            const size_t n = m_file.ReadAt(pos, piece.data(), piece.size());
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
            if (m_file.ReadAt(pos, h, 27) == 27 &&
                m_file.ReadAt(pos + 27, h + 27, h[26]) == h[26]) {
                size_t body = 0;
                for (size_t i = 0; i < h[26]; ++i) body += h[27 + i];
                if (pos + 27 + h[26] + body <= size) {
                    if (m_searchLeft < 27 + h[26] + body) break;
                    m_searchLeft -= 27 + h[26] + body;
                    if (ChecksumMatches(pos, h, h[26], body)) return pos;
                }
            }
            ++pos;
        }
        return kWhole;
    }

    // Whether the checksum of the page at `at` (its header and lacing in h, its body within
    // the file) matches its bytes.
    bool ChecksumMatches(size_t at, const unsigned char* h, size_t segments, size_t body) {
        unsigned char header[27 + 255];
        std::memcpy(header, h, 27 + segments);
        std::memset(header + 22, 0, 4); // the checksum counts itself as zeros
        std::uint32_t crc = PageCrc(0, header, 27 + segments);
        unsigned char piece[4096];
        for (size_t done = 0; done < body;) {
            const size_t n = std::min(body - done, sizeof piece);
            if (m_file.ReadAt(at + 27 + segments + done, piece, n) != n) return false;
            crc = PageCrc(crc, piece, n);
            done += n;
        }
        return crc == (std::uint32_t(h[22]) | std::uint32_t(h[23]) << 8 |
                       std::uint32_t(h[24]) << 16 | std::uint32_t(h[25]) << 24);
    }

    COggFile& m_file;
    size_t m_searchLeft; // bytes the walk may still checksum looking for a page
    SLinkCut m_cut;
    SPage m_page;
    size_t m_at = 0;    // the page read
    size_t m_start = 0; // where its link starts
    int m_link = 0;     // the link's number in the file (from 1)
    int m_packets = 0;  // of the link's Vorbis stream
    bool m_vorbis = false, m_audio = false, m_damaged = false;
    bool m_ended = false;               // the link's Vorbis stream's last page was read
    ogg_int64_t m_endGranule = 0;       // that page's granule position
    size_t m_afterEnd = kWhole;         // the first page of that stream after it
    ogg_int64_t m_afterEndGranule = -1; // the largest granule position from there on
    bool m_lastBos = false;             // the page before was a stream's first
    std::uint32_t m_serial = 0;         // of the link's Vorbis stream
    CHeaders m_decoded;
    std::vector<unsigned char> m_body;
    std::string m_codec; // of the link's first stream
    // Where pages of a later link that lost its first pages start: the first page of a serial
    // not the link's own, or of its Vorbis serial after its last page.
    size_t m_lostLinkAt = kWhole;
    std::vector<std::uint32_t> m_linkSerials;
    std::unordered_set<std::uint32_t> m_shownSerials; // of the links shown
    std::unordered_set<std::uint32_t> m_allSerials;   // of every page read
    // The serial numbers links repeat from links shown before them, each with its own, in the
    // order the links come; m_linkRepeats is the first of the link's.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> m_repeats;
    size_t m_linkRepeats = 0;
    std::vector<SRepeatPage> m_repeatPages;
};

} // namespace

void CHeaders::Start(std::uint32_t serial) {
    Clear();
    Init(serial);
}

bool CHeaders::Take(unsigned char* header, size_t headerBytes, unsigned char* body,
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

void CHeaders::Init(std::uint32_t serial) {
    ogg_stream_init(&m_stream, int(serial));
    vorbis_info_init(&m_info);
    vorbis_comment_init(&m_comment);
    m_count = 0;
    m_ok = true;
}

void CHeaders::Clear() {
    vorbis_comment_clear(&m_comment);
    vorbis_info_clear(&m_info);
    ogg_stream_clear(&m_stream);
}

SLinkCut FindLinkCut(COggFile& file) {
    // The walk touches every page: a loose file is read in larger windows for it.
    file.WidenWindow();
    const SLinkCut cut = CLinkWalk(file).Walk();
    file.NarrowWindow();
    return cut;
}

bool HeadersSetUpDecoder(COggFile& file, ogg_int64_t from, ogg_int64_t to, std::uint32_t serial) {
    CHeaders headers;
    headers.Start(serial);
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    bool ok = true;
    while (ok && !headers.SetUpDecoder()) {
        ogg_page page;
        const int r = ogg_sync_pageout(&sync, &page);
        if (r > 0) {
            if (std::uint32_t(ogg_page_serialno(&page)) == serial)
                ok = headers.Take(page.header, size_t(page.header_len), page.body,
                                  size_t(page.body_len));
            continue;
        }
        if (r < 0) continue;
        const size_t want = size_t(std::min<ogg_int64_t>(to - from, 65536));
        char* into = from < to ? ogg_sync_buffer(&sync, long(want)) : nullptr;
        const size_t n = into ? file.ReadShown(size_t(from), into, want) : 0;
        if (n == 0) break;
        ogg_sync_wrote(&sync, long(n));
        from += ogg_int64_t(n);
    }
    ogg_sync_clear(&sync);
    return headers.SetUpDecoder();
}

bool EndsWithLastPage(COggFile& file) {
    const size_t size = file.Size();
    const size_t n = size < 65536 ? size : 65536;
    std::string tail(n, '\0');
    if (file.ReadAt(size - n, tail.data(), n) != n) return true;
    const size_t at = tail.rfind("OggS");
    if (at == std::string::npos || tail.size() - at < 27) return false;
    auto* h = reinterpret_cast<unsigned char*>(tail.data() + at);
    const size_t segments = h[26];
    if (tail.size() - at < 27 + segments) return false;
    size_t body = 0;
    for (size_t i = 0; i < segments; ++i) body += h[27 + i];
    const size_t end = at + 27 + segments + body;
    if ((h[5] & 4) == 0 || end > tail.size()) return false;
    if (end == tail.size()) return true;
    // Bytes after it that are no page (an ID3v1 tag, padding, text) are not of the stream, but
    // a page cut short would run on into them: the page counts where its checksum matches.
    const std::uint32_t checksum = std::uint32_t(h[22]) | std::uint32_t(h[23]) << 8 |
                                   std::uint32_t(h[24]) << 16 | std::uint32_t(h[25]) << 24;
    std::memset(h + 22, 0, 4); // the checksum counts itself as zeros
    return PageCrc(0, h, end - at) == checksum;
}

} // namespace Tamberlo::OggPlugIn
