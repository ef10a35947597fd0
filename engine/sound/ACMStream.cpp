#include "engine/sound/ACMStream.h"

#include "engine/base/DebugLog.h"
#include "engine/base/File.h"
#include "engine/sound/RiffWaveWalker.h"
#include "platform/AdpcmCodec.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace Tamberlo {

namespace {

constexpr int kBitrates[3][16] = {
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0}};
constexpr int kSampleRates[4] = {44100, 48000, 32000, 0};
// MPEG-2 and 2.5: layer 1, then layers 2 and 3.
constexpr int kLowBitrates[2][16] = {
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0}};

std::uint32_t Be32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 |
           std::uint32_t(p[3]);
}

std::uint32_t Le32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

// The MPEG version of header h: 1, 2, 25 (2.5), or 0 for the reserved one.
int MpegVersion(const std::uint8_t* h) {
    static constexpr int kVersions[4] = {25, 0, 2, 1};
    return kVersions[(h[1] >> 3) & 3];
}

// Bytes of the frame whose header is h, of any MPEG version; 0 when h has no frame sync or
// names no version, layer, bitrate or rate.
std::uint32_t AnyFrameBytes(const std::uint8_t* h) {
    if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0) return 0;
    const int version = MpegVersion(h);
    const int layer = 4 - ((h[1] >> 1) & 3);
    const int index = h[2] >> 4;
    const int rateIndex = (h[2] >> 2) & 3;
    if (version == 0 || layer == 4 || index == 0 || index == 15 || rateIndex == 3) return 0;
    const std::uint32_t pad = (h[2] >> 1) & 1;
    if (version == 1) {
        const unsigned bitrate = unsigned(CACMStream::Mp3Bitrate(layer, index));
        const unsigned rate = unsigned(CACMStream::Mp3SampleRate(rateIndex));
        if (layer == 1) return (12000u * bitrate / rate + pad) * 4u;
        return 144000u * bitrate / rate + pad;
    }
    const unsigned bitrate = unsigned(kLowBitrates[layer == 1 ? 0 : 1][index]);
    const unsigned rate = unsigned(kSampleRates[rateIndex]) / (version == 2 ? 2u : 4u);
    if (layer == 1) return (12000u * bitrate / rate + pad) * 4u;
    return (layer == 3 ? 72000u : 144000u) * bitrate / rate + pad;
}

// Bytes of the MPEG-1 frame whose header is h, 0 when it names no bitrate or rate.
std::uint32_t Mp3FrameBytes(const std::uint8_t* h) {
    return MpegVersion(h) == 1 ? AnyFrameBytes(h) : 0;
}

// Whether b is a header of the same version, layer and rate as a.
bool SameKind(const std::uint8_t* a, const std::uint8_t* b) {
    return b[0] == 0xFF && (b[1] & 0xFE) == (a[1] & 0xFE) && (b[2] & 0x0C) == (a[2] & 0x0C);
}

// Bytes of the ID3v2 tag at p (with its footer), 0 when none starts there.
std::int64_t Id3v2Bytes(const std::uint8_t* p, std::uint64_t left) {
    if (left < 10 || std::memcmp(p, "ID3", 3) != 0) return 0;
    const std::int64_t size = ((std::int64_t(p[6]) * 128 + p[7]) * 128 + p[8]) * 128 + p[9];
    return size + (p[3] >= 4 && (p[5] & 0x10) ? 20 : 10);
}

// Where the tags that end an MPEG file start (an ID3v1 tag last, APEv2 tags, Lyrics3 blocks and
// ID3v2.4 tags with a footer before it, in any order): size when there are none.
std::uint32_t TrailingTagsStart(const std::uint8_t* data, std::uint32_t size) {
    std::uint32_t end = size;
    if (end >= 128 && std::memcmp(data + end - 128, "TAG", 3) == 0) end -= 128;
    for (;;) {
        if (end >= 32 && std::memcmp(data + end - 32, "APETAGEX", 8) == 0) {
            // The footer's size counts the items and itself; a header before them is flagged.
            const std::uint64_t bytes = std::uint64_t(Le32(data + end - 20)) +
                                        ((Le32(data + end - 12) & 0x80000000u) ? 32u : 0u);
            if (bytes >= 32 && bytes <= end) {
                end -= std::uint32_t(bytes);
                continue;
            }
        }
        if (end >= 20 && std::memcmp(data + end - 10, "3DI", 3) == 0) {
            // An ID3v2.4 tag appended with its footer, which repeats the header's size.
            const std::uint8_t* f = data + end - 10;
            if (((f[6] | f[7] | f[8] | f[9]) & 0x80) == 0) {
                const std::uint64_t bytes =
                    ((std::uint64_t(f[6]) * 128 + f[7]) * 128 + f[8]) * 128 + f[9] + 20;
                if (bytes <= end && std::memcmp(data + end - bytes, "ID3", 3) == 0) {
                    end -= std::uint32_t(bytes);
                    continue;
                }
            }
        }
        if (end >= 15 + 11 && std::memcmp(data + end - 9, "LYRICS200", 9) == 0) {
            // Lyrics3 v2: six digits give the size of the block before them.
            std::uint32_t bytes = 0;
            bool digits = true;
            for (std::uint32_t i = 0; i < 6; ++i) {
                const std::uint8_t c = data[end - 15 + i];
                digits = digits && c >= '0' && c <= '9';
                bytes = bytes * 10 + (c - '0');
            }
            if (digits && bytes >= 11 && bytes + 15 <= end &&
                std::memcmp(data + end - 15 - bytes, "LYRICSBEGIN", 11) == 0) {
                end -= bytes + 15;
                continue;
            }
        }
        if (end >= 9 + 11 && std::memcmp(data + end - 9, "LYRICSEND", 9) == 0) {
            // Lyrics3 v1: at most 5100 bytes of text between its two marks.
            const std::uint32_t from = end > 5100 + 20 ? end - (5100 + 20) : 0;
            std::uint32_t at = end - 20;
            while (at > from && std::memcmp(data + at, "LYRICSBEGIN", 11) != 0) --at;
            if (std::memcmp(data + at, "LYRICSBEGIN", 11) == 0) {
                end = at;
                continue;
            }
        }
        return end;
    }
}

