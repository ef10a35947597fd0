/*
 * Exercises the graphic loader end to end: fixture pictures are read through CFile into
 * CGraphicLoader, put into surfaces of every type and compared row by row with the pattern colours
 * run through ConvertPixelRow. Loaded follows a plane's order of calls: Load first, then Decode,
 * and Draw only when Decode answers non-zero. Surface gives each row spare bytes filled with 0xCD,
 * so writes past the pixels or into untouched areas show. Further tests cover archive members,
 * clipping, palettes, damaged files and the surface's bitmap and dga writers, whose output is read
 * back through the same loader.
 */
#include "engine/graphics/GraphicLoader.h"
#include "support/BuildPaths.h"

#include <gtest/gtest.h>

#include "engine/base/Lzss.h"
#include "engine/graphics/DgaImage.h"
#include "engine/graphics/PixelConvert.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"
#include "tools/imagegen/Pattern.h"

#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

using namespace Tamberlo;
namespace IP = ImagePattern;

namespace {

// Folder of the checked-in picture fixtures, under the source tree rather than the build tree.
const std::string kFixtures = TestSupport::SourceDir() + "/tests/fixtures/images/";

// A surface over its own bytes; every row is followed by 4 spare bytes, so code that takes
// the pitch for the row length shows.
struct Surface {
    std::vector<BYTE> bytes;
    CSurfaceInfo info;
    Surface(LONG w, LONG h, ESurfaceType type, LONG spare = 4) {
        const int bpp = GetSurfaceBytesPerPixel(type);
        // A zero bytes-per-pixel answer is counted as 1 so the buffer still has rows; e.g. width 7
        // at 4 bytes with 4 spare gives a pitch of 32.
        const LONG pitch = w * (bpp ? bpp : 1) + spare;
        // The 0xCD fill marks every byte nothing has written, including the spare bytes that row
        // checks look at.
        bytes.assign(std::size_t(pitch) * h, 0xCD);
        info.Set(bytes.data(), pitch, SIZE{w, h}, type);
    }
    // Row y's pixel bytes.
    std::vector<BYTE> Row(LONG y) const {
        const BYTE* p = info.GetRow(y);
        // Only width times bytes-per-pixel is returned, so row comparisons leave the spare bytes
        // out.
        return std::vector<BYTE>(p, p + info.GetWidth() * info.GetBytesPerPixel());
    }
};

// Little-endian bytes, lowest first: 0x00000038 gives 38 00 00 00.
std::string Le32(DWORD v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[i] = char(v >> (8 * i));
    return s;
}

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // Reads the whole file as bytes; a file that cannot be opened gives an empty string.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The pixels of row y as the surface type holds them, made from 0xAARRGGBB colours by the
// row conversion.
std::vector<BYTE> Expected(const std::vector<DWORD>& argb, ESurfaceType type) {
    std::vector<BYTE> out(argb.size() * GetSurfaceBytesPerPixel(type), 0xCD);
    // A failed conversion is recorded as a test failure, but the 0xCD-filled buffer is still
    // returned and compared.
    EXPECT_EQ(ConvertPixelRow(argb.data(), SURFACE_ARGB8888, out.data(), type, int(argb.size())),
              0);
    return out;
}

// One row of the test pattern as 0xAARRGGBB colours: each colour comes from the pattern's index
// for that many colours, with the pattern's alpha in the top byte, or 255 when alpha is not
// wanted.
std::vector<DWORD> PatternRow(int y, int colours, bool alpha) {
    std::vector<DWORD> row;
    for (int x = 0; x < IP::kWidth; ++x)
        row.push_back(IP::kColours[IP::IndexAt(x, y, colours)] |
                      DWORD(alpha ? IP::AlphaAt(x, y) : 255) << 24);
    return row;
}

// Loads a file the way a plane does: Decode, or Draw where the loader says so.
struct Loaded {
    CFile file;
    CGraphicLoader loader;
    // Both answers start at -9 so an answer that was never set cannot pass for 0.
    int load = -9;
    int decode = -9;
    explicit Loaded(const std::string& path) {
        file.Read(path);
        load = loader.Load(&file);
    }
    int Into(CSurfaceInfo& s) {
        decode = loader.Decode(&s);
        // Decode's answer is kept in decode so tests can check which path was taken; Draw runs
        // only as the fallback.
        return decode == 0 ? 0 : loader.Draw(&s);
    }
};

const ESurfaceType kOpaqueTypes[] = {SURFACE_RGB565, SURFACE_RGB555,   SURFACE_RGB888,
                                     SURFACE_BGR888, SURFACE_XRGB8888, SURFACE_XBGR8888};
const ESurfaceType kAlphaTypes[] = {SURFACE_RGB565A4, SURFACE_RGB555A4, SURFACE_ARGB8888,
                                    SURFACE_ABGR8888};

// One fixture and what loading it should give.
struct FixtureCase {
    const char* name;
    int colours;    // colours of the pattern it holds
    int decode;     // Decode's answer (non-zero: drawn instead)
    bool alpha;     // HasAlpha
    bool fileAlpha; // the pattern's alpha is stored in the file
};

// The "rlepad" bitmaps' runs reach into the row padding, as ImageMagick writes them.
const FixtureCase kFixtureCases[] = {
    {"pattern1.bmp", 2, 3, false, false},        {"pattern2.bmp", 4, 3, false, false},
    {"pattern4.bmp", 16, 3, false, false},       {"pattern8.bmp", 16, 3, false, false},
    {"pattern8top.bmp", 16, 3, false, false},    {"pattern16.bmp", 16, 0, false, false},
    {"pattern565.bmp", 16, 2, false, false},     {"pattern24.bmp", 16, 0, false, false},
    {"pattern24top.bmp", 16, 0, false, false},   {"pattern32.bmp", 16, 3, false, false},
    {"pattern8rle.bmp", 16, 2, false, false},    {"pattern4rle.bmp", 16, 2, false, false},
    {"pattern.gif", 16, 0, false, false},        {"patterninterlaced.gif", 16, 0, false, false},
    {"pattern.png", 16, 0, true, false},         {"patternalpha.png", 16, 0, true, true},
    {"patternalpha.dga", 16, 0, true, true},     {"pattern8rlepad.bmp", 16, 2, false, false},
    {"pattern4rlepad.bmp", 16, 2, false, false},
};

// Every fixture is loaded afresh for each opaque and each alpha surface type, so no decoded state
// carries over from one type to the next.
TEST(GraphicLoader, FixturesArriveInEveryScreenType) {
    for (const FixtureCase& c : kFixtureCases) {
        // Two type lists walked in turn; the braces make an initializer list of the two vectors.
        for (const auto& types :
             {std::vector<ESurfaceType>(std::begin(kOpaqueTypes), std::end(kOpaqueTypes)),
              std::vector<ESurfaceType>(std::begin(kAlphaTypes), std::end(kAlphaTypes))}) {
            for (ESurfaceType type : types) {
                SCOPED_TRACE(std::string(c.name) + " type " + std::to_string(type));
                Loaded l(kFixtures + c.name);
                ASSERT_EQ(l.load, 0);
                EXPECT_EQ(l.loader.HasAlpha(), c.alpha);
                LONG w = 0, h = 0;
                ASSERT_EQ(l.loader.GetSize(w, h), 0);
                ASSERT_EQ(w, IP::kWidth);
                ASSERT_EQ(h, IP::kHeight);
                Surface s(w, h, type);
                ASSERT_EQ(l.Into(s.info), 0);
                EXPECT_EQ(l.decode, c.decode);
                // Drawn pictures come out opaque; decoded ones keep the file's alpha.
                const bool keepsAlpha = c.fileAlpha && l.decode == 0;
                for (int y = 0; y < h; ++y) {
                    ASSERT_EQ(s.Row(y), Expected(PatternRow(y, c.colours, keepsAlpha), type))
                        << "row " << y;
                    // The first spare byte after the row's pixels must still hold 0xCD, so nothing
                    // was written past the row's width.
                    EXPECT_EQ(s.info.GetRow(y)[w * s.info.GetBytesPerPixel()], 0xCD);
                }
            }
        }
    }
}

// JPEG is lossy, so each of the first three bytes of a pixel only has to lie within 6 of the
// matching byte of the source colour, lowest byte first.
TEST(GraphicLoader, JpegStaysCloseToItsSource) {
    for (ESurfaceType type : {SURFACE_XRGB8888, SURFACE_RGB888}) {
        Loaded l(kFixtures + "blocks.jpg");
        ASSERT_EQ(l.load, 0);
        EXPECT_FALSE(l.loader.HasAlpha());
        Surface s(IP::kJpegSide, IP::kJpegSide, type);
        ASSERT_EQ(l.loader.Decode(&s.info), 0);
        for (int y = 0; y < IP::kJpegSide; ++y)
            for (int x = 0; x < IP::kJpegSide; ++x) {
                const BYTE* p = s.info.GetPixelAddress(x, y);
                const DWORD want = IP::JpegColourAt(x, y);
                for (int ch = 0; ch < 3; ++ch)
                    EXPECT_NEAR(p[ch], (want >> (8 * ch)) & 255, 6) << x << "," << y;
                if (type == SURFACE_XRGB8888) {
                    // The unused fourth byte of XRGB8888 is expected to be written as 0.
                    EXPECT_EQ(p[3], 0);
                }
            }
    }
}

// The header is checked first so the test really goes through the compressed path; the 32 x 32
// picture repeats the JPEG block colours, fully opaque.
TEST(GraphicLoader, CompressedDgaFixture) {
    const std::string bytes = Slurp(kFixtures + "blocks.dga");
    DgaImageHeader header;
    ASSERT_TRUE(header.Read(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size()));
    EXPECT_EQ(header.compressed, 1u);
    for (ESurfaceType type : {SURFACE_ARGB8888, SURFACE_RGB565A4, SURFACE_XRGB8888}) {
        Loaded l(kFixtures + "blocks.dga");
        Surface s(32, 32, type);
        ASSERT_EQ(l.loader.Decode(&s.info), 0);
        for (int y = 0; y < 32; ++y) {
            std::vector<DWORD> row;
            for (int x = 0; x < 32; ++x)
                row.push_back(IP::JpegColourAt(x % IP::kJpegSide, y % IP::kJpegSide) | 0xFF000000);
            ASSERT_EQ(s.Row(y), Expected(row, type)) << type << " row " << y;
        }
    }
}

// The same decoded alpha lands in byte 3 of ARGB8888 and, cut to its top 4 bits, in byte 2 of
// RGB565A4; e.g. alpha 200 is stored there as 12.
TEST(GraphicLoader, PngAlphaArrivesAsAlpha) {
    Loaded l(kFixtures + "patternalpha.png");
    ASSERT_EQ(l.load, 0);
    ASSERT_TRUE(l.loader.HasAlpha());
    Surface argb(IP::kWidth, IP::kHeight, SURFACE_ARGB8888);
    Surface a4(IP::kWidth, IP::kHeight, SURFACE_RGB565A4);
    ASSERT_EQ(l.loader.Decode(&argb.info), 0);
    ASSERT_EQ(l.loader.Decode(&a4.info), 0);
    for (int y = 0; y < IP::kHeight; ++y)
        for (int x = 0; x < IP::kWidth; ++x) {
            EXPECT_EQ(argb.info.GetPixelAddress(x, y)[3], IP::AlphaAt(x, y));
            EXPECT_EQ(a4.info.GetPixelAddress(x, y)[2], IP::AlphaAt(x, y) >> 4);
        }
}

// Every colour layout comes in two files, one plain and one with a gAMA chunk, and both must
// decode to the same rows.
TEST(GraphicLoader, SixteenBitPngGivesTheHighByteOfEachSample) {
    // The stored samples cut to 8 bits, as other decoders read them: neither taken as linear
    // light nor changed by a gAMA chunk.
    const struct {
        const char* name;
        bool grey, alpha;
    } cases[] = {
        {"rgb", false, false},
        {"rgba", false, true},
        {"grey", true, false},
        {"greyalpha", true, true},
    };
    for (const auto& c : cases) {
        for (const char* suffix : {".png", "gamma.png"}) {
            const std::string name = std::string("pattern16") + c.name + suffix;
            SCOPED_TRACE(name);
            Loaded l(kFixtures + name);
            ASSERT_EQ(l.load, 0);
            Surface s(IP::kWidth, IP::kHeight, SURFACE_ARGB8888);
            ASSERT_EQ(l.loader.Decode(&s.info), 0);
            for (int y = 0; y < IP::kHeight; ++y) {
                std::vector<DWORD> want;
                for (int x = 0; x < IP::kWidth; ++x) {
                    const DWORD grey = IP::GreyAt(x, y);
                    // A grey sample is repeated into red, green and blue.
                    const DWORD colour = c.grey ? grey << 16 | grey << 8 | grey
                                                : IP::kColours[IP::IndexAt(x, y, 16)];
                    want.push_back(colour | DWORD(c.alpha ? IP::AlphaAt(x, y) : 255) << 24);
                }
                EXPECT_EQ(s.Row(y), Expected(want, SURFACE_ARGB8888)) << "row " << y;
            }
        }
    }
}

// The same PNG bytes are written under a lower-case and an upper-case extension; each load must
// succeed, leave no failure in the log and produce exactly the one trace line checked here.
TEST(GraphicLoader, PngIsKnownByItsExtensionInAnyCaseAndReported) {
    CTempDir dir;
    const std::string bytes = Slurp(kFixtures + "patternalpha.png");
    for (const char* name : {"a.png", "b.PNG"}) {
        TestSupport::CLogCapture log;
        Loaded l(dir.Write(name, bytes));
        EXPECT_EQ(l.load, 0) << name;
        EXPECT_TRUE(l.loader.HasAlpha());
        // A debug-log note, not a failure.
        EXPECT_EQ(log.Failures(), std::vector<std::string>{});
        ASSERT_EQ(log.Traces().size(), 1u);
        EXPECT_EQ(log.Traces()[0], "SPI_INFO png 7 5 32");
    }
    // A PNG under another extension is not recognised: PNG is found by extension only.
    Loaded other(dir.Write("c.img", bytes));
    // Under the .img name the same bytes are refused with 1.
    EXPECT_EQ(other.load, 1);
}

// A dornpkEx archive holding one LZSS-compressed member.
std::string ArchiveOf(const std::string& member, const std::string& bytes) {
    // Builds the archive in memory; the member's name is the archive path that Load receives.
    CLzssCodec codec;
    BYTE* packed = nullptr;
    DWORD packedSize = 0;
    // Compressed when the codec shrinks it, else stored as it is.
    if (codec.Encode(reinterpret_cast<const BYTE*>(bytes.data()), &packed, DWORD(bytes.size()),
                     &packedSize, true) != 0) {
        // When Encode does not succeed, the member is stored uncompressed, with its stored size
        // equal to its full size.
        packedSize = DWORD(bytes.size());
        packed = new BYTE[packedSize];
        std::memcpy(packed, bytes.data(), packedSize);
    }
    std::string name = member;
    // The name field is exactly 32 bytes: a shorter name is padded with zeros and a longer one is
    // cut.
    name.resize(32, '\0');
    std::string a =
        "dornpkEx" + Le32(1) + name + Le32(12 + 44) + Le32(DWORD(bytes.size())) + Le32(packedSize);
    a.append(reinterpret_cast<const char*>(packed), packedSize);
    delete[] packed;
    return a;
}

// With the launch directory moved to the temp folder, pics/<name> is resolved as a member of
// pics.dat there, which IsMember confirms; the launch directory is put back after the loop.
TEST(GraphicLoader, ArchiveMemberGivesTheLooseFilesPixels) {
    CTempDir dir;
    const std::string launch = CFile::GetLaunchDir();
    CFile::SetLaunchDir(dir.Root());
    for (const char* name : {"pattern8.bmp", "pattern24.bmp", "patternalpha.png", "pattern.gif"}) {
        SCOPED_TRACE(name);
        const std::string bytes = Slurp(kFixtures + name);
        dir.Write("pics.dat", ArchiveOf(name, bytes));
        Surface fromArchive(IP::kWidth, IP::kHeight, SURFACE_ARGB8888);
        Surface loose(IP::kWidth, IP::kHeight, SURFACE_ARGB8888);
        Loaded member("pics/" + std::string(name));
        ASSERT_TRUE(member.file.IsMember());
        ASSERT_EQ(member.load, 0);
        ASSERT_EQ(member.Into(fromArchive.info), 0);
        Loaded l(kFixtures + name);
        ASSERT_EQ(l.Into(loose.info), 0);
        // Whole buffers are compared, padding included, so the member and the loose file must give
        // identical surfaces.
        EXPECT_EQ(fromArchive.bytes, loose.bytes);
    }
    CFile::SetLaunchDir(launch);
}

// A 3 x 2 surface with no spare bytes is smaller than the picture; only the top-left 3 pixels of
// the first two rows are expected, and nothing may be written beyond the buffer.
TEST(GraphicLoader, SmallerSurfaceIsClipped) {
    for (const char* name : {"pattern24.bmp", "pattern8.bmp", "patternalpha.png"}) {
        Loaded l(kFixtures + name);
        Surface s(3, 2, SURFACE_XRGB8888, 0);
        ASSERT_EQ(l.Into(s.info), 0) << name;
        for (int y = 0; y < 2; ++y) {
            std::vector<DWORD> want = PatternRow(y, 16, false);
            want.resize(3);
            EXPECT_EQ(s.Row(y), Expected(want, SURFACE_XRGB8888)) << name;
        }
    }
}

TEST(GraphicLoader, SurfaceThatCannotReceiveRows) {
    // PAL8 takes no row conversion: nothing is written, Decode asks for drawing (an 8-bit
    // bitmap answers its own 3 first) and drawing fails.
    const struct {
        const char* name;
        int decode;
    } cases[] = {{"pattern24.bmp", -1},
                 {"pattern8.bmp", 3},
                 {"pattern.png", -1},
                 {"pattern.gif", -1},
                 {"patternalpha.dga", -1}};
    for (const auto& c : cases) {
        Loaded l(kFixtures + c.name);
        // A PAL8 surface is filled with 0xCD; after both calls it must be byte for byte unchanged.
        Surface pal(IP::kWidth, IP::kHeight, SURFACE_PAL8);
        const std::vector<BYTE> before = pal.bytes;
        EXPECT_EQ(l.loader.Decode(&pal.info), c.decode) << c.name;
        EXPECT_EQ(l.loader.Draw(&pal.info), 1) << c.name;
        EXPECT_EQ(pal.bytes, before) << c.name;
    }
}

// A PNG cut short by 20 bytes still passes Load, but once Decode and Draw both fail the loader
// drops the picture: it then reports no size and no alpha.
TEST(GraphicLoader, PngThatFailsToDrawIsLetGo) {
    CTempDir dir;
    const std::string png = Slurp(kFixtures + "patternalpha.png");
    Loaded l(dir.Write("half.png", png.substr(0, png.size() - 20)));
    ASSERT_EQ(l.load, 0);
    Surface s(IP::kWidth, IP::kHeight, SURFACE_ARGB8888);
    EXPECT_EQ(l.loader.Decode(&s.info), 3);
    EXPECT_EQ(l.loader.Draw(&s.info), 1);
    LONG w = 0, h = 0;
    EXPECT_EQ(l.loader.GetSize(w, h), 1);
    EXPECT_FALSE(l.loader.HasAlpha());
}

// A dga has no Draw path; Draw answers 1 and the surface keeps its fill.
TEST(GraphicLoader, DgaHasNoDrawing) {
    Loaded l(kFixtures + "patternalpha.dga");
    ASSERT_EQ(l.load, 0);
    Surface s(IP::kWidth, IP::kHeight, SURFACE_RGB888);
    const std::vector<BYTE> before = s.bytes;
    EXPECT_EQ(l.loader.Draw(&s.info), 1);
    EXPECT_EQ(s.bytes, before);
}

// A loader with nothing loaded answers with its failure codes: 1 from most calls, -1 from Decode
// and 0 from Release.
TEST(GraphicLoader, NothingLoaded) {
    CGraphicLoader loader;
    LONG w = 0, h = 0;
    Surface s(2, 2, SURFACE_XRGB8888);
    PALETTEENTRY entries[256];
    EXPECT_EQ(loader.Load(nullptr), 1);
    EXPECT_EQ(loader.GetSize(w, h), 1);
    EXPECT_FALSE(loader.HasAlpha());
    EXPECT_EQ(loader.Decode(&s.info), -1);
    EXPECT_EQ(loader.Draw(&s.info), 1);
    EXPECT_EQ(loader.MakePalette(entries), 1);
    EXPECT_EQ(loader.Release(), 0);
    // The factory's loader also starts empty.
    DTL::CRefPtr<IGraphicLoader> made = CreateGraphicLoader();
    ASSERT_NE(made.Get(), nullptr);
    EXPECT_EQ(made->GetSize(w, h), 1);
}

// The palette is fully preset to 0xAB so every entry MakePalette leaves alone shows.
TEST(GraphicLoader, MakePaletteFromA4BitBitmap) {
    Loaded l(kFixtures + "pattern4.bmp");
    ASSERT_EQ(l.load, 0);
    PALETTEENTRY e[256];
    std::memset(e, 0xAB, sizeof e);
    ASSERT_EQ(l.loader.MakePalette(e), 0);
    for (int k = 0; k < 256; ++k) {
        SCOPED_TRACE(k);
        // The first 10 and last 10 entries get red equal to their index and flag 2; entries 10 to
        // 25 hold the 16 pattern colours with flag 5 (e.g. entry 12 is kColours[2]); all the rest
        // are zeroed.
        if (k < 10 || k >= 246) {
            EXPECT_EQ(e[k].peRed, k);
            EXPECT_EQ(e[k].peGreen, 0);
            EXPECT_EQ(e[k].peBlue, 0);
            EXPECT_EQ(e[k].peFlags, 2);
        } else if (k < 26) {
            const DWORD c = IP::kColours[k - 10];
            EXPECT_EQ(e[k].peRed, (c >> 16) & 255);
            EXPECT_EQ(e[k].peGreen, (c >> 8) & 255);
            EXPECT_EQ(e[k].peBlue, c & 255);
            EXPECT_EQ(e[k].peFlags, 5);
        } else {
            EXPECT_EQ(e[k].peRed | e[k].peGreen | e[k].peBlue | e[k].peFlags, 0);
        }
    }
    Loaded deep(kFixtures + "pattern24.bmp");
    // A 24-bit bitmap has no palette to give (answer 2), and a GIF is answered with 1.
    EXPECT_EQ(deep.loader.MakePalette(e), 2);
    Loaded gif(kFixtures + "pattern.gif");
    EXPECT_EQ(gif.loader.MakePalette(e), 1);
}

// ---- damaged files

std::string Patched(std::string s, std::size_t at, const std::string& bytes) {
    // Overwrites as many bytes as given at offset at, keeping the length.
    s.replace(at, bytes.size(), bytes);
    return s;
}

// The offsets patched are those of a bitmap's 14-byte file header and 40-byte info header: pixel
// offset at 10, info header size at 14, width at 18, height at 22, bit count at 28. Each damaged
// file must be refused by Load.
TEST(GraphicLoader, DamagedBitmapsAreNotRecognised) {
    const std::string b24 = Slurp(kFixtures + "pattern24.bmp");
    const std::string b8 = Slurp(kFixtures + "pattern8.bmp");
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"53 bytes", b24.substr(0, 53)},
        {"last row cut", b24.substr(0, b24.size() - 1)},
        {"pixel offset past the end", Patched(b24, 10, Le32(DWORD(b24.size()) + 1))},
        {"pixel offset near 4 GiB", Patched(b24, 10, Le32(0xFFFFFFF0))},
        {"info header past the end", Patched(b24, 14, Le32(0x7FFFFFFF))},
        {"width huge", Patched(b24, 18, Le32(0x7FFFFFFF))},
        {"width negative", Patched(b24, 18, Le32(DWORD(-7)))},
        {"height most negative", Patched(b24, 22, Le32(0x80000000))},
        {"height huge", Patched(b24, 22, Le32(0x40000000))},
        {"bit count 0", Patched(b24, 28, std::string("\0\0", 2))},
        {"colour table cut", b8.substr(0, 54 + 100)},
    };
    CTempDir dir;
    for (const Case& c : cases) {
        Loaded l(dir.Write("damaged.bmp", c.bytes));
        EXPECT_EQ(l.load, 1) << c.what;
    }
}

