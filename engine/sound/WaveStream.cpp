/*
 * Opens a PCM RIFF WAVE file, through a file stream when it opens directly or else into memory
 * through the search path. Initialize walks its chunks once to record the format, data offset and
 * size. The stream then serves reads and millisecond seeks within that data. m_readPosition counts
 * bytes from the data start; in stream mode the file pointer is kept at data offset plus that
 * position, so Read follows on without seeking. m_failure holds why Open failed, or the damage
 * found in a file that still opens.
 */
#include "engine/sound/WaveStream.h"

#include "engine/base/DebugLog.h"
#include "engine/base/File.h"
#include "engine/sound/RiffWaveWalker.h"

#include <cstring>
#include <string>

namespace Tamberlo {

namespace {

// The walker's view of a file open as a stream.
class CStreamSource : public IRiffSource {
public:
    // A size that cannot be found (a failed seek or tell, or a negative result) stays 0, so any
    // ReadAt of a nonzero count fails.
    explicit CStreamSource(std::FILE* stream) : m_stream(stream) {
        if (std::fseek(stream, 0, SEEK_END) == 0) {
            const long size = std::ftell(stream);
            m_size = size > 0 ? std::uint64_t(size) : 0;
        }
    }
    std::uint64_t GetSize() override { return m_size; }
    bool ReadAt(std::uint64_t offset, void* buffer, std::uint32_t bytes) override {
        // Written so the sum cannot overflow: offset 90 with 20 bytes in a 100-byte file gives 20
        // > 10 and fails.
        if (offset > m_size || bytes > m_size - offset) return false;
        return std::fseek(m_stream, long(offset), SEEK_SET) == 0 &&
               std::fread(buffer, 1, bytes, m_stream) == bytes;
    }

private:
    std::FILE* m_stream;
    std::uint64_t m_size = 0;
};

// What a PCM format has that the mixer does not play.
std::string UnplayablePcm(const WAVEFORMATEX& f) {
    std::string parts;
    auto add = [&](const std::string& part) { parts += (parts.empty() ? "" : "、") + part; };
    if (f.wBitsPerSample != 8 && f.wBitsPerSample != 16)
        add(std::to_string(f.wBitsPerSample) + "ビット(8か16ビットだけ)");
    if (f.nChannels != 1 && f.nChannels != 2)
        add(std::to_string(f.nChannels) + "チャンネル(1か2チャンネルだけ)");
    if (f.nSamplesPerSec < 100 || f.nSamplesPerSec > 200000)
        add(std::to_string(f.nSamplesPerSec) + "Hz(100から200000Hzだけ)");
    // Every unplayable part is joined; a format that fails none of the three checks is called
    // abnormal.
    return "鳴らせないPCM: " + (parts.empty() ? std::string("形式が異常") : parts);
}

} // namespace

CWaveStream::CWaveStream() : m_file(new CFile) {}

CWaveStream::~CWaveStream() {
    Close();
}

int CWaveStream::Load(const char* fileName) {
    Close();
    const std::string name = fileName ? fileName : "";
    if (m_file->Open(name, "rb") != 0) {
        m_memoryMode = true;
        if (m_file->ReadWithSearchPath(name) != 0) {
            m_memoryMode = false;
            CDebugLog::Trace("CWaveStream::Load %sのファイル読み込み時のエラー", name.c_str());
            m_failure = "ファイルが読めない";
            return 1;
        }
    }
    if (Initialize() != 0) {
        // Close clears m_failure, so the reason is saved across it and put back for GetFailure.
        const std::string why = m_failure;
        Close();
        m_failure = why;
        return 2;
    }
    m_open = true;
    SetCurrentPos(0);
    return 0;
}

int CWaveStream::Initialize() {
    SRiffWave wave;
    int r;
    if (m_memoryMode) {
        r = CRiffWaveWalker::Walk(m_file->GetMemory(), m_file->GetSize(), wave);
    } else if (m_file->GetStream()) {
        CStreamSource source(m_file->GetStream());
        r = CRiffWaveWalker::Walk(source, wave);
    } else {
        CDebugLog::Trace("CWaveStream::Initialize mmioOpenに失敗");
        m_failure = "ファイルが読めない";
        return 1;
    }
    switch (r) {
    case CRiffWaveWalker::OK:
        break;
    // m_failure stays empty: the file is not of this stream's kind.
    case CRiffWaveWalker::NOT_WAVE:
        CDebugLog::Trace("CWaveStream::Initialize Waveファイルでない");
        return r;
    case CRiffWaveWalker::NO_FORMAT:
        CDebugLog::Trace("CWaveStream::Initialize fmtチャンクが指定できない");
        m_failure = "fmtチャンクが無いか16バイトに足りない";
        return r;
    case CRiffWaveWalker::NOT_PCM:
        CDebugLog::Trace("CWaveStream::Initialize WAVE_FORMAT_PCMじゃない");
        // PCM of a kind the mixer does not play: say which part (other tags are left to the
        // decoders of compressed data).
        if (wave.format.wFormatTag == WAVE_FORMAT_PCM) m_failure = UnplayablePcm(wave.format);
        return r;
    default:
        CDebugLog::Trace("CWaveStream::Initialize データチャンクに行けない");
        m_failure =
            wave.dataBeforeFormat ? "dataチャンクがfmtチャンクより前にある" : "dataチャンクが無い";
        return r;
    }
    // A cut data chunk still opens; this message is the damage GetFailure reports for a file that
    // plays in part.
    if (wave.dataCut)
        m_failure = "dataチャンクがファイルかRIFFチャンクの終わりで切れている(" +
                    std::to_string(wave.dataSize) + "バイトまで鳴らす)";
    m_format = wave.format;
    m_dataOffset = wave.dataOffset;
    m_dataSize = wave.dataSize;
    m_readPosition = 0;
    return 0;
}

int CWaveStream::Close() {
    m_file->Close();
    m_failure.clear();
    m_memoryMode = false;
    m_open = false;
    m_format = WAVEFORMATEX{};
    m_dataOffset = m_dataSize = m_readPosition = 0;
    return 0;
}

int CWaveStream::GetLength() {
    return int(BytesToMSec(m_dataSize));
}

int CWaveStream::GetCurrentPos() {
    const WAVEFORMATEX* f = GetFormat();
    if (!f || f->nAvgBytesPerSec == 0) return -1;
    return int(PositionMs(m_readPosition, f->nAvgBytesPerSec, f->nBlockAlign, m_dataSize));
}

int CWaveStream::SetCurrentPos(int ms) {
    if (ms < 0) return 1;
    const std::int64_t bytes = MSecToBytes(std::uint32_t(ms));
    // -1 from MSecToBytes means no format or byte rate.
    if (bytes < 0) return 1;
    // Position 0 is always allowed, even for a stream with no data.
    if (ms > 0 && ms >= GetLength()) return 2;
    DWORD at = DWORD(bytes);
    // Rounds down to a whole frame: with 4-byte frames, 1001 bytes becomes 1000.
    at -= at % m_format.nBlockAlign;
    if (at > m_dataSize) at = m_dataSize;
    m_readPosition = at;
    if (!m_memoryMode && m_file->GetStream())
        std::fseek(m_file->GetStream(), long(m_dataOffset) + long(at), SEEK_SET);
    return 0;
}

DWORD CWaveStream::Read(void* buffer, DWORD bytes) {
    if (!m_open || !buffer) return 0;
    // Reads stop at the data chunk's end, so trailing chunks are never returned; 0 at the end.
    const DWORD left = m_dataSize - m_readPosition;
    if (bytes > left) bytes = left;
    if (bytes == 0) return 0;
    DWORD got;
    if (m_memoryMode) {
        std::memcpy(buffer, m_file->GetMemory() + m_dataOffset + m_readPosition, bytes);
        got = bytes;
    } else {
        // A short fread advances the position only by what came.
        got = DWORD(std::fread(buffer, 1, bytes, m_file->GetStream()));
    }
    m_readPosition += got;
    return got;
}

const WAVEFORMATEX* CWaveStream::GetFormat() {
    return m_open ? &m_format : nullptr;
}

} // namespace Tamberlo
