/*
 * Builds the text a definition parser reads from a file's bytes and maps offsets in it back to
 * file positions. Read fetches the bytes through the file layer and hands them to Assign. Assign
 * records the UTF-16 and NUL facts, cuts at the first NUL, drops a byte-order mark and removes
 * every CR LF, noting in m_joins where each one was. Locate counts lines from those join points
 * plus lone LFs. It keeps an LF tally between calls so forward-moving callers only scan new bytes,
 * and Where formats its answer as name:line:column.
 */
#include "framework/definition/DefinitionText.h"

#include "engine/base/File.h"
#include "engine/base/UnusableFile.h"
#include "platform/Cp932Decoder.h"
#include "platform/DebugOutput.h"
#include "platform/FileSystem.h"

#include <algorithm>
#include <functional>

namespace Brim::Movie {

int CDefinitionText::Read(const std::string& file) {
    Tamberlo::CFile f;
    const int r = f.ReadWithSearchPath(file);
    if (r != 0 || !f.GetMemory()) {
        Tamberlo::ReportUnusableFile(Tamberlo::CFile::MakeFullName(file),
                                     Tamberlo::CFile::DescribeReadFailure(file, r));
        // A failed read still resets the text to empty under this name, so an earlier file's text
        // never survives.
        Assign(file, {});
        return 1;
    }
    Assign(file, std::string_view(reinterpret_cast<const char*>(f.GetMemory()), f.GetSize()));
    return 0;
}

void CDefinitionText::Assign(const std::string& name, std::string_view bytes) {
    m_name = name;
    m_text.clear();
    m_joins.clear();
    m_lfUpTo = m_lfCount = m_lfLineStart = 0;
    m_utf16 = Platform::IsUtf16(bytes);
    // The digest covers every byte, including those past a NUL that the text drops.
    m_utf16Digest = m_utf16 ? std::hash<std::string_view>{}(bytes) : 0;
    m_stopsAtNul = bytes.find('\0') != std::string_view::npos;
    // find gives npos when there is no NUL, and min then keeps the whole view.
    bytes = bytes.substr(0, std::min(bytes.size(), bytes.find('\0')));
    // A byte-order mark is no text: the file starts after it, at line 1, column 1.
    bytes.remove_prefix(ByteOrderMarkSize(bytes.data(), bytes.size()));
    m_text.reserve(bytes.size());
    std::size_t start = 0;
    for (std::size_t crlf; (crlf = bytes.find("\r\n", start)) != std::string_view::npos;
         start = crlf + 2) {
        m_text.append(bytes.substr(start, crlf - start));
        // Each join is the text length just after the removed pair, where the next line starts:
        // "a\r\nbc" gives text "abc" and joins {1}.
        m_joins.push_back(m_text.size());
    }
    m_text.append(bytes.substr(start));
}

void CDefinitionText::Locate(std::size_t offset, int& line, int& column) const {
    offset = std::min(offset, m_text.size());
    // Asking for an earlier offset invalidates the running LF tally, so counting restarts from the
    // text's start.
    if (offset < m_lfUpTo) m_lfUpTo = m_lfCount = m_lfLineStart = 0;
    for (std::size_t i = m_lfUpTo; i < offset; ++i) {
        if (m_text[i] != '\n') continue;
        ++m_lfCount;
        m_lfLineStart = i + 1;
    }
    m_lfUpTo = offset;
    // The last line start at or before offset: a join point or the byte after an LF.
    auto join = std::upper_bound(m_joins.begin(), m_joins.end(), offset);
    const std::size_t lineStart =
        std::max(join == m_joins.begin() ? std::size_t(0) : *(join - 1), m_lfLineStart);
    line = 1 + static_cast<int>(join - m_joins.begin()) + static_cast<int>(m_lfCount);
    column = 1;
    for (std::size_t i = lineStart; i < offset; ++i, ++column) {
        // A lead byte takes its trail byte along only when the trail lies before offset, so an
        // offset on a trail byte still gets its own column.
        if (Platform::IsSjisLeadByte(static_cast<unsigned char>(m_text[i])) && i + 1 < offset) ++i;
    }
}

std::string CDefinitionText::Where(const char* at) const {
    int line = 0;
    int column = 0;
    Locate(static_cast<std::size_t>(at - Begin()), line, column);
    return m_name + ":" + std::to_string(line) + ":" + std::to_string(column);
}

} // namespace Brim::Movie