// Whether the header at `at` starts a run of kMp3SyncFrames whole frames of its kind, or a
// shorter run that ends the data exactly.
bool StartsRun(const std::uint8_t* data, std::uint32_t size, std::uint64_t at) {
    const std::uint8_t* first = data + at;
    for (std::uint32_t n = 0; n < CACMStream::kMp3SyncFrames; ++n) {
        if (at == size) return n > 0;
        if (at + 4 > size) return false;
        const std::uint8_t* h = data + at;
        const std::uint32_t bytes = AnyFrameBytes(h);
        if (bytes == 0 || !SameKind(first, h)) return false;
        at += bytes;
        if (at > size) return false;
    }
    return true;
}

// Whether b is a header of the same stream as a: of its kind, with the same channel mode,
// copyright, original and emphasis bits (which one encoder keeps for every frame).
bool SameStream(const std::uint8_t* a, const std::uint8_t* b) {
    return SameKind(a, b) && (b[3] & 0xCF) == (a[3] & 0xCF);
}

// Whether a frame of the same stream as `like` starts at `at` and the next such header, or the
// end of the data, follows it.
bool ChainedFrame(const std::uint8_t* data, std::uint32_t size, std::uint64_t at,
                  const std::uint8_t* like) {
    auto same = [&](const std::uint8_t* h) { return SameStream(like, h) && AnyFrameBytes(h) != 0; };
    if (at + 4 > size || !same(data + at)) return false;
    const std::uint64_t next = at + AnyFrameBytes(data + at);
    return next == size || (next + 4 <= size && same(data + next));
}

// The frame taken for the header at `at`: itself when the next header of its stream follows it,
// or else the first frame of its stream that the next header confirms inside its bytes, or
// itself when there is none. Junk may hold a copy of the stream's header, whose bytes then run
// into the frames after the junk, where the audio may hold a header of the same kind by chance;
// a frame with no header after it (the last before junk, or one between two runs of junk) is
// taken, and so is one in whose data a header appears by chance.
std::uint64_t TakenFrame(const std::uint8_t* data, std::uint32_t size, std::uint64_t at) {
    if (ChainedFrame(data, size, at, data + at)) return at;
    const std::uint64_t end = std::min<std::uint64_t>(at + AnyFrameBytes(data + at), size);
    for (std::uint64_t q = at + 1; q < end; ++q)
        if (data[q] == 0xFF && ChainedFrame(data, size, q, data + at)) return q;
    return at;
}

// Whether h is a free-format header: a frame sync, version, layer and rate, and bitrate index 0
// (the encoder's own bitrate, told by the distance to the next header).
bool FreeFormatHeader(const std::uint8_t* h) {
    return h[0] == 0xFF && (h[1] & 0xE0) == 0xE0 && MpegVersion(h) != 0 && (h[1] & 6) != 0 &&
           (h[2] & 0xF0) == 0 && (h[2] & 0x0C) != 0x0C;
}

// The first free-format header at or after from (and before from + kMp3SyncSearch) that two
// more of its kind follow a frame apart (a frame's size varies by the one byte of padding):
// its offset, or size. No free-format frame is longer than kMaxFreeFrame bytes.
std::uint32_t FindFreeFormatRun(const std::uint8_t* data, std::uint32_t size, std::uint32_t from) {
    constexpr std::uint64_t kMaxFreeFrame = 3456;
    const std::uint64_t last = std::min<std::uint64_t>(
        std::uint64_t(from) + CACMStream::kMp3SyncSearch, size >= 4 ? size - 4 : 0);
    auto sameFree = [&](const std::uint8_t* first, std::uint64_t at) {
        return at + 4 <= size && FreeFormatHeader(data + at) && SameKind(first, data + at);
    };
    for (std::uint64_t at = from; at <= last && size >= 4; ++at) {
        const std::uint8_t* h = data + at;
        if (!FreeFormatHeader(h)) continue;
        const std::uint64_t end = std::min<std::uint64_t>(at + kMaxFreeFrame + 1, size);
        std::uint64_t next = at + 4;
        while (next < end && !sameFree(h, next)) ++next;
        if (next >= end) continue;
        const std::uint64_t frame = next - at;
        for (const std::uint64_t third : {next + frame - 1, next + frame, next + frame + 1})
            if (sameFree(h, third)) return std::uint32_t(at);
    }
    return size;
}

