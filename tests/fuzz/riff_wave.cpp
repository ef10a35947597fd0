// The RIFF walker on arbitrary bytes: it must stay inside them, and what it accepts must be
// playable PCM whose data lies inside the file in whole frames.
#include "engine/sound/RiffWaveWalker.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Tamberlo::SRiffWave wave;
    if (Tamberlo::CRiffWaveWalker::Walk(data, size, wave) != Tamberlo::CRiffWaveWalker::OK)
        return 0;
    if (!Tamberlo::IsPlayablePcm(wave.format)) std::abort();
    if (std::uint64_t(wave.dataOffset) + wave.dataSize > size) std::abort();
    if (wave.dataSize % wave.format.nBlockAlign != 0) std::abort();
    return 0;
}