// Each picture is cut to 8 bytes, to half, and to 3 bytes short; a cut Load refuses is fine,
// otherwise Decode must return without harm, and when it fails Draw must fail too.
TEST(GraphicLoader, DamagedPicturesFailWithoutHarm) {
    CTempDir dir;
    struct Case {
        const char* fixture;
        const char* name;
    } cases[] = {{"pattern.gif", "x.gif"},
                 {"blocks.jpg", "x.jpg"},
                 {"patternalpha.png", "x.png"},
                 {"pattern8rle.bmp", "x.bmp"},
                 {"pattern4rle.bmp", "x.bmp"}};
    for (const Case& c : cases) {
        const std::string bytes = Slurp(kFixtures + c.fixture);
        for (std::size_t keep : {std::size_t(8), bytes.size() / 2, bytes.size() - 3}) {
            SCOPED_TRACE(std::string(c.fixture) + " cut to " + std::to_string(keep));
            Loaded l(dir.Write(c.name, bytes.substr(0, keep)));
            if (l.load != 0) continue;
            Surface s(IP::kJpegSide, IP::kJpegSide, SURFACE_XRGB8888);
            const int decode = l.loader.Decode(&s.info);
            if (decode != 0) {
                EXPECT_EQ(l.loader.Draw(&s.info), 1);
            }
        }
    }
}

