// The MPEG audio header reader on arbitrary bytes: what it accepts must describe a frame and
// data that lie inside the file, whose frames and information frame are then counted.
#include "engine/base/DebugLog.h"
#include "engine/sound/ACMStream.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        Tamberlo::CDebugLog::GetInstance().SetSink(
            Tamberlo::DTL::CRefPtr<Tamberlo::ILogSink>(new Tamberlo::CNullLogSink));
        return true;
    }();
    (void)quiet;
    Tamberlo::SMp3Header h;
    if (Tamberlo::CACMStream::ParseMp3Header(data, std::uint32_t(size), h) != 0) return 0;
    if (h.bitrate <= 0 || h.sampleRate <= 0 || h.blockSize <= 0) std::abort();
    if (h.tagSize < 0 || h.availableSize <= 4) std::abort();
    if (std::uint64_t(h.tagSize) + std::uint64_t(h.availableSize) > size) std::abort();
    // An information frame may claim up to 2^32 frames; never more.
    if (Tamberlo::CACMStream::Mp3Samples(data + h.tagSize, std::uint32_t(h.availableSize), h) >
        std::uint64_t(0xFFFFFFFFu) * 1152u)
        std::abort();
    return 0;
}
