#include "engine/base/ListFile.h"
#include "support/BrokenSoundList.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string_view>
#include <utility>
#include <vector>

using Tamberlo::CListFile;
using Entries = std::vector<std::pair<int, std::string>>;

namespace {

int LoadText(const std::string& text, bool numbered, Entries& out) {
    return CListFile::LoadText(text.c_str(), numbered, [&](int id, const std::string& name) {
        out.emplace_back(id, name);
    });
}

struct ListCase {
    const char* name;
    const char* text;
    bool numbered;
    int result;
    Entries entries;
};

class ListFileCases : public ::testing::TestWithParam<ListCase> {};

TEST_P(ListFileCases, Entries) {
    const ListCase& c = GetParam();
    Entries got;
    EXPECT_EQ(LoadText(c.text, c.numbered, got), c.result);
    EXPECT_EQ(got, c.entries);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ListFileCases,
    ::testing::Values(
        // the blank before the comma stays part of the name
        ListCase{"TrailingBlankKept",
                 "se_jump.wav , 7 // jump sound\r\n",
                 true,
                 0,
                 {{7, "se_jump.wav "}}},
        ListCase{"CommentsAndEmptyLinesUseNoId",
                 "// music\r\n\r\na.ogg\r\n//b.ogg\r\nc.ogg // last\r\n",
                 false,
                 0,
                 {{0, "a.ogg"}, {1, "c.ogg "}}},
        ListCase{"NamesCutAtCommaAndSlash",
                 "  x y.png,3\r\nz/w.png\r\n",
                 false,
                 0,
                 {{0, "x y.png"}, {1, "z"}}},
        // only a comma separates the number; a blank belongs to the name
        ListCase{"BlankIsNoSeparator", "a.wav 1\r\n", true, 2, {}},
        ListCase{"SlashBeforeNumber", "z/w.png,4\r\n", true, 2, {}},
        ListCase{
            "MissingNumberEndsWithTwo", "a.wav,1\r\nb.wav\r\nc.wav,3\r\n", true, 2, {{1, "a.wav"}}},
        ListCase{"CommentInPlaceOfNumber", "a.wav // 5\r\n", true, 2, {}},
        ListCase{"SignedIds", "a.wav,-2\r\nb.wav,+3\r\n", true, 0, {{-2, "a.wav"}, {3, "b.wav"}}},
        ListCase{"LastLineWithoutCrLf", "a\r\nb", false, 0, {{0, "a"}, {1, "b"}}},
        // A lone LF ends a line too (a departure: LF-ended lists used to read as one line).
        ListCase{"LfEndsALineToo",
                 "a,1\nb,2\n\n// c\nd,4\r\ne,5",
                 true,
                 0,
                 {{1, "a"}, {2, "b"}, {4, "d"}, {5, "e"}}},
        ListCase{"ShiftJisName", "\x95\x5C.png ,1\r\n", true, 0, {{1, "\x95\x5C.png "}}},
        ListCase{"Empty", "", false, 0, {}}),
    [](const ::testing::TestParamInfo<ListCase>& info) { return info.param.name; });

} // namespace

TEST(ListFile, LongLinesAreSplitAt255Bytes) {
    Entries got;
    const std::string text = std::string(300, 'n') + "\r\nnext\r\n";
    EXPECT_EQ(LoadText(text, false, got), 0);
    EXPECT_EQ(got, (Entries{{0, std::string(255, 'n')}, {1, std::string(45, 'n')}, {2, "next"}}));
}

TEST(ListFile, LoadsFromAFile) {
    CTempDir dir;
    ASSERT_TRUE(dir.IsValid());
    const std::string path = dir.Write("se.txt", "jump.wav,0\r\nhit.wav,1\r\n");
    Entries got;
    EXPECT_EQ(
        CListFile::Load(path, true, [&](int id, const std::string& n) { got.emplace_back(id, n); }),
        0);
    EXPECT_EQ(got, (Entries{{0, "jump.wav"}, {1, "hit.wav"}}));
    EXPECT_EQ(CListFile::Load(dir.Path("missing.txt"), false, nullptr), 1);
}

