// Debugger output: failure messages (Shift-JIS) written to stderr as UTF-8 text.
#pragma once

#include <string>
#include <string_view>

// Converts the text from CP932 to UTF-8 and writes it to stderr as one line.
void OutputDebugStringA(const char* text);

// CP932 bytes to UTF-8; bytes that do not convert become '?'. Parts marked by AsIs are
// taken as they are when they read as UTF-8, and converted otherwise.
std::string ConvertCp932ToUtf8(const std::string& text);

// Marks text that comes from the system, not from the program or its data (a path from the
// file system, an error text), to be put into a Shift-JIS message: ConvertCp932ToUtf8 then
// leaves it as it is (when it is UTF-8, as the system's names are here).
namespace Platform {
std::string AsIs(const std::string& text);
// The bytes are well-formed UTF-8 (ASCII is too).
bool IsUtf8(std::string_view text);
// Text saved as UTF-16: a byte-order mark (FF FE or FE FF) at its start, or, without one, a
// NUL byte beside a byte that is none, in the same half of at least a quarter of its first
// byte pairs (the ASCII of a text in UTF-16), which no Shift-JIS text has (NUL padding has
// both halves NUL); or, read as units of either byte order, its line ends: no unit 0x0000,
// two NUL bytes or more, and units 0x000A and 0x000D not outnumbered by other 0x0A bytes (text
// of Japanese characters, which holds hardly a NUL byte but those of its line ends).
bool IsUtf16(std::string_view text);
// Added to the message of a text file that fails to read when IsUtf16 holds for it.
inline constexpr std::string_view kUtf16Hint =
    " (the file reads as UTF-16: save it as Shift-JIS)";
} // namespace Platform
