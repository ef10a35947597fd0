// The PCM format record that streams deliver and buffers are made with (18 bytes, packed).
#pragma once

#include "platform/WinTypes.h"

#include <cstdint>

namespace Tamberlo {

inline constexpr WORD WAVE_FORMAT_PCM = 1;

#pragma pack(push, 1)
struct WAVEFORMATEX {
    WORD wFormatTag;
    WORD nChannels;
    DWORD nSamplesPerSec;
    DWORD nAvgBytesPerSec;
    WORD nBlockAlign;
    WORD wBitsPerSample;
    WORD cbSize;
};
#pragma pack(pop)
static_assert(sizeof(WAVEFORMATEX) == 18);

// A PCM format the mixer plays: 8 or 16 bits, 1 or 2 channels, 100 to 200000 Hz, with the
// block size and byte rate that follow from them.
inline bool IsPlayablePcm(const WAVEFORMATEX& f) {
    return f.wFormatTag == WAVE_FORMAT_PCM && (f.wBitsPerSample == 8 || f.wBitsPerSample == 16) &&
           (f.nChannels == 1 || f.nChannels == 2) && f.nSamplesPerSec >= 100 &&
           f.nSamplesPerSec <= 200000 && f.nBlockAlign == f.nChannels * f.wBitsPerSample / 8 &&
           f.nAvgBytesPerSec == f.nSamplesPerSec * f.nBlockAlign;
}

// Makes the block size and byte rate of a PCM format those that follow from its channels,
// depth and rate (files often carry other values there); false, leaving it as it was, when
// the format is not one the mixer plays whatever those fields say.
inline bool NormalizePcm(WAVEFORMATEX& f) {
    WAVEFORMATEX fixed = f;
    if (fixed.nChannels >= 1 && fixed.nChannels <= 2 &&
        (fixed.wBitsPerSample == 8 || fixed.wBitsPerSample == 16)) {
        fixed.nBlockAlign = WORD(fixed.nChannels * fixed.wBitsPerSample / 8);
        fixed.nAvgBytesPerSec = fixed.nSamplesPerSec * fixed.nBlockAlign;
    }
    if (!IsPlayablePcm(fixed)) return false;
    f = fixed;
    return true;
}

// A play position in whole milliseconds: `bytes` (whole blocks of blockAlign) into a stream of
// byteRate bytes a second that ends at `end`. A block lasts 1 ms or less at 1000 Hz and more, so
// it holds at most one whole millisecond: that one when it does (a position set in milliseconds
// lands on the block that holds it, and reads back as set), else the one the block lies in.
// At the end, the end's own millisecond (the length). 0 without a byte rate.
inline std::uint64_t PositionMs(std::uint64_t bytes, std::uint64_t byteRate,
                                std::uint64_t blockAlign, std::uint64_t end = ~std::uint64_t(0)) {
    if (byteRate == 0) return 0;
    const std::uint64_t down = bytes * 1000u / byteRate;
    if (bytes >= end) return down;
    const std::uint64_t up = (bytes * 1000u + byteRate - 1) / byteRate;
    return up * byteRate < (bytes + blockAlign) * 1000u ? up : down;
}

} // namespace Tamberlo