// A list saved as UTF-16 (iconv's output: either byte order, with a mark or without) is no
// list: Load answers 1 with the list reader's own answer, and nothing is read from it (read as
// bytes, its names stopped at their first NUL byte and named no file: nothing that played is
// lost). So is one of Japanese names only, which holds no ASCII but its line ends. The same
// names in UTF-8 or Shift-JIS, with a mark or without, with CR LF or LF, read as they always
// did.
TEST(ListFile, AFileSavedAsUtf16IsNoList) {
    CTempDir dir;
    ASSERT_TRUE(dir.IsValid());
    const std::string ascii = "data1\\sound\\ok.wav\r\n// old\r\n\r\ndata1\\sound\\jump.wav\r\n";
    const Entries asciiNames{{0, "data1\\sound\\ok.wav"}, {1, "data1\\sound\\jump.wav"}};
    std::string japanese; // Shift-JIS
    Entries japaneseNames;
    for (const char* name : TestSupport::kJapaneseNames) {
        japanese += std::string(name) + "\r\n";
        japaneseNames.emplace_back(static_cast<int>(japaneseNames.size()), name);
    }
    const struct {
        const char* to;
        const char* mark; // a U+FEFF before the text, in UTF-8
        bool crlf;
        bool inJapanese;
        bool utf16;
    } cases[] = {
        {"UTF-16", "", true, false, true},
        {"UTF-16LE", "", true, false, true},
        {"UTF-16BE", "", true, false, true},
        {"UTF-16BE", "\xEF\xBB\xBF", true, false, true},
        {"UTF-16LE", "\xEF\xBB\xBF", false, false, true},
        {"UTF-8", "", true, false, false},
        {"UTF-8", "\xEF\xBB\xBF", true, false, false},
        {"UTF-8", "", false, false, false},
        {"UTF-8", "\xEF\xBB\xBF", false, false, false},
        {"UTF-16LE", "", true, true, true},
        {"UTF-16BE", "", true, true, true},
        {"UTF-16LE", "", false, true, true},
        {"UTF-16BE", "", false, true, true},
        {"CP932", "", true, true, false},
        {"CP932", "", false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.to) + (*c.mark ? " with a mark" : "") +
                     (c.crlf ? ", CR LF" : ", LF") + (c.inJapanese ? ", Japanese names" : ""));
        std::string source = c.mark;
        for (const char ch : c.inJapanese ? japanese : ascii)
            if (ch != '\r' || c.crlf) source += ch;
        dir.Write("source.txt", source);
        const std::string command = std::string("iconv -f ") + (c.inJapanese ? "CP932" : "UTF-8") +
                                    " -t " + c.to + " '" + dir.Path("source.txt") + "' > '" +
                                    dir.Path("se.txt") + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        Entries got;
        int failure = -1;
        TestSupport::CLogCapture log;
        EXPECT_EQ(CListFile::Load(
                      dir.Path("se.txt"), false,
                      [&](int id, const std::string& n) { got.emplace_back(id, n); }, &failure),
                  c.utf16 ? 1 : 0);
        EXPECT_EQ(failure, c.utf16 ? CListFile::kReadsAsUtf16 : 0);
        EXPECT_EQ(got, c.utf16 ? Entries{} : c.inJapanese ? japaneseNames : asciiNames);
        EXPECT_TRUE(log.Failures().empty()) << log.Failures().front();
        if (c.utf16) {
            EXPECT_EQ(" (" + CListFile::DescribeReadFailure(dir.Path("se.txt"), failure) + ")",
                      " (the file reads as UTF-16: save it as Shift-JIS)");
        }
    }
}

// Names shown in messages: control bytes written "\xNN" (so that a NUL cuts nothing), the
// rest as it stands, Shift-JIS and "\" among it.
TEST(ListFile, QuoteShowsEveryByteOfAName) {
    const std::pair<std::string_view, const char*> cases[] = {
        {std::string_view("RO\0LL", 5), "\"RO\\x00LL\""},
        {std::string_view("\0", 1), "\"\\x00\""},
        {"a\tb\r\x1F\x7F", "\"a\\x09b\\x0D\\x1F\\x7F\""},
        {"data1\\sound\\a.wav ", "\"data1\\sound\\a.wav \""},
        {"\x95\x5C.wav", "\"\x95\x5C.wav\""},
        {"", "\"\""},
    };
    for (const auto& [name, shown] : cases) EXPECT_EQ(CListFile::Quote(name), shown) << shown;
}

// An absolute name ("/" or "\" first, or a drive letter) is named once with its list and line
// and the name as written, whatever "/" does to it; the entry stays as read. Relative names,
// comments and names cut at "//" say nothing of it.
TEST(ListFile, AnAbsoluteNameIsNamedWithItsListLineAndName) {
    const struct {
        const char* line;
        const char* written; // "" when nothing is said
        const char* entry;
    } cases[] = {
        {"C:\\Users\\me\\Desktop\\roll.wav", "C:\\Users\\me\\Desktop\\roll.wav",
         "C:\\Users\\me\\Desktop\\roll.wav"},
        {"  d:\\sound\\a b.wav  , 3", "d:\\sound\\a b.wav", "d:\\sound\\a b.wav  "},
        {"C:/Users/me/roll.wav", "C:/Users/me/roll.wav", "C:"},
        {"/home/me/roll.wav // old", "/home/me/roll.wav", ""},
        {"\\\\server\\share\\roll.wav", "\\\\server\\share\\roll.wav",
         "\\\\server\\share\\roll.wav"},
        {"\\sound\\a.wav", "\\sound\\a.wav", "\\sound\\a.wav"},
        {"data1\\sound\\a.wav", "", "data1\\sound\\a.wav"},
        {"a.wav // C:\\old.wav", "", "a.wav "},
        {"// C:\\old.wav", "", nullptr},
        {"1:a.wav", "", "1:a.wav"},
    };
    CTempDir dir;
    ASSERT_TRUE(dir.IsValid());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // A list of its own for each: the once-only keys hold the file's name.
        const std::string list = dir.Write("list" + std::to_string(&c - cases) + ".txt",
                                           std::string("ok.wav\r\n") + c.line + "\r\n");
        TestSupport::CLogCapture log;
        for (int i = 0; i < 2; ++i) {
            Entries got;
            ASSERT_EQ(
                CListFile::Load(list, false,
                                [&](int id, const std::string& n) { got.emplace_back(id, n); }),
                0);
            Entries expected{{0, "ok.wav"}};
            if (c.entry) expected.emplace_back(1, c.entry);
            EXPECT_EQ(got, expected);
        }
        std::vector<std::string> said;
        if (*c.written)
            said.push_back(list + ":2: \"" + c.written +
                           "\" is an absolute name, where a list names its files from the "
                           "game's folder (\"data1\\sound\\a.wav\")");
        EXPECT_EQ(log.Failures(), said);
    }
}
