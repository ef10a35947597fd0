#include "framework/definition/DefinitionText.h"

#include "framework/definition/DefinitionFixture.h"

#include "framework/definition/DefinitionPath.h"
#include "framework/definition/IncludeStack.h"
#include "framework/definition/NameMap.h"
#include "platform/DebugOutput.h"
#include "support/OtherUser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

using namespace Brim::Movie;

namespace {

TEST(DefinitionText, JoinsCrLfLinesWithNothingBetweenAndStopsAtTheFirstNul) {
    struct Case {
        std::string bytes, text;
    } cases[] = {
        {"<config>\r\n<confinfo id=\"A\"\r\n src=\"a\"/>\r\n",
         "<config><confinfo id=\"A\" src=\"a\"/>"},
        {"AB\r\nCD", "ABCD"},
        {"AB\nCD", "AB\nCD"},         // a lone LF stays in the line
        {"AB\rCD\r\r\n", "AB\rCD\r"}, // so does a lone CR
        {std::string("ab\0cd\r\nef", 9), "ab"},
        {"", ""},
        {"\xEF\xBB\xBF<a>\r\n<b>", "<a><b>"},   // a UTF-8 byte-order mark at the start is no text
        {"<a>\xEF\xBB\xBF", "<a>\xEF\xBB\xBF"}, // elsewhere it stays
    };
    for (const auto& c : cases) {
        CDefinitionText text;
        text.Assign("f.xml", c.bytes);
        EXPECT_EQ(text.GetText(), c.text) << c.bytes;
    }
}

TEST(DefinitionText, LocatesTextOffsetsAtTheLinesAndColumnsOfTheFile) {
    CDefinitionText text;
    // Line 2 holds a Shift-JIS pair (one column); line 3 begins after a lone LF.
    text.Assign("d/f.xml", "ab\r\n\x83\x65x\nyz\r\nw");
    ASSERT_EQ(text.GetText(), "ab\x83\x65x\nyzw");
    struct Case {
        std::size_t offset;
        int line, column;
    } cases[] = {{0, 1, 1}, {1, 1, 2}, {2, 2, 1}, {4, 2, 2}, {6, 3, 1}, {7, 3, 2}, {8, 4, 1}};
    for (const auto& c : cases) {
        int line = 0, column = 0;
        text.Locate(c.offset, line, column);
        EXPECT_EQ(line, c.line) << c.offset;
        EXPECT_EQ(column, c.column) << c.offset;
    }
    EXPECT_EQ(text.Where(text.Begin() + 4), "d/f.xml:2:2");
}

TEST(DefinitionText, ReadsThroughTheFileLayerAndAnswersOneForAMissingFile) {
    CDefinitionText text;
    EXPECT_EQ(text.Read("no/such/file.xml"), 1);
    EXPECT_EQ(text.GetText(), "");
}

class DefinitionFileTest : public DefinitionFixture {};

// A definition file that cannot be read is named once in the failure messages, with why. The
// unreadable file is read by a user its mode refuses (not root, who reads every file).
TEST_F(DefinitionFileTest, AFileThatCannotBeReadIsNamedOnceWithTheReason) {
    ASSERT_EQ(::chmod(m_dir.Root().c_str(), 0755), 0);
    struct Case {
        const char* name;
        const char* make; // "none", "deleted", "folder", "self link", "unreadable"
        const char* reason;
    } cases[] = {
        {"none.xml", "none", "not found"},
        {"deleted.xml", "deleted", "not found"},
        {"data1/ui", "folder", "a folder, not a file"},
        {"loop.xml", "self link", "a link that leads nowhere"},
        {"locked.xml", "unreadable", "Permission denied"},
        {"lead\x81", "none", "not found"}, // a name ending in a lone lead byte
    };
    std::string skipped;
    for (const auto& c : cases) {
        const std::string make = c.make;
        const std::string path = m_dir.Path(c.name);
        if (make == "deleted") {
            Put(c.name, "<config></config>");
            ASSERT_EQ(::unlink(path.c_str()), 0);
        } else if (make == "folder") {
            Put(std::string(c.name) + "/x.xml", "x");
        } else if (make == "self link") {
            ASSERT_EQ(::symlink(path.c_str(), path.c_str()), 0);
        } else if (make == "unreadable") {
            Put(c.name, "<config></config>");
            ASSERT_EQ(::chmod(path.c_str(), 0), 0);
        }
        // Reads the file twice: answers what each read answered, then the messages that came of
        // them, one a line.
        auto readTwice = [&] {
            const std::size_t before = Messages().size();
            std::string answer;
            for (int i = 0; i < 2; ++i) {
                CDefinitionText text;
                answer += std::to_string(text.Read(c.name));
            }
            answer += "\n";
            const auto messages = Messages();
            for (std::size_t i = before; i < messages.size(); ++i) answer += messages[i] + "\n";
            return answer;
        };
        std::string answer;
        if (make != "unreadable") {
            answer = readTwice();
        } else if (!TestSupport::RunAsUnprivileged(readTwice, &answer)) {
            skipped = std::string(c.name) + ": " + answer;
            continue;
        }
        EXPECT_EQ(answer.substr(0, 3), "11\n") << c.name; // each read answers 1
        const std::string message = answer.substr(std::min<std::size_t>(answer.size(), 3));
        ASSERT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << c.name << "\n" << answer;
        const std::string full = Tamberlo::CFile::MakeFullName(c.name);
        // As shown: a path as the system has it; one that is no UTF-8 (the lone lead byte of a
        // name from the data) read as Shift-JIS.
        EXPECT_NE(ConvertCp932ToUtf8(message)
                      .find("\"" + ConvertCp932ToUtf8(full) + "\" could not be used"),
                  std::string::npos)
            << message;
        EXPECT_NE(message.find(c.reason), std::string::npos) << message;
    }
    if (!skipped.empty()) GTEST_SKIP() << skipped;
}

TEST(DefinitionPath, ResolvesNamesInsideTheTreeAndRefusesTheRest) {
    struct Case {
        std::string src;
        CDefinitionPath::EResult result;
        std::string out;
    } cases[] = {
        {"data1\\plane\\bg.xml", CDefinitionPath::kResolved, "data1/plane/bg.xml"},
        {"a/./b/../c.bmp", CDefinitionPath::kResolved, "a/c.bmp"},
        {"a//b.bmp", CDefinitionPath::kResolved, "a/b.bmp"},
        {"\x95\x5c/x.bmp", CDefinitionPath::kResolved, "\x95\x5c/x.bmp"}, // trail byte '\'
        {"/etc/passwd", CDefinitionPath::kAbsolute, ""},
        {"\\share\\x", CDefinitionPath::kAbsolute, ""},
        {"C:\\game\\x.bmp", CDefinitionPath::kAbsolute, ""},
        {"!1000,20", CDefinitionPath::kMemoryBlock, ""},
        // The refusal holds for the resolved name, however it is spelt.
        {"./!x.xml", CDefinitionPath::kMemoryBlock, ""},
        {"inc/../!x.xml", CDefinitionPath::kMemoryBlock, ""},
        {"inc\\..\\!x.xml", CDefinitionPath::kMemoryBlock, ""},
        {".//./!x.xml", CDefinitionPath::kMemoryBlock, ""},
        {"inc/!x.xml", CDefinitionPath::kResolved, "inc/!x.xml"},
        {"x!.xml", CDefinitionPath::kResolved, "x!.xml"},
        {"../secret.txt", CDefinitionPath::kOutside, ""},
        {"a/../../b", CDefinitionPath::kOutside, ""},
        {"a\\..\\..\\b", CDefinitionPath::kOutside, ""},
    };
    for (const auto& c : cases) {
        std::string out = "junk";
        EXPECT_EQ(CDefinitionPath::Resolve(c.src, out), c.result) << c.src;
        EXPECT_EQ(out, c.out) << c.src;
    }
}

TEST(IncludeStack, RefusesAFileBeingReadUnderAnySpellingAndCapsTheDepth) {
    CIncludeStack stack;
    {
        CIncludeStack::CScope outer(stack, "data1/Planes.xml");
        ASSERT_EQ(outer.GetResult(), CIncludeStack::kEntered);
        EXPECT_EQ(stack.Enter("DATA1\\x\\..\\planes.xml"), CIncludeStack::kCycle);
        EXPECT_EQ(stack.GetDepth(), 1);
    }
    EXPECT_EQ(stack.GetDepth(), 0);
    for (int i = 0; i < CIncludeStack::kMaxDepth; ++i)
        ASSERT_EQ(stack.Enter("f" + std::to_string(i)), CIncludeStack::kEntered);
    EXPECT_EQ(stack.Enter("another"), CIncludeStack::kTooDeep);
}

TEST(NameMap, NewNamesTakeTheCountAndKnownNamesKeepTheirNumber) {
    CNameMap names;
    EXPECT_EQ(names.Register("b"), 0);
    EXPECT_EQ(names.Register("a"), 1);
    EXPECT_EQ(names.Register("b"), 0);
    EXPECT_FALSE(names.Insert("a", 7));
    EXPECT_TRUE(names.Insert("c", 7));
    EXPECT_EQ(names.Find("c"), 7);
    EXPECT_EQ(names.Find("B"), -1);
}

// The stored spelling of a name that differs only in the blanks at its end or in the case of
// its ASCII letters. A full-width space is the pair 0x81 0x40 where a character starts: "ャ@"
// ends in those bytes too; a trail byte that is a letter is not folded.
TEST(NameMap, FindsTheStoredNameWithOtherBlanksAtItsEndOrOtherCase) {
    CNameMap map;
    map.Insert("ROLL ", 0);
    map.Insert("JUMP", 1);
    map.Insert("\x91\x96\x82\xE9\x81\x40", 2); // 走る and a full-width space
    map.Insert("\x83\x81\x40", 3);             // ャ and '@'
    map.Insert("A \t", 4);
    map.Insert("A  ", 5);
    map.Insert("\x83\x41", 6); // ア: its trail byte is 'A'
    const std::pair<const char*, const char*> cases[] = {
        {"ROLL", "ROLL "},
        {"ROLL\t\t", "ROLL "},
        {"JUMP ", "JUMP"},
        {"\x91\x96\x82\xE9", "\x91\x96\x82\xE9\x81\x40"},
        {"\x83\x81", ""},
        {"ROLL ", ""}, // stored as asked: Find has it
        {"ROL", ""},
        {" ROLL", ""}, // only the end
        {"A", "A \t"}, // the first in name order
        {"roll", "ROLL "},
        {"Jump", "JUMP"},
        {"jump  ", "JUMP"},
        {"\x83\x61", ""}, // ャ: its trail byte is 'a'
    };
    for (const auto& [asked, stored] : cases) EXPECT_EQ(map.FindAlike(asked), stored) << asked;
}

// The hint says why the stored name is another: case, blanks, or both.
TEST(NameMap, TheHintSaysHowTheStoredNameDiffers) {
    CNameMap map;
    map.Insert("ROLL  ", 0);
    map.Insert("JUMP", 1);
    const std::pair<const char*, std::string> cases[] = {
        {"ROLL", "; the list has \"ROLL  \" (blanks at the end of a name are part of it)"},
        {"jump", "; the list has \"JUMP\" (names are case-sensitive)"},
        {"jump ", "; the list has \"JUMP\" (names are case-sensitive, and blanks at the end of a "
                  "name are part of it)"},
        {"roll  ", "; the list has \"ROLL  \" (names are case-sensitive)"},
        {"JUMP", ""},
        {"JUMPS", ""},
    };
    for (const auto& [asked, hint] : cases) EXPECT_EQ(map.MissHint(asked), hint) << asked;
    // A stored name holding control bytes (a name list with a NUL byte, a tab) is shown with
    // them written "\xNN": the hint is not cut at the NUL.
    map.Insert(std::string("ST\0EP\t", 6), 2);
    EXPECT_EQ(map.MissHint(std::string("st\0ep", 5)),
              "; the list has \"ST\\x00EP\\x09\" (names are case-sensitive, and blanks at the "
              "end of a name are part of it)");
}

} // namespace