// The first header at or after from (and before from + kMp3SyncSearch) that starts a run of
// frames of any MPEG version (StartsRun), or with kind given the frame TakenFrame takes for the
// first header of that kind: its offset, or size.
std::uint32_t FindMp3Sync(const std::uint8_t* data, std::uint32_t size, std::uint32_t from,
                          const std::uint8_t* kind = nullptr) {
    const std::uint64_t last = std::min<std::uint64_t>(
        std::uint64_t(from) + CACMStream::kMp3SyncSearch, size >= 4 ? size - 4 : 0);
    for (std::uint64_t at = from; at <= last && size >= 4; ++at) {
        if (data[at] != 0xFF || AnyFrameBytes(data + at) == 0) continue;
        if (kind && SameKind(kind, data + at)) return std::uint32_t(TakenFrame(data, size, at));
        if (!kind && StartsRun(data, size, at)) return std::uint32_t(at);
    }
    return size;
}

// Where the "Xing" or "Info" tag of a layer-3 information frame stands in the first frame (after
// the header and the side information), 0 when the first frame is no such frame. Encoders put
// it at the same place whether the frame has a CRC or not (lame does), or after the CRC.
std::uint32_t Mp3InfoTagAt(const std::uint8_t* frames, std::uint32_t size, int layer,
                           int channels) {
    if (layer != 3 || size < 4) return 0;
    const std::uint32_t first = std::min(Mp3FrameBytes(frames), size);
    const std::uint32_t plain = 4u + (channels == 1 ? 17u : 32u);
    const bool crc = (frames[1] & 1) == 0;
    for (const std::uint32_t at : {plain, plain + (crc ? 2u : 0u)}) {
        if (at + 8 > first) return 0;
        if (std::memcmp(frames + at, "Xing", 4) == 0 || std::memcmp(frames + at, "Info", 4) == 0)
            return at;
    }
    return 0;
}

// Samples stored as IEEE floating point (WAVE_FORMAT_IEEE_FLOAT).
constexpr std::uint16_t kFormatFloat = 3;

std::string Hex(unsigned v) {
    char text[16];
    std::snprintf(text, sizeof text, "%X", v);
    return text;
}

void Put16(std::vector<std::uint8_t>& b, unsigned v) {
    b.push_back(std::uint8_t(v & 255));
    b.push_back(std::uint8_t(v >> 8 & 255));
}

} // namespace

CACMStream::CACMStream() : m_file(new CFile) {}

CACMStream::~CACMStream() {
    Close();
}

int CACMStream::Mp3Bitrate(int layer, int index) {
    if (layer < 1 || layer > 3 || index < 0 || index > 15) return 0;
    return kBitrates[layer - 1][index];
}

int CACMStream::Mp3SampleRate(int index) {
    return index >= 0 && index < 4 ? kSampleRates[index] : 0;
}

int CACMStream::Open(const char* fileName) {
    Close();
    m_failure.clear();
    const std::string name = fileName ? fileName : "";
    const int read = m_file->ReadWithSearchPath(name);
    if (read != 0) {
        CDebugLog::Trace("CACMStream::Open ファイル読み込みに失敗(ret=%d) - %s", read,
                         name.c_str());
        m_failure = "ファイルが読めない";
        return 1;
    }
    int r = InitializeNormal();
    if (r == 2) {
        r = InitializeMP3(0, m_file->GetSize());
        if (r != 0 && m_failure.empty()) m_failure = "RIFF WAVEでもMPEG-1オーディオでもない";
    }
    if (r != 0) {
        CDebugLog::Trace("CACMStream::Open オープンに失敗(ret=%d) - %s", r, name.c_str());
        Close();
        return 2;
    }
    Platform::SCodecFormat pcm;
    if (!Platform::CAudioCodec::Suggest(m_source, pcm)) {
        CDebugLog::Trace("CACMStream::Open acmFormatSuggest()に失敗");
        if (m_formatTag == kFormatFloat)
            m_failure = "浮動小数点のサンプル(" + std::to_string(m_source.bits) +
                        "ビット)は鳴らせない(WAVEで鳴らせるのはPCM 8か16ビットのモノラルか"
                        "ステレオ, IMAとMicrosoftのADPCM, MPEGオーディオだけ)";
        else
            m_failure = "この圧縮形式(タグ0x" + Hex(m_source.tag) + ", " +
                        std::to_string(m_source.channels) + "チャンネル, " +
                        std::to_string(m_source.bits) + "ビット, ブロック" +
                        std::to_string(m_source.blockAlign) + "バイト)は再生できない";
        Close();
        return 3;
    }
    m_pcm.wFormatTag = WAVE_FORMAT_PCM;
    m_pcm.nChannels = pcm.channels;
    m_pcm.nSamplesPerSec = pcm.rate;
    m_pcm.nAvgBytesPerSec = pcm.avgBytes;
    m_pcm.nBlockAlign = pcm.blockAlign;
    m_pcm.wBitsPerSample = pcm.bits;
    m_pcm.cbSize = 0;
    if (!OpenCodec()) {
        CDebugLog::Trace("CACMStream::Open acmStreamOpen()に失敗");
        m_failure = "デコーダを開けない";
        Close();
        return 4;
    }
    std::uint32_t destination = 0;
    if (!m_codec->Size(std::uint32_t(m_sourceBlockSize), destination,
                       Platform::CAudioCodec::SIZE_FROM_SOURCE) ||
        destination == 0 || destination > 0x7FFFFFFFu) {
        CDebugLog::Trace("CACMStream::Open acmStreamSize()に失敗");
        m_failure = "ブロックの大きさが異常";
        Close();
        return 5;
    }
    m_destinationBlockSize = int(destination);
    if (m_source.tag != Platform::kCodecMp3) {
        std::uint32_t pcm = 0;
        if (!m_codec->Size(std::uint32_t(m_sourceSize), pcm,
                           Platform::CAudioCodec::SIZE_FROM_SOURCE)) {
            CDebugLog::Trace("CACMStream::Open acmStreamSize()に失敗");
            m_failure = "ブロックの大きさが異常";
            Close();
            return 5;
        }
        std::uint64_t frames = pcm / m_pcm.nBlockAlign;
        // The frames past the fact chunk's count are the last block's filling: the stream
        // ends at the count, so what plays is what the length tells.
        if (m_factFrames > 0 && m_factFrames < frames) {
            frames = m_factFrames;
            m_endBytes = frames * m_pcm.nBlockAlign;
        }
        m_length = int(std::min<std::uint64_t>(frames * 1000u / m_pcm.nSamplesPerSec, 0x7FFFFFFF));
    }
    return 0;
}

