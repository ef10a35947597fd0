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

// Text from the system goes into a Shift-JIS message as it is: converting it again would
// garble every name outside ASCII.
TEST(DebugOutputTest, SystemTextIsLeftAsItIs) {
    const std::string utf8Path =
        "/d/\xE3\x83\x87\xE3\x83\xBC\xE3\x82\xBF \xE6\x9C\xA8/a.sav"; // データ 木
    struct Case {
        std::string message;
        std::string utf8;
    };
    const Case cases[] = {
        {"\x8E\xB8\x94\x73 " + Platform::AsIs(utf8Path) + " \x8E\xB8\x94\x73",
         "\xE5\xA4\xB1\xE6\x95\x97 " + utf8Path + " \xE5\xA4\xB1\xE6\x95\x97"},
        {Platform::AsIs("plain") + Platform::AsIs("") + "x", "plainx"},
        // Not UTF-8: a Shift-JIS name from the data, converted.
        {Platform::AsIs("\x95\x5C.png"), "\xE8\xA1\xA8.png"},
        // A message cut inside the part.
        {"a" + Platform::AsIs(utf8Path).substr(0, 7), "a/d/\xE3\x83\x87"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(ConvertCp932ToUtf8(c.message), c.utf8);
    }
    // The marks inside the text cannot end the part early.
    EXPECT_EQ(ConvertCp932ToUtf8(Platform::AsIs("a\xFE\x81\x40")), "a?\xE3\x80\x80");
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
