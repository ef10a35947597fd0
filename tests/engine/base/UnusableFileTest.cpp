#include "engine/base/UnusableFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/LogCapture.h"
#include "platform/DebugOutput.h"
#include "support/TempDir.h"

namespace {

TEST(UnusableFile, EachFileAndReasonIsNamedOnce) {
    TestSupport::CLogCapture log;
    EXPECT_TRUE(Tamberlo::ReportUnusableFile("/data/a.png", "truncated"));
    EXPECT_FALSE(Tamberlo::ReportUnusableFile("/data/a.png", "truncated"));
    EXPECT_TRUE(Tamberlo::ReportUnusableFile("/data/a.png", "not a picture"));
    EXPECT_TRUE(Tamberlo::ReportUnusableFile("/data/b.png", ""));
    const auto failures = log.Failures();
    ASSERT_EQ(failures.size(), 3u);
    // As shown: the file's path as the system has it.
    EXPECT_EQ(ConvertCp932ToUtf8(failures[0]), "\"/data/a.png\" could not be used: truncated");
    EXPECT_EQ(ConvertCp932ToUtf8(failures[1]),
              "\"/data/a.png\" could not be used: not a picture");
    EXPECT_EQ(ConvertCp932ToUtf8(failures[2]),
              "\"/data/b.png\" could not be used: cannot be used");
}

// The file layer finds loose files whatever the case of their names: every spelling of one
// file, present or missing, is one file to name.
TEST(UnusableFile, EverySpellingOfAFileIsOneFile) {
    CTempDir dir;
    dir.Write("Defs/Stage.def", "<bad");
    TestSupport::CLogCapture log;
    EXPECT_TRUE(Tamberlo::ReportUnusableFile(dir.Path("Defs/Stage.def"), "syntax"));
    EXPECT_FALSE(Tamberlo::ReportUnusableFile(dir.Path("defs/stage.def"), "syntax"));
    EXPECT_FALSE(Tamberlo::ReportUnusableFile(dir.Path("DEFS/STAGE.DEF"), "syntax"));
    EXPECT_TRUE(Tamberlo::ReportUnusableFile(dir.Path("Gone.def"), "not found"));
    EXPECT_FALSE(Tamberlo::ReportUnusableFile(dir.Path("gone.DEF"), "not found"));
    const auto failures = log.Failures();
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_EQ(ConvertCp932ToUtf8(failures[0]),
              "\"" + dir.Path("Defs/Stage.def") + "\" could not be used: syntax");
}

// The store of what was said keeps a bounded number of keys, each of bounded size: messages
// made without end (a script naming new names in a loop) are said each time once it is full,
// and never grow it. Run in a child process, as it fills the process-wide store.
TEST(UnusableFile, TheStoreOfWhatWasSaidIsBounded) {
    EXPECT_EXIT(
        {
            TestSupport::CLogCapture log;
            bool held = Tamberlo::ReportOnce("bounded first", "first");
            held = !Tamberlo::ReportOnce("bounded first", "first") && held;
            for (int i = 0; i < 16384; ++i)
                Tamberlo::ReportOnce("bounded " + std::to_string(i), "a new message");
            // Full: a new key is said every time, and a key kept before is still kept.
            held = Tamberlo::ReportOnce("bounded last", "last") && held;
            held = Tamberlo::ReportOnce("bounded last", "last") && held;
            held = !Tamberlo::ReportOnce("bounded first", "first") && held;
            std::exit(held ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// Long keys are kept short, and still told apart by every byte.
TEST(UnusableFile, LongKeysDifferingOnlyAtTheirEndAreTwoKeys) {
    TestSupport::CLogCapture log;
    const std::string stem(5000, 'k');
    EXPECT_TRUE(Tamberlo::ReportOnce(stem + "a", "a"));
    EXPECT_TRUE(Tamberlo::ReportOnce(stem + "b", "b"));
    EXPECT_FALSE(Tamberlo::ReportOnce(stem + "a", "a"));
    EXPECT_TRUE(Tamberlo::ReportOnce(stem, "stem"));
    EXPECT_EQ(log.Failures(), (std::vector<std::string>{"a", "b", "stem"}));
}

} // namespace