bool CACMStream::OpenCodec() {
    Platform::SCodecFormat pcm;
    pcm.tag = Platform::kCodecPcm;
    pcm.channels = m_pcm.nChannels;
    pcm.rate = m_pcm.nSamplesPerSec;
    pcm.avgBytes = m_pcm.nAvgBytesPerSec;
    pcm.blockAlign = m_pcm.nBlockAlign;
    pcm.bits = m_pcm.wBitsPerSample;
    m_codec = Platform::CAudioCodec::Open(m_source, pcm);
    return m_codec != nullptr;
}

int CACMStream::InitializeNormal() {
    const std::uint8_t* data = m_file->GetMemory();
    const std::uint32_t size = m_file->GetSize();
    if (!data) {
        CDebugLog::Trace("CACMStream::InitializeNormal mmioOpenに失敗");
        return 1;
    }
    SRiffChunks chunks;
    const int found = CRiffWaveWalker::FindChunks(data, size, chunks);
    switch (found) {
    case CRiffWaveWalker::NOT_WAVE:
        CDebugLog::Trace("CACMStream::InitializeNormal Waveファイルでない");
        return 2;
    case CRiffWaveWalker::NO_FORMAT:
        CDebugLog::Trace("CACMStream::InitializeNormal fmtチャンクが指定できない");
        m_failure = "fmtチャンクが無い";
        return 3;
    default:
        break;
    }
    // The record is copied out of the file; its extra bytes are only those inside the chunk.
    if (!Platform::SCodecFormat::Parse(data + chunks.formatOffset, chunks.formatSize, m_source)) {
        CDebugLog::Trace("CACMStream::InitializeNormal fmtチャンクが指定できない");
        m_failure = "fmtチャンクが16バイトに足りない";
        return 3;
    }
    m_formatTag = CRiffWaveWalker::FormatTag(data + chunks.formatOffset, chunks.formatSize);
    if (m_formatTag == Platform::kCodecPcm) {
        CDebugLog::Trace("CACMStream::InitializeNormal ACMを使うまでもない");
        return 4;
    }
    if (found != CRiffWaveWalker::OK) {
        CDebugLog::Trace("CACMStream::InitializeNormal データチャンクに行けない");
        m_failure = chunks.dataBeforeFormat ? "dataチャンクがfmtチャンクより前にある"
                                            : "dataチャンクが無い";
        return 4;
    }
    if (chunks.dataCut) m_failure = "dataチャンクがファイルかRIFFチャンクの終わりで切れている";
    // MPEG audio in WAVE is read as an MPEG file made of the data chunk: its frames, not the
    // fmt record's block size or the fact chunk, give the length.
    if (m_source.tag == Platform::kCodecMp3) {
        const std::string cut = m_failure;
        m_failure.clear();
        if (InitializeMP3(chunks.dataOffset, chunks.dataSize) == 0) {
            if (!cut.empty()) m_failure = cut;
            return 0;
        }
        CDebugLog::Trace("CACMStream::InitializeNormal dataチャンクにMPEGフレームが無い");
        if (m_failure.empty()) m_failure = "dataチャンクにMPEG-1オーディオのフレームが無い";
        return 6;
    }
    if (m_source.blockAlign == 0 || chunks.dataSize > 0x7FFFFFFFu) {
        CDebugLog::Trace("CACMStream::InitializeNormal 形式が異常(nBlockAlign=%u)",
                         unsigned(m_source.blockAlign));
        m_failure = "nBlockAlignが0";
        return 5;
    }
    // ADPCM records say how many frames a block holds; a block size that disagrees is damage.
    if ((m_source.tag == Platform::kCodecImaAdpcm || m_source.tag == Platform::kCodecMsAdpcm) &&
        m_source.extra.size() >= 2) {
        const unsigned perBlock = unsigned(m_source.extra[0] | m_source.extra[1] << 8);
        const unsigned frames =
            m_source.tag == Platform::kCodecImaAdpcm
                ? Platform::CImaAdpcmCodec::FramesPerBlock(m_source.blockAlign, m_source.channels)
                : Platform::CMsAdpcmCodec::FramesPerBlock(m_source.blockAlign, m_source.channels);
        if (perBlock != frames) {
            CDebugLog::Trace("CACMStream::InitializeNormal 形式が異常(nBlockAlign=%u)",
                             unsigned(m_source.blockAlign));
            m_failure = "nBlockAlign " + std::to_string(m_source.blockAlign) +
                        "がwSamplesPerBlock " + std::to_string(perBlock) + "と合わない";
            return 5;
        }
    }
    m_sourceSize = int(chunks.dataSize);
    m_sourceOffset = int(chunks.dataOffset);
    m_sourceBlockSize = m_source.blockAlign;
    // The length follows from the blocks once the codec is open (the byte rate of the header
    // is often wrong); a fact chunk that counts fewer frames than they hold cuts it.
    m_factFrames = chunks.hasFact ? chunks.factSamples : 0;
    m_sourcePosition = 0;
    m_pcmPosition = 0;
    return 0;
}

