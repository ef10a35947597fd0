#include "platform/ImageDecoder.h"
#include "support/BuildPaths.h"

#include "support/PictureTools.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <gif_lib.h>

#include <cstring>
#include <string>
#include <vector>

using namespace Platform;

namespace {

// Keeps every row it is given, as 0xAARRGGBB values.
class CRows : public IImageRowSink {
public:
    explicit CRows(LONG width, LONG height)
        : m_width(width), m_pixels(std::size_t(width) * height, 0x12345678) {}
    void PutRow(LONG y, const BYTE* p) override {
        ASSERT_GE(y, 0);
        ASSERT_LT(std::size_t(y) * m_width, m_pixels.size());
        for (LONG x = 0; x < m_width; ++x)
            std::memcpy(&m_pixels[std::size_t(y) * m_width + x], p + 4 * x, 4);
    }
    DWORD At(LONG x, LONG y) const { return m_pixels[std::size_t(y) * m_width + x]; }

private:
    LONG m_width;
    std::vector<DWORD> m_pixels;
};

std::string Le32(DWORD v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[i] = char(v >> (8 * i));
    return s;
}

// A bitmap file with a 40-byte info header; extra goes between it and the pixels.
std::string Bitmap(LONG w, LONG h, int bits, DWORD compression, const std::string& extra,
                   const std::string& pixels, DWORD coloursUsed = 0) {
    const DWORD offset = 54 + DWORD(extra.size());
    return "BM" + Le32(offset + DWORD(pixels.size())) + Le32(0) + Le32(offset) + Le32(40) +
           Le32(DWORD(w)) + Le32(DWORD(h)) + std::string{1, 0, char(bits), 0} + Le32(compression) +
           Le32(DWORD(pixels.size())) + Le32(0) + Le32(0) + Le32(coloursUsed) + Le32(0) + extra +
           pixels;
}

const BYTE* Bytes(const std::string& s) {
    return reinterpret_cast<const BYTE*>(s.data());
}

int Decode(const std::string& file, CRows& rows) {
    const ImageDecoder* d = FindPictureDecoder(Bytes(file), file.size());
    if (!d) return -100;
    return d->GetPicture(Bytes(file), file.size(), rows);
}

TEST(ImageDecoder, ChoiceByLeadingBytesAndByExtension) {
    const std::string bmp = Bitmap(1, 1, 24, 0, "", std::string(4, '\0'));
    struct Case {
        std::string bytes;
        const char* decoder; // null: none
    } cases[] = {
        {bmp, "bmp"},
        {bmp.substr(0, 26), "bmp"}, // room for the smallest (OS/2) headers
        {bmp.substr(0, 25), nullptr},
        {"\xFF\xD8\xFF\xE0", "jpeg"},
        {"GIF87a", "gif"},
        {"GIF89a", "gif"},
        {"GIF90a", nullptr},
        {"\x89PNG\r\n\x1A\n", nullptr}, // PNG goes by extension
        {"", nullptr},
    };
    for (const Case& c : cases) {
        const ImageDecoder* d = FindPictureDecoder(Bytes(c.bytes), c.bytes.size());
        if (c.decoder) {
            ASSERT_NE(d, nullptr) << c.decoder;
            EXPECT_STREQ(d->name, c.decoder);
        } else {
            EXPECT_EQ(d, nullptr);
        }
    }
    ASSERT_NE(FindImageDecoder("png"), nullptr);
    EXPECT_STREQ(FindImageDecoder("png")->name, "png");
    for (const char* other : {"PNG", "bmp", "spi", "", "png.so"})
        EXPECT_EQ(FindImageDecoder(other), nullptr) << other;
}

TEST(ImageDecoder, BitFieldMasksOfAnyWidth) {
    // 32 bits, 10-10-10 masks: 0x3FF red becomes 255; 16 bits, 4-4-4 masks widen by shifting.
    const std::string masks1010 = Le32(0x3FF00000) + Le32(0x000FFC00) + Le32(0x000003FF);
    const std::string wide =
        Bitmap(2, 1, 32, 3, masks1010, Le32(0x3FF00000 | (0x200 << 10) | 0x001) + Le32(0xC0000000));
    CRows a(2, 1);
    ASSERT_EQ(Decode(wide, a), 0);
    EXPECT_EQ(a.At(0, 0), 0xFFFF8000u);
    EXPECT_EQ(a.At(1, 0), 0xFF000000u); // bits outside every mask are ignored
    const std::string masks444 = Le32(0x0F00) + Le32(0x00F0) + Le32(0x000F);
    const std::string narrow = Bitmap(1, 1, 16, 3, masks444, std::string("\x5A\xF3\0\0", 4));
    CRows b(1, 1);
    ASSERT_EQ(Decode(narrow, b), 0);
    EXPECT_EQ(b.At(0, 0), 0xFF3050A0u);
}

TEST(ImageDecoder, RunLengthDeltasAndOverruns) {
    // 4 x 3, 8 bits, palette 0 black, 1 red, 2 green. Bottom row: 2 x red, then a delta of
    // (1, 1) lands at x 3 of the middle row: one green; the end of picture leaves the rest 0.
    const std::string palette = Le32(0) + Le32(0xFF0000) + Le32(0x00FF00);
    const std::string good = std::string("\x02\x01\x00\x02\x01\x01\x01\x02\x00\x01", 10);
    CRows rows(4, 3);
    ASSERT_EQ(Decode(Bitmap(4, 3, 8, 1, palette, good, 3), rows), 0);
    const DWORD R = 0xFFFF0000, G = 0xFF00FF00, K = 0xFF000000;
    const DWORD want[3][4] = {{K, K, K, K}, {K, K, K, G}, {R, R, K, K}};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(rows.At(x, y), want[y][x]) << x << "," << y;

    const std::string bad[] = {
        std::string("\x00\x02\x09\x00\x00\x01", 6), // a delta off the row
        std::string("\x00\x02\x00\x09\x00\x01", 6), // a delta off the picture
        std::string("\x00\x05\x01\x01", 4),         // a literal cut short
        std::string("\x02\x01", 2),                 // no end of picture
    };
    for (const std::string& b : bad) {
        CRows r(4, 3);
        EXPECT_NE(Decode(Bitmap(4, 3, 8, 1, palette, b, 3), r), 0);
    }
}

TEST(ImageDecoder, RunLengthRunsIntoTheRowPaddingAreCut) {
    // 3 x 2 pictures coded the way ImageMagick writes them: each row as wide as its padded
    // store, so its last run reaches past the picture. The runs are cut at the row's end.
    // Palette 0 black, 1 red, 2 green.
    const std::string palette = Le32(0) + Le32(0xFF0000) + Le32(0x00FF00);
    const DWORD R = 0xFFFF0000, G = 0xFF00FF00, K = 0xFF000000;
    const struct {
        const char* what;
        int bits;
        std::string stream;
        DWORD want[2][3]; // top row first
    } cases[] = {
        {"8 bits, repeated runs",
         8,
         std::string("\x02\x01\x02\x02\x00\x00"          // bottom: red red | green green
                     "\x01\x02\x03\x01\x00\x00\x00\x01", // top: green | red red red
                     14),
         {{G, R, R}, {R, R, G}}},
        {"8 bits, a literal run",
         8,
         std::string("\x00\x04\x02\x00\x01\x01\x00\x00" // bottom: literal 2 0 1 | 1
                     "\x04\x02\x00\x01",                // top: green x 4, end of picture
                     12),
         {{G, G, G}, {G, K, R}}},
        {"4 bits, repeated runs",
         4,
         std::string("\x08\x12\x00\x00"                  // bottom: 1 2 1 | 2 1 2 1 2
                     "\x02\x20\x06\x11\x00\x00\x00\x01", // top: 2 0 | 1 1 1 1 1 1
                     12),
         {{G, K, R}, {R, G, R}}},
        {"4 bits, a literal run",
         4,
         std::string("\x00\x05\x21\x02\x00\x00\x00\x00" // bottom: literal 2 1 0 | 2 0
                     "\x00\x01",                        // end of picture
                     10),
         {{K, K, K}, {G, R, K}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CRows rows(3, 2);
        ASSERT_EQ(Decode(Bitmap(3, 2, c.bits, c.bits == 8 ? 1 : 2, palette, c.stream, 3), rows), 0);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) EXPECT_EQ(rows.At(x, y), c.want[y][x]) << x << "," << y;
    }
}

// A GIF in memory.
int WriteMemory(GifFileType* gif, const GifByteType* data, int n) {
    static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(data), n);
    return n;
}

TEST(ImageDecoder, GifFramePlacedOnTheScreenWithTransparency) {
    // Screen 4 x 3; a 2 x 2 frame at (1, 1) with indices 1 2 / 3 1, index 3 transparent.
    std::string out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, WriteMemory, &error);
    ASSERT_NE(gif, nullptr);
    GifColorType colours[4] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    ColorMapObject* map = GifMakeMapObject(4, colours);
    EGifSetGifVersion(gif, true);
    ASSERT_NE(EGifPutScreenDesc(gif, 4, 3, 2, 0, map), GIF_ERROR);
    const GifByteType gcb[4] = {1, 0, 0, 3};
    ASSERT_NE(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, gcb), GIF_ERROR);
    ASSERT_NE(EGifPutImageDesc(gif, 1, 1, 2, 2, false, nullptr), GIF_ERROR);
    GifPixelType l1[2] = {1, 2}, l2[2] = {3, 1};
    ASSERT_NE(EGifPutLine(gif, l1, 2), GIF_ERROR);
    ASSERT_NE(EGifPutLine(gif, l2, 2), GIF_ERROR);
    GifFreeMapObject(map);
    ASSERT_NE(EGifCloseFile(gif, &error), GIF_ERROR);

    const ImageDecoder* d = FindPictureDecoder(Bytes(out), out.size());
    ASSERT_NE(d, nullptr);
    ImageInfo info;
    ASSERT_EQ(d->GetPictureInfo(Bytes(out), out.size(), info), 0);
    EXPECT_EQ(info.width, 4);
    EXPECT_EQ(info.height, 3);
    CRows rows(4, 3);
    ASSERT_EQ(d->GetPicture(Bytes(out), out.size(), rows), 0);
    const DWORD R = 0xFFFF0000, G = 0xFF00FF00, O = 0;
    const DWORD want[3][4] = {{O, O, O, O}, {O, R, G, O}, {O, O, R, O}};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(rows.At(x, y), want[y][x]) << x << "," << y;
}

