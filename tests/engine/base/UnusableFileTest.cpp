#include "engine/base/UnusableFile.h"

#include <gtest/gtest.h>

#include "support/LogCapture.h"
#include "platform/DebugOutput.h"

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

} // namespace
