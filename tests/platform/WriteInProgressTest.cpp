#include "platform/WriteInProgress.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

int Create(const std::string& path) {
    return open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
}

// An end taken at once removes the temporary file of a write still running, and only that
// file: another file put under its name (another copy's, after this one's was renamed) stays,
// and so does the file of a write that has ended.
TEST(WriteInProgress, OnlyTheFilesOfWritesStillRunningAreRemoved) {
    CTempDir dir;
    ASSERT_TRUE(dir.IsValid());
    const std::string running = dir.Path("a.arcbolt-tmp-aaaaaa"),
                      replaced = dir.Path("b.arcbolt-tmp-bbbbbb"),
                      ended = dir.Path("c.arcbolt-tmp-cccccc");
    const int a = Create(running), b = Create(replaced), c = Create(ended);
    ASSERT_TRUE(a >= 0 && b >= 0 && c >= 0);
    {
        Platform::CWriteInProgress ours(ended.c_str(), c);
    }
    Platform::CWriteInProgress first(running.c_str(), a), second(replaced.c_str(), b);
    EXPECT_EQ(Platform::GetWriteActivity().running, 2);
    // The write's file went (renamed), and another file took its name.
    ASSERT_EQ(unlink(replaced.c_str()), 0);
    const int other = Create(replaced);
    ASSERT_GE(other, 0);

    Platform::RemoveUnfinishedWriteFiles();
    EXPECT_FALSE(std::filesystem::exists(running));
    EXPECT_TRUE(std::filesystem::exists(replaced)) << "another file of that name was removed";
    EXPECT_TRUE(std::filesystem::exists(ended)) << "the file of an ended write was removed";
    for (int fd : {a, b, c, other}) close(fd);
}

// A write made again (after a fault cut it) in a new temporary file: the file of the write
// before is removed, only while it is still that file, and the new one is the write's file
// from then on.
TEST(WriteInProgress, AWriteMadeAgainReplacesItsFile) {
    const struct {
        const char* name;
        bool replaced; // another file took the name of the write's first file meanwhile
    } cases[] = {{"the first file", false}, {"another file under its name", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CTempDir dir;
        ASSERT_TRUE(dir.IsValid());
        const std::string cut = dir.Path("a.arcbolt-tmp-aaaaaa"),
                          again = dir.Path("a.arcbolt-tmp-bbbbbb");
        const int first = Create(cut), second = Create(again);
        ASSERT_TRUE(first >= 0 && second >= 0);
        int other = -1;
        {
            Platform::CWriteInProgress write(cut.c_str(), first);
            if (c.replaced) {
                ASSERT_EQ(unlink(cut.c_str()), 0);
                other = Create(cut);
                ASSERT_GE(other, 0);
            }
            write.SetFile(again.c_str(), second);
            EXPECT_EQ(std::filesystem::exists(cut), c.replaced);
            EXPECT_TRUE(std::filesystem::exists(again));
            Platform::RemoveUnfinishedWriteFiles();
            EXPECT_FALSE(std::filesystem::exists(again));
            EXPECT_EQ(std::filesystem::exists(cut), c.replaced);
        }
        for (int fd : {first, second, other})
            if (fd >= 0) close(fd);
    }
}

} // namespace
