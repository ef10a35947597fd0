#include "tools/demoart/TitleArt.h"

#include <cmath>

namespace DemoArt {

namespace {

std::uint32_t Pack(int r, int g, int b) {
    return std::uint32_t(r & 255) << 16 | std::uint32_t(g & 255) << 8 | std::uint32_t(b & 255);
}

// A fixed scatter of stars: about one pixel in 150.
bool Star(int x, int y) {
    const unsigned h = (unsigned(x) * 73856093u) ^ (unsigned(y) * 19349663u);
    return (h >> 4) % 150u == 0;
}

} // namespace

std::uint32_t TitleBack(int x, int y) {
    x /= 4;
    y /= 4;
    const int ridge = 112 - static_cast<int>(10 * std::sin(x * 0.05) + 5 * std::sin(x * 0.17 + 1));
    if (y >= ridge) return Pack(18 + (y - ridge) / 4, 16, 34); // hills against the sky
    if (y < 90 && Star(x, y)) return Pack(255, 250, 220);
    // Deep blue at the top to a warm glow at the horizon.
    const int t = y * 255 / 150;
    return Pack(20 + t * 200 / 255, 24 + t * 90 / 255, 80 + t * 40 / 255);
}

} // namespace DemoArt
