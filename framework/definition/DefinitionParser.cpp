/*
 * Records parse failures and turns them into reports for the definition readers. CParseFailure
 * keeps only the furthest position where a named token failed, the distinct tokens expected there,
 * an element still open at that position, and the furthest body that swallowed markup.
 * CDefinitionReader::ReportSyntaxError builds one message from that record. It adds a
 * repeated-attribute hint found by rescanning the text from its start, the unclosed element or
 * end-of-file wording, and the missing-closing-tag hint. The message goes out through Report,
 * which deduplicates by file, message and text hash, or through ReportUtf16File for UTF-16 text.
 */
#include "framework/definition/DefinitionParser.h"

#include "engine/base/UnusableFile.h"
#include "framework/definition/DefinitionPath.h"
#include "framework/definition/IncludeStack.h"
#include "platform/DebugOutput.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string_view>

namespace Brim::Movie {

void CParseFailure::Expected(const char* at, const char* what, bool literal) {
    // The record only moves forward. A failure at offset 7 that arrives after one at offset 10 is
    // ignored.
    if (m_at && at < m_at) return;
    // A further position drops the expected tokens and the open element, because both belonged to
    // the older position.
    if (at != m_at) {
        m_at = at;
        m_expected.clear();
        m_open = m_openName = nullptr;
    }
    auto same = [what](const SExpected& e) { return std::strcmp(e.what, what) == 0; };
    // Deduplication compares string contents, so a token that fails twice at one place through two
    // alternatives is listed once.
    if (std::none_of(m_expected.begin(), m_expected.end(), same))
        m_expected.push_back({what, literal});
}

void CParseFailure::Unclosed(const char* at, const char* open, const char* name) {
    // Applies only at the current furthest position. It must therefore follow the Expected call
    // that set m_at.
    if (at != m_at) return;
    m_open = open;
    m_openName = name;
}

void CParseFailure::MarkupBody(const char* open, const char* close, const char* name) {
    // The body whose closing tag lies furthest is kept. On a tie, the body recorded first stays.
    if (m_markupClose && close <= m_markupClose) return;
    m_markupOpen = open;
    m_markupClose = close;
    m_markupName = name;
}

std::string CParseFailure::Describe() const {
    std::string text;
    for (std::size_t i = 0; i < m_expected.size(); ++i) {
        if (i) text += " or ";
        const SExpected& e = m_expected[i];
        // For example, the literal "<config>" followed by a value gives "'<config>' or a value
        // ending in '\"'".
        text += e.literal ? std::string("'") + e.what + "'" : std::string(e.what);
    }
    return text;
}

namespace Parse {

const char* CKeywordTable::Describe(const char* what) const {
    std::string text = std::string(what) + " (";
    for (std::size_t i = 0; i < m_words.size(); ++i) {
        // The words A, B and C under "what" give "what (A, B or C)". A single word gives "what
        // (A)".
        if (i) text += i + 1 == m_words.size() ? " or " : ", ";
        text += m_words[i];
    }
    // Kept in a deque so the returned c_str pointers stay valid as later descriptions are
    // appended.
    return m_descriptions.emplace_back(text + ")").c_str();
}

} // namespace Parse

void CDefinitionReader::Report(const char* at, const std::string& message) const {
    const std::string text = m_text.Where(at) + ": " + message;
    // Keyed by the text read too: a file changed between two readings is another file. The
    // text is hashed once per reading, however many reports it gives.
    if (m_readKey.empty()) {
        const std::string_view read(m_text.Begin(),
                                    static_cast<std::size_t>(m_text.End() - m_text.Begin()));
        // The whole text is hashed only once, at the first report, and cached in the mutable
        // m_readKey.
        m_readKey = std::to_string(std::hash<std::string_view>{}(read));
    }
    // The key joins the message and the hash with a NUL. The same message from changed text is
    // therefore reported again.
    Tamberlo::ReportOnceForFile("definition", m_text.GetName(), text + '\0' + m_readKey, text);
}

bool ReportUtf16File(const CDefinitionText& text, const std::string& line) {
    return Tamberlo::ReportOnceForFile(
        "definition", text.GetName(),
        std::string("utf-16") + '\0' + std::to_string(text.GetUtf16Digest()), line);
}

bool CDefinitionReader::ResolveSrc(const STextValue& value, std::string& path) const {
    const auto r = CDefinitionPath::Resolve(value.text, path);
    if (r == CDefinitionPath::kResolved) return true;
    Report(value.at,
           std::string("refused ") + CDefinitionPath::Describe(r) + ": \"" + value.text + "\"");
    return false;
}

void CDefinitionReader::ReportInclude(const STextValue& value, int code) const {
    switch (code) {
    case kLoadUnreadable:
        Report(value.at, "cannot read \"" + value.text + "\"");
        break;
    case kLoadCycle:
        Report(value.at, "\"" + value.text + "\" is being read already (an include cycle)");
        break;
    case kLoadTooDeep:
        Report(value.at, "\"" + value.text + "\" is nested deeper than " +
                             std::to_string(CIncludeStack::kMaxDepth) + " files");
        break;
    // kLoadRead, kLoadSyntaxError and any other code add no report here.
    default:
        break;
    }
}

namespace {

// Name bytes are ASCII letters, digits, '_', '-' and ':'.
bool IsNameByte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           c == '_' || c == '-' || c == ':';
}

} // namespace

