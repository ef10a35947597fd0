#include "tools/demoart/StageBack.h"

#include <cmath>
#include <cstdlib>

namespace DemoArt {

namespace {

std::uint32_t Pack(int r, int g, int b) {
    return std::uint32_t(r & 255) << 16 | std::uint32_t(g & 255) << 8 | std::uint32_t(b & 255);
}

int Mix(int a, int b, int t, int range) { return a + (b - a) * t / range; }

std::uint32_t Blend(int r0, int g0, int b0, int r1, int g1, int b1, int t, int range) {
    return Pack(Mix(r0, r1, t, range), Mix(g0, g1, t, range), Mix(b0, b1, t, range));
}

unsigned Hash(int x, int y) {
    unsigned h = unsigned(x) * 73856093u ^ unsigned(y) * 19349663u;
    h ^= h >> 13;
    return h * 2654435761u;
}

// A puffy cloud: three overlapping discs, flat at the bottom.
bool Cloud(int x, int y, int cx, int cy, int size) {
    if (y > cy + size / 3) return false;
    auto in = [&](int dx, int dy, int r) {
        const int ex = x - (cx + dx), ey = (y - (cy + dy)) * 2;
        return ex * ex + ey * ey <= r * r;
    };
    return in(0, 0, size) || in(-size, size / 4, size * 2 / 3) || in(size, size / 4, size * 3 / 4);
}

// The top of a row of trees: round crowns every 24 pixels, a little ragged.
int RoundTreeTop(int x, int base) {
    const int cell = ((x % 24) + 24) % 24 - 12;
    const int lift = int(Hash(x / 24, 7) % 14u);
    const int crown = static_cast<int>(std::sqrt(double(144 - cell * cell)));
    return base - lift - crown;
}

// The top of a row of pines: sharp teeth every 20 pixels.
int PineTop(int x, int base) {
    const int cell = ((x % 20) + 20) % 20 - 10;
    const int height = 30 + int(Hash(x / 20, 3) % 20u);
    return base - height + std::abs(cell) * height / 10;
}

constexpr int kMeadowY = 500; // where the forest stands; the ground starts below the heroine
constexpr int kFloorY = 568;

// The meadow below kMeadowY: grass of the top colour, each channel darkening by one step per
// fade[i] rows towards the floor, with tufts; soil under the floor.
struct SMeadow {
    int top[3];
    int fade[3];
    std::uint32_t tuft;
    std::uint32_t soil;
};

std::uint32_t Meadow(const SMeadow& m, int x, int y) {
    if (y >= kFloorY) return m.soil;
    const int t = y - kMeadowY;
    if (Hash(x / 3, y / 5) % 23u == 0) return m.tuft;
    return Pack(m.top[0] - t / m.fade[0], m.top[1] - t / m.fade[1], m.top[2] - t / m.fade[2]);
}

} // namespace

std::uint32_t StageBack1(int x, int y) {
    static const SMeadow meadow{{96, 176, 80}, {3, 2, 4}, Pack(70, 150, 60), Pack(96, 70, 44)};
    if (y >= kMeadowY) return Meadow(meadow, x, y);
    // Forest line.
    if (y >= RoundTreeTop(x, kMeadowY - 20)) {
        const bool light = Hash(x / 6, y / 6) % 5u == 0;
        return light ? Pack(52, 120, 56) : Pack(30, 90 + (y % 12), 44);
    }
    // Far hills, blue with distance, and nearer green ones.
    const int far =
        380 - static_cast<int>(40 * std::sin(x * 0.006 + 0.5) + 18 * std::sin(x * 0.021));
    const int near =
        440 - static_cast<int>(26 * std::sin(x * 0.011 + 2) + 10 * std::sin(x * 0.037));
    if (y >= near) return Blend(90, 150, 110, 70, 130, 80, y - near, 120);
    if (y >= far) return Blend(130, 160, 200, 110, 150, 170, y - far, 160);
    // Clouds, then the sky from deep blue to pale near the hills.
    if (Cloud(x, y, 140, 110, 50) || Cloud(x, y, 470, 70, 36) || Cloud(x, y, 690, 150, 44))
        return y % 40 > 30 ? Pack(226, 232, 244) : Pack(250, 252, 255);
    return Blend(60, 120, 220, 190, 220, 250, y, 420);
}

std::uint32_t StageBack2(int x, int y) {
    static const SMeadow meadow{{80, 96, 54}, {4, 3, 4}, Pack(70, 80, 40), Pack(70, 50, 40)};
    if (y >= kMeadowY) return Meadow(meadow, x, y);
    // Pine forest, nearly black against the sunset.
    if (y >= PineTop(x, kMeadowY - 10)) return Pack(22, 34 + (y % 16) / 4, 30);
    // Mountains with snow on the peaks.
    const int peak = 330 - static_cast<int>(70 * std::fabs(std::sin(x * 0.009 + 0.3)) +
                                            20 * std::sin(x * 0.031));
    if (y >= peak) {
        if (y < peak + 18 && peak < 290) return Pack(236, 210, 214); // snow in the red light
        return Blend(96, 70, 110, 60, 50, 80, y - peak, 220);
    }
    // The sun low over the mountains and a sky from violet to orange.
    const int sx = x - 560, sy = y - 300;
    if (sx * sx + sy * sy <= 44 * 44) return Pack(255, 224, 140);
    if (sx * sx + sy * sy <= 70 * 70) return Pack(255, 190, 110);
    if (y > 120 && y < 128 && (x / 90) % 3 != 1) return Pack(200, 110, 140); // a streak of cloud
    if (y < 240) return Blend(60, 40, 110, 220, 110, 120, y, 240);
    return Blend(220, 110, 120, 255, 170, 90, y - 240, 120);
}

} // namespace DemoArt
