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
    // The first "Adobe" in the file is taken as the APP14 identifier. The transform byte follows
    // its five letters, a two-byte version and two two-byte flag words, which puts it at offset
    // 11. A match too near the end of the file gives -1, as no segment does.
    const std::size_t at = file.find("Adobe");
    return at == std::string::npos || at + 11 >= file.size() ? -1 : BYTE(file[at + 11]);
}

TEST(JpegDecoder, CmykAndYcckPicturesConvertAsPilConvertsThem) {
    if (!TestSupport::HasProgram("convert")) GTEST_SKIP() << "ImageMagick's convert is missing";
    if (!TestSupport::HasPil()) GTEST_SKIP() << "PIL for /usr/bin/python3 is missing";
    CTempDir dir;
    const std::string source = dir.Path("source.png");
    // The fixed seed and the dropped date and time chunks make the source picture the same on
    // every run, so both JPEGs are made from identical pixels.
    ASSERT_TRUE(TestSupport::RunShell(
        "convert -seed 9 -size 29x19 plasma:fractal -define png:exclude-chunks=date,time " +
        source));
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
        // A CMYK picture reports four channels in its info, even though it is decoded into RGB
        // rows below.
        EXPECT_EQ(info.bitCount, 32) << "four channels";
        // The rows are sized to match the 29x19 source, the same size PIL is asserted to report.
        TestSupport::CRgbRows rows(29, 19);
        ASSERT_EQ(decoder->GetPicture(data, file.size(), rows), 0);
        const TestSupport::SPilPicture pil = TestSupport::PilRgb(path);
        ASSERT_EQ(pil.width, 29);
        ASSERT_EQ(pil.height, 19);
        // The pixels must match exactly, with no tolerance, so the decoder's CMYK-to-RGB
        // conversion has to round as PIL's does.
        EXPECT_TRUE(rows.Rgb() == pil.rgb) << "pixels differ from PIL's";
    }
}

// Valid codings libjpeg does not decode are refused from the headers as unsupported, named,
// not as damage: lossless (as ffmpeg's ljpeg encoder writes it), 12-bit samples and
// hierarchical pictures (cjpeg's picture with its frame marked so: no tool here writes them).
TEST(JpegDecoder, UnsupportedCodingsAreNamed) {
    if (!TestSupport::HasProgram("convert") || !TestSupport::HasProgram("ffmpeg") ||
        !TestSupport::HasProgram("cjpeg"))
        GTEST_SKIP() << "ImageMagick, ffmpeg or cjpeg is missing";
    CTempDir dir;
    const std::string source = dir.Path("source.ppm");
    // The source is written as PPM so that both ffmpeg and cjpeg can read it.
    ASSERT_TRUE(TestSupport::RunShell("convert -size 31x17 gradient:red-blue " + source));
    ASSERT_TRUE(TestSupport::RunShell("ffmpeg -loglevel error -y -i " + source +
                                      " -c:v ljpeg -pix_fmt bgr24 -strict -1 " +
                                      dir.Path("lossless.jpg")));
    ASSERT_TRUE(TestSupport::RunShell("cjpeg " + source + " > " + dir.Path("baseline.jpg")));
    const std::string lossless = TestSupport::ReadFileText(dir.Path("lossless.jpg"));
    // The FF C3 marker starts a lossless frame (SOF3).
    ASSERT_NE(lossless.find("\xFF\xC3"), std::string::npos) << "ffmpeg wrote no SOF3 frame";
    const std::string baseline = TestSupport::ReadFileText(dir.Path("baseline.jpg"));
    // The first FF C0 is taken as the baseline frame header. After it come two length bytes and
    // then the sample precision at sof + 4.
    const std::size_t sof = baseline.find("\xFF\xC0");
    ASSERT_NE(sof, std::string::npos);
    // The precision is confirmed to be 8 before the copy is patched to 12, so that only the patch
    // makes the difference.
    ASSERT_EQ(baseline[sof + 4], 8);
    std::string precision12 = baseline;
    precision12[sof + 4] = 12;
    std::string differential = baseline;
    // Changing the marker to FF C5 marks the frame as differential, which only occurs in
    // hierarchical pictures.
    differential[sof + 1] = char(0xC5);
    // A DHP segment (the frame's own fields) before the frame, as hierarchical pictures begin.
    const std::size_t length = std::size_t(BYTE(baseline[sof + 2])) * 256 + BYTE(baseline[sof + 3]);
    // The original frame stays unchanged after the inserted segment, so only the DHP marker
    // signals that the picture is hierarchical.
    const std::string dhp = baseline.substr(0, sof) + "\xFF\xDE" +
                            baseline.substr(sof + 2, length) + baseline.substr(sof);
    struct Case {
        const char* name;
        std::string file;
        const char* refusal;
    } cases[] = {
        {"lossless", lossless, "unsupported jpeg coding: lossless"},
        {"12-bit", precision12, "unsupported jpeg coding: 12-bit samples"},
        {"hierarchical frame", differential, "unsupported jpeg coding: hierarchical"},
        {"hierarchical DHP segment", dhp, "unsupported jpeg coding: hierarchical"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto* data = reinterpret_cast<const BYTE*>(c.file.data());
        const ImageDecoder* decoder = FindPictureDecoder(data, c.file.size());
        ASSERT_NE(decoder, nullptr);
        ImageInfo info;
        // Each refusal must come from the headers alone, as IMAGE_UNSUPPORTED with a named reason
        // rather than a damage code.
        ASSERT_EQ(decoder->GetPictureInfo(data, c.file.size(), info), IMAGE_UNSUPPORTED);
        ASSERT_NE(info.refusal, nullptr);
        EXPECT_STREQ(info.refusal, c.refusal);
    }
    // The baseline picture itself reads.
    ImageInfo info;
    // This control case shows that the refusals come from the patches, not from cjpeg's baseline
    // picture itself.
    EXPECT_EQ(
        FindPictureDecoder(reinterpret_cast<const BYTE*>(baseline.data()), baseline.size())
            ->GetPictureInfo(reinterpret_cast<const BYTE*>(baseline.data()), baseline.size(), info),
        IMAGE_OK);
}

} // namespace
