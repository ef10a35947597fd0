// Shift-JIS (CP932) text split into characters with their Unicode code points.
#pragma once

#include <cstddef>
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