int CACMStream::ParseMp3Header(const std::uint8_t* data, std::uint32_t size, SMp3Header& out) {
    out = SMp3Header{};
    // A file of whole frames plays however short: one frame of layer 1 at 32 kbit/s is 32 bytes.
    if (!data || size < 4 || size > 0x7FFFFFFFu) {
        CDebugLog::Trace("CACMStream::InitializeMP3 ファイルサイズが異常(dwFileSize=%d)",
                         int(size));
        return 1;
    }
    // Any number of ID3v2 tags, one after the other.
    std::int64_t tag = 0;
    while (const std::int64_t bytes = Id3v2Bytes(data + tag, size - std::uint64_t(tag))) {
        tag += bytes;
        if (std::int64_t(size) < tag + 4) {
            CDebugLog::Trace(
                "CACMStream::InitializeMP3 ID3ヘッダ長が異常(availSize=%d, dwID3Size=%d)",
                int(size), int(tag));
            return 1;
        }
    }
    // The first frame follows the tags, or comes after padding or junk: then a run of frames of
    // one kind marks it. Tags at the end are no part of the stream.
    const std::uint32_t end = TrailingTagsStart(data, size);
    const std::uint8_t* h = data + tag;
    if (AnyFrameBytes(h) == 0) {
        const std::uint32_t sync = FindMp3Sync(data, end, std::uint32_t(tag) + 1);
        if (sync < end) {
            tag = sync;
            h = data + tag;
        } else if (const std::uint32_t free = FindFreeFormatRun(data, end, std::uint32_t(tag));
                   free < end) {
            CDebugLog::Trace("CACMStream::InitializeMP3 フリーフォーマット(%d バイト目から)",
                             int(free));
            out.version = MpegVersion(data + free);
            out.freeFormat = true;
            return 1;
        }
    }
    const std::int64_t available = std::int64_t(end) - tag;
    if (h[0] != 0xFF) {
        CDebugLog::Trace("CACMStream::InitializeMP3 MP3チェックphase1に失敗(src[0]=0x%X)", h[0]);
        return 1;
    }
    if ((h[1] & 0xE0) != 0xE0 || MpegVersion(h) == 0) {
        CDebugLog::Trace("CACMStream::InitializeMP3 MP3チェックphase2に失敗(src[1]=0x%X)", h[1]);
        return 1;
    }
    const int layer = 4 - ((h[1] >> 1) & 3);
    if (layer == 4) {
        CDebugLog::Trace("CACMStream::InitializeMP3 MP3が無効なレイヤ");
        return 1;
    }
    if (AnyFrameBytes(h) == 0) {
        CDebugLog::Trace(
            "CACMStream::InitializeMP3 MP3のビットレートかサンプリングレートが無効(src[2]=0x%X)",
            h[2]);
        return 1;
    }
    out.version = MpegVersion(h);
    if (out.version != 1) {
        CDebugLog::Trace("CACMStream::InitializeMP3 MPEG-1でない(MPEG-%s, src[1]=0x%X)",
                         out.version == 2 ? "2" : "2.5", h[1]);
        return 1;
    }
    const int bitrate = Mp3Bitrate(layer, h[2] >> 4);
    const int rate = Mp3SampleRate((h[2] >> 2) & 3);
    if (available <= 4) {
        CDebugLog::Trace("CACMStream::InitializeMP3 データが無い(availSize=%d)", int(available));
        return 1;
    }
    out.tagSize = int(tag);
    out.availableSize = int(available);
    out.layer = layer;
    out.bitrate = bitrate;
    out.sampleRate = rate;
    out.channels = (h[3] >> 6) == 3 ? 1 : 2;
    out.blockSize = 144000 * bitrate / rate;
    return 0;
}