std::string Le16(unsigned v) {
    return std::string{char(v & 255), char(v >> 8)};
}

// A GIF89a whose 2-colour screen holds one frame with the given LZW bytes (code size 2).
std::string GifWithFrame(unsigned screenW, unsigned screenH, unsigned left, unsigned top,
                         unsigned w, unsigned h, const std::string& lzw) {
    std::string s = "GIF89a" + Le16(screenW) + Le16(screenH) + std::string("\x80\0\0", 3) +
                    std::string("\0\0\0\xFF\xFF\xFF", 6);
    s += "\x2C" + Le16(left) + Le16(top) + Le16(w) + Le16(h) + std::string("\0\x02", 2);
    s += char(lzw.size()) + lzw + std::string("\0\x3B", 2);
    return s;
}

TEST(ImageDecoder, GifFrameWhollyOffTheScreenDrawsNothing) {
    // A 7 x 5 screen whose frame claims 14383 x 14392 pixels somewhere off it: nothing of the
    // frame is read (its data would not even fill one line), and the screen comes out clear.
    const std::string lzw("\x84\x8F\xA9\xCB\xED\x0F\xA3\x9C\xB4\xDA\x8B\xB3\xDE\xBC", 14);
    const struct { unsigned left, top; } places[] = {{20, 20}, {7, 0}, {0, 5}, {65535, 65535}};
    for (const auto& p : places) {
        SCOPED_TRACE(std::to_string(p.left) + "," + std::to_string(p.top));
        const std::string file = GifWithFrame(7, 5, p.left, p.top, 14383, 14392, lzw);
        CRows rows(7, 5);
        ASSERT_EQ(Decode(file, rows), 0);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 7; ++x) EXPECT_EQ(rows.At(x, y), 0u) << x << "," << y;
    }
}