// ---- bitmap writer

TEST(GraphicLoader, SaveBitmapWritesThe78ByteFile) {
    // A 5 x 4 XRGB8888 surface; pixel (x, y) = 0x00RRGGBB with R = x, G = y, B = 0x40.
    Surface s(5, 4, SURFACE_XRGB8888);
    // Each pixel is stored as blue 0x40, green y, red x, with 0x99 in the fourth byte.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            s.info.GetPixelAddress(x, y)[0] = 0x40, s.info.GetPixelAddress(x, y)[1] = BYTE(y),
                                      s.info.GetPixelAddress(x, y)[2] = BYTE(x),
                                      s.info.GetPixelAddress(x, y)[3] = 0x99;
    CTempDir dir;
    const RECT r{1, 1, 4, 3};
    ASSERT_EQ(s.info.SaveBitmap(dir.Path("out.bmp"), &r), 0);
    // 78 bytes = 54 header bytes + 2 rows of 12 bytes (3 pixels at 3 bytes is 9, padded to 12); 24
    // bits per pixel and 3780 in both resolution fields.
    std::string want = "BM" + Le32(78) + Le32(0) + Le32(54) + Le32(40) + Le32(3) + Le32(2) +
                       std::string("\x01\0\x18\0", 4) + Le32(0) + Le32(0) + Le32(3780) +
                       Le32(3780) + Le32(0) + Le32(0);
    // The rectangle covers rows 1 and 2, written bottom row first; the 0x99 fourth byte is not
    // stored.
    for (int y : {2, 1}) { // bottom-up
        for (int x = 1; x < 4; ++x) want += std::string{char(0x40), char(y), char(x)};
        // Three zero bytes pad each 9-byte row to 12.
        want += std::string(3, '\0');
    }
    EXPECT_EQ(dir.Read("out.bmp"), want);
}

