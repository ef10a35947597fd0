#include "engine/sound/ACMStream.h"

#include "engine/base/DebugLog.h"
#include "engine/base/File.h"
#include "engine/sound/RiffWaveWalker.h"

#include <algorithm>
#include <cstring>

namespace Tamberlo {

namespace {

constexpr int kBitrates[3][16] = {
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0}};
constexpr int kSampleRates[4] = {44100, 48000, 32000, 0};

std::uint32_t Be32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 |
           std::uint32_t(p[3]);
}

// Bytes of the MPEG-1 frame whose header is h, 0 when it names no bitrate or rate.
std::uint32_t Mp3FrameBytes(const std::uint8_t* h) {
    const int layer = 4 - ((h[1] >> 1) & 3);
    const int bitrate = CACMStream::Mp3Bitrate(layer, h[2] >> 4);
    const int rate = CACMStream::Mp3SampleRate((h[2] >> 2) & 3);
    if (layer < 1 || layer > 3 || bitrate == 0 || rate == 0) return 0;
    const std::uint32_t pad = (h[2] >> 1) & 1;
    if (layer == 1) return (12000u * unsigned(bitrate) / unsigned(rate) + pad) * 4u;
    return 144000u * unsigned(bitrate) / unsigned(rate) + pad;
}

// Where the "Xing" or "Info" tag of a layer-3 information frame stands in the first frame (after
// the header, the CRC and the side information), 0 when the first frame is no such frame.
std::uint32_t Mp3InfoTagAt(const std::uint8_t* frames, std::uint32_t size, int layer,
                           int channels) {
    if (layer != 3 || size < 4) return 0;
    const std::uint32_t first = std::min(Mp3FrameBytes(frames), size);
    const std::uint32_t at = 4u + ((frames[1] & 1) ? 0u : 2u) + (channels == 1 ? 17u : 32u);
    if (at + 8 > first) return 0;
    return std::memcmp(frames + at, "Xing", 4) == 0 || std::memcmp(frames + at, "Info", 4) == 0 ? at
                                                                                                : 0;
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
    const std::string name = fileName ? fileName : "";
    const int read = m_file->ReadWithSearchPath(name);
    if (read != 0) {
        CDebugLog::Print("CACMStream::Open ファイル読み込みに失敗(ret=%d) - %s", read,
                         name.c_str());
        return 1;
    }
    int r = InitializeNormal();
    if (r == 2) r = InitializeMP3();
    if (r != 0) {
        CDebugLog::Print("CACMStream::Open オープンに失敗(ret=%d) - %s", r, name.c_str());
        Close();
        return 2;
    }
    Platform::SCodecFormat pcm;
    if (!Platform::CAudioCodec::Suggest(m_source, pcm)) {
        CDebugLog::Print("CACMStream::Open acmFormatSuggest()に失敗");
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
        CDebugLog::Print("CACMStream::Open acmStreamOpen()に失敗");
        Close();
        return 4;
    }
    std::uint32_t destination = 0;
    if (!m_codec->Size(std::uint32_t(m_sourceBlockSize), destination,
                       Platform::CAudioCodec::SIZE_FROM_SOURCE) ||
        destination == 0 || destination > 0x7FFFFFFFu) {
        CDebugLog::Print("CACMStream::Open acmStreamSize()に失敗");
        Close();
        return 5;
    }
    m_destinationBlockSize = int(destination);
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
        CDebugLog::Print("CACMStream::InitializeNormal mmioOpenに失敗");
        return 1;
    }
    SRiffChunks chunks;
    const int found = CRiffWaveWalker::FindChunks(data, size, chunks);
    switch (found) {
    case CRiffWaveWalker::NOT_WAVE:
        CDebugLog::Trace("CACMStream::InitializeNormal Waveファイルでない");
        return 2;
    case CRiffWaveWalker::NO_FORMAT:
        CDebugLog::Print("CACMStream::InitializeNormal fmtチャンクが指定できない");
        return 3;
    default:
        break;
    }
    // The record is copied out of the file; its extra bytes are only those inside the chunk.
    if (!Platform::SCodecFormat::Parse(data + chunks.formatOffset, chunks.formatSize, m_source)) {
        CDebugLog::Print("CACMStream::InitializeNormal fmtチャンクが指定できない");
        return 3;
    }
    if (m_source.tag == Platform::kCodecPcm) {
        CDebugLog::Print("CACMStream::InitializeNormal ACMを使うまでもない");
        return 4;
    }
    if (found != CRiffWaveWalker::OK) {
        CDebugLog::Print("CACMStream::InitializeNormal データチャンクに行けない");
        return 4;
    }
    if (m_source.avgBytes == 0 || m_source.blockAlign == 0 || chunks.dataSize > 0x7FFFFFFFu) {
        CDebugLog::Print(
            "CACMStream::InitializeNormal 形式が異常(nAvgBytesPerSec=%u, nBlockAlign=%u)",
            unsigned(m_source.avgBytes), unsigned(m_source.blockAlign));
        return 5;
    }
    m_sourceSize = int(chunks.dataSize);
    m_sourceOffset = int(chunks.dataOffset);
    m_sourceBlockSize = m_source.blockAlign;
    const std::uint64_t length = std::uint64_t(m_sourceSize) * 1000u / m_source.avgBytes;
    m_length = int(std::min<std::uint64_t>(length, 0x7FFFFFFF));
    m_sourcePosition = 0;
    m_pcmPosition = 0;
    return 0;
}