TEST(ImageDecoder, GifFramePartlyOffTheScreenIsCut) {
    // Screen 4 x 3; a 3 x 4 frame at (2, 1) with index (x + y) % 3 + 1: its top-left 2 x 2
    // pixels show, the rest lies off the screen. Plain and interlaced.
    for (const bool interlace : {false, true}) {
        SCOPED_TRACE(interlace ? "interlaced" : "plain");
        std::string out;
        int error = 0;
        GifFileType* gif = EGifOpen(&out, WriteMemory, &error);
        ASSERT_NE(gif, nullptr);
        GifColorType colours[4] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
        ColorMapObject* map = GifMakeMapObject(4, colours);
        ASSERT_NE(EGifPutScreenDesc(gif, 4, 3, 2, 0, map), GIF_ERROR);
        ASSERT_NE(EGifPutImageDesc(gif, 2, 1, 3, 4, interlace, nullptr), GIF_ERROR);
        const int order[2][4] = {{0, 1, 2, 3}, {0, 2, 1, 3}}; // interlaced: 0, 2, then 1, 3
        for (int i = 0; i < 4; ++i) {
            const int y = order[interlace][i];
            GifPixelType line[3];
            for (int x = 0; x < 3; ++x) line[x] = GifPixelType((x + y) % 3 + 1);
            ASSERT_NE(EGifPutLine(gif, line, 3), GIF_ERROR);
        }
        GifFreeMapObject(map);
        ASSERT_NE(EGifCloseFile(gif, &error), GIF_ERROR);

        CRows rows(4, 3);
        ASSERT_EQ(Decode(out, rows), 0);
        const DWORD R = 0xFFFF0000, G = 0xFF00FF00, B = 0xFF0000FF, O = 0;
        const DWORD want[3][4] = {{O, O, O, O}, {O, O, R, G}, {O, O, G, B}};
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x) EXPECT_EQ(rows.At(x, y), want[y][x]) << x << "," << y;
    }
}