// Each surface type is filled with the pattern, saved as a bitmap and read back into XRGB8888;
// Decode must handle every saved file without Draw.
TEST(GraphicLoader, SaveBitmapRoundTripsEveryReadableType) {
    CTempDir dir;
    for (ESurfaceType type : {SURFACE_RGB565, SURFACE_RGB555, SURFACE_RGB888, SURFACE_BGR888,
                              SURFACE_XRGB8888, SURFACE_XBGR8888, SURFACE_RGB565A4,
                              SURFACE_RGB555A4, SURFACE_ARGB8888, SURFACE_ABGR8888}) {
        SCOPED_TRACE(type);
        Surface src(IP::kWidth, IP::kHeight, type);
        for (int y = 0; y < IP::kHeight; ++y) {
            // ABGR8888 is filled through its twin with red and blue exchanged.
            std::vector<DWORD> row = PatternRow(y, 16, false);
            if (type == SURFACE_ABGR8888)
                for (DWORD& c : row) c = (c & 0xFF00FF00) | (c >> 16 & 0xFF) | (c & 0xFF) << 16;
            const std::vector<BYTE> bytes =
                Expected(row, type == SURFACE_ABGR8888 ? SURFACE_ARGB8888 : type);
            std::memcpy(src.info.GetRow(y), bytes.data(), bytes.size());
        }
        ASSERT_EQ(src.info.SaveBitmap(dir.Path("rt.bmp"), nullptr), 0);
        Loaded l(dir.Path("rt.bmp"));
        Surface back(IP::kWidth, IP::kHeight, SURFACE_XRGB8888);
        ASSERT_EQ(l.Into(back.info), 0);
        EXPECT_EQ(l.decode, 0);
        for (int y = 0; y < IP::kHeight; ++y)
            EXPECT_EQ(back.Row(y), Expected(PatternRow(y, 16, false), SURFACE_XRGB8888));
    }
}

