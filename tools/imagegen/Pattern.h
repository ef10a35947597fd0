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

// The 16-bit PNG fixtures store each 8-bit channel value v (colour or alpha) as the sample
// v << 8 | LowByte(x, y): read back, its high byte is v, while rounding the sample to 8 bits
// or taking it as linear light would give another value.
constexpr std::uint8_t LowByte(int x, int y) {
    return std::uint8_t(0xC0 + (x * 7 + y * 11) % 64);
}

// The grey of (x, y) in the grey fixtures: the green of its pattern colour.
constexpr std::uint8_t GreyAt(int x, int y) {
    return std::uint8_t((kColours[IndexAt(x, y, 16)] >> 8) & 255);
}

// The JPEG fixture: 16 x 16 in four solid 8 x 8 blocks, so a lossy store stays close.
constexpr int kJpegSide = 16;
constexpr std::uint32_t JpegColourAt(int x, int y) {
    return kColours[2 + (x / 8) + 2 * (y / 8)];
}

} // namespace ImagePattern