int CACMStream::ParseMp3Header(const std::uint8_t* data, std::uint32_t size, SMp3Header& out) {
    out = SMp3Header{};
    if (!data || size <= 128 || size > 0x7FFFFFFFu) {
        CDebugLog::Print("CACMStream::InitializeMP3 ファイルサイズが異常(dwFileSize=%d)",
                         int(size));
        return 1;
    }
    std::int64_t tag = 0;
    if (std::memcmp(data, "ID3", 3) == 0) {
        if (size < 10) return 1;
        tag = ((std::int64_t(data[6]) * 128 + data[7]) * 128 + data[8]) * 128 + data[9];
        tag += data[3] >= 4 && (data[5] & 0x10) ? 20 : 10;
        if (std::int64_t(size) <= tag + 128) {
            CDebugLog::Print(
                "CACMStream::InitializeMP3 ID3ヘッダ長が異常(availSize=%d, dwID3Size=%d)",
                int(size), int(tag));
            return 1;
        }
    }
    std::int64_t available = std::int64_t(size) - tag;
    const std::uint8_t* h = data + tag;
    if (h[0] != 0xFF) {
        CDebugLog::Print("CACMStream::InitializeMP3 MP3チェックphase1に失敗(src[0]=0x%X)", h[0]);
        return 1;
    }
    if ((h[1] & 0xF8) != 0xF8) {
        CDebugLog::Print("CACMStream::InitializeMP3 MP3チェックphase2に失敗(src[1]=0x%X)", h[1]);
        return 1;
    }
    const int layer = 4 - ((h[1] >> 1) & 3);
    if (layer == 4) {
        CDebugLog::Print("CACMStream::InitializeMP3 MP3が無効なレイヤ");
        return 1;
    }
    const int bitrate = Mp3Bitrate(layer, h[2] >> 4);
    const int rate = Mp3SampleRate((h[2] >> 2) & 3);
    if (bitrate == 0 || rate == 0) {
        CDebugLog::Print(
            "CACMStream::InitializeMP3 MP3のビットレートかサンプリングレートが無効(src[2]=0x%X)",
            h[2]);
        return 1;
    }
    if (std::memcmp(data + size - 128, "TAG", 3) == 0) available -= 128;
    if (available <= 4) {
        CDebugLog::Print("CACMStream::InitializeMP3 データが無い(availSize=%d)", int(available));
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
                                     const SMp3Header& header) {
    const std::uint64_t perFrame = header.layer == 1 ? 384 : 1152;
    if (!frames || size < 4) return 0;
    const std::uint32_t first = std::min(Mp3FrameBytes(frames), size);
    if (header.layer == 3) {
        if (const std::uint32_t xing = Mp3InfoTagAt(frames, size, header.layer, header.channels)) {
            const std::uint32_t flags = Be32(frames + xing + 4);
            std::uint32_t at = xing + 8;
            if ((flags & 1) && at + 4 <= first) {
                std::uint64_t samples = Be32(frames + at) * perFrame;
                at += 4;
                if (flags & 2) at += 4;   // bytes
                if (flags & 4) at += 100; // seek table
                if (flags & 8) at += 4;   // quality
                // The encoder's extension: its name, then at 21 the delay and padding in
                // 12 bits each, which the decoder drops.
                if (at + 24 <= first && frames[at] != 0) {
                    const std::uint8_t* d = frames + at + 21;
                    const std::uint64_t delay = unsigned(d[0]) << 4 | d[1] >> 4;
                    const std::uint64_t padding = unsigned(d[1] & 15) << 8 | d[2];
                    if (samples > delay + padding) samples -= delay + padding;
                }
                if (samples > 0) return samples;
            }
        }
        if (36 + 18 <= first && std::memcmp(frames + 36, "VBRI", 4) == 0 &&
            Be32(frames + 36 + 14) > 0)
            return Be32(frames + 36 + 14) * perFrame;
    }
    // Without a frame count (or with 0): the whole frames that follow one another.
    return Mp3FrameOffsets(frames, size).size() * perFrame;
}

std::vector<std::uint32_t> CACMStream::Mp3FrameOffsets(const std::uint8_t* frames,
                                                       std::uint32_t size) {
    std::vector<std::uint32_t> offsets;
    if (!frames) return offsets;
    std::uint32_t at = 0;
    while (at + 4 <= size) {
        const std::uint8_t* h = frames + at;
        // Of the same version, layer and rate as the first.
        if (h[0] != 0xFF || (h[1] & 0xFE) != (frames[1] & 0xFE) ||
            (h[2] & 0x0C) != (frames[2] & 0x0C))
            break;
        const std::uint32_t bytes = Mp3FrameBytes(h);
        if (bytes == 0 || bytes > size - at) break;
        offsets.push_back(at);
        at += bytes;
    }
    return offsets;
}

int CACMStream::InitializeMP3() {
    SMp3Header header;
    if (ParseMp3Header(m_file->GetMemory(), m_file->GetSize(), header) != 0) return 1;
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
    m_sourceOffset = header.tagSize;
    const std::uint64_t samples =
        Mp3Samples(m_file->GetMemory() + m_sourceOffset, std::uint32_t(m_sourceSize), header);
    m_length =
        int(std::min<std::uint64_t>(samples * 1000u / unsigned(header.sampleRate), 0x7FFFFFFF));
    // Seeks go to the frame that holds the position, whatever the bitrate of each frame.
    const std::uint8_t* first = m_file->GetMemory() + m_sourceOffset;
    m_frameOffsets = Mp3FrameOffsets(first, std::uint32_t(m_sourceSize));
    m_framePcm = (header.layer == 1 ? 384 : 1152) * header.channels * 2;
    m_firstAudioFrame = !m_frameOffsets.empty() && Mp3InfoTagAt(first, std::uint32_t(m_sourceSize),
                                                                header.layer, header.channels) != 0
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
    m_framePcm = m_firstAudioFrame = 0;
    return 0;
}

int CACMStream::GetCurrentPos() {
    return int(BytesToMSec(std::uint32_t(m_pcmPosition)));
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
    std::uint32_t source = 0;
    if (bytes == 0) {
        source = 0; // from the start, information frame and all
    } else if (m_framePcm > 0 && !m_frameOffsets.empty()) {
        const std::uint64_t frame =
            std::uint64_t(bytes) / unsigned(m_framePcm) + unsigned(m_firstAudioFrame);
        source = frame < m_frameOffsets.size() ? m_frameOffsets[std::size_t(frame)]
                                               : std::uint32_t(m_sourceSize);
    } else if (!m_codec || bytes > 0xFFFFFFFF ||
               !m_codec->Size(std::uint32_t(bytes), source,
                              Platform::CAudioCodec::SIZE_FROM_DESTINATION)) {
        source = 0;
    }
    m_sourcePosition = int(std::min<std::uint32_t>(source, std::uint32_t(m_sourceSize)));
    m_pcmPosition = int(std::min<std::int64_t>(bytes, 0x7FFFFFFF));
    return 0;
}

DWORD CACMStream::Read(void* buffer, DWORD bytes) {
    if (!m_file->GetMemory() || !m_codec) return DWORD(-1);
    if (m_sourcePosition >= m_sourceSize) return 0;
    Platform::SCodecBuffers b;
    b.source = m_file->GetMemory() + m_sourceOffset + m_sourcePosition;
    b.sourceLength = std::uint32_t(m_sourceSize - m_sourcePosition);
    b.destination = static_cast<std::uint8_t*>(buffer);
    b.destinationLength = bytes;
    if (!m_codec->Convert(b)) {
        CDebugLog::Print("CACMStream::Read acmStreamConvert()に失敗");
        return 0;
    }
    if (b.destinationUsed > 0)
        m_sourcePosition += int(std::min(b.sourceUsed, b.sourceLength));
    else if (b.sourceUsed >= b.sourceLength)
        m_sourcePosition = m_sourceSize; // nothing more comes out of the rest
    m_pcmPosition =
        int(std::min<std::int64_t>(std::int64_t(m_pcmPosition) + b.destinationUsed, 0x7FFFFFFF));
    return b.destinationUsed;
}

} // namespace Tamberlo
