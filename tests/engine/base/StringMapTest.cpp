/*
 * Tests CStringMap, a string-to-string map iterated in key order, with typed getters, text
 * expansion, a key-value text file and serialization. Getters return 0 when the key is found and
 * -1 when it is missing, and the integer getters return 1 for text that does not start with a
 * number. Load reads "#key value" lines and Save writes them sorted. A failed file load or a
 * damaged stream leaves the existing map untouched.
 */
#include "engine/base/StringMap.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <climits>

using Tamberlo::CSerialStream;
using Tamberlo::CStringMap;

TEST(StringMap, SetGetAndDefaults) {
    CStringMap m;
    m.Set("name", "kirune");
    m.Set("name", "other"); // replaces
    // 0x100000005 does not fit in 32 bits: GetInt64 returns it whole, while GetIntOr keeps only
    // the low 32 bits, giving 5.
    m.SetInt("big", static_cast<std::int64_t>(0x100000005LL));
    m.SetInt("neg", -3);
    m.Set("text", "12abc");
    m.Set("word", "abc");
    m.Set("empty", "");
    // Append adds to an existing value ("other" becomes "other!") and creates a key that is
    // missing.
    m.Append("name", "!");
    m.Append("fresh", "new");

    std::string s = "junk";
    EXPECT_EQ(m.GetString("name", s), 0);
    EXPECT_EQ(s, "other!");
    // A miss returns -1 and also clears the output string.
    EXPECT_EQ(m.GetString("missing", s), -1);
    EXPECT_EQ(s, "");
    EXPECT_EQ(m.GetStringOr("fresh", "d"), "new");
    // An empty value counts as missing for GetStringOr.
    EXPECT_EQ(m.GetStringOr("empty", "d"), "d");
    EXPECT_EQ(m.GetStringOr("missing", "d"), "d");

    std::int64_t v = 9;
    EXPECT_EQ(m.GetInt64("big", v), 0);
    EXPECT_EQ(v, 0x100000005LL);
    // "12abc" parses its leading digits to 12 and returns 0. "abc" returns 1. A missing key
    // returns -1 and sets v to 0.
    EXPECT_EQ(m.GetInt64("text", v), 0);
    EXPECT_EQ(v, 12);
    EXPECT_EQ(m.GetInt64("word", v), 1);
    EXPECT_EQ(m.GetInt64("missing", v), -1);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(m.GetIntOr("big", 1), 5); // the low 32 bits
    EXPECT_EQ(m.GetIntOr("neg", 1), -3);
    EXPECT_EQ(m.GetIntOr("word", 1), 1);
    EXPECT_EQ(m.GetInt64Or("big", 1), 0x100000005LL);
    EXPECT_EQ(m.GetInt64Or("missing", -7), -7);

    EXPECT_TRUE(m.Erase("word"));
    EXPECT_FALSE(m.Erase("word"));
    m.Clear();
    EXPECT_TRUE(m.GetMap().empty());
}

// Keys are applied in key order. Traced: "A" gives "1bc abc", then "abc" gives "1bc X". With
// false, "Abc" also matches "abc".
TEST(StringMap, ExpandReplacesKeysInKeyOrder) {
    CStringMap m;
    m.Set("abc", "X");
    m.Set("A", "1"); // runs first: "A" < "abc"
    std::string t = "Abc abc";
    m.Expand(t, true);
    EXPECT_EQ(t, "1bc X");

    CStringMap n;
    n.Set("abc", "X");
    t = "Abc abc";
    n.Expand(t, false);
    EXPECT_EQ(t, "X X");
    // The key's first byte is the second byte of the double-byte character 0x83 0x61.
    n.Set("ab", "Y");
    t = "\x83"
        "ab";
    // No match starts on that trailing byte, so the text is unchanged.
    n.Expand(t, false);
    EXPECT_EQ(t, "\x83"
                 "ab");
}

