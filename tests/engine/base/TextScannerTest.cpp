/*
 * Table-driven tests pin down how CTextScanner reads text through a char pointer passed by
 * reference. Each parse call returns a status code and also moves the caller's cursor, so most
 * cases check the stored value, the result and what the cursor stands on afterwards. The cases
 * cover signed integers, quoted colours, skipping blanks and commas, fields and tokens, and a
 * two-byte character rule that keeps second bytes from being taken for backslashes or search keys.
 * They also cover newline unescaping, 64-bit conversion both ways, and find-and-replace with
 * optional case folding.
 */
#include "engine/base/TextScanner.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

using Tamberlo::CTextScanner;

namespace {

// One ParseInt case: result is the expected status (0, 1 or -1 in the table), and value is
// compared only when result is not -1.
struct IntCase {
    const char* text;
    int result;
    int value;
    const char* rest; // what the cursor stands on afterwards
};

class ParseIntCases : public ::testing::TestWithParam<IntCase> {};

TEST_P(ParseIntCases, ValueResultAndCursor) {
    const IntCase& c = GetParam();
    // p is a copy of the case's text, so the cursor ParseInt moves can be compared with rest
    // without touching the table.
    const char* p = c.text;
    // v starts at 12345, so a case expecting 0 proves ParseInt wrote it; "-" and "abc" both expect
    // result 1 with value 0, so a failed parse still stores zero, though only "-" moves the cursor
    // past its sign.
    int v = 12345;
    EXPECT_EQ(CTextScanner::ParseInt(p, v), c.result);
    // A result of -1 comes from blank-only text such as "\t\r\n"; its value is left unchecked, but
    // the cursor is still compared, and there it has passed every blank.
    if (c.result != -1) {
        EXPECT_EQ(v, c.value);
    }
    EXPECT_STREQ(p, c.rest);
}

// Leading blanks and a plus sign are accepted ("  +7 " gives 7, stopping on the trailing space);
// in the wrapping case 4294967297 is 2^32 + 1, so keeping the low 32 bits leaves 1.
INSTANTIATE_TEST_SUITE_P(
    Table, ParseIntCases,
    ::testing::Values(IntCase{"-12x", 0, -12, "x"}, IntCase{"-", 1, 0, ""},
                      IntCase{"  +7 ", 0, 7, " "}, IntCase{"\t\r\n", -1, 0, ""},
                      IntCase{"abc", 1, 0, "abc"}, IntCase{"2147483647", 0, INT_MAX, ""},
                      IntCase{"-2147483648", 0, INT_MIN, ""},
                      // Beyond 32 bits the value wraps (no undefined overflow).
                      IntCase{"4294967297", 0, 1, ""}));

// Longer than 64 bits: read without overflow, the cursor past every digit.
TEST(TextScanner, HugeNumberParsesWithoutOverflow) {
    // Only the status and the cursor are checked; the value of a 23-digit number is not pinned
    // down here.
    const char* p = "99999999999999999999999,";
    int v = 0;
    EXPECT_EQ(CTextScanner::ParseInt(p, v), 0);
    EXPECT_STREQ(p, ",");
}

struct ColorCase {
    const char* text;
    int result;
    int value;
};

class GetColorCases : public ::testing::TestWithParam<ColorCase> {};

TEST_P(GetColorCases, Value) {
    const char* p = GetParam().text;
    // v starts at -7 so the table shows which failures leave it alone: bad quoting (result 3) and
    // blank-only text (-1) keep -7, while an empty "#" body (result 1) writes 0.
    int v = -7;
    EXPECT_EQ(CTextScanner::GetColor(p, v), GetParam().result);
    EXPECT_EQ(v, GetParam().value);
}

// The six hex digits are stored with the first pair in the low byte: "#123456" gives 0x00563412,
// the three pairs reversed; upper- and lowercase digits both read, and a blank before the opening
// quote is skipped.
INSTANTIATE_TEST_SUITE_P(Table, GetColorCases,
                         ::testing::Values(ColorCase{"\"#ff0000\"", 0, 0x000000FF},
                                           ColorCase{" \"#00ff00\"", 0, 0x0000FF00},
                                           ColorCase{"\"#0000FF\"", 0, 0x00FF0000},
                                           ColorCase{"\"#123456\"", 0, 0x00563412},
                                           ColorCase{"#ff0000", 3, -7},
                                           ColorCase{"\"ff0000\"", 3, -7},
                                           ColorCase{"\"#ff0000", 3, -7}, ColorCase{"\"#\"", 1, 0},
                                           ColorCase{"  ", -1, -7}));

TEST(TextScanner, SkipSpacesAndSeparators) {
    const char* p = " \t\r\n,x";
    // SkipSpaces passes space, tab, CR and LF but stops at the comma, answering false because text
    // remains.
    EXPECT_FALSE(CTextScanner::SkipSpaces(p));
    EXPECT_STREQ(p, ",x");
    EXPECT_FALSE(CTextScanner::SkipSeparators(p));
    EXPECT_STREQ(p, "x");
    const char* q = " , ";
    // Only blanks and commas remain, so SkipSeparators reaches the end and answers true.
    EXPECT_TRUE(CTextScanner::SkipSeparators(q));
}

struct NumberCase {
    const char* text;
    bool emptyAllowed;
    int result;
    int value;
    const char* rest;
};

class ReadNumberCases : public ::testing::TestWithParam<NumberCase> {};

TEST_P(ReadNumberCases, Value) {
    const NumberCase& c = GetParam();
    const char* p = c.text;
    // v starts at 99: " ,, " returns 1 and keeps 99, so running out of text leaves the value,
    // whereas "// x" and "x," return 2, write 0 and do not move the cursor.
    int v = 99;
    EXPECT_EQ(CTextScanner::ReadNumber(p, v, c.emptyAllowed), c.result);
    EXPECT_EQ(v, c.value);
    EXPECT_STREQ(p, c.rest);
}

// With emptyAllowed, a leading tab, comma or slash ends an empty field read as 0 and is consumed
// alone ("\t5" leaves "5"), while a leading space is skipped; after a number one comma is consumed
// only when no blank stands before it (" 5,6" leaves "6", "5 ,6" leaves " ,6").
INSTANTIATE_TEST_SUITE_P(
    Table, ReadNumberCases,
    ::testing::Values(NumberCase{" , 7 // x", false, 0, 7, " // x"},
                      NumberCase{" ,, ", false, 1, 99, ""}, NumberCase{"// x", false, 2, 0, "// x"},
                      NumberCase{",5", true, 0, 0, "5"}, NumberCase{"\t5", true, 0, 0, "5"},
                      NumberCase{"/5", true, 0, 0, "5"}, NumberCase{" 5,6", true, 0, 5, "6"},
                      NumberCase{"5 ,6", true, 0, 5, " ,6"}, NumberCase{"x,", true, 2, 0, "x,"}));

TEST(TextScanner, ReadFieldCutsAtCommaAndSlash) {
    const char* p = "  se_jump.wav , 7 // jump";
    std::string f;
    // Leading blanks are skipped, but a blank just before the comma stays in the field; the comma
    // and the blank after it are consumed, whereas a slash ends the field and is left under the
    // cursor.
    CTextScanner::ReadField(p, f);
    EXPECT_EQ(f, "se_jump.wav ");
    EXPECT_STREQ(p, "7 // jump");
    const char* q = "a b/c";
    CTextScanner::ReadField(q, f);
    EXPECT_EQ(f, "a b");
    EXPECT_STREQ(q, "/c");
}

TEST(TextScanner, ReadTokenStopsAtBlanks) {
    const char* p = "two\twords";
    std::string t;
    // Only blanks end a token: the tab stops it here, while a comma and a trailing carriage return
    // stay inside.
    CTextScanner::ReadToken(p, t);
    EXPECT_EQ(t, "two");
    EXPECT_STREQ(p, "\twords");
    const char* q = "a,b\r";
    CTextScanner::ReadToken(q, t);
    EXPECT_EQ(t, "a,b\r");
}

TEST(TextScanner, LeadBytes) {
    // All 256 byte values are checked, and each failure is labelled with its byte.
    for (int b = 0; b < 256; ++b) {
        const bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
        EXPECT_EQ(CTextScanner::IsLeadByte(static_cast<unsigned char>(b)), lead) << b;
    }
}

TEST(TextScanner, UnescapeNewline) {
    char a[] = "a\\nb\\\\n\\";
    CTextScanner::UnescapeNewline(a);
    EXPECT_STREQ(a, "a\nb\\\n\\");
    // 0x95 0x5C is one character: its second byte is not the start of an escape.
    char b[] = "\x95\x5Cn\\n";
    CTextScanner::UnescapeNewline(b);
    EXPECT_STREQ(b, "\x95\x5Cn\n");
}

struct Int64Case {
    const char* text;
    int result;
    std::int64_t value;
};

class StringToInt64Cases : public ::testing::TestWithParam<Int64Case> {};

TEST_P(StringToInt64Cases, Value) {
    // v starts at 5, so every rejected case proves StringToInt64 stores 0 on failure.
    std::int64_t v = 5;
    EXPECT_EQ(CTextScanner::StringToInt64(GetParam().text, v), GetParam().result);
    EXPECT_EQ(v, GetParam().value);
}

// Unlike ParseInt, a leading blank or plus sign is refused, as are empty and sign-only text, yet
// trailing non-digits end the number quietly ("-45abc" gives -45); both 64-bit limits read
// exactly.
INSTANTIATE_TEST_SUITE_P(Table, StringToInt64Cases,
                         ::testing::Values(Int64Case{"123", 0, 123}, Int64Case{"-45abc", 0, -45},
                                           Int64Case{"+1", 1, 0}, Int64Case{" 1", 1, 0},
                                           Int64Case{"", 1, 0}, Int64Case{"-", 1, 0},
                                           Int64Case{"9223372036854775807", 0, INT64_MAX},
                                           Int64Case{"-9223372036854775808", 0, INT64_MIN}));

TEST(TextScanner, Int64ToString) {
    EXPECT_EQ(CTextScanner::Int64ToString(0), "0");
    EXPECT_EQ(CTextScanner::Int64ToString(-42), "-42");
    EXPECT_EQ(CTextScanner::Int64ToString(INT64_MAX), "9223372036854775807");
    // INT64_MIN is included because its magnitude has no positive int64 counterpart.
    EXPECT_EQ(CTextScanner::Int64ToString(INT64_MIN), "-9223372036854775808");
}

struct ReplaceCase {
    const char* text;
    const char* find;
    const char* repl;
    bool exact;
    const char* result;
};

class ReplaceAllCases : public ::testing::TestWithParam<ReplaceCase> {};

TEST_P(ReplaceAllCases, Result) {
    const ReplaceCase& c = GetParam();
    std::string s = c.text;
    CTextScanner::ReplaceAll(s, c.find, c.repl, c.exact);
    EXPECT_EQ(s, c.result);
}

// Without exact the search folds ASCII case; matches do not overlap and the scan resumes after the
// inserted text, so "aaaa" gives "bb" and "aaa" gives "bbba"; an empty key changes nothing and an
// empty replacement deletes.
INSTANTIATE_TEST_SUITE_P(
    Table, ReplaceAllCases,
    ::testing::Values(ReplaceCase{"x Abc y abc", "abc", "Z", false, "x Z y Z"},
                      ReplaceCase{"x Abc y abc", "abc", "Z", true, "x Abc y Z"},
                      ReplaceCase{"aaaa", "aa", "b", true, "bb"},
                      ReplaceCase{"aaa", "aa", "bbb", true, "bbba"},
                      ReplaceCase{"abc", "", "x", true, "abc"}, ReplaceCase{"", "a", "x", true, ""},
                      ReplaceCase{"a.b.c", ".", "", true, "abc"},
                      // \x83\x5C (one character) holds the byte of '\': it is not found there.
                      ReplaceCase{"\x83\x5C\\", "\\", "/", true, "\x83\x5C/"},
                      // a key whose first byte is the second byte of a character ('A' = 0x41)
                      ReplaceCase{"\x83\x41"
                                  "B",
                                  "AB", "X", false,
                                  "\x83\x41"
                                  "B"},
                      ReplaceCase{"\x83\x41"
                                  "AB",
                                  "ab", "X", false,
                                  "\x83\x41"
                                  "X"},
                      // double-byte characters compare exactly, even without exact
                      ReplaceCase{"\x82\x60\x82\x81", "\x82\x81", "!", false, "\x82\x60!"},
                      // a lowercase second byte is not folded
                      ReplaceCase{"\x83\x61", "\x83\x41", "!", false, "\x83\x61"}));

} // namespace