std::string CDefinitionReader::RepeatedAttribute(const char* at, const char*& earlier) const {
    const char* begin = m_text.Begin();
    const char* end = m_text.End();
    const char* nameEnd = at;
    while (nameEnd < end && IsNameByte(*nameEnd)) ++nameEnd;
    // Proceeds only when at opens name=". For id="x" the opening becomes id=".
    if (nameEnd == at || end - nameEnd < 2 || nameEnd[0] != '=' || nameEnd[1] != '"') return {};
    const std::string_view opening(at, static_cast<std::size_t>(nameEnd + 2 - at));
    // From the start, as the skip rule reads: comments anywhere, values from an attribute's
    // '="' to the next quote; each '<' outside them starts another element.
    earlier = nullptr;
    // Tracks whether the scan is inside a quoted value, where '<' and names do not count.
    bool inValue = false;
    for (const char* q = begin; q < at; ++q) {
        const std::string_view rest(q, static_cast<std::size_t>(end - q));
        if (rest.starts_with("<!--")) {
            const std::size_t close = rest.find("-->", 4);
            if (close == std::string_view::npos) return {};
            // Skips the whole comment: q lands on its final '>' before ++q. A comment without
            // "-->" gives no answer.
            q += close + 2;
        } else if (inValue) {
            // A value ends at the next quote, whatever precedes it.
            inValue = *q != '"';
        } else if (*q == '<') {
            // A new '<' starts another element, so openings seen in the previous element are
            // forgotten.
            earlier = nullptr;
        } else if (*q == '"') {
            // A quote opens a value only directly after '='.
            inValue = q > begin && q[-1] == '=';
        } else if ((q == begin || !IsNameByte(q[-1])) && rest.starts_with(opening)) {
            earlier = q;
        }
    }
    return earlier ? std::string(at, nameEnd) : std::string();
}

void CDefinitionReader::ReportSyntaxError() const {
    // The parse stops at the failure: nothing after it is stored.
    static const char kRestLost[] = "; the rest of the file is not read";
    // A file saved as UTF-16 fails at its first bytes: the text stops at its first NUL. It is
    // named in one line, whoever names it first.
    const std::string hint(m_text.ReadsAsUtf16() ? Platform::kUtf16Hint : std::string_view());
    auto report = [&](const char* where, const std::string& text) {
        if (hint.empty())
            Report(where, text);
        else
            ReportUtf16File(m_text, m_text.Where(where) + ": " + text + hint);
    };
    // With no recorded position, no named token failed at all, so the report points at the text's
    // start and says "expected more text".
    const char* at = m_failure.GetPosition() ? m_failure.GetPosition() : m_text.Begin();
    std::string message =
        "expected " + (m_failure.GetPosition() ? m_failure.Describe() : std::string("more text"));
    const char* earlier = nullptr;
    const std::string repeated = RepeatedAttribute(at, earlier);
    if (!repeated.empty())
        message = "the attribute \"" + repeated + "\" is given twice (first at " +
                  Position(earlier) + "): " + message;
    // The text's end is the file's end, unless a NUL byte stopped the text there.
    const bool atNul = at == m_text.End() && m_text.StopsAtNul();
    const bool atEnd = at == m_text.End() && !atNul;
    // An element still open is reported at its opening, with the failure position appended.
    if (const char* open = m_failure.GetOpening()) {
        // Reported where the element opened: its body and all below it are lost.
        std::string where = " at the end of the file";
        if (!atEnd) where = " at " + Position(at) + (atNul ? ", a NUL byte" : "");
        report(open, std::string("<") + m_failure.GetOpeningName() + "> is not closed: " + message +
                         where + kRestLost);
        return;
    }
    if (atEnd)
        message += " at the end of the file";
    else
        message += std::string(atNul ? " at a NUL byte" : "") + kRestLost;
    // A body that ran over markup to a later closing tag is the likely cause: named too.
    if (m_failure.GetMarkupOpen() && at >= m_failure.GetMarkupClose()) {
        message += std::string(" (the <") + m_failure.GetMarkupName() + "> opened at " +
                   Position(m_failure.GetMarkupOpen()) +
                   " took markup into its body up to the \"</" + m_failure.GetMarkupName() +
                   ">\" at " + Position(m_failure.GetMarkupClose()) + ": is its \"</" +
                   m_failure.GetMarkupName() + ">\" missing?)";
    }
    report(at, message);
}

std::string CDefinitionReader::Position(const char* at) const {
    int line = 0, column = 0;
    m_text.Locate(static_cast<std::size_t>(at - m_text.Begin()), line, column);
    return std::to_string(line) + ":" + std::to_string(column);
}

} // namespace Brim::Movie