// Only lines starting with '#' count. The key runs to the first space or tab, and the value is the
// next word, so "two words" keeps "two". Leading blanks are skipped, and lines with no value are
// dropped. A later duplicate replaces an earlier one, and the last line is read without a newline.
// Load replaces the whole map, so "old" is gone.
TEST(StringMap, LoadKeyValueFile) {
    CTempDir dir;
    ASSERT_TRUE(dir.IsValid());
    const std::string file = dir.Write("kv.txt", "#name two words\r\n"
                                                 "#  spaced\tvalue\r\n"
                                                 "// #comment line\r\n"
                                                 "plain line\r\n"
                                                 "#onlykey\r\n"
                                                 "#keyonly   \r\n"
                                                 "#dup 1\r\n"
                                                 "#dup 2\r\n"
                                                 "#\x95\x5C \x88\xEA\r\n"
                                                 "#last value");
    CStringMap m;
    m.Set("old", "gone");
    ASSERT_EQ(m.Load(file), 0);
    const CStringMap::Map expected{{"name", "two"},
                                   {"spaced", "value"},
                                   {"dup", "2"},
                                   {"\x95\x5C", "\x88\xEA"},
                                   {"last", "value"}};
    EXPECT_EQ(m.GetMap(), expected);
}

TEST(StringMap, FailedLoadLeavesTheMap) {
    CTempDir dir;
    CStringMap m;
    m.Set("keep", "1");
    // A missing file returns nonzero and the existing entry stays.
    EXPECT_NE(m.Load(dir.Path("missing.txt")), 0);
    EXPECT_EQ(m.GetMap().size(), 1u);
}

// Save writes "#key value" lines with CRLF in key order, and they load back to an equal map. An
// unwritable path returns 1.
TEST(StringMap, SaveWritesSortedCrLfLinesAndLoadsBack) {
    CTempDir dir;
    CStringMap m;
    m.Set("b", "2");
    m.Set("a", "1");
    ASSERT_EQ(m.Save(dir.Path("out.txt")), 0);
    EXPECT_EQ(dir.Read("out.txt"), "#a 1\r\n#b 2\r\n");
    CStringMap back;
    ASSERT_EQ(back.Load(dir.Path("out.txt")), 0);
    EXPECT_EQ(back.GetMap(), m.GetMap());
    EXPECT_EQ(m.Save(dir.Path("no/such/dir/out.txt")), 1);
}

// The layout is a 4-byte count, then each key and value zero-terminated in key order. Loading
// replaces the existing "x".
TEST(StringMap, SerializeRoundTrip) {
    CStringMap m;
    m.Set("b", "2");
    m.Set("a", "");
    CSerialStream s;
    s.SerializeObject(m);
    EXPECT_EQ(s.GetBuffer(), (std::vector<std::uint8_t>{2, 0, 0, 0, 'a', 0, 0, 'b', 0, '2', 0}));
    s.SetStoring(false);
    CStringMap back;
    back.Set("x", "y");
    s.SerializeObject(back);
    EXPECT_EQ(back.GetMap(), m.GetMap());
}

// Within one stream the first value of a duplicate key is kept. Set and file Load keep the later
// value instead.
TEST(StringMap, SerializedDuplicateKeysKeepTheFirstValue) {
    CSerialStream s;
    s.GetBuffer() = {2, 0, 0, 0, 'k', 0, '1', 0, 'k', 0, '2', 0};
    s.SetStoringFlag(false);
    CStringMap m;
    s.SerializeObject(m);
    EXPECT_FALSE(s.IsFailed());
    EXPECT_EQ(m.GetMap(), (CStringMap::Map{{"k", "1"}}));
}

// Each damaged stream fails, and the map keeps its prior content: the loaded pairs replace the old
// map only when every pair reads.
TEST(StringMap, DamagedStreamLeavesTheMap) {
    const std::vector<std::vector<std::uint8_t>> damaged{
        {2, 0, 0, 0, 'k', 0, '1', 0, 'k', 0}, // second value missing
        {0xFF, 0xFF, 0xFF, 0x7F, 'k', 0},     // count far beyond the data
        {1, 0}};                              // count cut short
    for (const auto& bytes : damaged) {
        CSerialStream s;
        s.GetBuffer() = bytes;
        s.SetStoringFlag(false);
        CStringMap m;
        m.Set("keep", "1");
        s.SerializeObject(m);
        EXPECT_TRUE(s.IsFailed());
        EXPECT_EQ(m.GetMap(), (CStringMap::Map{{"keep", "1"}}));
    }
}
