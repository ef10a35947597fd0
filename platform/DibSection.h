// Device-independent bitmap memory: rows of 8, 16 (5-5-5), 24 or 32 bits per pixel, each row
// padded to 4 bytes, an 8-bit bitmap with a 256-entry colour table.
#pragma once

#include "platform/WinTypes.h"

#include <memory>
#include <vector>

struct RGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
};

struct BITMAPINFOHEADER {
    DWORD biSize = 40;
    LONG biWidth = 0;
    LONG biHeight = 0; // negative: rows top down
    WORD biPlanes = 1;
    WORD biBitCount = 0;
    DWORD biCompression = 0; // BI_RGB
    DWORD biSizeImage = 0;
    LONG biXPelsPerMeter = 0;
    LONG biYPelsPerMeter = 0;
    DWORD biClrUsed = 0;
    DWORD biClrImportant = 0;
};

class CDibSection {
public:
    // null for a size of 0 or less, a side over 16384, another depth (15 counts as 16) or
    // compression, or memory that cannot be had. Rows are always top down.
    static std::unique_ptr<CDibSection> Create(const BITMAPINFOHEADER& header,
                                               const RGBQUAD* colors = nullptr);

    BYTE* GetBits() { return m_bits.data(); }
    LONG GetWidth() const { return m_width; }
    LONG GetHeight() const { return m_height; }
    LONG GetPitch() const { return m_pitch; }
    int GetBitCount() const { return m_bitCount; }
    const std::vector<RGBQUAD>& GetColors() const { return m_colors; }

private:
    CDibSection() = default;
    std::vector<BYTE> m_bits;
    std::vector<RGBQUAD> m_colors;
    LONG m_width = 0;
    LONG m_height = 0;
    LONG m_pitch = 0;
    int m_bitCount = 0;
};

using HBITMAP = CDibSection*;
