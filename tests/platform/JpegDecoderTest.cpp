// JPEGs other programs write, read as PIL reads them.
#include "platform/ImageDecoder.h"

#include "support/PictureTools.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>

using namespace Platform;

namespace {

// The colour transform of a JPEG's Adobe segment (0 plain, 2 YCCK), -1 without one.
int AdobeTransform(const std::string& file) {
    const std::size_t at = file.find("Adobe");
    return at == std::string::npos || at + 11 >= file.size() ? -1 : BYTE(file[at + 11]);
}

TEST(JpegDecoder, CmykAndYcckPicturesConvertAsPilConvertsThem) {
    if (!TestSupport::HasProgram("convert")) GTEST_SKIP() << "ImageMagick's convert is missing";
    if (!TestSupport::HasPil()) GTEST_SKIP() << "PIL for /usr/bin/python3 is missing";
    CTempDir dir;
    const std::string source = dir.Path("source.png");
    ASSERT_TRUE(TestSupport::RunShell("convert -seed 9 -size 29x19 plasma:fractal " + source));
    // ImageMagick writes YCCK here, PIL plain CMYK; both store Adobe's inverted inks.
    const std::string ycck = dir.Path("magick.jpg"), cmyk = dir.Path("pil.jpg");
    ASSERT_TRUE(TestSupport::RunShell("convert " + source + " -colorspace CMYK " + ycck));
    ASSERT_TRUE(
        TestSupport::RunShell(std::string(TestSupport::kPython) +
                                " -c 'import sys; from PIL import Image; "
                                "Image.open(sys.argv[1]).convert(\"CMYK\").save(sys.argv[2])' " +
                                source + " " + cmyk));
    struct Case {
        std::string path;
        int transform;
    } cases[] = {{ycck, 2}, {cmyk, 0}};
    for (const Case& c : cases) {
        const std::string& path = c.path;
        SCOPED_TRACE(path);
        const std::string file = TestSupport::ReadFileText(path);
        ASSERT_EQ(AdobeTransform(file), c.transform);
        const auto* data = reinterpret_cast<const BYTE*>(file.data());
        const ImageDecoder* decoder = FindPictureDecoder(data, file.size());
        ASSERT_NE(decoder, nullptr);
        ImageInfo info;
        ASSERT_EQ(decoder->GetPictureInfo(data, file.size(), info), 0);
        EXPECT_EQ(info.bitCount, 32) << "four channels";
        TestSupport::CRgbRows rows(29, 19);
        ASSERT_EQ(decoder->GetPicture(data, file.size(), rows), 0);
        const TestSupport::SPilPicture pil = TestSupport::PilRgb(path);
        ASSERT_EQ(pil.width, 29);
        ASSERT_EQ(pil.height, 19);
        EXPECT_TRUE(rows.Rgb() == pil.rgb) << "pixels differ from PIL's";
    }
}

} // namespace
