// PNG chunks whose length fields claim more than the file holds.
#include "platform/ImageDecoder.h"

#include "support/PictureTools.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

using namespace Platform;

namespace {

// The address space does not tell under the sanitizers (their shadow memory takes it).
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
std::string Be32(DWORD v) {
    return std::string{char(v >> 24), char(v >> 16 & 0xFF), char(v >> 8 & 0xFF), char(v & 0xFF)};
}

// Reads the file's headers in this (child) process and reports whether its peak address
// space grew by 64 MB or more meanwhile.
void ReadInfoAndReportGrowth(const std::string& file) {
    const std::size_t before = TestSupport::AddressSpaceNow("VmPeak:");
    ImageInfo info;
    const int r = FindImageDecoder("png")->GetPictureInfo(
        reinterpret_cast<const BYTE*>(file.data()), file.size(), info);
    const std::size_t grown = TestSupport::AddressSpaceNow("VmPeak:") - before;
    std::fprintf(stderr, "answer %d, %s\n", r, grown < (std::size_t(64) << 20) ? "small" : "large");
    std::_Exit(before == 0 ? 3 : 0);
}

TEST(PngDecoderDeathTest, AChunkLengthBeyondTheLimitIsRefusedWithoutAllocatingIt) {
    const std::string ihdr =
        TestSupport::PngChunk("IHDR" + Be32(1) + Be32(1) + std::string("\x08\x02\0\0\0", 5));
    // A text chunk claiming 2 GiB before the pixel data, followed by a few bytes: refused
    // (IMAGE_UNSUPPORTED) from its length.
    const std::string file = std::string("\x89PNG\r\n\x1A\n", 8) + ihdr + Be32(0x7FFFFFF0) +
                             "tEXtComment" + std::string(64, 'x');
    EXPECT_EXIT(ReadInfoAndReportGrowth(file), testing::ExitedWithCode(0), "answer 3, small\n");
}
#endif

// PNGs PIL writes with one long chunk besides the pixel data: a text or unknown chunk of at
// most 8 MiB loads; a longer one is refused from its length, whatever its kind.
TEST(PngDecoder, AChunkOtherThanThePixelDataMayHoldAtMost8MiB) {
    if (!TestSupport::HasPil()) GTEST_SKIP() << "PIL for /usr/bin/python3 is missing";
    CTempDir dir;
    const std::string write =
        std::string(TestSupport::kPython) +
        " -c 'import sys; from PIL import Image, PngImagePlugin\n"
        "info = PngImagePlugin.PngInfo()\n"
        "n = int(sys.argv[3])\n"
        "if sys.argv[2] == \"text\": info.add_text(\"Comment\", \"x\" * n)\n"
        "else: info.add(b\"abCd\", b\"y\" * n)\n"
        "Image.new(\"RGB\", (5, 3), (9, 99, 199)).save(sys.argv[1], pnginfo=info)' ";
    constexpr std::size_t kMiB = std::size_t(1) << 20;
    struct Case {
        const char* kind;
        std::size_t bytes;
        bool loads;
    } cases[] = {
        {"text", 8 * kMiB - 8, true},     {"text", 9 * kMiB, false},
        {"text", 17 * kMiB, false},       {"unknown", 8 * kMiB, true},
        {"unknown", 8 * kMiB + 1, false}, {"unknown", 40 * kMiB, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " " << c.bytes);
        const std::string path = dir.Path("long.png");
        ASSERT_TRUE(
            TestSupport::RunShell(write + path + " " + c.kind + " " + std::to_string(c.bytes)));
        const std::string file = TestSupport::ReadFileText(path);
        ASSERT_GT(file.size(), c.bytes);
        const auto* data = reinterpret_cast<const BYTE*>(file.data());
        const ImageDecoder* png = FindImageDecoder("png");
        ImageInfo info;
        TestSupport::CRgbRows rows(5, 3);
        if (c.loads) {
            EXPECT_EQ(png->GetPictureInfo(data, file.size(), info), IMAGE_OK);
            ASSERT_EQ(png->GetPicture(data, file.size(), rows), IMAGE_OK);
            EXPECT_EQ(rows.Rgb().substr(0, 3), std::string("\x09\x63\xC7"));
        } else {
            EXPECT_EQ(png->GetPictureInfo(data, file.size(), info), IMAGE_UNSUPPORTED);
            ASSERT_NE(info.refusal, nullptr);
            EXPECT_STREQ(info.refusal,
                         "a png chunk other than the pixel data holds more than 8 MiB");
            EXPECT_EQ(png->GetPicture(data, file.size(), rows), IMAGE_UNSUPPORTED);
        }
    }
}

} // namespace