std::uint64_t CACMStream::Mp3Samples(const std::uint8_t* frames, std::uint32_t size,
                                     const SMp3Header& header, std::uint64_t* dropped,
                                     bool* infoIgnored) {
    const std::uint64_t perFrame = header.layer == 1 ? 384 : 1152;
    if (dropped) *dropped = 0;
    if (infoIgnored) *infoIgnored = false;
    if (!frames || size < 4) return 0;
    const std::uint32_t first = std::min(Mp3FrameBytes(frames), size);
    // The audio frames the scan finds (an information frame decodes to nothing): what the file
    // holds, against which a count the information frame gives is checked.
    const std::uint32_t xing = Mp3InfoTagAt(frames, size, header.layer, header.channels);
    std::uint64_t audio = Mp3FrameOffsets(frames, size).size();
    if (audio > 0 && xing != 0) --audio;
    if (xing != 0) {
        const std::uint32_t flags = Be32(frames + xing + 4);
        std::uint32_t at = xing + 8;
        if ((flags & 1) && at + 4 <= first) {
            const std::uint64_t count = Be32(frames + at);
            if (count != audio) {
                // A count the frames do not bear out (the decoder would end at it, or the
                // length would run past the sound): the frame is not fed to the decoder, and
                // every audio frame plays.
                if (infoIgnored) *infoIgnored = true;
                return audio * perFrame;
            }
            std::uint64_t samples = count * perFrame;
            at += 4;
            if (flags & 2) at += 4;   // bytes
            if (flags & 4) at += 100; // seek table
            if (flags & 8) at += 4;   // quality
            // The encoder's extension: its name, then at 21 the delay and padding in 12 bits
            // each, which the decoder drops.
            if (at + 24 <= first && frames[at] != 0) {
                const std::uint8_t* d = frames + at + 21;
                const std::uint64_t delay = unsigned(d[0]) << 4 | d[1] >> 4;
                const std::uint64_t padding = unsigned(d[1] & 15) << 8 | d[2];
                // libmpg123 starts the delay plus its own 529 samples late and ends the
                // padding less 529 early, no later than the frames end: at least 529 go.
                const std::uint64_t cut = delay + std::max<std::uint64_t>(padding, 529);
                if (samples > cut) {
                    samples -= cut;
                    // The decoder's own delay comes on top of the encoder's.
                    if (dropped) *dropped = delay + 529;
                }
            }
            return samples;
        }
    }
    // Without a frame count: the audio frames (a VBRI frame among them, which the decoder plays
    // as a silent one; its own count is not used).
    return audio * perFrame;
}

std::vector<std::uint32_t> CACMStream::Mp3FrameOffsets(const std::uint8_t* frames,
                                                       std::uint32_t size) {
    std::vector<std::uint32_t> offsets;
    if (!frames || size < 4) return offsets;
    std::uint32_t at = 0;
    while (at + 4 <= size) {
        const std::uint8_t* h = frames + at;
        // Of the same version, layer and rate as the first.
        const std::uint32_t bytes = SameKind(frames, h) ? Mp3FrameBytes(h) : 0;
        if (bytes != 0 && bytes > size - at) break; // a frame cut by the end
        if (bytes != 0) {
            // A copy of a header at a frame's end gives way to the frame it runs into.
            const std::uint64_t taken = TakenFrame(frames, size, at);
            if (taken == at) {
                offsets.push_back(at);
                at += bytes;
            } else {
                at = std::uint32_t(taken);
            }
            continue;
        }
        // A tag inside the stream, or junk: the frames go on after it.
        const std::int64_t tag = Id3v2Bytes(h, size - at);
        if (tag > 0 && tag <= std::int64_t(size - at)) {
            at += std::uint32_t(tag);
            continue;
        }
        const std::uint32_t next = FindMp3Sync(frames, size, at + 1, frames);
        if (next >= size) break;
        at = next;
    }
    return offsets;
}

