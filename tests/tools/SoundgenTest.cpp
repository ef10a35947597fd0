#include <gtest/gtest.h>

#include "support/TempDir.h"

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The committed sound fixtures are what the generator writes (the Ogg file as long as the
// installed encoder is the one that made it).
TEST(Soundgen, WritesTheCommittedFixtures) {
    CTempDir dir;
    ASSERT_TRUE(dir.IsValid());
    const std::string cmd = "'" ARCBOLT_BINARY_DIR "/soundgen' '" + dir.Root() + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    const std::string committed = std::string(ARCBOLT_SOURCE_DIR) + "/tests/fixtures/sounds/";
    EXPECT_EQ(Slurp(dir.Path("tone.wav")), Slurp(committed + "tone.wav"));
    const std::string ogg = Slurp(dir.Path("tone.ogg"));
    EXPECT_EQ(ogg.substr(0, 4), "OggS");
    EXPECT_EQ(ogg, Slurp(committed + "tone.ogg"));
}

TEST(Soundgen, FailsOnAMissingFolder) {
    CTempDir dir;
    const std::string cmd =
        "'" ARCBOLT_BINARY_DIR "/soundgen' '" + dir.Path("missing") + "' 2>/dev/null";
    EXPECT_NE(std::system(cmd.c_str()), 0);
}

} // namespace
