// Bitmaps other programs write, read as PIL reads them.
#include "platform/BmpDecoder.h"

#include "support/PictureTools.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace Platform;

namespace {

// For each depth, ImageMagick writes a 23×17 plasma picture as an OS/2 bitmap (the bmp2: prefix),
// and the decoder must report that size and give the same RGB pixels PIL reads from the file; the
// test is skipped where convert or PIL is absent.
TEST(BmpDecoder, Os2BitmapsFromImageMagickReadAsPilReadsThem) {
    if (!TestSupport::HasProgram("convert")) GTEST_SKIP() << "ImageMagick's convert is missing";
    if (!TestSupport::HasPil()) GTEST_SKIP() << "PIL for /usr/bin/python3 is missing";
    CTempDir dir;
    struct Case {
        const char* options;
        int bits;
    } cases[] = {
        {"-type TrueColor", 24}, {"-colors 200", 8}, {"-colors 12", 4}, {"-monochrome", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        const std::string path = dir.Path(std::to_string(c.bits) + ".bmp");
        // The fixed seed makes the plasma picture the same on every run.
        ASSERT_TRUE(
            TestSupport::RunShell(std::string("convert -seed 5 -size 23x17 plasma:fractal ") +
                                    c.options + " bmp2:" + path));
        const std::string file = dir.Read(std::to_string(c.bits) + ".bmp");
        ASSERT_GT(file.size(), 30u);
        // After the 14-byte file header comes the info header's size, 12 for the OS/2 form; its
        // bit count sits at 14 + 4 + 2 + 2 + 2 = 24.
        ASSERT_EQ(file[14], 12) << "the 12-byte OS/2 header";
        ASSERT_EQ(file[24], c.bits);
        const auto* data = reinterpret_cast<const BYTE*>(file.data());
        ImageInfo info;
        ASSERT_EQ(kBmpDecoder.GetPictureInfo(data, file.size(), info), 0);
        EXPECT_EQ(info.width, 23);
        EXPECT_EQ(info.height, 17);
        TestSupport::CRgbRows rows(23, 17);
        ASSERT_EQ(kBmpDecoder.GetPicture(data, file.size(), rows), 0);
        const TestSupport::SPilPicture pil = TestSupport::PilRgb(path);
        ASSERT_EQ(pil.width, 23);
        ASSERT_EQ(pil.height, 17);
        EXPECT_TRUE(rows.Rgb() == pil.rgb) << "pixels differ from PIL's";
    }
}

} // namespace
