#include "engine/base/ListFile.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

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
