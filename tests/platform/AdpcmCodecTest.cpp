// The ADPCM decoders on blocks a damaged file can hold.
#include "platform/AdpcmCodec.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Platform;

// A Microsoft ADPCM block whose nibbles all say "down by 8 steps" makes the step size grow by
// 3 at every sample: it stops at its bound, the samples stay at the floor, and an "up by 7"
// afterwards climbs to the top in one step (the ASan + UBSan build reports the overflow an
// unbounded step size would make).
TEST(AdpcmCodec, MicrosoftStepSizeStaysBoundedOnARunawayBlock) {
    SCodecFormat f;
    f.tag = kCodecMsAdpcm;
    f.channels = 1;
    f.rate = 8000;
    f.bits = 4;
    f.blockAlign = 7 + 64;
    ASSERT_TRUE(CMsAdpcmCodec::Accepts(f));
    CMsAdpcmCodec codec(f);
    // Predictor 0, delta 16, both first samples 0, then 60 bytes of 0x88 and 4 of 0x77.
    std::vector<std::uint8_t> block = {0, 16, 0, 0, 0, 0, 0};
    block.resize(7 + 60, 0x88);
    block.resize(7 + 64, 0x77);
    const std::uint32_t frames = CMsAdpcmCodec::FramesPerBlock(f.blockAlign, 1);
    ASSERT_EQ(frames, 2u + 128u);
    std::vector<std::int16_t> out(frames);
    ASSERT_EQ(codec.DecodeBlock(block.data(), std::uint32_t(block.size()), out.data()), frames);
    EXPECT_EQ(out[2], -128);
    for (std::uint32_t i = 3; i < 2 + 120; ++i) {
        ASSERT_LE(out[i], out[i - 1]) << "sample " << i;
    }
    EXPECT_EQ(out[2 + 119], -32768);
    EXPECT_EQ(out[2 + 120], 32767);
}