// A rectangle outside the surface answers -1 and a PAL8 surface -2, and in both cases no file is
// created.
TEST(GraphicLoader, SaveRefusals) {
    CTempDir dir;
    Surface s(4, 4, SURFACE_RGB565);
    Surface pal(4, 4, SURFACE_PAL8);
    const RECT outside{10, 10, 12, 12};
    EXPECT_EQ(s.info.SaveBitmap(dir.Path("a.bmp"), &outside), -1);
    EXPECT_EQ(s.info.SaveDga(dir.Path("a.dga"), &outside, true), -1);
    EXPECT_EQ(pal.info.SaveBitmap(dir.Path("p.bmp"), nullptr), -2);
    EXPECT_EQ(pal.info.SaveDga(dir.Path("p.dga"), nullptr, false), -2);
    for (const char* n : {"a.bmp", "a.dga", "p.bmp", "p.dga"})
        EXPECT_FALSE(std::ifstream(dir.Path(n)).good()) << n;
    // A folder that does not exist: the file layer's failure comes back.
    EXPECT_NE(s.info.SaveBitmap(dir.Path("no/such/x.bmp"), nullptr), 0);
}

// ---- dga

TEST(GraphicLoader, SaveDgaWritesThe40ByteFile) {
    // Four pixels with different alphas, packed tight with no spare bytes.
    Surface s(2, 2, SURFACE_ARGB8888, 0);
    const DWORD px[4] = {0x80112233, 0xFF445566, 0x00778899, 0x01AABBCC};
    std::memcpy(s.bytes.data(), px, 16);
    CTempDir dir;
    ASSERT_EQ(s.info.SaveDga(dir.Path("a.dga"), nullptr, true), 0);
    // 24-byte header: the magic with its zero, width, height, compressed flag 0, data size 16 and
    // stored size 16, then the pixels unchanged; the flag stays 0 here although compression was
    // asked for.
    const std::string want = std::string("dga\0", 4) + Le32(2) + Le32(2) + Le32(0) + Le32(16) +
                             Le32(16) + std::string(reinterpret_cast<const char*>(px), 16);
    EXPECT_EQ(dir.Read("a.dga"), want);
}

