// The frame-saving hook: only the listed draw passes are saved, bad list entries are reported
// and skipped, and a folder that cannot be written is reported without stopping the game.
#include "game/game/FrameShots.h"

#include "engine/graphics/FastPlane.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <unistd.h>

using ArcBolt::Game::CFrameShots;

namespace {

// A memory surface, 8 by 4 in XRGB, gives the hook something to save.
struct SPlane {
    Tamberlo::CFastPlane plane;
    SPlane() { EXPECT_EQ(plane.CreateMemorySurface(8, 4, Tamberlo::SURFACE_XRGB8888), 0); }
};

bool Exists(const std::string& path) {
    return ::access(path.c_str(), F_OK) == 0;
}

// Spaces around numbers are accepted and the empty entry is skipped without a message. Only "x"
// and "-2" are reported, in that order, each quoting the entry. Frames are numbered by
// OnFrameDrawn calls from 0.
TEST(FrameShots, SavesOnlyTheListedFrames) {
    CTempDir dir;
    SPlane p;
    TestSupport::CLogCapture log;
    CFrameShots shots("1, 3,x,-2,,4", dir.Root());
    ASSERT_TRUE(shots.IsActive());
    for (int i = 0; i < 6; ++i) shots.OnFrameDrawn(p.plane);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(Exists(CFrameShots::FileName(dir.Root(), i)), i == 1 || i == 3 || i == 4) << i;
    const auto messages = log.Messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_NE(messages[0].find("\"x\""), std::string::npos) << messages[0];
    EXPECT_NE(messages[1].find("\"-2\""), std::string::npos) << messages[1];
}

// The hook stays inactive with an empty list, an empty folder, or a list in which no entry is a
// frame number.
TEST(FrameShots, NeedsBothTheListAndTheFolder) {
    SPlane p;
    for (const auto& [frames, folder] :
         {std::pair<std::string, std::string>{"", "/tmp"}, {"0", ""}, {"nothing", "/tmp"}}) {
        CFrameShots shots(frames, folder);
        EXPECT_FALSE(shots.IsActive()) << frames << " " << folder;
    }
}

TEST(FrameShots, AFolderThatCannotBeWrittenIsReported) {
    SPlane p;
    TestSupport::CLogCapture log;
    // Frame 0 is listed, so the first draw tries to save, and the failure is reported once, naming
    // the frame.
    CFrameShots shots("0", "/nonexistent-folder-of-shots");
    shots.OnFrameDrawn(p.plane);
    ASSERT_EQ(log.Messages().size(), 1u);
    EXPECT_NE(log.Messages()[0].find("frame 0"), std::string::npos);
}

} // namespace
