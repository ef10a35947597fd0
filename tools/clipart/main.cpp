// clipart DATA_DIR: draws the heroine's attack frames and writes them as
// DATA_DIR/data1/image/kirune_attack.bmp: three frames of 48 x 32 built from filled
// rectangles on pure green, the planes' key colour: the sword raised, swung and thrust.
#include "engine/graphics/FastPlane.h"

#include <cstdio>
#include <string>

#include <sys/stat.h>

namespace {

struct SBox {
    int left, top, right, bottom;
    DWORD colour; // 0x00RRGGBB
};

constexpr DWORD kKey = 0x00FF00;
constexpr DWORD kSkin = 0xFAD6B4;
constexpr DWORD kHair = 0x783C1E;
constexpr DWORD kCoat = 0xC8283C;
constexpr DWORD kLegs = 0x28283C;
constexpr DWORD kBlade = 0xD8E0F0;
constexpr DWORD kHilt = 0xB08020;

// The body of every frame, at its left edge x.
const SBox kBody[] = {
    {13, 0, 23, 5, kHair},   {13, 3, 21, 12, kSkin},  {12, 12, 22, 22, kCoat},
    {12, 22, 15, 31, kLegs}, {18, 22, 21, 31, kLegs},
};
// The sword per frame: raised above the head, swung down in steps, thrust forward.
const SBox kSwords[3][6] = {
    {{21, 1, 24, 4, kHilt},
     {22, 0, 24, 1, kBlade},
     {24, 0, 26, 14, kHilt},
     {22, 0, 23, 1, kBlade},
     {23, 0, 24, 1, kBlade},
     {21, 0, 22, 1, kBlade}},
    {{22, 12, 26, 15, kHilt},
     {26, 10, 30, 13, kBlade},
     {30, 7, 34, 10, kBlade},
     {34, 4, 38, 7, kBlade},
     {38, 1, 42, 4, kBlade},
     {26, 12, 27, 13, kBlade}},
    {{22, 15, 26, 18, kHilt},
     {26, 15, 46, 17, kBlade},
     {46, 15, 47, 16, kBlade},
     {26, 15, 27, 16, kBlade},
     {27, 15, 28, 16, kBlade},
     {28, 15, 29, 16, kBlade}},
};

void Fill(Tamberlo::CFastPlane& plane, int x, const SBox& box) {
    RECT r{x + box.left, box.top, x + box.right, box.bottom};
    plane.SetFillColor(box.colour);
    plane.Clear(&r);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: clipart DATA_DIR\n", stderr);
        return 2;
    }
    const std::string dir = std::string(argv[1]) + "/data1/image/";
    ::mkdir((std::string(argv[1]) + "/data1").c_str(), 0755);
    ::mkdir(dir.c_str(), 0755);
    Tamberlo::CFastPlane plane;
    if (plane.CreateMemorySurface(144, 32, Tamberlo::SURFACE_XRGB8888) != 0) return 1;
    plane.SetFillColor(kKey);
    plane.Clear(nullptr);
    for (int frame = 0; frame < 3; ++frame) {
        const int x = frame * 48 + (frame == 2 ? 4 : 0); // the thrust leans forward
        for (const SBox& box : kBody) Fill(plane, x, box);
        for (const SBox& box : kSwords[frame]) Fill(plane, frame * 48, box);
    }
    if (plane.SaveBitmap(dir + "kirune_attack.bmp") != 0) {
        std::fprintf(stderr, "clipart: cannot write %skirune_attack.bmp\n", dir.c_str());
        return 1;
    }
    return 0;
}
