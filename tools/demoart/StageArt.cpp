// The stages' pictures: enemies and their shot, the lands, and the stage interface (HP gauge,
// text window, name plates, the "ready / fight" banner, the pause window and its menu items).
// Drawn from boxes, discs and a 5 x 7 letter grid on pure green, the planes' key colour.
#include "StageArt.h"

#include "engine/graphics/FastPlane.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include <unistd.h>

namespace {

constexpr std::uint32_t kKey = 0x00FF00;

// A picture in memory, saved through a plane.
class CCanvas {
public:
    CCanvas(int w, int h) : m_w(w), m_h(h), m_pixels(std::size_t(w) * h, kKey) {}

    void Set(int x, int y, std::uint32_t c) {
        if (x >= 0 && y >= 0 && x < m_w && y < m_h) m_pixels[std::size_t(y) * m_w + x] = c;
    }
    void Box(int l, int t, int r, int b, std::uint32_t c) {
        for (int y = t; y < b; ++y)
            for (int x = l; x < r; ++x) Set(x, y, c);
    }
    void Frame(int l, int t, int r, int b, std::uint32_t c) {
        Box(l, t, r, t + 1, c);
        Box(l, b - 1, r, b, c);
        Box(l, t, l + 1, b, c);
        Box(r - 1, t, r, b, c);
    }
    void Disc(int cx, int cy, int rx, int ry, std::uint32_t c) {
        for (int y = cy - ry; y <= cy + ry; ++y)
            for (int x = cx - rx; x <= cx + rx; ++x) {
                const double dx = double(x - cx) / rx, dy = double(y - cy) / ry;
                if (dx * dx + dy * dy <= 1.0) Set(x, y, c);
            }
    }
    // Capital letters, digits, space, "!" and "?" of a 5 x 7 grid, each cell scale pixels.
    void Text(int x, int y, const char* text, int scale, std::uint32_t c) {
        for (const char* p = text; *p; ++p, x += 6 * scale) {
            const char* const* rows = Glyph(*p);
            if (!rows) continue;
            for (int gy = 0; gy < 7; ++gy)
                for (int gx = 0; gx < 5; ++gx)
                    if (rows[gy][gx] == '#')
                        Box(x + gx * scale, y + gy * scale, x + (gx + 1) * scale,
                            y + (gy + 1) * scale, c);
        }
    }
    static int TextWidth(const char* text, int scale) {
        return int(std::strlen(text)) * 6 * scale - scale;
    }

