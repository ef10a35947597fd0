// Compressed WAVE files of arbitrary bytes through the chunk finder and the ADPCM codecs: reads
// stay inside the file and the destination, and what comes out is whole frames.
#include "engine/sound/RiffWaveWalker.h"
#include "platform/AudioCodec.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Tamberlo::SRiffChunks chunks;
    if (Tamberlo::CRiffWaveWalker::FindChunks(data, size, chunks) != Tamberlo::CRiffWaveWalker::OK)
        return 0;
    if (std::uint64_t(chunks.formatOffset) + chunks.formatSize > size ||
        std::uint64_t(chunks.dataOffset) + chunks.dataSize > size)
        std::abort();
    Platform::SCodecFormat source, pcm;
    if (!Platform::SCodecFormat::Parse(data + chunks.formatOffset, chunks.formatSize, source))
        return 0;
    if (source.tag == Platform::kCodecMp3) return 0; // the MPEG codec has its own target
    if (!Platform::CAudioCodec::Suggest(source, pcm)) return 0;
    auto codec = Platform::CAudioCodec::Open(source, pcm);
    if (!codec) return 0;
    std::vector<std::uint8_t> out(65536);
    Platform::SCodecBuffers b;
    std::uint32_t at = 0;
    while (at < chunks.dataSize) {
        b.source = data + chunks.dataOffset + at;
        b.sourceLength = chunks.dataSize - at;
        b.destination = out.data();
        b.destinationLength = std::uint32_t(out.size());
        if (!codec->Convert(b)) break;
        if (b.sourceUsed > b.sourceLength || b.destinationUsed > b.destinationLength) std::abort();
        if (b.destinationUsed % pcm.blockAlign != 0) std::abort();
        if (b.sourceUsed == 0) break;
        at += b.sourceUsed;
    }
    return 0;
}
