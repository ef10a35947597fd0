/*
 * Runs mkicon and checks the BMP it writes: a 54-byte header, then 32x32 pixels of 32 bits each,
 * stored bottom-up with alpha in the top byte. The file must equal the icon shipped in data/, and
 * running without arguments must exit with code 2.
 */
#include "support/TempDir.h"
#include "support/BuildPaths.h"
#include "support/Xvfb.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// Reads a little-endian 32-bit value, so the bytes 20 00 00 00 give 32.
std::uint32_t Le32(const std::string& d, std::size_t at) {
    const auto* p = reinterpret_cast<const unsigned char*>(d.data()) + at;
    return p[0] | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

TEST(Mkicon, DrawsA32BitIconWithATransparentSurround) {
    CTempDir dir;
    int code = -1;
    TestSupport::RunCommand({TestSupport::BinaryDir() + "/mkicon", dir.Path("icon.bmp")}, {},
                            &code);
    ASSERT_EQ(code, 0);
    std::string bmp = dir.Read("icon.bmp");
    // 54 + 32*32*4 = 4150 bytes, so there is no palette and no row padding.
    ASSERT_EQ(bmp.size(), 54u + 32 * 32 * 4);
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    // The header holds the width at offset 18, the height at 22, and the bit count in the low 16
    // bits at 28.
    EXPECT_EQ(Le32(bmp, 18), 32u);
    EXPECT_EQ(Le32(bmp, 22), 32u);
    EXPECT_EQ(Le32(bmp, 28) & 0xFFFF, 32u);
    // Rows are stored bottom-up, so y = 0 is the last row: pixel(0,0) sits at 54 + 31*32*4 = 4022.
    auto pixel = [&](int x, int y) { return Le32(bmp, 54 + ((31 - y) * 32 + x) * 4); };
    EXPECT_EQ(pixel(0, 0) >> 24, 0u) << "corner transparent";
    EXPECT_EQ(pixel(2, 16) >> 24, 255u) << "disc opaque";
    EXPECT_EQ(pixel(16, 16), 0xFFFFD820u) << "the bolt at the centre";

    // The icon in the demo data is the one the tool draws.
    std::string shipped =
        TestSupport::ReadFileText(TestSupport::SourceDir() + "/data/IDI_ICON1.bmp");
    EXPECT_EQ(shipped, bmp);
    TestSupport::RunCommand({TestSupport::BinaryDir() + "/mkicon"}, {}, &code);
    EXPECT_EQ(code, 2) << "usage";
}

} // namespace
