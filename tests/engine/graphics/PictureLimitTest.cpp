// Pictures whose headers declare more than their few bytes can hold: each is refused with a
// message before anything of its size is made, in a child process whose address space is
// capped far below what the declared sizes would take.
#include "engine/graphics/FastPlane.h"
#include "engine/graphics/GraphicLoader.h"

#include "platform/DebugOutput.h"
#include "platform/MemoryShortage.h"
#include "support/LogCapture.h"
#include "support/PictureTools.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace Tamberlo;

namespace {

std::string Le16(unsigned v) {
    return std::string{char(v & 0xFF), char(v >> 8 & 0xFF)};
}

std::string Le32(DWORD v) {
    return Le16(v & 0xFFFF) + Le16(v >> 16);
}

std::string Be32(DWORD v) {
    return std::string{char(v >> 24), char(v >> 16 & 0xFF), char(v >> 8 & 0xFF), char(v & 0xFF)};
}

// A bitmap file with a 40-byte info header, its colour table and data.
std::string Bitmap(DWORD w, DWORD h, int bits, DWORD compression, const std::string& data) {
    const std::string table = bits <= 8 ? std::string(std::size_t(4) << bits, '\x40') : "";
    const DWORD offset = 54 + DWORD(table.size());
    return "BM" + Le32(offset + DWORD(data.size())) + Le32(0) + Le32(offset) + Le32(40) + Le32(w) +
           Le32(h) + Le16(1) + Le16(bits) + Le32(compression) + Le32(DWORD(data.size())) + Le32(0) +
           Le32(0) + Le32(0) + Le32(0) + table + data;
}

std::string Dga(DWORD w, DWORD h, DWORD compressed, const std::string& data) {
    return std::string("dga", 4) + Le32(w) + Le32(h) + Le32(compressed) + Le32(w * h * 4) +
           Le32(DWORD(data.size())) + data;
}

// A GIF whose screen is w x h, holding one 1 x 1 frame.
std::string Gif(unsigned w, unsigned h) {
    return "GIF89a" + Le16(w) + Le16(h) + std::string("\x80\0\0\0\0\0\xFF\xFF\xFF", 9) +
           std::string("\x2C\0\0\0\0\x01\0\x01\0\0\x02\x02\x44\x01\0\x3B", 16);
}

// The pixel data of a 1 x 1 RGB picture, its header claiming w x h.
std::string Png(unsigned w, unsigned h) {
    using TestSupport::PngChunk;
    const std::string ihdr = "IHDR" + Be32(w) + Be32(h) + std::string("\x08\x02\0\0\0", 5);
    // One stored deflate block: the filter byte and three samples.
    const std::string idat =
        "IDAT" + std::string("\x78\x01\x01\x04\0\xFB\xFF\0\x10\x20\x30", 11) + Be32(0x00A40061);
    return std::string("\x89PNG\r\n\x1A\n", 8) + PngChunk(ihdr) + PngChunk(idat) + PngChunk("IEND");
}

// A JPEG cjpeg writes from a small picture (progressive when asked), with the size in its
// frame header changed to w x h; empty when cjpeg is missing or fails.
std::string Jpeg(const CTempDir& dir, bool progressive, unsigned w, unsigned h) {
    std::string ppm = "P6\n4 4\n255\n";
    for (int i = 0; i < 16; ++i) ppm += std::string{char(i * 16), char(255 - i * 16), '\x40'};
    const std::string in = dir.Write("small.ppm", ppm);
    const std::string out = dir.Path(progressive ? "p.jpg" : "b.jpg");
    if (!TestSupport::RunShell(std::string("cjpeg ") + (progressive ? "-progressive " : "") +
                                 "-outfile " + out + " " + in))
        return {};
    std::string jpeg = TestSupport::ReadFileText(out);
    const std::string sof = progressive ? "\xFF\xC2" : "\xFF\xC0";
    const std::size_t at = jpeg.find(sof);
    if (at == std::string::npos) return {};
    jpeg[at + 5] = char(h >> 8);
    jpeg[at + 6] = char(h & 0xFF);
    jpeg[at + 7] = char(w >> 8);
    jpeg[at + 8] = char(w & 0xFF);
    return jpeg;
}

constexpr std::size_t kMiB = std::size_t(1) << 20;

// Loads path into a plane in this (child) process, with its address space capped extra bytes
// above what it uses now, and prints the answer and the failure messages for the parent to
// match. With twice set, a second plane loads it again: its failure is not named again. The
// caps do not hold under the sanitizers (their shadow memory takes the address space).
void LoadCapped(const std::string& path, std::size_t extra = 256 * kMiB, bool twice = false) {
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    if (!TestSupport::CapAddressSpace(extra)) std::_Exit(3);
#else
    (void)extra;
#endif
    std::string messages;
    int r = 0;
    {
        TestSupport::CLogCapture log;
        for (int round = 0; round < (twice ? 2 : 1); ++round) {
            CFastPlane plane;
            r = plane.LoadPicture(path, SURFACE_XRGB8888);
        }
        for (const std::string& m : log.Failures()) messages += ConvertCp932ToUtf8(m) + "|";
    }
    // A refusal for want of memory is the program's shortage too (its end says it in one line).
    std::fprintf(stderr, "answer %d: %s%s\n", r, messages.c_str(),
                 Platform::IsEndingForShortage() ? "a shortage" : "");
    std::_Exit(0);
}

TEST(PictureLimitDeathTest, DeclaredSizesBeyondTheLimitAreRefusedBeforeAllocating) {
    CTempDir dir;
    const std::string tooLarge = "over the limit \\(16384 on a side, 16777216 pixels\\)";
    struct Case {
        const char* name;
        std::string bytes;
        std::string reason; // a regular expression
    } cases[] = {
        {"plain.bmp", Bitmap(16384, 16384, 24, 0, ""),
         "bitmap of 16384 x 16384 pixels is " + tooLarge},
        // A run-length bitmap whose stream ends at once: its rest would be index 0.
        {"rle.bmp", Bitmap(16384, 16384, 8, 1, std::string("\0\x01", 2)),
         "bitmap of 16384 x 16384 pixels is " + tooLarge},
        {"wide.bmp", Bitmap(16384, 1025, 24, 0, ""),
         "bitmap of 16384 x 1025 pixels is " + tooLarge},
        {"raw.dga", Dga(16384, 16384, 0, "abcd"), "dga of 16384 x 16384 pixels is " + tooLarge},
        {"packed.dga", Dga(16384, 16384, 1, std::string(3000, '\0')),
         "dga of 16384 x 16384 pixels is " + tooLarge},
        {"screen.gif", Gif(16384, 16384), "gif of 16384 x 16384 pixels is " + tooLarge},
        {"big.png", Png(16384, 16384), "png of 16384 x 16384 pixels is " + tooLarge},
        {"baseline.jpg", Jpeg(dir, false, 16384, 16384),
         "jpeg of 16384 x 16384 pixels is " + tooLarge},
        {"progressive.jpg", Jpeg(dir, true, 16384, 16384),
         "jpeg of 16384 x 16384 pixels is " + tooLarge},
        // Within the limits, but the data cannot fill the picture: known from the headers.
        {"short.dga", Dga(4096, 4096, 0, std::string(4096, 'x')),
         "dga pixel data too short for its size"},
        {"shortpacked.dga", Dga(4096, 4096, 1, std::string(4096, 'x')),
         "dga pixel data too short for its size"},
        {"runsoff.bmp", Bitmap(4096, 4096, 8, 1, std::string("\x10\x01\x10\x01\0\0", 6)),
         "damaged bitmap headers or data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.bytes.empty()) {
            ADD_FAILURE() << "cjpeg could not make the picture";
            continue;
        }
        const std::string path = dir.Write(c.name, c.bytes);
        EXPECT_EXIT(LoadCapped(path), testing::ExitedWithCode(0),
                    "answer -2: IPlane::LoadPicture \"" + path + "\" cannot be used: " + c.reason +
                        "\\|\n");
    }
}

TEST(PictureLimit, LargestAllowedPictureLoads) {
    // 16384 x 1024 and 4096 x 4096 are at the limits; one pixel more on a side is not.
    CTempDir dir;
    struct Case {
        DWORD w, h;
        int answer;
    } cases[] = {{16384, 1024, 0}, {4096, 4096, 0}, {4097, 4096, -2}, {1, 16385, -2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        const std::string path = dir.Write(
            "edge.dga", Dga(c.w, c.h, 0, std::string(std::size_t(c.w) * c.h * 4, '\x7F')));
        TestSupport::CLogCapture log;
        CFastPlane plane;
        EXPECT_EQ(plane.LoadPicture(path, SURFACE_XRGB8888), c.answer);
        EXPECT_EQ(log.Failures().size(), c.answer == 0 ? 0u : 1u);
    }
}

// A bitmap ImageMagick writes, cut to its 70-byte headers and changed to claim 4096 x 4096 in
// a compression the reader does not know (or run-length coding at a bit count it does not
// fit): refused from the headers with that reason, in an address space too small for the
// picture.
TEST(PictureLimitDeathTest, UnsupportedBitmapCompressionIsRefusedFromTheHeaders) {
    if (!TestSupport::HasProgram("convert")) GTEST_SKIP() << "ImageMagick's convert is missing";
    CTempDir dir;
    ASSERT_TRUE(TestSupport::RunShell("convert -size 8x8 gradient:red-blue -type TrueColor bmp3:" +
                                      dir.Path("magick.bmp")));
    const std::string magick = dir.Read("magick.bmp");
    ASSERT_GE(magick.size(), 70u);
    struct Case {
        DWORD compression;
        int bits;
        const char* reason;
    } cases[] = {
        {4, 24, "unsupported bitmap compression 4"},
        {5, 24, "unsupported bitmap compression 5"},
        {6, 24, "unsupported bitmap compression 6"},
        {7, 24, "unsupported bitmap compression 7"},
        {99, 24, "unsupported bitmap compression 99"},
        {1, 24, "unsupported bitmap compression 1 at 24 bits per pixel"},
        {2, 8, "unsupported bitmap compression 2 at 8 bits per pixel"},
        {0, 7, "unsupported bitmap bit count 7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        std::string bytes = magick.substr(0, 70);
        bytes.replace(18, 8, Le32(4096) + Le32(4096));
        bytes.replace(28, 2, Le16(unsigned(c.bits)));
        bytes.replace(30, 4, Le32(c.compression));
        const std::string path = dir.Write("claims.bmp", bytes);
        EXPECT_EXIT(LoadCapped(path, 32 * kMiB), testing::ExitedWithCode(0),
                    "answer -2: IPlane::LoadPicture \"" + path + "\" cannot be used: " + c.reason +
                        "\\|\n");
    }
}

// 4096 x 4096 pictures other programs write, within the limits, loaded where memory runs
// short: too short for the surface, or for the surface and a decoder's own picture-sized
// buffer. Each is named once, with lack of memory as the reason, and the process goes on;
// pictures that need no such buffer load at the second cap.
TEST(PictureLimitDeathTest, PicturesThatDoNotFitTheMemoryAreNamedOnceAsAShortage) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "address-space caps do not hold under the sanitizers";
#endif
    if (!TestSupport::HasProgram("convert") || !TestSupport::HasProgram("cjpeg"))
        GTEST_SKIP() << "ImageMagick's convert or cjpeg is missing";
    CTempDir dir;
    const std::string source = dir.Path("source.ppm");
    ASSERT_TRUE(TestSupport::RunShell("convert -size 4096x4096 gradient:red-blue " + source));
    auto make = [&](const char* name, const std::string& command) {
        const std::string path = dir.Path(name);
        EXPECT_TRUE(TestSupport::RunShell(command + path)) << name;
        return path;
    };
    const std::string convert = "convert " + source + " ";
    // ImageMagick dates a PNG file unless told not to.
    const std::string png = convert + "-define png:exclude-chunks=date,time ";
    // The answer at the second cap: 0 loaded; -5 the decoder's own picture-sized buffer could
    // not be had; -4 the 24-bit picture a run-length bitmap is drawn into could not.
    struct Case {
        std::string path;
        int answer;
    } cases[] = {
        {make("plain.png", png), 0},
        {make("interlaced.png", png + "-interlace PNG "), -5},
        {make("baseline.jpg", "cjpeg " + source + " >"), 0},
        {make("progressive.jpg", "cjpeg -progressive " + source + " >"), -5},
        {make("picture.gif", convert + "-colors 16 "), -5},
        {make("rle.bmp", convert + "-colors 16 -type Palette -compress RLE bmp3:"), -4},
        {make("true.bmp", convert + "-type TrueColor bmp3:"), 0},
    };
    const std::string noMemory = "not enough memory for a picture of 4096 x 4096 pixels";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const std::size_t file = std::filesystem::file_size(c.path);
        const std::string named = "IPlane::LoadPicture \"" + c.path + "\" cannot be used: ";
        EXPECT_EXIT(LoadCapped(c.path, file + 40 * kMiB, true), testing::ExitedWithCode(0),
                    "answer -3: " + named + noMemory + "\\|a shortage\n");
        EXPECT_EXIT(LoadCapped(c.path, file + 74 * kMiB, true), testing::ExitedWithCode(0),
                    c.answer == 0 ? std::string("answer 0: \n")
                                  : "answer " + std::to_string(c.answer) + ": " + named +
                                        noMemory + "\\|a shortage\n");
    }
    // A raw dga whose 64 MB of pixels cannot even be read.
    const std::string dga = dir.Path("raw.dga");
    {
        std::ofstream out(dga, std::ios::binary);
        out << Dga(4096, 4096, 0, "") << std::string(std::size_t(4096) * 4096 * 4, '\x40');
    }
    EXPECT_EXIT(LoadCapped(dga, 40 * kMiB, true), testing::ExitedWithCode(0),
                "answer -1: IPlane::LoadPicture \"" + dga +
                    "\" cannot be used: not enough memory to read the file\\|a shortage\n");
}

} // namespace
