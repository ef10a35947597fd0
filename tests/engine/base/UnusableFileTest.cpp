#include "engine/base/UnusableFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <string>
#include <vector>

#include "platform/DebugOutput.h"
#include "support/LogCapture.h"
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
    EXPECT_EQ(ConvertCp932ToUtf8(failures[1]), "\"/data/a.png\" could not be used: not a picture");
    EXPECT_EQ(ConvertCp932ToUtf8(failures[2]), "\"/data/b.png\" could not be used: cannot be used");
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

// The store of what was said keeps a bounded number of keys of each kind, each of bounded
// size. A full kind says once that new messages of it are no longer shown, and then says
// nothing new nor again (a script naming new names in a loop must not make later messages
// repeat); it takes no memory more, and other kinds still say each message once. Run in a
// child process, as it fills the process-wide store.
TEST(UnusableFile, AFullKindSaysSoOnceAndNeverRepeats) {
    EXPECT_EXIT(
        {
            TestSupport::CLogCapture log;
            bool held = Tamberlo::ReportOnce("test", "first", "first");
            held = !Tamberlo::ReportOnce("test", "first", "first") && held;
            for (int i = 0; i < 5000; ++i)
                Tamberlo::ReportOnce("test", "key " + std::to_string(i), "a new message");
            // Full: what it kept stays said, and a new key is not said, however often.
            for (int round = 0; round < 3; ++round) {
                held = !Tamberlo::ReportOnce("test", "last", "last") && held;
                held = !Tamberlo::ReportOnce("test", "first", "first") && held;
                held = !Tamberlo::ReportOnce("test", "key 0", "a new message") && held;
                held = !Tamberlo::ReportOnce("test", "key 4999", "a new message") && held;
            }
            // Another kind is its own.
            held = Tamberlo::ReportOnce("other", "first", "other first") && held;
            held = !Tamberlo::ReportOnce("other", "first", "other first") && held;
            held = Tamberlo::ReportUnusableFile("/data/late.png", "truncated") && held;
            held = !Tamberlo::ReportUnusableFile("/data/late.png", "truncated") && held;
            // A full kind grows no more: many long keys new to it take no memory.
            const std::size_t before = mallinfo2().uordblks;
            for (int i = 0; i < 20000; ++i)
                Tamberlo::ReportOnce("test", std::string(1000, 'k') + std::to_string(i), "long");
            const std::size_t after = mallinfo2().uordblks;
            held = after < before + (1u << 20) && held;

            const auto failures = log.Failures();
            std::size_t newMessages = 0;
            for (const std::string& f : failures) newMessages += f == "a new message" ? 1 : 0;
            held = failures.size() == 4099 && failures.front() == "first" && newMessages == 4095 &&
                   failures[4096] ==
                       "failure messages of the kind \"test\": 4096 different ones were shown; "
                       "new ones are not shown from here on" &&
                   failures[4097] == "other first" &&
                   ConvertCp932ToUtf8(failures[4098]) ==
                       "\"/data/late.png\" could not be used: truncated" &&
                   held;
            if (!held) std::fprintf(stderr, "%zu lines\n", failures.size());
            std::exit(held ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// Long keys are kept short, and still told apart by every byte.
TEST(UnusableFile, LongKeysDifferingOnlyAtTheirEndAreTwoKeys) {
    TestSupport::CLogCapture log;
    const std::string stem(5000, 'k');
    EXPECT_TRUE(Tamberlo::ReportOnce("long", stem + "a", "a"));
    EXPECT_TRUE(Tamberlo::ReportOnce("long", stem + "b", "b"));
    EXPECT_FALSE(Tamberlo::ReportOnce("long", stem + "a", "a"));
    EXPECT_TRUE(Tamberlo::ReportOnce("long", stem, "stem"));
    EXPECT_EQ(log.Failures(), (std::vector<std::string>{"a", "b", "stem"}));
}

} // namespace
