// The packed "dga" image: a 24-byte header of six little-endian 32-bit fields, then ARGB8888
// pixels, top row first, raw or as one LZSS stream.
#pragma once

#include <cstddef>

#include "platform/WinTypes.h"

namespace Tamberlo {

struct DgaImageHeader {
    static constexpr BYTE kMagic[4] = {'d', 'g', 'a', 0};
    static constexpr std::size_t kSize = 24;

    LONG width = 0;
    LONG height = 0;
    DWORD compressed = 0; // 0 raw, anything else LZSS
    DWORD dataSize = 0;   // bytes of pixel data once decompressed
    DWORD storedSize = 0; // bytes after the header

    // Reads the header at data: false when the data is shorter than the header, the magic
    // differs or a side is not 1 to kMaxSurfaceSide.
    bool Read(const BYTE* data, std::size_t size);
    void Write(BYTE* out) const;
};

} // namespace Tamberlo
