// Shift-JIS (CP932) text split into characters with their Unicode code points.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

struct Cp932Char {
    char32_t code;      // Unicode code point; 0xFFFD for bytes that are no CP932 character
    unsigned char size; // bytes the character takes in the text: 1 or 2
};

// Splits size bytes of text by the lead-byte rule (0x81-0x9F, 0xE0-0xFC lead a pair). A lead
// byte on the last position, or one followed by a byte that cannot be a trail byte, stands
// alone as one unconvertible byte; nothing past size is read.
std::vector<Cp932Char> DecodeCp932(const char* text, std::size_t size);

// True for a lead byte of a two-byte character.
constexpr bool IsCp932LeadByte(unsigned char c) {
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

// The UTF-8 byte-order mark (EF BB BF) that Windows editors put at the start of a text file
// saved as UTF-8. It is no Shift-JIS text (0xEF leads no CP932 character): text readers drop
// it at the start of a file.
inline constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// The size of the byte-order mark at the start of size bytes of text: 3 or 0.
constexpr std::size_t ByteOrderMarkSize(const char* text, std::size_t size) {
    return std::string_view(text, size).starts_with(kUtf8ByteOrderMark) ? kUtf8ByteOrderMark.size()
                                                                        : 0;
}
