/*
 * Checks that DecodeCp932 splits CP932 bytes into characters, each with its code point and the
 * count of bytes it took, and that a lead byte without its trail byte becomes U+FFFD.
 */
#include "platform/Cp932Decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct DecodeCase {
    const char* name;
    std::string bytes;
    std::vector<Cp932Char> expected;
};

// A lead byte makes a two-byte character even when the trail byte is 0x5C; a lead byte at the end,
// or one before a line feed, becomes U+FFFD of size 1, and the next byte is read on its own.
TEST(Cp932Decoder, SplitsByLeadBytes) {
    const DecodeCase cases[] = {
        {"ascii", "Ab", {{U'A', 1}, {U'b', 1}}},
        {"hiragana and kanji", "\x82\xA0\x8A\xBF", {{U'\u3042', 2}, {U'\u6F22', 2}}},
        {"half-width kana", "\xB1", {{U'\uFF71', 1}}},
        {"trail byte that looks like a backslash", "\x83\x5C", {{U'\u30BD', 2}}},
        {"lead byte at the end", std::string("a\x82", 2), {{U'a', 1}, {0xFFFD, 1}}},
        {"lead byte before a line feed", "\x82\n", {{0xFFFD, 1}, {U'\n', 1}}},
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Cp932Char> got = DecodeCp932(c.bytes.data(), c.bytes.size());
        // Checking the count first keeps the loop below from indexing past the expected
        // characters.
        ASSERT_EQ(got.size(), c.expected.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].code, c.expected[i].code) << i;
            EXPECT_EQ(got[i].size, c.expected[i].size) << i;
        }
    }
}

TEST(Cp932Decoder, ReadsNothingPastTheGivenSize) {
    // The lead byte's would-be trail byte lies beyond the size: a heap copy of exactly one
    // byte lets the address sanitizer catch a read past it.
    std::vector<char> one(1, '\x82');
    const std::vector<Cp932Char> got = DecodeCp932(one.data(), one.size());
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].code, char32_t(0xFFFD));
}

} // namespace
