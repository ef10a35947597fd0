// Finds the format and the data of a PCM RIFF WAVE file by walking its chunks. Chunk sizes
// are clamped to the file, odd chunks skip their pad byte, and the data is cut to whole frames.
// The block size and byte rate are taken from the channels, depth and rate, not the file. A
// RIFF size of 0 or one past the end of the file means "to the end of the file", as streaming
// writers leave it. The extensible format record with the PCM sub-format is PCM.
#pragma once

#include "engine/sound/WaveFormat.h"

#include <cstddef>
#include <cstdint>

namespace Tamberlo {

// Where the walker reads from.
class IRiffSource {
public:
    virtual ~IRiffSource() = default;
    virtual std::uint64_t GetSize() = 0;
    // False when the bytes cannot all be read.
    virtual bool ReadAt(std::uint64_t offset, void* buffer, std::uint32_t bytes) = 0;
};

struct SRiffWave {
    WAVEFORMATEX format{}; // as the file has it when the walk answers NOT_PCM
    std::uint32_t dataOffset = 0;
    std::uint32_t dataSize = 0;
    bool dataCut = false; // the data chunk says more than the file (or its RIFF chunk) holds
    bool dataBeforeFormat = false; // NO_DATA: a data chunk came, but before the fmt chunk
};

// Where the fmt and data chunks of any RIFF WAVE file lie (sizes clamped to the file), and
// the sample count of its fact chunk when it has one of at least 4 bytes.
struct SRiffChunks {
    std::uint32_t formatOffset = 0;
    std::uint32_t formatSize = 0;
    std::uint32_t dataOffset = 0;
    std::uint32_t dataSize = 0;
    bool dataCut = false;
    bool dataBeforeFormat = false; // NO_DATA: a data chunk came, but before the fmt chunk
    bool hasFact = false;
    std::uint32_t factSamples = 0;
};

class CRiffWaveWalker {
public:
    enum { OK = 0, NOT_WAVE = 2, NO_FORMAT = 3, NOT_PCM = 4, NO_DATA = 5 };

    static int Walk(IRiffSource& source, SRiffWave& out);
    static int Walk(const void* data, std::size_t size, SRiffWave& out);
    // Finds the first fmt chunk and the data chunk after it, whatever the format:
    // OK, NOT_WAVE, NO_FORMAT or NO_DATA.
    static int FindChunks(const void* data, std::size_t size, SRiffChunks& out);
    // The format tag of a fmt chunk body: the sub-format's tag for the extensible record
    // (0xFFFE) when it carries one of the standard sub-format GUIDs, else its own.
    static std::uint16_t FormatTag(const std::uint8_t* body, std::uint32_t size);
};

} // namespace Tamberlo
