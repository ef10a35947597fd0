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
} // namespace Platform
