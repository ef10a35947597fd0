// demoart DATA_DIR: draws the demo game's pictures and writes them below DATA_DIR/data1/image/,
// each in the format its name ends with (bmp, png, jpg or dga). Sprite sheets stand on pure
// green, the planes' key colour; in a dga picture the key colour also has alpha 0.
#include "engine/graphics/FastPlane.h"
#include "tools/demoart/StageBack.h"
#include "tools/demoart/TitleArt.h"
#include "tools/imagegen/JpegWriter.h"
#include "StageArt.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <png.h>

#include <sys/stat.h>

using Tamberlo::CFastPlane;

namespace {

constexpr std::uint32_t kKey = 0x00FF00;

std::uint32_t Rgb(int r, int g, int b) {
    return std::uint32_t(r & 255) << 16 | std::uint32_t(g & 255) << 8 | std::uint32_t(b & 255);
}

using Colour = std::function<std::uint32_t(int, int)>;

// The picture as rows of 8-bit R, G, B.
std::vector<unsigned char> RgbRows(int w, int h, const Colour& colour) {
    std::vector<unsigned char> rgb;
    rgb.reserve(std::size_t(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint32_t c = colour(x, y);
            rgb.push_back((c >> 16) & 255);
            rgb.push_back((c >> 8) & 255);
            rgb.push_back(c & 255);
        }
    return rgb;
}

bool WritePng(const std::string& path, int w, int h, const Colour& colour) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = w;
    image.height = h;
    image.format = PNG_FORMAT_RGB;
    const auto rgb = RgbRows(w, h, colour);
    return png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), w * 3, nullptr) != 0;
}

bool WriteJpeg(const std::string& path, int w, int h, const Colour& colour) {
    const auto rgb = RgbRows(w, h, colour);
    return ImageFiles::WriteJpeg(path, w, h, rgb.data(), 95, false);
}

// Fills a new picture pixel by pixel and saves it as a bitmap, or as a compressed dga with
// alpha 0 on the key colour; false on failure.
bool WriteSurface(const std::string& path, int w, int h, const Colour& colour, bool dga) {
    CFastPlane plane;
    const auto type = dga ? Tamberlo::SURFACE_ARGB8888 : Tamberlo::SURFACE_XRGB8888;
    if (plane.CreateMemorySurface(w, h, type) != 0) return false;
    Tamberlo::CSurfaceInfo* info = plane.GetSurfaceInfo();
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(info->GetPixels() + y * info->GetPitch());
        for (int x = 0; x < w; ++x) {
            const std::uint32_t c = colour(x, y);
            row[x] = dga && c != kKey ? c | 0xFF000000u : c;
        }
    }
    return (dga ? plane.SaveDga(path, nullptr, true) : plane.SaveBitmap(path)) == 0;
}

bool Draw(const std::string& path, int w, int h, const Colour& colour) {
    const std::string ext = path.substr(path.rfind('.') + 1);
    if (ext == "png") return WritePng(path, w, h, colour);
    if (ext == "jpg") return WriteJpeg(path, w, h, colour);
    return WriteSurface(path, w, h, colour, ext == "dga");
}

bool InDisc(int x, int y, int cx, int cy, int r) {
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
}

// 256 x 64: a bolt over a blue band, for the logo scene.
std::uint32_t Logo(int x, int y) {
    const int edge = 40 + (y * 24) / 64; // the bolt's slanted stroke
    if (x >= edge - 6 && x <= edge + 6 && y > 6 && y < 58) return Rgb(255, 216, 32);
    if (y < 4 || y >= 60) return Rgb(255, 255, 255);
    return Rgb(20, 40 + y, 96 + y * 2);
}

// 128 x 32: four frames of the heroine walking, 32 x 32 each.
std::uint32_t Kirune(int x, int y) {
    const int frame = x / 32;
    const int fx = x % 32;
    if (InDisc(fx, y, 16, 7, 5)) return Rgb(250, 214, 180);                 // face
    if (y < 6 && fx >= 10 && fx <= 22) return Rgb(120, 60, 30);             // hair
    if (y >= 12 && y < 22 && fx >= 11 && fx <= 21) return Rgb(200, 40, 60); // coat
    const int step = frame % 2 == 0 ? 1 : -2; // legs near, then wide apart
    if (y >= 22 && y < 31 &&
        (fx == 13 + step || fx == 14 + step || fx == 18 - step || fx == 19 - step))
        return Rgb(40, 40, 60); // legs
    return kKey;
}

// 160 x 120: sky, hills and ground, the stage's background.
std::uint32_t Background(int x, int y) {
    const int hill = 80 - static_cast<int>(12 * std::sin(x * 0.08) + 6 * std::sin(x * 0.23));
    if (y >= 100) return ((x / 8 + y / 8) % 2) ? Rgb(110, 80, 50) : Rgb(96, 70, 44);
    if (y >= hill) return Rgb(40, 130 + (y - hill), 60);
    return Rgb(100 + y / 2, 160 + y / 3, 240);
}

// 64 x 16: the HP gauge's frame (top row) and its fill (bottom row).
std::uint32_t Gauge(int x, int y) {
    if (y < 8) {
        if (y == 0 || y == 7 || x == 0 || x == 63) return Rgb(240, 240, 240);
        return kKey;
    }
    return Rgb(255 - x * 2, 60 + x * 3, 40);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: demoart DATA_DIR\n", stderr);
        return 2;
    }
    const std::string dir = std::string(argv[1]) + "/data1/image/";
    ::mkdir((std::string(argv[1]) + "/data1").c_str(), 0755);
    ::mkdir(dir.c_str(), 0755);
    struct Picture {
        const char* name;
        int w, h;
        std::uint32_t (*colour)(int, int);
    } pictures[] = {{"logo.png", 256, 64, Logo},
                    {"kirune.bmp", 128, 32, Kirune},
                    {"bg.jpg", 160, 120, Background},
                    {"gauge.dga", 64, 16, Gauge},
                    {"title.png", 800, 600, DemoArt::TitleBack},
                    {"stage1_back.jpg", 800, 600, DemoArt::StageBack1},
                    {"stage2_back.jpg", 800, 600, DemoArt::StageBack2}};
    for (const auto& p : pictures) {
        if (!Draw(dir + p.name, p.w, p.h, p.colour)) {
            std::fprintf(stderr, "demoart: cannot write %s%s\n", dir.c_str(), p.name);
            return 1;
        }
    }
    if (!DrawStageArt(dir)) return 1;
    return 0;
}
