// Our own bounds-checked reader of Windows bitmap files: 1, 2, 4, 8, 16, 24 and 32 bits per
// pixel, uncompressed, with bit-field masks or run-length coded (8 and 4 bits), stored
// bottom-up or top-down; also OS/2 bitmaps (12-byte core header, 3-byte colour entries).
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
    DWORD colourSize = 4;   // bytes per colour entry: 4, or 3 in OS/2 bitmaps
    DWORD masks[3] = {};    // red, green, blue masks for 16 and 32 bits
    DWORD rowSize = 0;      // bytes per stored row (plain and bit-field rows)

    // File offset of the stored row that shows picture row y (0 the top row).
    std::size_t RowOffset(LONG y) const {
        const LONG stored = topDown ? y : height - 1 - y;
        return pixelOffset + std::size_t(stored) * rowSize;
    }
};

// The size of the file header, of the OS/2 core header and of the smallest Windows headers.
constexpr std::size_t kBitmapFileHeaderSize = 14;
constexpr std::size_t kBitmapCoreHeaderSize = 12;
constexpr std::size_t kBitmapHeadersSize = 54;

// IMAGE_OK parsed; IMAGE_DAMAGED not a bitmap, or its headers, colour table or rows do not fit
// the data (a run-length stream that runs off the data, or whose moves leave the picture);
// IMAGE_TOO_LARGE a size over the decoders' limits (out holds the size only);
// IMAGE_UNSUPPORTED a compression or bit count the decoder does not read (out holds the size,
// bit count and compression only).
int ParseBitmapHeader(const BYTE* data, std::size_t size, BitmapHeader& out);

// The bitmap decoder of the table in ImageDecoder.h.
extern const ImageDecoder kBmpDecoder;

} // namespace Platform
