// mkicon: draws the game window's icon (a yellow bolt on a dark blue disc, 32 x 32, with
// alpha) and writes it as a 32-bit bitmap file.
//
//     mkicon OUTPUT.bmp
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr int kSize = 32;

// Whether (x, y) lies inside the polygon (even-odd rule).
bool Inside(const std::vector<std::pair<double, double>>& poly, double x, double y) {
    bool in = false;
    for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        auto [xi, yi] = poly[i];
        auto [xj, yj] = poly[j];
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) in = !in;
    }
    return in;
}

// ARGB pixels, top row first.
std::vector<std::uint32_t> Draw() {
    const std::vector<std::pair<double, double>> bolt = {
        {18, 3}, {8, 18}, {15, 18}, {12, 29}, {24, 12}, {17, 12}, {21, 3}};
    std::vector<std::uint32_t> pixels(kSize * kSize, 0);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            // 4 x 4 samples per pixel for soft edges.
            int disc = 0, lit = 0;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx) {
                    double px = x + (sx + 0.5) / 4, py = y + (sy + 0.5) / 4;
                    double dx = px - 16, dy = py - 16;
                    if (dx * dx + dy * dy <= 15.5 * 15.5) ++disc;
                    if (Inside(bolt, px, py)) ++lit;
                }
            if (disc == 0) continue;
            // Yellow bolt over a dark blue disc.
            std::uint32_t r = (0x14 * (16 - lit) + 0xFF * lit) / 16;
            std::uint32_t g = (0x28 * (16 - lit) + 0xD8 * lit) / 16;
            std::uint32_t b = (0x60 * (16 - lit) + 0x20 * lit) / 16;
            std::uint32_t a = disc * 255 / 16;
            pixels[y * kSize + x] = a << 24 | r << 16 | g << 8 | b;
        }
    return pixels;
}

void Put16(std::vector<unsigned char>& out, unsigned v) {
    out.push_back(v & 0xFF);
    out.push_back((v >> 8) & 0xFF);
}
void Put32(std::vector<unsigned char>& out, std::uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: mkicon OUTPUT.bmp\n");
        return 2;
    }
    std::vector<std::uint32_t> pixels = Draw();
    const std::uint32_t imageBytes = kSize * kSize * 4;
    std::vector<unsigned char> out;
    out.push_back('B');
    out.push_back('M');
    Put32(out, 54 + imageBytes);
    Put32(out, 0);
    Put32(out, 54);
    Put32(out, 40); // info header: bottom-up, 32 bits, uncompressed
    Put32(out, kSize);
    Put32(out, kSize);
    Put16(out, 1);
    Put16(out, 32);
    Put32(out, 0);
    Put32(out, imageBytes);
    Put32(out, 2835);
    Put32(out, 2835);
    Put32(out, 0);
    Put32(out, 0);
    for (int y = kSize - 1; y >= 0; --y)
        for (int x = 0; x < kSize; ++x) Put32(out, pixels[y * kSize + x]);
    std::FILE* file = std::fopen(argv[1], "wb");
    if (!file) {
        std::perror(argv[1]);
        return 1;
    }
    bool ok = std::fwrite(out.data(), 1, out.size(), file) == out.size();
    ok = std::fclose(file) == 0 && ok;
    if (!ok) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
