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

// UTF-16 text without a byte-order mark is known by its line ends when it holds hardly any
// ASCII (Japanese names): units 0x000A and 0x000D, no unit 0x0000, also where each line holds
// a character with a 0x0A byte. Shift-JIS text with a stray NUL byte, even one beside a line
// feed, or two beside fewer line feeds than its others, and text padded with NUL bytes are
// none.
TEST(DebugOutputTest, IsUtf16KnowsJapaneseTextByItsLineEnds) {
    auto units = [](std::initializer_list<char16_t> text, bool little) {
        std::string out;
        for (const char16_t u : text) {
            const char low = static_cast<char>(u & 0xFF), high = static_cast<char>(u >> 8);
            out += little ? std::string{low, high} : std::string{high, low};
        }
        return out;
    };
    // ジャンプの効果音 with CR LF or LF, and 一面の上の最後の敵 (U+4E00 and U+6700 hold a NUL
    // byte, U+4E0A a 0x0A byte) with LF.
    const std::initializer_list<char16_t> jump = {0x30B8, 0x30E3, 0x30F3, 0x30D7, 0x306E,
                                                  0x52B9, 0x679C, 0x97F3, 0x000D, 0x000A};
    const std::initializer_list<char16_t> jumpLf = {0x30B8, 0x30E3, 0x30F3, 0x30D7, 0x306E,
                                                    0x52B9, 0x679C, 0x97F3, 0x000A};
    const std::initializer_list<char16_t> last = {0x4E00, 0x9762, 0x306E, 0x4E0A, 0x306E,
                                                  0x6700, 0x5F8C, 0x306E, 0x6575, 0x000A};
    const std::string sjisJump = "\x83\x57\x83\x83\x83\x93\x83\x76"; // ジャンプ
    const struct {
        const char* what;
        std::string bytes;
        bool utf16;
    } cases[] = {
        {"LE, CR LF", units(jump, true) + units(jump, true), true},
        {"BE, CR LF", units(jump, false) + units(jump, false), true},
        {"LE, LF", units(jumpLf, true) + units(last, true) + units(jumpLf, true), true},
        {"BE, LF", units(jumpLf, false) + units(last, false) + units(jumpLf, false), true},
        {"LE, LF, U+4E0A in every line", units(last, true) + units(last, true), true},
        {"LE, one line", units(jump, true), true},
        {"LE, the last line without its end", units(jump, true) + units({0x4E00, 0x9762}, true),
         true},
        {"Shift-JIS", sjisJump + "\r\n" + sjisJump + "\n", false},
        {"Shift-JIS, a NUL before a line feed", sjisJump + std::string("\0\n", 2), false},
        {"Shift-JIS, a NUL after a line feed", sjisJump + std::string("\n\0", 2) + "ab\n", false},
        {"UTF-8", "\xE4\xB8\x80\xE9\x9D\xA2\r\n\xE4\xB8\x8A\n", false},
        {"Shift-JIS, two NULs before line feeds",
         std::string("abcdefghij\0\nklmnopqrst\0\nuvw\nxyz\nabc\n", 36), false},
        {"padded with NUL bytes", sjisJump + "\r\n" + std::string(64, '\0'), false},
    };
    for (const auto& c : cases) EXPECT_EQ(Platform::IsUtf16(c.bytes), c.utf16) << c.what;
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
