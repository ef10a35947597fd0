// PNG chunks whose length fields claim more than the file holds.
#include "platform/ImageDecoder.h"

#include "support/PictureTools.h"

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
    // A text chunk claiming 2 GiB before the pixel data, followed by a few bytes.
    const std::string file = std::string("\x89PNG\r\n\x1A\n", 8) + ihdr + Be32(0x7FFFFFF0) +
                             "tEXtComment" + std::string(64, 'x');
    EXPECT_EXIT(ReadInfoAndReportGrowth(file), testing::ExitedWithCode(0), "answer 1, small\n");
}
#endif

} // namespace
