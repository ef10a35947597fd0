// Renders kana and kanji in every mode, horizontal and vertical, into one PNG picture that a
// person can look at: build/text-sample.png.
#include "engine/graphics/DIBTextPlane.h"
#include "support/BuildPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <png.h>
#include <string>
#include <vector>

using namespace Tamberlo;

namespace {

// Holds an RGB picture at 3 bytes a pixel, with rows back to back and no padding, the layout
// png_write_row takes one row at a time.
struct Canvas {
    LONG w, h;
    std::vector<BYTE> rgb; // rows of red, green, blue
    Canvas(LONG width, LONG height) : w(width), h(height), rgb(std::size_t(width) * height * 3) {
        for (LONG y = 0; y < h; ++y)
            for (LONG x = 0; x < w; ++x) {
                BYTE* p = &rgb[(std::size_t(y) * w + x) * 3];
                p[0] = 0x20;
                p[1] = 0x30;
                // A vertical blue gradient: 0x50 at the top, rising by y * 0x40 / h, so with h =
                // 100 row 50 gets 0x70; it never reaches 0x90.
                p[2] = BYTE(0x50 + (y * 0x40) / std::max<LONG>(h, 1));
            }
    }
    // Puts a 32-bit image at (left, top): XRGB8888 as it is, ARGB8888 over the canvas.
    void Put(CSurfaceInfo* info, LONG left, LONG top) {
        const bool alpha = info->GetSurfaceType() == SURFACE_ARGB8888;
        // Only the right and bottom edges are clipped; left and top are taken as given.
        for (LONG y = 0; y < info->GetHeight() && top + y < h; ++y)
            for (LONG x = 0; x < info->GetWidth() && left + x < w; ++x) {
                // The source bytes of a pixel are blue, green, red and alpha in memory order, so
                // canvas channel c takes s[2 - c].
                const BYTE* s = info->GetPixelAddress(x, y);
                BYTE* d = &rgb[(std::size_t(top + y) * w + left + x) * 3];
                const int a = alpha ? s[3] : 255;
                // Blends over the canvas: with a = 128, a source of 255 over 0 gives 128; an
                // opaque pixel (a = 255) replaces the canvas.
                for (int c = 0; c < 3; ++c) d[c] = BYTE((s[2 - c] * a + d[c] * (255 - a)) / 255);
            }
    }
};

bool WritePng(const std::string& path, const Canvas& canvas) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = png && info;
    // On an error libpng jumps back here and setjmp answers non-zero, which takes the else branch
    // and returns false.
    if (ok && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        // 8 bits per channel, RGB and no interlace, to match the canvas layout.
        png_set_IHDR(png, info, png_uint_32(canvas.w), png_uint_32(canvas.h), 8, PNG_COLOR_TYPE_RGB,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (LONG y = 0; y < canvas.h; ++y)
            png_write_row(png, &canvas.rgb[std::size_t(y) * canvas.w * 3]);
        png_write_end(png, nullptr);
    } else {
        ok = false;
    }
    // Reached on both paths, so the structs and the file are released whether or not writing
    // succeeded.
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return ok;
}

TEST(TextSample, KanaAndKanjiInEveryModeWrittenToAPicture) {
    const char* text = "かな漢字カナ、テスト。\n影付きの文字 Arcbolt";
    std::vector<std::unique_ptr<CDIBTextPlane>> planes;
    // Vertical is the outer loop, so the first three planes are horizontal and the last three
    // vertical, which the `i < 3` tests below rely on.
    for (BYTE vertical : {0, 1})
        for (int mode = 1; mode <= 3; ++mode) {
            auto plane = std::make_unique<CDIBTextPlane>();
            CGdiText* t = plane->GetGdiText();
            t->SetText(text);
            t->SetSize(24);
            t->SetLinePitch(28);
            // Mode 1 renders plain, mode 2 renders AA2 with the Mincho face, and mode 3 renders
            // AA4; modes 1 and 3 use Gothic.
            t->SetFace(mode == 2 ? FONT_MINCHO : FONT_GOTHIC);
            t->SetColor(0x40E0FF); // warm yellow
            t->SetShadowColor(0x202020);
            plane->SetVertical(vertical);
            const int result = mode == 1   ? plane->DrawText()
                               : mode == 2 ? plane->DrawTextAA2()
                                           : plane->DrawTextAA4();
            ASSERT_EQ(result, 0) << mode << " " << int(vertical);
            planes.push_back(std::move(plane));
        }
    // Horizontal ones stacked on the left, vertical ones side by side on the right.
    const LONG gap = 12;
    // The left column's height is a leading gap plus each plane's height and a gap, so heights 40,
    // 50 and 60 with a gap of 12 give 12 + 52 + 62 + 72 = 198; the right row sums widths in the
    // same way.
    LONG leftW = 0, leftH = gap, rightW = gap, rightH = 0;
    for (std::size_t i = 0; i < planes.size(); ++i) {
        CSurfaceInfo* info = planes[i]->GetSurfaceInfo();
        if (i < 3) {
            leftW = std::max(leftW, info->GetWidth());
            leftH += info->GetHeight() + gap;
        } else {
            rightW += info->GetWidth() + gap;
            rightH = std::max(rightH, info->GetHeight());
        }
    }
    // The width is a gap, the left column, a gap, then the right row; the height is that of the
    // taller column, counting the right row with a gap above and below.
    Canvas canvas(gap + leftW + gap + rightW, std::max(leftH, rightH + 2 * gap));
    LONG y = gap, x = gap + leftW + gap;
    for (std::size_t i = 0; i < planes.size(); ++i) {
        CSurfaceInfo* info = planes[i]->GetSurfaceInfo();
        if (i < 3) {
            canvas.Put(info, gap, y);
            y += info->GetHeight() + gap;
        } else {
            canvas.Put(info, x, gap);
            x += info->GetWidth() + gap;
        }
    }
    const std::string path = TestSupport::BinaryDir() + "/text-sample.png";
    ASSERT_TRUE(WritePng(path, canvas)) << path;
    FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    unsigned char signature[8] = {};
    EXPECT_EQ(std::fread(signature, 1, 8, file), 8u);
    std::fclose(file);
    // png_sig_cmp answers 0 when the 8 bytes read back are the PNG signature, so the file begins
    // as a PNG file must.
    EXPECT_EQ(png_sig_cmp(signature, 0, 8), 0);
}

} // namespace
