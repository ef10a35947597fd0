// The picture every image fixture shows, shared by the generator and the tests that read the
// fixtures back: 7 x 5 pixels (odd, so rows of 1, 4 and 24 bits need padding) drawn from 16
// colours whose channels are multiples of 8, so 5- and 6-bit stores keep them exactly.
#pragma once

#include <cstdint>

namespace ImagePattern {

constexpr int kWidth = 7;
constexpr int kHeight = 5;

// 0xRRGGBB
constexpr std::uint32_t kColours[16] = {
    0x000000, 0xF8F8F8, 0xF80000, 0x00F800, 0x0000F8, 0xF8F800, 0x00F8F8, 0xF800F8,
    0x808080, 0x400810, 0x1048A0, 0xA05018, 0x28C060, 0xE07838, 0x70E8D0, 0x383838,
};

// The colour index at (x, y), top row 0, for a picture limited to n colours.
constexpr int IndexAt(int x, int y, int n) {
    return (x + 3 * y) % n;
}

// The alpha of (x, y) in the fixtures that carry alpha.
constexpr std::uint8_t AlphaAt(int x, int y) {
    return std::uint8_t((x * 40 + y * 53) % 256);
}

// The JPEG fixture: 16 x 16 in four solid 8 x 8 blocks, so a lossy store stays close.
constexpr int kJpegSide = 16;
constexpr std::uint32_t JpegColourAt(int x, int y) {
    return kColours[2 + (x / 8) + 2 * (y / 8)];
}

} // namespace ImagePattern
