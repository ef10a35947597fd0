/*
 * Checks CSaveData's 1229-byte save image in both directions. ToBytes of the defaults must equal
 * SaveImage's reference, and FromBytes must read each field at its offset and give back the same
 * bytes. An empty, short or wrong-reserved-word image is refused without changing anything, and a
 * longer one is read for its first 1229 bytes. Sanitize puts settings back in range, and GetEntry
 * throws outside the table.
 */
#include "game/game/SaveData.h"
#include "engine/base/Exception.h"
#include "support/SaveImage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using ArcBolt::Game::CSaveData;
using TestSupport::SaveImage;
using TestSupport::SSaveFields;

namespace {

// As a string, the image compares directly with SaveImage's strings.
std::string Image(CSaveData& data) {
    const std::vector<std::uint8_t> bytes = data.ToBytes();
    return std::string(bytes.begin(), bytes.end());
}

bool Load(CSaveData& data, const std::string& bytes) {
    return data.FromBytes(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

// Gives each of the 30 entries a distinct time: group 2's index 9 is entry 29, which holds 1029.
std::int32_t Rank(int e) {
    return 1000 + e;
}

TEST(SaveData, DefaultsAreTheDocumentedImage) {
    CSaveData data;
    const std::string image = Image(data);
    EXPECT_EQ(image.size(), 1229u);
    EXPECT_EQ(image, SaveImage());
    EXPECT_EQ(data.difficulty, 0);
}

TEST(SaveData, ReadsEveryFieldAtItsOffsetAndWritesThemBack) {
    SSaveFields f{
        .fullScreen = 0, .bpp = 16, .attack = 9, .jump = 7, .pause = 13, .music = 30, .se = 0};
    const std::string image = SaveImage(f, Rank);
    CSaveData data;
    // Set before loading to show that FromBytes leaves difficulty alone.
    data.difficulty = 2;
    ASSERT_TRUE(Load(data, image));
    EXPECT_FALSE(data.fullScreen);
    EXPECT_EQ(data.bitsPerPixel, 16);
    EXPECT_EQ(data.attackPad, 9);
    EXPECT_EQ(data.jumpPad, 7);
    EXPECT_EQ(data.pausePad, 13);
    EXPECT_EQ(data.musicLevel, 30);
    EXPECT_EQ(data.seLevel, 0);
    EXPECT_EQ(data.ranking.GetEntry(2, 9).fields[0], 1029);
    EXPECT_EQ(data.ranking.GetEntry(1, 0).fields[4], 29);
    EXPECT_EQ(data.difficulty, 2) << "not in the file";
    // Writing the loaded data back yields the same bytes, so no field is lost or moved.
    EXPECT_EQ(Image(data), image);
}

TEST(SaveData, RefusedImagesChangeNothing) {
    const std::string good = SaveImage({}, Rank);
    SSaveFields zero{.reserved = 0};
    SSaveFields two{.reserved = 2};
    // Empty, one byte short, four bytes, and reserved words 0 and 2; musicLevel 55 and the default
    // time 359999 surviving show that nothing was partly read.
    const std::string cases[] = {"", good.substr(0, 1228), good.substr(0, 4), SaveImage(zero),
                                 SaveImage(two)};
    for (const std::string& bytes : cases) {
        CSaveData data;
        data.musicLevel = 55;
        EXPECT_FALSE(Load(data, bytes)) << bytes.size() << " bytes";
        EXPECT_EQ(data.musicLevel, 55);
        EXPECT_EQ(data.ranking.GetEntry(0, 0).fields[0], 359999);
    }
    CSaveData data;
    EXPECT_FALSE(data.FromBytes(nullptr, 5000));
}

TEST(SaveData, LongerImagesReadTheirFirst1229Bytes) {
    const std::string image = SaveImage({}, Rank);
    CSaveData data;
    // The 100 trailing 0x7F bytes are ignored: writing back gives exactly the first 1229.
    ASSERT_TRUE(Load(data, image + std::string(100, '\x7F')));
    EXPECT_EQ(Image(data), image);
}

TEST(SaveData, AnyNonZeroFullScreenByteIsOn) {
    // Every nonzero byte at offset 4 reads as on, and a rewrite stores it as 1.
    for (int byte : {1, 2, 0x7F, 0xFF}) {
        SSaveFields f{.fullScreen = static_cast<std::uint8_t>(byte)};
        CSaveData data;
        data.fullScreen = false;
        ASSERT_TRUE(Load(data, SaveImage(f)));
        EXPECT_TRUE(data.fullScreen) << byte;
        EXPECT_EQ(static_cast<unsigned char>(Image(data)[4]), 1u) << "written back as 1";
    }
}

TEST(SaveData, SanitizePutsEachFieldInRange) {
    struct SCase {
        int bpp, attack, jump, pause, music, se;
        int wantBpp, wantAttack, wantJump, wantPause, wantMusic, wantSe;
        bool changed;
    };
    // Values outside the ranges these cases show are put back rather than clamped: a
    // bits-per-pixel value other than 16 or 32 becomes 32, and pads become 4, 5 and 6. Levels are
    // clamped to 0..100, so -5 becomes 0 and 1000 becomes 100. Sanitize returns true only when
    // something changed, even with int extremes.
    const SCase cases[] = {
        {32, 4, 5, 6, 80, 80, 32, 4, 5, 6, 80, 80, false},
        {16, 13, 4, 12, 0, 100, 16, 13, 4, 12, 0, 100, false},
        {24, 3, 14, -1, -5, 101, 32, 4, 5, 6, 0, 100, true},
        {0, 0, 99, 6, 1000, -1, 32, 4, 5, 6, 100, 0, true},
        {8, 2147483647, -2147483647 - 1, 5, 50, 50, 32, 4, 5, 5, 50, 50, true},
    };
    for (const SCase& c : cases) {
        CSaveData data;
        data.bitsPerPixel = c.bpp;
        data.attackPad = c.attack;
        data.jumpPad = c.jump;
        data.pausePad = c.pause;
        data.musicLevel = c.music;
        data.seLevel = c.se;
        EXPECT_EQ(data.Sanitize(10), c.changed) << c.bpp << " " << c.attack;
        EXPECT_EQ(data.bitsPerPixel, c.wantBpp);
        EXPECT_EQ(data.attackPad, c.wantAttack);
        EXPECT_EQ(data.jumpPad, c.wantJump);
        EXPECT_EQ(data.pausePad, c.wantPause);
        EXPECT_EQ(data.musicLevel, c.wantMusic);
        EXPECT_EQ(data.seLevel, c.wantSe);
    }
}

TEST(SaveData, RankingEntriesOutsideTheTableThrow) {
    CSaveData data;
    // One step past each edge of the three groups and ten indexes throws.
    for (auto [group, i] : {std::pair{-1, 0}, {3, 0}, {0, -1}, {0, 10}})
        EXPECT_THROW(data.ranking.GetEntry(group, i), Tamberlo::DTL::CIndexOutOfBoundsException);
}

} // namespace
