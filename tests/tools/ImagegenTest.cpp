/*
 * Runs the imagegen tool into a fresh temporary folder and checks that its output matches the
 * committed fixtures under tests/fixtures/images. The file names must match as sets, and each file
 * must match byte for byte. It also checks that the tool exits non-zero when given a folder that
 * does not exist.
 */
#include <gtest/gtest.h>
#include "support/BuildPaths.h"

#include "support/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace fs = std::filesystem;

namespace {

std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Lists only the direct entries of the folder, without recursion. Collecting them in a set makes
// the comparison ignore directory order.
std::set<std::string> Names(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

// The committed image fixtures are exactly what the generator writes today.
TEST(Imagegen, WritesTheCommittedFixtures) {
    CTempDir dir;
    ASSERT_TRUE(dir.IsValid());
    const std::string cmd = "'" + TestSupport::BinaryDir() + "/imagegen' '" + dir.Root() + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    const fs::path committed = fs::path(TestSupport::SourceDir()) / "tests/fixtures/images";
    // Comparing the name sets first means an extra or missing file fails here, before any contents
    // are compared.
    ASSERT_EQ(Names(dir.Root()), Names(committed));
    for (const std::string& name : Names(committed))
        EXPECT_EQ(Slurp(fs::path(dir.Root()) / name), Slurp(committed / name)) << name;
}

// A folder that cannot be written is reported.
TEST(Imagegen, FailsOnAMissingFolder) {
    CTempDir dir;
    // The "missing" folder is never created, and the tool's error text is sent to /dev/null.
    const std::string cmd =
        "'" + TestSupport::BinaryDir() + "/imagegen' '" + dir.Path("missing") + "' 2>/dev/null";
    EXPECT_NE(std::system(cmd.c_str()), 0);
}

} // namespace
