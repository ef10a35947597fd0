/*
 * Tests CDebugLog and its sinks. A freshly constructed log holds a CNullLogSink and discards
 * everything, while the static Print and Trace write through the process-wide instance that
 * CLogCapture intercepts. Print formats its arguments and hands the result on as data, so percent
 * signs in it survive, and cuts it at 2047 bytes. Trace reaches the sink's Trace, which by default
 * passes the text on to Printf. SetSink releases the sink it replaces, and a log with an empty
 * sink throws on output.
 */
#include "engine/base/DebugLog.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <string>
#include <vector>

using namespace Tamberlo;

namespace {

TEST(DebugLogTest, FreshLogDiscardsWithoutFailing) {
    TestSupport::CLogCapture processWide;
    CDebugLog log;
    EXPECT_NE(dynamic_cast<CNullLogSink*>(log.GetSink().GetPointer()), nullptr);
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    // Were a fresh log delegating to the process-wide one, these calls would show up in the
    // capture.
    log.PrintF("nothing %d", 1);
    log.OutString("x");
    log.OutInt(5);
    log.Flush();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(processWide.Messages().empty()) << "a fresh log wrote to the process-wide one";
    EXPECT_NE(dynamic_cast<CNullLogSink*>(log.GetSink().GetPointer()), nullptr);
}

TEST(DebugLogTest, PercentInsideAMessageIsOutputUnchanged) {
    TestSupport::CLogCapture capture;
    // The "%d" inside the argument stays as written: the formatted text is not formatted a second
    // time.
    CDebugLog::Print("%s", "100% done %d");
    CDebugLog::Print("CDllPlugInLoader::Load \"%s\"のロードに失敗", "/x/ogg.dll");
    auto messages = capture.Messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], "100% done %d");
    EXPECT_EQ(messages[1], "CDllPlugInLoader::Load \"/x/ogg.dll\"のロードに失敗");
}

TEST(DebugLogTest, LongMessageIsCutAt2047Bytes) {
    TestSupport::CLogCapture capture;
    std::string text(5000, 'a');
    CDebugLog::Print("%s", text.c_str());
    // A message of exactly 2047 bytes is kept whole; the 5000-byte one is cut to that length.
    CDebugLog::Print("%s", std::string(2047, 'b').c_str());
    auto messages = capture.Messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], std::string(2047, 'a'));
    EXPECT_EQ(messages[1], std::string(2047, 'b'));
}

TEST(DebugLogTest, DefaultOutStringAndOutIntGoThroughPrintf) {
    TestSupport::CLogCapture capture;
    CDebugLog::GetInstance().OutString("50%");
    // Written as an expression because the literal 2147483648 does not fit an int before negation.
    CDebugLog::GetInstance().OutInt(-2147483647 - 1);
    auto messages = capture.Messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], "50%");
    EXPECT_EQ(messages[1], "-2147483648");
}

// Debug-log notes reach the sink's Trace, kept apart from failures; a sink without its own
// Trace takes them through Printf.
TEST(DebugLogTest, TraceGoesToTheSinksTraceAndByDefaultToPrintf) {
    {
        TestSupport::CLogCapture capture;
        CDebugLog::Trace("SPI_INFO %s %d %d %d", "png", 7, 5, 32);
        CDebugLog::Print("failed %d%%", 5);
        EXPECT_EQ(capture.Traces(), std::vector<std::string>{"SPI_INFO png 7 5 32"});
        EXPECT_EQ(capture.Failures(), std::vector<std::string>{"failed 5%"});
    }
    struct SPrintfOnly : ILogSink {
        std::string text;
        void Printf(const char* format, ...) override {
            va_list args;
            va_start(args, format);
            // Reads one const char*: the default Trace passes its text as an argument to Printf
            // rather than as the format, so "100% note" arrives unchanged.
            text += va_arg(args, const char*);
            va_end(args);
        }
    };
    auto* sink = new SPrintfOnly;
    CDebugLog log;
    log.SetSink(DTL::CRefPtr<ILogSink>(sink));
    log.GetSink()->Trace("100% note");
    EXPECT_EQ(sink->text, "100% note");
}

TEST(DebugLogTest, SetSinkReleasesTheOldSink) {
    // Static so the local struct's destructor can reach it; reset so repeated runs start from
    // zero.
    static int destroyed;
    destroyed = 0;
    struct Sink : ILogSink {
        ~Sink() override { ++destroyed; }
    };
    CDebugLog log;
    log.SetSink(DTL::CRefPtr<ILogSink>(new Sink));
    log.SetSink(DTL::CRefPtr<ILogSink>(new Sink));
    // Replacing the first sink destroyed it; the second lives until the log itself is destroyed.
    EXPECT_EQ(destroyed, 1);
}

TEST(DebugLogTest, LogWithoutASinkRaisesNullPointer) {
    CDebugLog log;
    log.SetSink(DTL::CRefPtr<ILogSink>());
    EXPECT_THROW(log.PrintF("x"), DTL::CNullPointerException);
}

} // namespace
