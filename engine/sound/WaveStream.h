// A wave stream turns a sound file into PCM bytes: format, length and position in
// milliseconds, seeking and reading. CWaveStream reads PCM RIFF WAVE files, loose (through a
// file stream) or from an archive (from memory). Plug-in streams implement IWaveStream too.
#pragma once

#include "engine/base/RefPtr.h"
#include "engine/sound/WaveFormat.h"

#include <cstdint>
#include <string>

namespace Tamberlo {

class CFile;

class IWaveStream {
public:
    virtual ~IWaveStream() = default;
    // 0 when the file (the full path) can be read, else a failure code.
    virtual int Open(const char* fileName) = 0;
    virtual int Close() = 0;
    virtual int GetLength() = 0;
    virtual int SetCurrentPos(int ms) = 0;
    virtual int GetCurrentPos() = 0;
    // PCM bytes written to buffer; 0 at the end; more than asked (DWORD(-1)) on failure.
    virtual DWORD Read(void* buffer, DWORD bytes) = 0;
    // The format of what Read delivers; null while nothing is open.
    virtual const WAVEFORMATEX* GetFormat() = 0;
    // Why the last Open failed, or the damage an open stream found that it plays around (a
    // file that plays only in part); empty when there is none or the file is not of the
    // stream's kind.
    virtual const char* GetFailure() { return ""; }

    // -1 without a format or byte rate.
    std::int64_t BytesToMSec(std::uint64_t bytes) {
        const WAVEFORMATEX* f = GetFormat();
        if (!f || f->nAvgBytesPerSec == 0) return -1;
        return std::int64_t(bytes * 1000u / f->nAvgBytesPerSec);
    }
    std::int64_t MSecToBytes(std::uint32_t ms) {
        const WAVEFORMATEX* f = GetFormat();
        if (!f || f->nAvgBytesPerSec == 0) return -1;
        return std::int64_t(std::uint64_t(f->nAvgBytesPerSec) * ms / 1000u);
    }
};

class CWaveStream : public IWaveStream {
public:
    CWaveStream();
    ~CWaveStream() override;

    // As Load.
    int Open(const char* fileName) override { return Load(fileName); }
    // 0 open, 1 the file cannot be read, 2 not a PCM WAVE file (see Initialize).
    int Load(const char* fileName);
    int Close() override;
    int GetLength() override;
    // 0; 1 no format; 2 at or past the end. Positions are rounded down to whole frames.
    int SetCurrentPos(int ms) override;
    int GetCurrentPos() override;
    DWORD Read(void* buffer, DWORD bytes) override;
    const WAVEFORMATEX* GetFormat() override;
    const char* GetFailure() override { return m_failure.c_str(); }

    bool IsMemoryMode() const { return m_memoryMode; }
    DWORD GetDataOffset() const { return m_dataOffset; }
    DWORD GetDataSize() const { return m_dataSize; }

private:
    // Walks the RIFF chunks: 0 read, 2 not WAVE, 3 no fmt chunk, 4 not playable PCM,
    // 5 no data chunk.
    int Initialize();

    DTL::CRefPtr<CFile> m_file;
    bool m_memoryMode = false;
    WAVEFORMATEX m_format{};
    DWORD m_dataOffset = 0;
    DWORD m_dataSize = 0;
    DWORD m_readPosition = 0;
    bool m_open = false;
    std::string m_failure;
};

} // namespace Tamberlo
