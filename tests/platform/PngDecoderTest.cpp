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
    // A text chunk claiming 2 GiB before the pixel data, followed by a few bytes: skipped
    // from its length, which leaves no pixel data (IMAGE_DAMAGED); a critical one is refused
    // (IMAGE_UNSUPPORTED) from it.
    const std::string file = std::string("\x89PNG\r\n\x1A\n", 8) + ihdr + Be32(0x7FFFFFF0) +
                             "tEXtComment" + std::string(64, 'x');
    EXPECT_EXIT(ReadInfoAndReportGrowth(file), testing::ExitedWithCode(0), "answer 1, small\n");
    const std::string critical = std::string("\x89PNG\r\n\x1A\n", 8) + ihdr + Be32(0x7FFFFFF0) +
                                 "ABCD" + std::string(64, 'x');
    EXPECT_EXIT(ReadInfoAndReportGrowth(critical), testing::ExitedWithCode(0), "answer 3, small\n");
}
#endif

// PNGs PIL writes with one long chunk besides the pixel data: a text, profile or unknown
// ancillary chunk of at most 8 MiB loads; a longer one is skipped (without memory for it), said
// in the note, and the picture loads; a longer critical chunk refuses the file from its length.
TEST(PngDecoder, AChunkOtherThanThePixelDataMayHoldAtMost8MiB) {
    if (!TestSupport::HasPil()) GTEST_SKIP() << "PIL for /usr/bin/python3 is missing";
    CTempDir dir;
    // The profile is of seeded bytes: the same on every run, and they do not compress (PIL
    // deflates a profile), so its chunk stays as long.
    const std::string write =
        std::string(TestSupport::kPython) +
        " -c 'import random, sys; from PIL import Image, PngImagePlugin\n"
        "info = PngImagePlugin.PngInfo()\n"
        "n = int(sys.argv[3])\n"
        "icc = None\n"
        "if sys.argv[2] == \"text\": info.add_text(\"Comment\", \"x\" * n)\n"
        "elif sys.argv[2] == \"profile\": icc = random.Random(n).randbytes(n)\n"
        "elif sys.argv[2] == \"unknown\": info.add(b\"abCd\", b\"y\" * n)\n"
        "Image.new(\"RGB\", (5, 3), (9, 99, 199)).save(sys.argv[1], pnginfo=info, "
        "icc_profile=icc)' ";
    constexpr std::size_t kMiB = std::size_t(1) << 20;
    enum EResult { LOADS, SKIPS, REFUSED };
    struct Case {
        const char* kind;
        std::size_t bytes;
        EResult result;
    } cases[] = {
        {"text", 8 * kMiB - 8, LOADS},    {"text", 9 * kMiB, SKIPS},
        {"text", 17 * kMiB, SKIPS},       {"unknown", 8 * kMiB, LOADS},
        {"unknown", 8 * kMiB + 1, SKIPS}, {"unknown", 40 * kMiB, SKIPS},
        {"profile", 9 * kMiB, SKIPS},     {"critical", 9 * kMiB, REFUSED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " " << c.bytes);
        const std::string path = dir.Path("long.png");
        ASSERT_TRUE(
            TestSupport::RunShell(write + path + " " + c.kind + " " + std::to_string(c.bytes)));
        std::string file = TestSupport::ReadFileText(path);
        // PIL writes no critical chunk of its own: one goes after the header (8 + 25 bytes).
        if (c.result == REFUSED)
            file.insert(33, TestSupport::PngChunk("ABCD" + std::string(c.bytes, 'y')));
        ASSERT_GT(file.size(), c.bytes);
        const auto* data = reinterpret_cast<const BYTE*>(file.data());
        const ImageDecoder* png = FindImageDecoder("png");
        ImageInfo info;
        TestSupport::CRgbRows rows(5, 3);
        if (c.result != REFUSED) {
            EXPECT_EQ(png->GetPictureInfo(data, file.size(), info), IMAGE_OK);
            if (c.result == SKIPS) {
                ASSERT_NE(info.note, nullptr);
                EXPECT_STREQ(info.note, "an ancillary png chunk over 8 MiB was skipped");
            } else {
                EXPECT_EQ(info.note, nullptr);
            }
            ASSERT_EQ(png->GetPicture(data, file.size(), rows), IMAGE_OK);
            std::string colour;
            for (int i = 0; i < 5 * 3; ++i) colour += "\x09\x63\xC7";
            EXPECT_EQ(rows.Rgb(), colour);
        } else {
            EXPECT_EQ(png->GetPictureInfo(data, file.size(), info), IMAGE_UNSUPPORTED);
            ASSERT_NE(info.refusal, nullptr);
            EXPECT_STREQ(info.refusal,
                         "a critical png chunk other than the pixel data holds more than 8 MiB");
            EXPECT_EQ(png->GetPicture(data, file.size(), rows), IMAGE_UNSUPPORTED);
        }
    }
}

} // namespace