    bool Save(const std::string& path) const {
        Tamberlo::CFastPlane plane;
        if (plane.CreateMemorySurface(m_w, m_h, Tamberlo::SURFACE_XRGB8888) != 0) return false;
        Tamberlo::CSurfaceInfo* info = plane.GetSurfaceInfo();
        for (int y = 0; y < m_h; ++y)
            std::memcpy(info->GetPixels() + y * info->GetPitch(), &m_pixels[std::size_t(y) * m_w],
                        std::size_t(m_w) * 4);
        return plane.SaveBitmap(path) == 0;
    }

private:
    static const char* const* Glyph(char ch) {
        struct SGlyph {
            char ch;
            const char* rows[7];
        };
        static const SGlyph glyphs[] = {
            {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
            {'B', {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}},
            {'C', {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."}},
            {'D', {"####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."}},
            {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
            {'F', {"#####", "#....", "#....", "####.", "#....", "#....", "#...."}},
            {'G', {".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".####"}},
            {'H', {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
            {'I', {".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."}},
            {'K', {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}},
            {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
            {'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
            {'N', {"#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"}},
            {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
            {'P', {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
            {'Q', {".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"}},
            {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
            {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
            {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
            {'U', {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
            {'W', {"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "##.##", "#...#"}},
            {'Y', {"#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."}},
            {'!', {"..#..", "..#..", "..#..", "..#..", "..#..", ".....", "..#.."}},
            {'?', {".###.", "#...#", "....#", "...#.", "..#..", ".....", "..#.."}},
        };
        for (const SGlyph& g : glyphs)
            if (g.ch == ch) return g.rows;
        return nullptr;
    }

    int m_w, m_h;
    std::vector<std::uint32_t> m_pixels;
};

constexpr std::uint32_t Rgb(int r, int g, int b) {
    return std::uint32_t(r & 255) << 16 | std::uint32_t(g & 255) << 8 | std::uint32_t(b & 255);
}

// 224 x 32, every figure facing right: the walker (two steps), the hopper (crouching, leaping), the
// shooter (idle, casting), each 32 x 32 standing on its bottom centre; the shot, two 16 x 16 frames
// at 192.
CCanvas Enemies() {
    CCanvas c(224, 32);
    for (int f = 0; f < 2; ++f) {
        // Walker: a horned purple lump on two feet.
        const int x = f * 32;
        c.Disc(x + 16, 17, 11, 9, Rgb(120, 60, 160));
        c.Box(x + 8, 5, x + 10, 10, Rgb(230, 230, 200));
        c.Box(x + 22, 5, x + 24, 10, Rgb(230, 230, 200));
        c.Box(x + 19, 14, x + 22, 18, Rgb(255, 255, 255));
        c.Box(x + 20, 15, x + 22, 17, Rgb(20, 20, 20));
        c.Box(x + 6, 25 + f, x + 13, 32 - f, Rgb(70, 30, 90));
        c.Box(x + 19, 26 - f, x + 26, 31 + f, Rgb(70, 30, 90));
    }
    for (int f = 0; f < 2; ++f) {
        // Hopper: a green frog, flat on the ground, then stretched in the air.
        const int x = 64 + f * 32;
        const int top = f == 0 ? 14 : 4;
        c.Disc(x + 16, (top + 30) / 2, 12, (30 - top) / 2, Rgb(60, 170, 70));
        c.Disc(x + 10, top + 1, 3, 3, Rgb(255, 255, 255));
        c.Disc(x + 22, top + 1, 3, 3, Rgb(255, 255, 255));
        c.Set(x + 9, top + 1, Rgb(0, 0, 0));
        c.Set(x + 21, top + 1, Rgb(0, 0, 0));
        c.Box(x + 10, (top + 30) / 2 + 2, x + 22, (top + 30) / 2 + 3, Rgb(200, 60, 60));
        if (f == 0) {
            c.Box(x + 2, 28, x + 9, 32, Rgb(40, 120, 50));
            c.Box(x + 23, 28, x + 30, 32, Rgb(40, 120, 50));
        } else {
            c.Box(x + 6, 28, x + 9, 32, Rgb(40, 120, 50));
            c.Box(x + 23, 28, x + 26, 32, Rgb(40, 120, 50));
        }
    }
    for (int f = 0; f < 2; ++f) {
        // Shooter: a robed caster with a pointed hat; the second frame holds a glowing hand out.
        const int x = 128 + f * 32;
        for (int y = 0; y < 10; ++y)
            c.Box(x + 16 - y / 2 - 1, y, x + 16 + y / 2 + 1, y + 1, Rgb(40, 60, 150));
        c.Box(x + 9, 10, x + 23, 12, Rgb(40, 60, 150));
        c.Box(x + 12, 12, x + 20, 17, Rgb(240, 210, 170));
        c.Box(x + 17, 13, x + 19, 15, Rgb(0, 0, 0));
        for (int y = 17; y < 32; ++y)
            c.Box(x + 14 - (y - 17) / 3, y, x + 18 + (y - 17) / 3 + 1, y + 1, Rgb(60, 90, 200));
        if (f == 1) {
            c.Box(x + 20, 19, x + 29, 22, Rgb(60, 90, 200));
            c.Disc(x + 29, 20, 2, 2, Rgb(255, 200, 60));
        } else {
            c.Box(x + 18, 19, x + 22, 26, Rgb(50, 75, 180));
        }
    }
    for (int f = 0; f < 2; ++f) {
        const int x = 192 + f * 16;
        c.Disc(x + 8, 8, 6 - f, 6 - f, Rgb(255, 140, 30));
        c.Disc(x + 8, 8, 3, 3, Rgb(255, 240, 120));
    }
    return c;
}

// 800 x 80: the ground strip (800 x 32) on top; below it a platform (128 x 16) at x 0 and
// the goal flag (32 x 48) at x 128.
CCanvas Lands() {
    CCanvas c(800, 80);
    for (int x = 0; x < 800; ++x) {
        const int grass = 5 + int(2 * std::sin(x * 0.7) + std::sin(x * 0.23));
        for (int y = 0; y < 32; ++y) {
            if (y < grass)
                c.Set(x, y, Rgb(70, 170 + y * 8, 60));
            else
                c.Set(x, y, ((x / 16 + y / 8) % 2) ? Rgb(120, 84, 50) : Rgb(104, 72, 44));
        }
    }
    for (int x = 0; x < 128; ++x)
        for (int y = 32; y < 48; ++y) {
            std::uint32_t col = (y < 35) ? Rgb(200, 200, 210) : Rgb(140, 140, 155);
            if ((x % 32) == 0 || y == 47) col = Rgb(80, 80, 95);
            c.Set(x, y, col);
        }
    c.Box(130, 32, 133, 80, Rgb(90, 60, 30));
    for (int y = 0; y < 18; ++y)
        c.Box(133, 33 + y, 133 + 26 - std::abs(y - 9) * 2, 34 + y, Rgb(240, 210, 40));
    return c;
}

// 560 x 388: the text window (560 x 112) at 0,0; the HP frame (208 x 20) at 0,112 and the
// bar (200 x 12) at 208,112; name plates (96 x 16) at 0,132 + 96 n: KIRUNE, GOBU, PYON, MADO,
// ENEMY;
// READY and FIGHT (160 x 40) at 0,148 and 160,148; the pause
// items (160 x 24) at 240 + 160 s, 188 + 24 i for item i in state s (0 normal, 1 under the
// cursor); the pause window (240 x 400: its menu above, the option panel below) at 0,388.
CCanvas StageGui() {
    CCanvas c(560, 788);
    // Text window: dark blue with a double frame.
    c.Box(0, 0, 560, 112, Rgb(16, 24, 64));
    c.Frame(0, 0, 560, 112, Rgb(230, 230, 255));
    c.Frame(3, 3, 557, 109, Rgb(120, 130, 200));
    // HP frame and bar.
    c.Box(0, 112, 208, 132, Rgb(20, 20, 20));
    c.Frame(0, 112, 208, 132, Rgb(240, 240, 240));
    for (int x = 0; x < 200; ++x)
        c.Box(208 + x, 112, 209 + x, 124, Rgb(240 - x / 2, 60 + x / 2, 40));
    const char* names[] = {"KIRUNE", "GOBU", "PYON", "MADO", "ENEMY"};
    for (int n = 0; n < 5; ++n) {
        const int x = n * 96;
        c.Box(x, 132, x + 96, 148, n == 0 ? Rgb(170, 30, 50) : Rgb(60, 40, 100));
        c.Frame(x, 132, x + 96, 148, Rgb(255, 255, 255));
        c.Text(x + (96 - CCanvas::TextWidth(names[n], 1)) / 2, 137 - 1, names[n], 1,
               Rgb(255, 255, 255));
    }
    c.Text((160 - CCanvas::TextWidth("READY", 5)) / 2, 151, "READY", 5, Rgb(255, 220, 60));
    c.Text(160 + (160 - CCanvas::TextWidth("FIGHT!", 4)) / 2, 154, "FIGHT!", 4, Rgb(255, 90, 60));
    // Pause window.
    c.Box(0, 388, 240, 788, Rgb(20, 30, 70));
    c.Frame(0, 388, 240, 788, Rgb(255, 255, 255));
    c.Frame(4, 392, 236, 784, Rgb(130, 140, 210));
    c.Text((240 - CCanvas::TextWidth("PAUSE", 3)) / 2, 398, "PAUSE", 3, Rgb(255, 255, 255));
    c.Box(16, 566, 224, 567, Rgb(130, 140, 210));
    c.Text((240 - CCanvas::TextWidth("OPTIONS", 2)) / 2, 578, "OPTIONS", 2, Rgb(200, 200, 230));
    const char* items[] = {"BACK TO GAME", "TITLE", "QUIT"};
    for (int i = 0; i < 3; ++i)
        for (int s = 0; s < 2; ++s) {
            const int x = 240 + s * 160, y = 188 + i * 24;
            if (s == 1) c.Box(x, y, x + 160, y + 24, Rgb(200, 60, 80));
            c.Text(x + (160 - CCanvas::TextWidth(items[i], 2)) / 2, y + 5, items[i], 2,
                   s == 1 ? Rgb(255, 255, 255) : Rgb(200, 200, 230));
        }
    return c;
}

// Copies a bitmap of frames frameWidth wide with every frame turned to face the other way.
bool MirrorFrames(const std::string& from, const std::string& to, int frameWidth) {
    std::FILE* in = std::fopen(from.c_str(), "rb");
    if (!in) return false;
    std::vector<unsigned char> b;
    unsigned char chunk[4096];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, in)) > 0;)
        b.insert(b.end(), chunk, chunk + n);
    std::fclose(in);
    auto word = [&b](std::size_t at) {
        return int(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | b[at + 3] << 24);
    };
    if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') return false;
    const int offset = word(10), width = word(18), height = std::abs(word(22));
    const int bytes = (b[28] | b[29] << 8) / 8;
    const std::size_t pitch = (std::size_t(width) * bytes + 3) & ~std::size_t(3);
    if (bytes < 3 || width % frameWidth != 0 || b.size() < offset + pitch * height) return false;
    for (int y = 0; y < height; ++y) {
        unsigned char* row = &b[offset + pitch * y];
        for (int f = 0; f < width; f += frameWidth)
            for (int x = 0; x < frameWidth / 2; ++x)
                for (int k = 0; k < bytes; ++k)
                    std::swap(row[(f + x) * bytes + k], row[(f + frameWidth - 1 - x) * bytes + k]);
    }
    std::FILE* out = std::fopen(to.c_str(), "wb");
    if (!out) return false;
    const bool ok = std::fwrite(b.data(), 1, b.size(), out) == b.size();
    return std::fclose(out) == 0 && ok;
}

// 800 x 100 of black: the curtains and the pause window's dimmed back are built from it.
CCanvas Curtain() {
    CCanvas c(800, 100);
    c.Box(0, 0, 800, 100, Rgb(0, 0, 0));
    return c;
}

} // namespace

bool DrawStageArt(const std::string& imageDir) {
    const struct {
        const char* name;
        CCanvas (*draw)();
    } pictures[] = {{"enemies.bmp", Enemies},
                    {"land.bmp", Lands},
                    {"stagegui.bmp", StageGui},
                    {"curtain.bmp", Curtain}};
    for (const auto& p : pictures) {
        if (!p.draw().Save(imageDir + p.name)) {
            std::fprintf(stderr, "demoart: cannot write %s%s\n", imageDir.c_str(), p.name);
            return false;
        }
    }
    // Everyone facing left, from the right-facing sheets. The attack frames are clipart's:
    // without them there is nothing to mirror.
    const std::string attack = imageDir + "kirune_attack.bmp";
    const bool haveAttack = ::access(attack.c_str(), F_OK) == 0;
    if (!MirrorFrames(imageDir + "enemies.bmp", imageDir + "enemies_left.bmp", 32) ||
        !MirrorFrames(imageDir + "kirune.bmp", imageDir + "kirune_left.bmp", 32) ||
        (haveAttack && !MirrorFrames(attack, imageDir + "kirune_attack_left.bmp", 48))) {
        std::fprintf(stderr, "demoart: cannot mirror the heroine's sheets in %s\n",
                     imageDir.c_str());
        return false;
    }
    return true;
}
