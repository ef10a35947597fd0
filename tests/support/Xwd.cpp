/*
 * Reads an xwd dump held in memory: the big-endian header gives the size, layout and pixel depth,
 * and each 32-bit pixel after the header and colour map becomes a 0xRRGGBB value, row by row.
 */
#include "support/Xwd.h"

namespace TestSupport {

bool ReadXwd(const std::string& data, int& width, int& height, std::vector<std::uint32_t>& pixels) {
    using DWORD = std::uint32_t;
    auto be32 = [&](std::size_t at) {
        const auto* p = reinterpret_cast<const unsigned char*>(data.data()) + at;
        return DWORD(p[0]) << 24 | DWORD(p[1]) << 16 | DWORD(p[2]) << 8 | p[3];
    };
    if (data.size() < 100) return false;
    DWORD headerSize = be32(0), format = be32(8), byteOrder = be32(28), bpp = be32(44),
          pitch = be32(48), ncolours = be32(76);
    width = int(be32(16));
    height = int(be32(20));
    if (format != 2 || bpp != 32) return false;
    // Pixels begin after the header and the colour map, whose entries take 12 bytes each: a
    // 100-byte header with 2 colours starts them at 124.
    std::size_t start = headerSize + std::size_t(ncolours) * 12;
    if (data.size() < start + std::size_t(pitch) * height) return false;
    pixels.resize(std::size_t(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const auto* p =
                reinterpret_cast<const unsigned char*>(data.data()) + start + y * pitch + x * 4;
            // Byte order 0 stores the low byte first.
            DWORD v = byteOrder == 0
                          ? (DWORD(p[3]) << 24 | DWORD(p[2]) << 16 | DWORD(p[1]) << 8 | p[0])
                          : (DWORD(p[0]) << 24 | DWORD(p[1]) << 16 | DWORD(p[2]) << 8 | p[3]);
            pixels[std::size_t(y) * width + x] = v & 0xFFFFFF;
        }
    return true;
}

} // namespace TestSupport
