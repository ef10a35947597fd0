/*
 * Finds the format and data chunks of a RIFF WAVE image, in memory or behind an IRiffSource.
 * ForEachChunk walks the chunk headers and hands each chunk's id, offset, size and cut flag to a
 * lambda that stops the walk by returning false. Walk decodes the first fmt chunk into a
 * WAVEFORMATEX, while FindChunks only records where fmt, fact and data lie; both answer OK only
 * when a data chunk follows a format chunk.
 */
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
        // Two comparisons, so offset + bytes is never formed and can't wrap.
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

namespace {

// Calls visit (id, body offset, body size, cut) for each chunk of a RIFF WAVE source until it
// answers false; NOT_WAVE when the source is not one, else OK. The RIFF chunk ends where it
// says or where the file does, whichever is first (at the file's end when it says 0); offsets stay
// below 4 GiB, and chunk sizes are clamped to that end.
template <class Visit> int ForEachChunk(IRiffSource& source, Visit visit) {
    std::uint8_t head[12];
    if (!source.ReadAt(0, head, 12) || std::memcmp(head, "RIFF", 4) != 0 ||
        std::memcmp(head + 8, "WAVE", 4) != 0)
        return CRiffWaveWalker::NOT_WAVE;
    const std::uint32_t riffSize = Le32(head + 4);
    // Example: riffSize 1000 in a 500-byte file ends at 500; riffSize 0 uses the file's size.
    std::uint64_t end = std::uint64_t(riffSize) + 8;
    if (riffSize == 0 || end > source.GetSize()) end = source.GetSize();
    // Keeps every offset and size inside 32 bits for the uint32_t casts below.
    if (end > 0xFFFFFFFFu) end = 0xFFFFFFFFu;
    std::uint64_t pos = 12;
    while (pos + 8 <= end) {
        std::uint8_t chunk[8];
        if (!source.ReadAt(pos, chunk, 8)) break;
        const std::uint64_t body = pos + 8;
        std::uint64_t size = Le32(chunk + 4);
        // Past the end: cut there (0xFFFFFFFF is what streaming writers leave, not damage).
        const bool cut = size > end - body && size != 0xFFFFFFFFu;
        if (size > end - body) size = end - body;
        if (!visit(chunk, std::uint32_t(body), std::uint32_t(size), cut)) break;
        // Odd bodies are followed by a pad byte: a 7-byte body puts the next header 8 bytes on. A
        // body cut at end moves pos to or past it, which ends the loop.
        pos = body + size + (size & 1);
    }
    return CRiffWaveWalker::OK;
}

} // namespace

int CRiffWaveWalker::Walk(IRiffSource& source, SRiffWave& out) {
    bool haveFormat = false;
    int result = NO_FORMAT;
    WAVEFORMATEX format{};
    const int r = ForEachChunk(
        source, [&](const std::uint8_t* id, std::uint32_t body, std::uint32_t size, bool cut) {
            if (std::memcmp(id, "fmt ", 4) == 0 && !haveFormat) {
                std::uint8_t f[40];
                // Up to 40 bytes, enough for the extensible layout FormatTag reads; under 16 stops
                // the walk with NO_FORMAT.
                const std::uint32_t have = size < 40 ? size : 40;
                if (size < 16 || !source.ReadAt(body, f, have)) return false;
                format.wFormatTag = CRiffWaveWalker::FormatTag(f, have);
                format.nChannels = Le16(f + 2);
                format.nSamplesPerSec = Le32(f + 4);
                format.nAvgBytesPerSec = Le32(f + 8);
                format.nBlockAlign = Le16(f + 12);
                format.wBitsPerSample = Le16(f + 14);
                format.cbSize = 0;
                if (!NormalizePcm(format)) {
                    // The rejected format is still handed back, so the caller can see what was
                    // found.
                    out.format = format;
                    result = NOT_PCM;
                    return false;
                }
                haveFormat = true;
                result = NO_DATA;
            } else if (std::memcmp(id, "data", 4) == 0 && !haveFormat) {
                // Data ahead of the format is flagged and skipped; the walk goes on looking for a
                // format and a later data chunk.
                out.dataBeforeFormat = true;
            } else if (std::memcmp(id, "data", 4) == 0) {
                out.format = format;
                out.dataOffset = body;
                // Rounded down to whole blocks: 1003 bytes at a block of 4 keep 1000.
                out.dataSize = size - size % format.nBlockAlign;
                out.dataCut = cut;
                result = OK;
                return false;
            }
            return true;
        });
    // NOT_WAVE from the walk wins; otherwise NO_FORMAT, NO_DATA, NOT_PCM or OK by how far the
    // chunks got.
    return r != OK ? r : result;
}

std::uint16_t CRiffWaveWalker::FormatTag(const std::uint8_t* body, std::uint32_t size) {
    static const std::uint8_t kGuidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                               0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    const std::uint16_t tag = Le16(body);
    // cbSize (22 or more), valid bits, channel mask, then the sub-format GUID.
    if (tag != 0xFFFE || size < 40 || Le16(body + 16) < 22) return tag;
    if (std::memcmp(body + 26, kGuidTail, sizeof kGuidTail) != 0) return tag;
    // Taken from the first two bytes of the sub-format GUID at offset 24, once its remaining 14
    // bytes match kGuidTail.
    return Le16(body + 24);
}

int CRiffWaveWalker::FindChunks(const void* data, std::size_t size, SRiffChunks& out) {
    CMemorySource source(data, size);
    int result = NO_FORMAT;
    const int r = ForEachChunk(
        source, [&](const std::uint8_t* id, std::uint32_t body, std::uint32_t bodySize, bool cut) {
            if (std::memcmp(id, "fmt ", 4) == 0 && result == NO_FORMAT) {
                out.formatOffset = body;
                out.formatSize = bodySize;
                result = NO_DATA;
            } else if (std::memcmp(id, "fact", 4) == 0 && bodySize >= 4 && !out.hasFact) {
                out.hasFact = true;
                out.factSamples = Le32(static_cast<const std::uint8_t*>(data) + body);
            } else if (std::memcmp(id, "data", 4) == 0 && result == NO_FORMAT) {
                out.dataBeforeFormat = true;
            } else if (std::memcmp(id, "data", 4) == 0 && result == NO_DATA) {
                out.dataOffset = body;
                // Unlike Walk, the data size is not rounded to blocks, since no format is decoded
                // here.
                out.dataSize = bodySize;
                out.dataCut = cut;
                result = OK;
                return false;
            }
            return true;
        });
    return r != OK ? r : result;
}

} // namespace Tamberlo