// The pixels a decoder gives for a file (red, green, blue), empty when it refuses the file.
std::string Decoded(const std::string& file, int* result = nullptr) {
    const auto* data = reinterpret_cast<const BYTE*>(file.data());
    const ImageDecoder* decoder = FindPictureDecoder(data, file.size());
    if (!decoder) return {};
    ImageInfo info;
    if (decoder->GetPictureInfo(data, file.size(), info) != 0) return {};
    TestSupport::CRgbRows rows(info.width, info.height);
    const int r = decoder->GetPicture(data, file.size(), rows);
    if (result) *result = r;
    return r == 0 ? rows.Rgb() : std::string();
}

// The offset of the last start-of-scan marker of a JPEG.
std::size_t LastScan(const std::string& file) {
    return file.rfind(std::string("\xFF\xDA", 2));
}

// JPEGs and GIFs missing only their last marker (FF D9, the GIF trailer ';') load with every
// pixel of the whole file; cut inside the pixel data, or before the last scan of a
// progressive picture, they stay damaged.
TEST(ImageDecoder, APictureMissingOnlyItsEndMarkerLoadsWhole) {
    if (!TestSupport::HasProgram("convert") || !TestSupport::HasProgram("cjpeg"))
        GTEST_SKIP() << "ImageMagick's convert or cjpeg is missing";
    if (!TestSupport::HasPil()) GTEST_SKIP() << "PIL for /usr/bin/python3 is missing";
    CTempDir dir;
    const std::string source = dir.Path("source.ppm");
    ASSERT_TRUE(TestSupport::RunShell("convert -seed 3 -size 61x47 plasma:fractal " + source));
    const std::string pil = std::string(TestSupport::kPython) +
                            " -c 'import sys; from PIL import Image; Image.open(sys.argv[1])"
                            ".save(sys.argv[2], **eval(sys.argv[3]))' " +
                            source + " ";
    struct Case {
        const char* name;
        std::string command; // writes the file
        bool progressive;
    } cases[] = {
        {"cjpeg.jpg", "cjpeg -outfile " + dir.Path("cjpeg.jpg") + " " + source, false},
        {"cjpeg-restart.jpg",
         "cjpeg -restart 1 -outfile " + dir.Path("cjpeg-restart.jpg") + " " + source, false},
        {"cjpeg-progressive.jpg",
         "cjpeg -progressive -outfile " + dir.Path("cjpeg-progressive.jpg") + " " + source, true},
        {"cjpeg-grey.jpg", "cjpeg -grayscale -outfile " + dir.Path("cjpeg-grey.jpg") + " " + source,
         false},
        {"magick.jpg", "convert " + source + " -quality 90 " + dir.Path("magick.jpg"), false},
        {"magick-progressive.jpg",
         "convert " + source + " -interlace JPEG " + dir.Path("magick-progressive.jpg"), true},
        {"pil.jpg", pil + dir.Path("pil.jpg") + " '{}'", false},
        {"pil-progressive.jpg",
         pil + dir.Path("pil-progressive.jpg") + " '{\"progressive\": True}'", true},
        {"stage1_back.jpg",
         "cp " + TestSupport::SourceDir() + "/data/data1/image/stage1_back.jpg " +
             dir.Path("stage1_back.jpg"),
         false},
        {"magick.gif", "convert " + source + " -colors 64 " + dir.Path("magick.gif"), false},
        {"pil.gif", pil + dir.Path("pil.gif") + " '{}'", false},
        {"magick-interlaced.gif",
         "convert " + source + " -interlace GIF " + dir.Path("magick-interlaced.gif"), false},
        {"ffmpeg.gif", "ffmpeg -loglevel error -i " + source + " " + dir.Path("ffmpeg.gif"), false},
        {"magick-transparent.gif",
         "convert " + source + " -colors 16 -transparent '#000000' -fuzz 30% " +
             dir.Path("magick-transparent.gif"),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(TestSupport::RunShell(c.command));
        const std::string whole = dir.Read(c.name);
        const bool gif = whole.compare(0, 3, "GIF") == 0;
        const std::string end = gif ? ";" : std::string("\xFF\xD9", 2);
        ASSERT_GT(whole.size(), 200u);
        ASSERT_EQ(whole.substr(whole.size() - end.size()), end);
        const std::string pixels = Decoded(whole);
        ASSERT_FALSE(pixels.empty());
        const std::string cut = whole.substr(0, whole.size() - end.size());
        EXPECT_TRUE(Decoded(cut) == pixels) << "the file without its end marker";
        if (gif) {
            // PIL reads it too (it calls a JPEG without its end marker truncated).
            const std::string path = dir.Write(std::string("cut-") + c.name, cut);
            EXPECT_EQ(TestSupport::PilRgb(path).width, 61) << "PIL reads it";
        }

        int result = -1;
        EXPECT_TRUE(Decoded(whole.substr(0, whole.size() - 20), &result).empty());
        EXPECT_EQ(result, IMAGE_DAMAGED) << "cut inside the pixel data";
        if (c.progressive) {
            result = -1;
            EXPECT_TRUE(Decoded(whole.substr(0, LastScan(whole)), &result).empty());
            EXPECT_EQ(result, IMAGE_DAMAGED) << "cut before the last scan";
        }
    }
}

} // namespace
