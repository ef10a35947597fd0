// The packed demo tree the build makes: every file of the loose tree reads back the same
// through the archives, and every picture of the tree decodes in its own format.
#include "engine/base/File.h"
#include "support/BuildPaths.h"
#include "engine/graphics/GraphicLoader.h"
#include "engine/graphics/SurfaceInfo.h"
#include "support/Xvfb.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Both roots end in a slash so that relative names can be appended directly.
const std::string kLoose = TestSupport::SourceDir() + "/data/";
const std::string kPacked = TestSupport::BinaryDir() + "/data-packed/";

// Paths below data/, from "find".
std::vector<std::string> LooseFiles(const std::string& under) {
    int code = -1;
    // "%P" prints each path relative to the starting folder, one per line; empty lines are dropped
    // below. The exit code is not checked.
    std::stringstream list(
        TestSupport::RunCommand({"find", under, "-type", "f", "-printf", "%P\\n"}, {}, &code));
    std::vector<std::string> out;
    for (std::string line; std::getline(list, line);)
        if (!line.empty()) out.push_back(line);
    return out;
}

// SetLaunchDir changes a setting shared by the whole process, so each test's launch directory is
// restored afterwards and later tests are not affected.
class PackedData : public ::testing::Test {
protected:
    void SetUp() override { m_oldLaunch = Tamberlo::CFile::GetLaunchDir(); }
    void TearDown() override { Tamberlo::CFile::SetLaunchDir(m_oldLaunch); }
    std::string m_oldLaunch;
};

TEST_F(PackedData, EveryLooseFileReadsTheSameFromTheArchives) {
    // Names come from the loose tree but are read under kPacked, where most of them exist only
    // inside a .dat archive, so CFile has to resolve them through the archives.
    const auto files = LooseFiles(kLoose + "data1");
    ASSERT_FALSE(files.empty());
    Tamberlo::CFile::SetLaunchDir(kPacked);
    int members = 0, scrambled = 0;
    for (const std::string& name : files) {
        SCOPED_TRACE(name);
        const std::string loose = TestSupport::ReadFileText(kLoose + "data1/" + name);
        Tamberlo::CFile file;
        ASSERT_EQ(file.Read(kPacked + "data1/" + name), 0);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.GetMemory()), file.GetSize()),
                  loose);
        members += file.IsMember();
        scrambled += file.IsDescrambled();
    }
    // Only config.xml stays loose.
    EXPECT_EQ(members, int(files.size()) - 1);
    EXPECT_GT(scrambled, 0);
}

TEST_F(PackedData, EveryArchiveKindIsThere) {
    std::set<std::string> kinds;
    // Only .dat files directly under data1 are considered; their first 8 bytes are the signature
    // that tells the archive kind apart.
    for (const std::string& name : LooseFiles(kPacked + "data1"))
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".dat") == 0)
            kinds.insert(TestSupport::ReadFileText(kPacked + "data1/" + name).substr(0, 8));
    EXPECT_EQ(kinds, (std::set<std::string>{"dornpack", "dornpkDx", "dornpkEx"}));
}

TEST_F(PackedData, EveryPictureDecodesInItsFormat) {
    struct SCase {
        const char* name;
        LONG width, height;
        bool alpha;
    } cases[] = {{"logo.png", 256, 64, true},
                 {"bg.jpg", 160, 120, false},
                 {"gauge.dga", 64, 16, true},
                 {"kirune.bmp", 128, 32, false}};
    // Each picture is decoded from both trees, and the launch directory is switched before reading
    // so that the packed tree resolves through its own archives.
    for (const std::string& tree : {kLoose, kPacked}) {
        Tamberlo::CFile::SetLaunchDir(tree);
        for (const SCase& c : cases) {
            SCOPED_TRACE(tree + c.name);
            Tamberlo::CFile file;
            ASSERT_EQ(file.Read(tree + "data1/image/" + c.name), 0);
            Tamberlo::CGraphicLoader loader;
            ASSERT_EQ(loader.Load(&file), 0);
            LONG w = 0, h = 0;
            ASSERT_EQ(loader.GetSize(w, h), 0);
            EXPECT_EQ(w, c.width);
            EXPECT_EQ(h, c.height);
            EXPECT_EQ(loader.HasAlpha(), c.alpha);
            // The buffer holds w*h 32-bit pixels with a pitch of w*4 bytes, as the ARGB8888
            // surface expects.
            std::vector<std::uint32_t> pixels(std::size_t(w) * h);
            Tamberlo::CSurfaceInfo info;
            info.Set(reinterpret_cast<BYTE*>(pixels.data()), w * 4, SIZE{w, h},
                     Tamberlo::SURFACE_ARGB8888);
            EXPECT_EQ(loader.Decode(&info), 0);
        }
    }
}

TEST_F(PackedData, TheGaugeKeyColourIsClearInTheDga) {
    Tamberlo::CFile::SetLaunchDir(kLoose);
    Tamberlo::CFile file;
    ASSERT_EQ(file.Read(kLoose + "data1/image/gauge.dga"), 0);
    Tamberlo::CGraphicLoader loader;
    ASSERT_EQ(loader.Load(&file), 0);
    // 64x16 matches the size the gauge.dga case above expects.
    std::vector<std::uint32_t> pixels(64 * 16);
    Tamberlo::CSurfaceInfo info;
    info.Set(reinterpret_cast<BYTE*>(pixels.data()), 64 * 4, SIZE{64, 16},
             Tamberlo::SURFACE_ARGB8888);
    ASSERT_EQ(loader.Decode(&info), 0);
    EXPECT_EQ(pixels[0] >> 24, 255u) << "the frame's corner";
    // Index 1*64+1 = 65 must be exactly 0x0000FF00: the key colour's RGB with an alpha of zero.
    EXPECT_EQ(pixels[1 * 64 + 1], 0x0000FF00u) << "inside the frame: the key colour, clear";
    EXPECT_EQ(pixels[8 * 64 + 5] >> 24, 255u) << "the fill";
}

} // namespace
