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
    m_sourceSize = header.availableSize - 4;
    m_sourceOffset = header.tagSize + 4;
    m_length = int(std::uint64_t(unsigned(m_sourceSize)) * 8u / unsigned(header.bitrate));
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
    if (!m_codec || bytes > 0xFFFFFFFF ||
        !m_codec->Size(std::uint32_t(bytes), source, Platform::CAudioCodec::SIZE_FROM_DESTINATION))
        source = 0;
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
