/*
 * Parses and formats text through a const char* cursor passed by reference; each reader advances
 * it past what it used, so calls chain along one line. The skip helpers return true at the
 * terminator, which readers report as -1 or 1. Numbers accumulate in 64-bit unsigned arithmetic
 * and keep their low bits instead of being checked for overflow. UnescapeNewline and ReplaceAll
 * step over two-byte characters through IsLeadByte, so a trail byte is never taken for a backslash
 * or a match.
 */
#include "engine/base/TextScanner.h"

#include <cstring>
#include <vector>

namespace Tamberlo {

namespace {

bool IsBlank(char c) {
    return c == '\t' || c == '\n' || c == '\r' || c == ' ';
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

char Upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

} // namespace

bool CTextScanner::SkipSpaces(const char*& cursor) {
    while (IsBlank(*cursor)) ++cursor;
    return *cursor == '\0';
}

bool CTextScanner::SkipSeparators(const char*& cursor) {
    while (IsBlank(*cursor) || *cursor == ',') ++cursor;
    return *cursor == '\0';
}

// Returns -1 at the end of the text, 1 with out 0 when no digit follows (a sign is still
// consumed), and 0 otherwise.
int CTextScanner::ParseInt(const char*& cursor, int& out) {
    if (SkipSpaces(cursor)) return -1;
    bool negative = false;
    if (*cursor == '+' || *cursor == '-') {
        negative = *cursor == '-';
        ++cursor;
    }
    // Accumulated unsigned: the low 32 bits are those of the plain decimal value.
    std::uint64_t value = 0;
    bool digits = false;
    while (*cursor >= '0' && *cursor <= '9') {
        value = value * 10u + static_cast<std::uint64_t>(*cursor - '0');
        digits = true;
        ++cursor;
    }
    if (!digits) {
        out = 0;
        return 1;
    }
    // Example: "-5" gives 0 - 5, whose low 32 bits are -5; "4294967297" keeps its low bits and
    // reads as 1.
    if (negative) value = 0u - value;
    out = static_cast<int>(static_cast<std::uint32_t>(value));
    return 0;
}

// Reads a quoted "#RRGGBB" and returns it with the red and blue bytes swapped, as 0xBBGGRR;
// "\"#102030\"" gives 0x302010. Missing quotes or '#' return 3 with out untouched; no hex digits
// return 1 with out 0.
int CTextScanner::GetColor(const char*& cursor, int& out) {
    if (SkipSpaces(cursor)) return -1;
    if (*cursor != '"') return 3;
    ++cursor;
    if (*cursor != '#') return 3;
    ++cursor;
    std::uint32_t v = 0;
    bool digits = false;
    for (int d; (d = HexDigit(*cursor)) >= 0; ++cursor) {
        v = v * 16u + static_cast<std::uint32_t>(d);
        digits = true;
    }
    if (*cursor != '"') return 3;
    ++cursor;
    out = static_cast<int>(((v & 0xFFu) << 16) | (v & 0xFF00u) | ((v >> 16) & 0xFFu));
    return digits ? 0 : 1;
}

// Without emptyAllowed it skips blanks and commas first and returns 1 when the text ends. With
// emptyAllowed, a comma, tab or slash right at the cursor is an empty field read as 0, and one
// such separator after a number is consumed. Example: "5,,7" reads 5, then 0, then 7.
int CTextScanner::ReadNumber(const char*& cursor, int& out, bool emptyAllowed) {
    if (!emptyAllowed) {
        if (SkipSeparators(cursor)) return 1;
        return ParseInt(cursor, out) != 0 ? 2 : 0;
    }
    if (*cursor == ',' || *cursor == '\t' || *cursor == '/') {
        ++cursor;
        out = 0;
        return 0;
    }
    const int r = ParseInt(cursor, out);
    if (*cursor == ',' || *cursor == '\t' || *cursor == '/') ++cursor;
    return r != 0 ? 2 : 0;
}

// A field ends at a comma, a slash or the end of the text; blanks inside it are kept, including
// those just before the comma.
void CTextScanner::ReadField(const char*& cursor, std::string& out) {
    SkipSeparators(cursor);
    const char* start = cursor;
    while (*cursor != '\0' && *cursor != ',' && *cursor != '/') ++cursor;
    out.assign(start, cursor);
    SkipSeparators(cursor);
}

// Leading blanks are not skipped; callers such as CStringMap::ParseLine skip them first.
void CTextScanner::ReadToken(const char*& cursor, std::string& out) {
    const char* start = cursor;
    while (*cursor != '\0' && *cursor != ' ' && *cursor != '\t' && *cursor != '\n') ++cursor;
    out.assign(start, cursor);
}

// Compacts in place; output never overtakes input, because "\n" shrinks two bytes to one. A lead
// byte and its trail byte are copied as a pair, so a trail byte equal to '\\' does not start an
// escape.
void CTextScanner::UnescapeNewline(char* text) {
    char* out = text;
    for (const char* in = text; *in != '\0';) {
        if (IsLeadByte(static_cast<unsigned char>(*in)) && in[1] != '\0') {
            *out++ = *in++;
            *out++ = *in++;
        } else if (in[0] == '\\' && in[1] == 'n') {
            *out++ = '\n';
            in += 2;
        } else {
            *out++ = *in++;
        }
    }
    *out = '\0';
}

// Unlike ParseInt, this accepts no leading blanks or '+' and ignores text after the digits:
// "12abc" gives 12 and 0.
int CTextScanner::StringToInt64(const std::string& text, std::int64_t& out) {
    const char* p = text.c_str();
    bool negative = false;
    if (*p == '-') {
        negative = true;
        ++p;
    }
    std::uint64_t value = 0;
    bool digits = false;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10u + static_cast<std::uint64_t>(*p - '0');
        digits = true;
    }
    if (!digits) {
        out = 0;
        return 1;
    }
    // Negation is done in unsigned arithmetic and wraps to the low 64 bits.
    out = static_cast<std::int64_t>(negative ? 0u - value : value);
    return 0;
}

void CTextScanner::Int64ToString(std::int64_t value, std::string& out) {
    std::uint64_t magnitude =
        value < 0 ? 0u - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    char buf[24];
    char* p = buf + sizeof(buf);
    do {
        *--p = static_cast<char>('0' + magnitude % 10u);
        magnitude /= 10u;
    } while (magnitude != 0);
    if (value < 0) *--p = '-';
    out.assign(p, buf + sizeof(buf));
}

std::string CTextScanner::Int64ToString(std::int64_t value) {
    std::string s;
    Int64ToString(value, s);
    return s;
}

// Finds all non-overlapping matches from left to right, then builds the result once, so
// replacement text is never searched again. Non-exact matching ignores ASCII case for single-byte
// characters but compares two-byte characters byte for byte. Example: "aXa" with find "x" and repl
// "yy", non-exact, gives "ayya".
void CTextScanner::ReplaceAll(std::string& s, const std::string& find, const std::string& repl,
                              bool exact) {
    if (s.empty() || find.empty()) return;
    const std::size_t n = s.size();
    const std::size_t m = find.size();

    // Does find stand at position i?
    auto matches = [&](std::size_t i) {
        if (n - i < m) return false;
        if (exact) return std::memcmp(s.data() + i, find.data(), m) == 0;
        for (std::size_t j = 0; j < m;) {
            const char c = s[i + j];
            // A lead byte in the last position of find is compared as a single byte.
            if (IsLeadByte(static_cast<unsigned char>(c)) && j + 1 < m) {
                if (c != find[j] || s[i + j + 1] != find[j + 1]) return false;
                j += 2;
            } else {
                if (Upper(c) != Upper(find[j])) return false;
                ++j;
            }
        }
        return true;
    };

    std::vector<std::size_t> hits;
    for (std::size_t i = 0; i < n;) {
        if (matches(i)) {
            hits.push_back(i);
            i += m;
        } else {
            // Skipping a whole two-byte character keeps a match from starting on its trail byte.
            i += (IsLeadByte(static_cast<unsigned char>(s[i])) && i + 1 < n) ? 2 : 1;
        }
    }
    if (hits.empty()) return;

    std::string result;
    result.reserve(n + hits.size() * repl.size());
    std::size_t from = 0;
    for (std::size_t at : hits) {
        result.append(s, from, at - from);
        result.append(repl);
        from = at + m;
    }
    result.append(s, from, std::string::npos);
    s.swap(result);
}

} // namespace Tamberlo