int CACMStream::InitializeMP3(std::uint32_t offset, std::uint32_t size) {
    SMp3Header header;
    if (ParseMp3Header(m_file->GetMemory() + offset, size, header) != 0) {
        if (header.freeFormat)
            m_failure =
                "フリーフォーマット(ビットレートをヘッダに書かない)のMPEGオーディオは鳴らせない";
        else if (header.version == 2 || header.version == 25)
            m_failure = std::string("MPEG-") + (header.version == 2 ? "2" : "2.5") +
                        "オーディオは鳴らせない(鳴らせるのはMPEG-1だけ)";
        return 1;
    }
    // The record of an MPEG layer 3 source, as a fmt chunk would carry it.
    m_source = Platform::SCodecFormat{};
    m_source.tag = Platform::kCodecMp3;
    m_source.channels = std::uint16_t(header.channels);
    m_source.rate = std::uint32_t(header.sampleRate);
    m_source.avgBytes = std::uint32_t(header.bitrate) * 1000u / 8u;
    m_source.blockAlign = 1;
    m_source.bits = 0;
    Put16(m_source.extra, 1); // wID: MPEG
    Put16(m_source.extra, 2); // fdwFlags: padding off
    Put16(m_source.extra, 0);
    Put16(m_source.extra, unsigned(header.blockSize)); // nBlockSize
    Put16(m_source.extra, 1);                          // nFramesPerBlock
    Put16(m_source.extra, 1393);                       // nCodecDelay
    m_sourceBlockSize = header.blockSize;
    // The data starts with the first frame; the length is told by the frames, not by the
    // first frame's bitrate, which a variable-bitrate file does not keep.
    m_sourceSize = header.availableSize;
    m_sourceOffset = int(offset) + header.tagSize;
    std::uint64_t dropped = 0;
    bool infoIgnored = false;
    const std::uint64_t samples =
        Mp3Samples(m_file->GetMemory() + m_sourceOffset, std::uint32_t(m_sourceSize), header,
                   &dropped, &infoIgnored);
    m_mp3Delay = dropped;
    // After a seek the decoder does not drop the padding at the end: the stream stops there.
    if (dropped > 0) m_endBytes = samples * 2u * unsigned(header.channels);
    m_length =
        int(std::min<std::uint64_t>(samples * 1000u / unsigned(header.sampleRate), 0x7FFFFFFF));
    // Seeks go to the frame that holds the position, whatever the bitrate of each frame.
    const std::uint8_t* first = m_file->GetMemory() + m_sourceOffset;
    m_frameOffsets = Mp3FrameOffsets(first, std::uint32_t(m_sourceSize));
    if (infoIgnored && !m_frameOffsets.empty()) m_frameOffsets.erase(m_frameOffsets.begin());
    // The decoder is fed these frames only, run by run, never the junk or tags between them: so
    // it plays the frames a seek counts, and a header inside junk is not a frame to it.
    for (const std::uint32_t at : m_frameOffsets) {
        const std::uint32_t end = at + Mp3FrameBytes(first + at);
        if (!m_frameRuns.empty() && m_frameRuns.back().second == at)
            m_frameRuns.back().second = end;
        else
            m_frameRuns.emplace_back(at, end);
    }
    m_framePcm = (header.layer == 1 ? 384 : 1152) * header.channels * 2;
    if (!m_frameOffsets.empty()) {
        const std::uint32_t last = m_frameOffsets.back();
        if (std::uint64_t(last) + Mp3FrameBytes(first + last) + 4 <= std::uint64_t(m_sourceSize) &&
            m_failure.empty())
            m_failure = "MPEGフレームの後に読めないデータがある";
    }
    m_firstAudioFrame =
        !infoIgnored && !m_frameOffsets.empty() &&
                Mp3InfoTagAt(first, std::uint32_t(m_sourceSize), header.layer, header.channels) != 0
            ? 1
            : 0;
    m_sourcePosition = 0;
    m_pcmPosition = 0;
    return 0;
}

int CACMStream::Close() {
    m_file->Close();
    m_source = Platform::SCodecFormat{};
    m_pcm = WAVEFORMATEX{};
    m_codec.reset();
    m_sourceSize = m_sourceOffset = m_sourcePosition = 0;
    m_length = m_pcmPosition = 0;
    m_sourceBlockSize = m_destinationBlockSize = 0;
    m_frameOffsets.clear();
    m_frameRuns.clear();
    m_framePcm = m_firstAudioFrame = 0;
    m_mp3Delay = 0;
    m_factFrames = 0;
    m_formatTag = 0;
    m_endBytes = ~std::uint64_t(0);
    m_carry.clear();
    m_carryAt = m_carryEnd = 0;
    m_skip = 0;
    return 0;
}

int CACMStream::GetCurrentPos() {
    if (!m_codec || m_pcm.nAvgBytesPerSec == 0) return -1;
    return int(std::min<std::uint64_t>(
        PositionMs(std::uint32_t(m_pcmPosition), m_pcm.nAvgBytesPerSec, m_pcm.nBlockAlign,
                   m_endBytes),
        0x7FFFFFFF));
}

