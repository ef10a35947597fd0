#include "engine/sound/RiffWaveWalker.h"

#include <cstring>

namespace Tamberlo {

namespace {

std::uint32_t Le32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

std::uint16_t Le16(const std::uint8_t* p) {
    return std::uint16_t(p[0] | p[1] << 8);
}

class CMemorySource : public IRiffSource {
public:
    CMemorySource(const void* data, std::size_t size)
        : m_data(static_cast<const std::uint8_t*>(data)), m_size(data ? size : 0) {}
    std::uint64_t GetSize() override { return m_size; }
    bool ReadAt(std::uint64_t offset, void* buffer, std::uint32_t bytes) override {
        if (offset > m_size || bytes > m_size - offset) return false;
        std::memcpy(buffer, m_data + offset, bytes);
        return true;
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
};

} // namespace

int CRiffWaveWalker::Walk(const void* data, std::size_t size, SRiffWave& out) {
    CMemorySource source(data, size);
    return Walk(source, out);
}

int CRiffWaveWalker::Walk(IRiffSource& source, SRiffWave& out) {
    std::uint8_t head[12];
    if (!source.ReadAt(0, head, 12) || std::memcmp(head, "RIFF", 4) != 0 ||
        std::memcmp(head + 8, "WAVE", 4) != 0)
        return NOT_WAVE;
    // The RIFF chunk ends where it says or where the file does, whichever is first; offsets
    // stay below 4 GiB.
    std::uint64_t end = std::uint64_t(Le32(head + 4)) + 8;
    if (end > source.GetSize()) end = source.GetSize();
    if (end > 0xFFFFFFFFu) end = 0xFFFFFFFFu;

    bool haveFormat = false;
    WAVEFORMATEX format{};
    std::uint64_t pos = 12;
    while (pos + 8 <= end) {
        std::uint8_t chunk[8];
        if (!source.ReadAt(pos, chunk, 8)) break;
        const std::uint64_t body = pos + 8;
        std::uint64_t size = Le32(chunk + 4);
        if (size > end - body) size = end - body;
        if (std::memcmp(chunk, "fmt ", 4) == 0 && !haveFormat) {
            std::uint8_t f[16];
            if (size < 16 || !source.ReadAt(body, f, 16)) return NO_FORMAT;
            format.wFormatTag = Le16(f);
            format.nChannels = Le16(f + 2);
            format.nSamplesPerSec = Le32(f + 4);
            format.nAvgBytesPerSec = Le32(f + 8);
            format.nBlockAlign = Le16(f + 12);
            format.wBitsPerSample = Le16(f + 14);
            format.cbSize = 0;
            if (!IsPlayablePcm(format)) return NOT_PCM;
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0 && haveFormat) {
            out.format = format;
            out.dataOffset = std::uint32_t(body);
            out.dataSize = std::uint32_t(size - size % format.nBlockAlign);
            return OK;
        }
        pos = body + size + (size & 1);
    }
    return haveFormat ? NO_DATA : NO_FORMAT;
}

} // namespace Tamberlo
