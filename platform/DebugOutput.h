// Debugger output: failure messages (Shift-JIS) written to stderr as UTF-8 text.
#pragma once

#include <string>

// Converts the text from CP932 to UTF-8 and writes it to stderr as one line.
void OutputDebugStringA(const char* text);

// CP932 bytes to UTF-8; bytes that do not convert become '?'.
std::string ConvertCp932ToUtf8(const std::string& text);
