// Our own bounds-checked reader of Windows bitmap files: 1, 2, 4, 8, 16, 24 and 32 bits per
// pixel, uncompressed, with bit-field masks or run-length coded (8 and 4 bits), stored
// bottom-up or top-down.
#pragma once

#include <cstddef>

#include "platform/ImageDecoder.h"

namespace Platform {

// The parsed headers of a bitmap file whose headers, colour table and rows lie inside it.
struct BitmapHeader {
    DWORD pixelOffset = 0; // file offset of the pixel rows
    DWORD infoSize = 0;    // size of the info header at offset 14
    LONG width = 0;
    LONG height = 0;      // always positive
    bool topDown = false; // rows stored top row first
    WORD bitCount = 0;
    DWORD compression = 0;  // 0 plain, 1 run-length 8, 2 run-length 4, 3 bit fields
    DWORD colourOffset = 0; // file offset of the colour table
    DWORD colourCount = 0;  // entries of the colour table inside the file
    DWORD masks[3] = {};    // red, green, blue masks for 16 and 32 bits
    DWORD rowSize = 0;      // bytes per stored row (plain and bit-field rows)

    // File offset of the stored row that shows picture row y (0 the top row).
    std::size_t RowOffset(LONG y) const {
        const LONG stored = topDown ? y : height - 1 - y;
        return pixelOffset + std::size_t(stored) * rowSize;
    }
};

// The size of the file header and the smallest info header.
constexpr std::size_t kBitmapFileHeaderSize = 14;
constexpr std::size_t kBitmapHeadersSize = 54;

// 0 parsed; 1 not a bitmap, or its headers, colour table or rows do not fit the data.
int ParseBitmapHeader(const BYTE* data, std::size_t size, BitmapHeader& out);

// The bitmap decoder of the table in ImageDecoder.h.
extern const ImageDecoder kBmpDecoder;

} // namespace Platform
