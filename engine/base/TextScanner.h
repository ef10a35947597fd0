// Cursor-based scanning of zero-terminated Shift-JIS text: numbers, fields, tokens, colours,
// and the string helpers shared by list files and key-value files.
#pragma once

#include "platform/FileSystem.h"

#include <cstdint>
#include <string>

namespace Tamberlo {

class CTextScanner {
public:
    // Blanks are tab, line feed, carriage return and space. Each returns true when the cursor
    // then stands on the terminating zero.
    static bool SkipSpaces(const char*& cursor);
    // The same, also moving past commas.
    static bool SkipSeparators(const char*& cursor);

    // Optional sign and decimal digits. 0 with the value, 1 when no digit (out 0), -1 at the end
    // of the text. Values beyond 32 bits wrap.
    static int ParseInt(const char*& cursor, int& out);
    // "#rrggbb" in double quotes, answered as 0x00BBGGRR. 0 with the colour, 1 when there is no
    // hexadecimal digit, 3 when a quote or the number sign is missing, -1 at the end.
    static int GetColor(const char*& cursor, int& out);
    // With emptyAllowed clear: 0 with the number, 1 at the end, 2 when no number stands there.
    // With emptyAllowed set a comma, tab or slash is an empty field (0, out 0), and one right
    // after the number is passed.
    static int ReadNumber(const char*& cursor, int& out, bool emptyAllowed);
    // The text up to the next comma, slash or end (inner and trailing blanks kept), then moves
    // past the separators that follow.
    static void ReadField(const char*& cursor, std::string& out);
    // The text up to the next space, tab, line feed or end.
    static void ReadToken(const char*& cursor, std::string& out);

    // Shift-JIS lead byte: 0x81-0x9F and 0xE0-0xFC.
    static bool IsLeadByte(unsigned char b) { return Platform::IsSjisLeadByte(b); }

    // Turns every backslash followed by 'n' into a line feed, in place; double-byte characters
    // are never split.
    static void UnescapeNewline(char* text);

    // Optional '-', then decimal digits up to the first other byte. 0 with the value, 1 when no
    // digit (out 0). Values beyond 64 bits wrap.
    static int StringToInt64(const std::string& text, std::int64_t& out);
    static void Int64ToString(std::int64_t value, std::string& out);
    static std::string Int64ToString(std::int64_t value);

    // Replaces every occurrence of find in s, scanning by characters; matches never overlap.
    // Without exact, single-byte letters compare case-insensitively.
    static void ReplaceAll(std::string& s, const std::string& find, const std::string& repl,
                           bool exact);
};

} // namespace Tamberlo
