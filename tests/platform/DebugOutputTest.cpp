#include "platform/DebugOutput.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(DebugOutputTest, ConvertsShiftJisToUtf8) {
    struct Case {
        std::string cp932;
        std::string utf8;
    };
    const Case cases[] = {
        {"", ""},
        {"abc", "abc"},
        {"\x8E\xB8\x94\x73", "\xE5\xA4\xB1\xE6\x95\x97"}, // 失敗
        {"\x95\x5C", "\xE8\xA1\xA8"},                     // a trail byte equal to '\\'
        {"\xB1", "\xEF\xBD\xB1"},                         // half-width katakana
        {"ok\x81", "ok?"},                                // a cut pair
        {"\xA0x", "?x"},                                  // a byte with no character
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cp932);
        EXPECT_EQ(ConvertCp932ToUtf8(c.cp932), c.utf8);
    }
}

TEST(DebugOutputTest, WritesOneLinePerMessageToStderr) {
    testing::internal::CaptureStderr();
    OutputDebugStringA("CWindow::CreateでCreateWindowに失敗。");
    OutputDebugStringA("second\n");
    OutputDebugStringA(nullptr);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "CWindow::Create\xE3\x81\xA7"
                   "CreateWindow\xE3\x81\xAB\xE5\xA4\xB1\xE6\x95\x97"
                   "\xE3\x80\x82\nsecond\n");
}

} // namespace
