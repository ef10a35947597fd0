// The text of a definition file: its CR LF lines joined with nothing between them, up to the
// first NUL byte, without a UTF-8 byte-order mark at its start. Offsets into the text map
// back to the line and column of the file.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace Brim::Movie {

class CDefinitionText {
public:
    CDefinitionText() = default;

    // Reads the file through the file layer's search (the name, then the search path):
    // 0 read, 1 not readable (the text is then empty, and the file is named in the
    // failure-message sink with the reason, once per file and reason).
    int Read(const std::string& file);
    // Takes the bytes of a file named name.
    void Assign(const std::string& name, std::string_view bytes);

    const std::string& GetName() const { return m_name; }
    const std::string& GetText() const { return m_text; }
    const char* Begin() const { return m_text.data(); }
    const char* End() const { return m_text.data() + m_text.size(); }
    // The file's bytes read as UTF-16 (Platform::IsUtf16), all of them: the text itself
    // stops at the first NUL.
    bool ReadsAsUtf16() const { return m_utf16; }
    // The text stops at a NUL byte of the file: its end is that byte, not the file's end.
    bool StopsAtNul() const { return m_stopsAtNul; }
    // A digest of all the file's bytes when they read as UTF-16 (the text, which stops at the
    // first NUL, tells such files apart no more), else 0.
    std::size_t GetUtf16Digest() const { return m_utf16Digest; }

    // Line and column (from 1) in the file of a text offset. A lone LF also starts a line;
    // a Shift-JIS double-byte character is one column.
    void Locate(std::size_t offset, int& line, int& column) const;
    // "name:line:column" of a position in the text.
    std::string Where(const char* at) const;

private:
    std::string m_name;
    std::string m_text;
    std::vector<std::size_t> m_joins; // text offsets where a CR LF was taken out
    bool m_utf16 = false;
    bool m_stopsAtNul = false;
    std::size_t m_utf16Digest = 0;
    // The LFs before m_lfUpTo and the end of the last of them: counted on from one call to
    // the next, as readers ask for places in text order.
    mutable std::size_t m_lfUpTo = 0, m_lfCount = 0, m_lfLineStart = 0;
};

} // namespace Brim::Movie