// Random bytes do not shrink, so only the uniform case is stored compressed; with compression off
// the header always says raw.
TEST(GraphicLoader, DgaRoundTrips) {
    CTempDir dir;
    struct Case {
        const char* what;
        LONG w, h;
        bool compress;
        bool uniform;
    } cases[] = {
        {"raw", 9, 7, false, false},
        {"compressed", 64, 48, true, true},
        {"not shrinking", 9, 7, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Surface src(c.w, c.h, SURFACE_ARGB8888, 0);
        std::mt19937 rng(7);
        for (std::size_t i = 0; i < src.bytes.size(); ++i)
            src.bytes[i] = c.uniform ? BYTE(0x5A + (i & 3)) : BYTE(rng());
        ASSERT_EQ(src.info.SaveDga(dir.Path("rt.dga"), nullptr, c.compress), 0);
        const std::string file = dir.Read("rt.dga");
        DgaImageHeader header;
        ASSERT_TRUE(header.Read(reinterpret_cast<const BYTE*>(file.data()), file.size()));
        EXPECT_EQ(header.compressed, c.compress && c.uniform ? 1u : 0u);
        EXPECT_EQ(header.dataSize, DWORD(c.w * c.h * 4));
        // Stored size is everything after the 24-byte header.
        EXPECT_EQ(header.storedSize, file.size() - 24);
        if (header.compressed) {
            EXPECT_LT(header.storedSize, header.dataSize);
        }

        // Straight into a tight ARGB8888 surface, and through the buffer into a padded one.
        for (LONG spare : {0, 8}) {
            Loaded l(dir.Path("rt.dga"));
            ASSERT_EQ(l.load, 0);
            EXPECT_TRUE(l.loader.HasAlpha());
            Surface back(c.w, c.h, SURFACE_ARGB8888, spare);
            ASSERT_EQ(l.loader.Decode(&back.info), 0);
            for (LONG y = 0; y < c.h; ++y)
                EXPECT_EQ(back.Row(y), src.Row(y)) << "spare " << spare << " row " << y;
        }
    }
}

// The rectangle takes columns 1 to 4 and rows 2 to 3 of a 6 x 5 RGB565 surface, so the dga is 4 x
// 2.
TEST(GraphicLoader, SixteenBitRectangleThroughDgaAndBack) {
    Surface s(6, 5, SURFACE_RGB565);
    for (std::size_t i = 0; i < s.bytes.size(); ++i) s.bytes[i] = BYTE(i * 29 + 3);
    const RECT r{1, 2, 5, 4};
    CTempDir dir;
    ASSERT_EQ(s.info.SaveDga(dir.Path("r.dga"), &r, true), 0);
    Loaded l(dir.Path("r.dga"));
    LONG w = 0, h = 0;
    ASSERT_EQ(l.loader.GetSize(w, h), 0);
    ASSERT_EQ(w, 4);
    ASSERT_EQ(h, 2);
    Surface argb(4, 2, SURFACE_ARGB8888);
    Surface a4(4, 2, SURFACE_RGB565A4);
    ASSERT_EQ(l.loader.Decode(&argb.info), 0);
    ASSERT_EQ(l.loader.Decode(&a4.info), 0);
    for (LONG y = 0; y < 2; ++y)
        for (LONG x = 0; x < 4; ++x) {
            const WORD p = s.info.GetPixelAddress(r.left + x, r.top + y)[0] |
                           s.info.GetPixelAddress(r.left + x, r.top + y)[1] << 8;
            const BYTE* o = argb.info.GetPixelAddress(x, y);
            // Each field is shifted up with zeros below, not widened by repeating its high bits: a
            // red field of 31 gives 248.
            EXPECT_EQ(o[2], (p >> 11) << 3);
            EXPECT_EQ(o[1], ((p >> 5) & 63) << 2);
            EXPECT_EQ(o[0], (p & 31) << 3);
            EXPECT_EQ(o[3], 255);
            const BYTE* q = a4.info.GetPixelAddress(x, y);
            // The A4 surface keeps the RGB565 value as it is, with full alpha 15 in the third
            // byte.
            EXPECT_EQ(q[0] | q[1] << 8, p);
            EXPECT_EQ(q[2], 15);
        }
}

// checkDga 0 is a valid dga, 1 the right bytes under another extension, 2 a damaged header; only
// case 0 loads and reports alpha. The extension is matched in any case.
TEST(GraphicLoader, DgaIsKnownByExtensionAndMagic) {
    Surface s(2, 2, SURFACE_ARGB8888, 0);
    CTempDir dir;
    ASSERT_EQ(s.info.SaveDga(dir.Path("picture.DGA"), nullptr, false), 0);
    const std::string bytes = dir.Read("picture.DGA");
    struct Case {
        const char* name;
        std::string bytes;
        int checkDga;
    } cases[] = {
        {"picture.DGA", bytes, 0},
        {"picture.bin", bytes, 1},
        {"wrong.dga", Patched(bytes, 0, "dgb"), 2},
        {"short.dga", bytes.substr(0, 23), 2},
        {"three.dga", bytes.substr(0, 3), 2},
        {"wide.dga", Patched(bytes, 4, Le32(20000)), 2},
        {"zero.dga", Patched(bytes, 8, Le32(0)), 2},
        {"negative.dga", Patched(bytes, 8, Le32(0xFFFFFFFE)), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CFile f;
        ASSERT_EQ(f.Read(dir.Write(c.name, c.bytes)), 0);
        CGraphicLoader loader;
        EXPECT_EQ(loader.Load(&f), c.checkDga == 0 ? 0 : 1);
        EXPECT_EQ(loader.HasAlpha(), c.checkDga == 0);
    }
}

// A 64 x 48 single-colour surface is saved both compressed and raw to give the damaged cases their
// source bytes.
TEST(GraphicLoader, DamagedDgaPixelDataAnswers3) {
    CTempDir dir;
    Surface big(64, 48, SURFACE_ARGB8888, 0);
    std::memset(big.bytes.data(), 0x42, big.bytes.size());
    ASSERT_EQ(big.info.SaveDga(dir.Path("c.dga"), nullptr, true), 0);
    ASSERT_EQ(big.info.SaveDga(dir.Path("r.dga"), nullptr, false), 0);
    const std::string packed = dir.Read("c.dga"), raw = dir.Read("r.dga");
    // Data that cannot fill the picture, as its header tells, is refused at once; a stream
    // that ends early is found out while it is decoded.
    struct Case {
        const char* what;
        std::string bytes;
        bool refused;
    } cases[] = {
        {"raw data cut", raw.substr(0, raw.size() - 1), true},
        {"stream cut", packed.substr(0, packed.size() - 2), false},
        {"stream cut to the header", packed.substr(0, 24), true},
        {"data size too big", Patched(packed, 16, Le32(64 * 48 * 4 + 4)), true},
        {"data size too small", Patched(packed, 16, Le32(16)), true},
        {"height grown", Patched(raw, 8, Le32(49)), true},
    };
    for (const Case& c : cases) {
        for (LONG spare : {0, 4}) {
            SCOPED_TRACE(std::string(c.what) + " spare " + std::to_string(spare));
            Loaded l(dir.Write("bad.dga", c.bytes));
            if (c.refused) {
                EXPECT_EQ(l.load, 1);
                EXPECT_EQ(l.loader.GetFailure(), "dga pixel data too short for its size");
                continue;
            }
            ASSERT_EQ(l.load, 0);
            LONG w = 0, h = 0;
            l.loader.GetSize(w, h);
            Surface s(w, h, SURFACE_ARGB8888, spare);
            // A stream that passes Load but ends early fails in Decode with 3 and the damaged-data
            // message, with packed and padded surfaces alike.
            EXPECT_EQ(l.loader.Decode(&s.info), 3);
            EXPECT_EQ(l.loader.GetFailure(), "damaged dga pixel data");
        }
    }
}

} // namespace
