/*
 * Runs the built soundgen tool through the shell into a fresh temporary folder and compares what
 * it writes, byte for byte, with the fixtures committed under the source tree. A plain run writes
 * the test sounds, "--demo" writes the demo tree's sounds and lists, and a folder that does not
 * exist must make the tool exit nonzero.
 */
#include <gtest/gtest.h>
#include "support/BuildPaths.h"

#include "support/TempDir.h"

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// Reads the whole file as raw bytes; a file that cannot be opened yields an empty string.
std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The committed sound fixtures are what the generator writes (the Ogg file as long as the
// installed encoder is the one that made it).
TEST(Soundgen, WritesTheCommittedFixtures) {
    CTempDir dir;
    ASSERT_TRUE(dir.IsValid());
    // Both paths are wrapped in single quotes so that spaces in them survive the shell.
    const std::string cmd = "'" + TestSupport::BinaryDir() + "/soundgen' '" + dir.Root() + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    const std::string committed = TestSupport::SourceDir() + "/tests/fixtures/sounds/";
    EXPECT_EQ(Slurp(dir.Path("tone.wav")), Slurp(committed + "tone.wav"));
    const std::string ogg = Slurp(dir.Path("tone.ogg"));
    // Checking the Ogg page signature first reports output that is not Ogg at all apart from a
    // byte mismatch.
    EXPECT_EQ(ogg.substr(0, 4), "OggS");
    EXPECT_EQ(ogg, Slurp(committed + "tone.ogg"));
    for (const char* name : {"tone_ima_mono.wav", "tone_ima_stereo.wav", "tone_ms_mono.wav",
                             "tone_ms_stereo.wav", "tone.mp3", "tune.mid"})
        EXPECT_EQ(Slurp(dir.Path(name)), Slurp(committed + name)) << name;
}

// The demo tree's sounds and lists are what the generator writes.
TEST(Soundgen, WritesTheDemoSounds) {
    CTempDir dir;
    ASSERT_TRUE(dir.IsValid());
    const std::string cmd =
        "'" + TestSupport::BinaryDir() + "/soundgen' --demo '" + dir.Root() + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    const std::string committed = TestSupport::SourceDir() + "/data/data1/sound/";
    for (const char* name :
         {"title.mid", "stage.ogg", "boss.mp3", "clear.wav", "ok.wav", "kirune_shot.wav",
          "jump.wav", "swing.wav", "bgm.txt", "bgm_id.txt", "se.txt", "se_id.txt"})
        EXPECT_EQ(Slurp(dir.Path("data1/sound/") + name), Slurp(committed + name)) << name;
}

TEST(Soundgen, FailsOnAMissingFolder) {
    CTempDir dir;
    // The "missing" subfolder is never created, and stderr is discarded so that the expected error
    // does not clutter the test log.
    const std::string cmd =
        "'" + TestSupport::BinaryDir() + "/soundgen' '" + dir.Path("missing") + "' 2>/dev/null";
    EXPECT_NE(std::system(cmd.c_str()), 0);
}

} // namespace
