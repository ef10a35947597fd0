/*
 * Builds a zero-filled, top-down bitmap from a header after checking its size, depth and
 * compression, and answers null instead of throwing when memory runs out.
 */
#include "platform/DibSection.h"

#include <new>

std::unique_ptr<CDibSection> CDibSection::Create(const BITMAPINFOHEADER& header,
                                                 const RGBQUAD* colors) {
    const long long width = header.biWidth;
    long long height = header.biHeight;
    if (height < 0) height = -height;
    const int bits = header.biBitCount == 15 ? 16 : header.biBitCount;
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384 || header.biCompression != 0)
        return nullptr;
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32) return nullptr;
    std::unique_ptr<CDibSection> dib(new CDibSection);
    dib->m_width = LONG(width);
    dib->m_height = LONG(height);
    dib->m_bitCount = bits;
    // Rows are rounded up to whole 4-byte units: 3 pixels of 24 bits take 9 bytes, so the pitch is
    // 12.
    dib->m_pitch = LONG((width * bits / 8 + 3) & ~3LL);
    try {
        dib->m_bits.assign(static_cast<std::size_t>(dib->m_pitch) * std::size_t(height), 0);
        if (bits == 8) dib->m_colors.assign(colors, colors + (colors ? 256 : 0));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return dib;
}