int CACMStream::SetCurrentPos(int ms) {
    const std::int64_t bytes = ms < 0 ? -1 : MSecToBytes(std::uint32_t(ms));
    if (bytes < 0) return 1;
    if (ms >= GetLength()) return 2;
    if (m_codec) {
        m_codec.reset();
        if (!OpenCodec()) {
            CDebugLog::Print("CACMStream::SetCurrentPos acmStreamOpen()に失敗");
            return 3;
        }
    }
    m_carryAt = m_carryEnd = 0;
    m_skip = 0;
    std::uint32_t source = 0;
    std::int64_t at = bytes;
    if (bytes == 0) {
        source = 0; // from the start, information frame and all
    } else if (m_framePcm > 0 && !m_frameOffsets.empty()) {
        // Sample-exact: the frame that holds the position (counted as the decoder does when it
        // does not see the information frame, with the samples it would have dropped), a few
        // frames before it to decode and drop, then the samples before the position.
        const std::uint64_t frameBytes = std::uint64_t(m_pcm.nBlockAlign);
        const std::uint64_t perFrame = std::uint64_t(m_framePcm) / frameBytes;
        const std::uint64_t raw = std::uint64_t(bytes) / frameBytes + m_mp3Delay;
        const std::uint64_t frame = raw / perFrame;
        // Decoding starts a multiple of 4 frames from the first audio frame, where libmpg123's
        // synthesis filter stands as in a decode from the start (it then rounds alike).
        const std::uint64_t start =
            frame > kMp3Preroll ? (frame - kMp3Preroll) & ~std::uint64_t(3) : 0;
        const std::uint64_t index = start + unsigned(m_firstAudioFrame);
        if (index < m_frameOffsets.size()) {
            source = m_frameOffsets[std::size_t(index)];
            m_skip = (raw - start * perFrame) * frameBytes;
        } else {
            source = std::uint32_t(m_sourceSize);
        }
        at = std::int64_t(std::uint64_t(bytes) / frameBytes * frameBytes);
    } else {
        // Sample-exact: the block that holds the position, then the samples before it dropped.
        const std::uint64_t frameBytes = std::max<std::uint64_t>(m_pcm.nBlockAlign, 1);
        const std::uint64_t frame = std::uint64_t(bytes) / frameBytes * frameBytes;
        std::uint32_t before = 0;
        if (!m_codec || frame > 0xFFFFFFFF ||
            !m_codec->Size(std::uint32_t(frame), source,
                           Platform::CAudioCodec::SIZE_FROM_DESTINATION) ||
            !m_codec->Size(source, before, Platform::CAudioCodec::SIZE_FROM_SOURCE) ||
            before > frame) {
            source = 0;
            before = 0;
        }
        m_skip = frame - before;
        at = std::int64_t(frame); // the stream's end counts from the frame
    }
    m_sourcePosition = int(std::min<std::uint32_t>(source, std::uint32_t(m_sourceSize)));
    m_pcmPosition = int(std::min<std::int64_t>(at, 0x7FFFFFFF));
    return 0;
}

DWORD CACMStream::Read(void* buffer, DWORD bytes) {
    if (!m_file->GetMemory() || !m_codec) return DWORD(-1);
    auto* out = static_cast<std::uint8_t*>(buffer);
    if (!out) return 0;
    bytes -= bytes % m_pcm.nBlockAlign;
    if (std::uint64_t(m_pcmPosition) >= m_endBytes) return 0;
    bytes = DWORD(std::min<std::uint64_t>(bytes, m_endBytes - std::uint64_t(m_pcmPosition)));
    DWORD done = 0;
    while (done < bytes) {
        if (m_carryAt < m_carryEnd) {
            const std::size_t n = std::min<std::size_t>(m_carryEnd - m_carryAt, bytes - done);
            std::memcpy(out + done, m_carry.data() + m_carryAt, n);
            m_carryAt += n;
            done += DWORD(n);
            continue;
        }
        if (m_sourcePosition >= m_sourceSize) break;
        // MPEG: the run of frames at or after the position, up to its end.
        std::uint32_t limit = std::uint32_t(m_sourceSize);
        if (!m_frameRuns.empty()) {
            const auto run = std::upper_bound(
                m_frameRuns.begin(), m_frameRuns.end(), std::uint32_t(m_sourcePosition),
                [](std::uint32_t at, const auto& r) { return at < r.second; });
            if (run == m_frameRuns.end()) {
                m_sourcePosition = m_sourceSize;
                break;
            }
            m_sourcePosition = int(std::max(run->first, std::uint32_t(m_sourcePosition)));
            limit = run->second;
        }
        // Straight into the caller's buffer while it has room for a whole block and nothing is
        // to be dropped; else a block into the carry buffer, handed out over the next reads.
        const bool direct =
            m_skip == 0 && std::uint64_t(bytes - done) >= std::uint64_t(m_destinationBlockSize);
        if (!direct && m_carry.size() < std::size_t(m_destinationBlockSize))
            m_carry.resize(std::size_t(m_destinationBlockSize));
        Platform::SCodecBuffers b;
        b.source = m_file->GetMemory() + m_sourceOffset + m_sourcePosition;
        b.sourceLength = limit - std::uint32_t(m_sourcePosition);
        b.destination = direct ? out + done : m_carry.data();
        b.destinationLength = direct ? bytes - done : std::uint32_t(m_carry.size());
        if (!m_codec->Convert(b)) {
            CDebugLog::Trace("CACMStream::Read acmStreamConvert()に失敗");
            m_failure = "デコードに失敗(データの" + std::to_string(m_sourcePosition) + "バイト目)";
            m_sourcePosition = m_sourceSize;
            break;
        }
        if (m_codec->SawDamage() && m_failure.empty()) m_failure = "壊れたブロックを飛ばした";
        const std::uint32_t used = std::min(b.sourceUsed, b.sourceLength);
        m_sourcePosition += int(used);
        if (b.destinationUsed == 0 && used == 0) {
            m_sourcePosition = m_sourceSize; // nothing more comes out of the rest
            break;
        }
        if (direct) {
            done += b.destinationUsed;
        } else {
            m_carryEnd = b.destinationUsed;
            m_carryAt = std::size_t(std::min<std::uint64_t>(m_skip, m_carryEnd));
            m_skip -= m_carryAt;
        }
    }
    m_pcmPosition = int(std::min<std::int64_t>(std::int64_t(m_pcmPosition) + done, 0x7FFFFFFF));
    return done;
}

} // namespace Tamberlo
