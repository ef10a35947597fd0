// Shared pieces of the definition readers: the tokens every dialect uses (named literals,
// text, integer and truth values, the XML declaration, keyword tables), the record of the
// furthest point where the grammar could not go on, and the reader base that runs a grammar
// over a file's text and reports "file:line:column: expected ..." to the failure sink.
//
// A dialect is a Spirit classic grammar that holds its store and its CDefinitionReader and
// builds its rules from Lit, Text, Integer, XmlDeclaration and keyword tables, all named in the
// reader's failure record, with actions that store as they match; CDefinitionReader::Run runs
// it. Where an element has two forms and actions would run before the form is known, commit
// to one form by lookahead (eps_p(...)) so that the element makes one record. Grammars keep
// per-object definitions in unlocked statics of the library: one thread reads at a time.
#pragma once

#include "framework/definition/DefinitionText.h"
#include "framework/definition/SkipGrammar.h"

#include <boost/spirit/include/classic_core.hpp>
#include <boost/spirit/include/classic_symbols.hpp>

#include <deque>
#include <string>
#include <vector>

namespace Brim::Movie {

// Answers of the definition loaders.
enum ELoadResult {
    kLoadRead = 0,        // read to the end of its grammar (or nothing had to be read)
    kLoadUnreadable = 1,  // the file cannot be read; nothing changed
    kLoadSyntaxError = 2, // reported; what was stored before the error stays
    kLoadCycle = 3,       // the file is being read already; nothing changed
    kLoadTooDeep = 4,     // includes nest too deep; nothing changed
};

// The furthest text position at which a named token failed, and the tokens expected there.
class CParseFailure {
public:
    // A literal is quoted in the description, other tokens are described by what.
    void Expected(const char* at, const char* what, bool literal);
    const char* GetPosition() const { return m_at; }
    // "'<a' or a value".
    std::string Describe() const;
    // At the furthest position so far, the element named name (as in "text"), opened at open,
    // is still open: the report then names it and its opening.
    void Unclosed(const char* at, const char* open, const char* name);
    // The opening of the element still open at the furthest position, or null; its name.
    const char* GetOpening() const { return m_open; }
    const char* GetOpeningName() const { return m_openName; }
    // A body read to its closing tag (at close) that took markup in, the element named name
    // opened at open: a failure after it names it too, as its closing tag may be missing. The
    // furthest such body is kept.
    void MarkupBody(const char* open, const char* close, const char* name);
    const char* GetMarkupOpen() const { return m_markupOpen; }
    const char* GetMarkupClose() const { return m_markupClose; }
    const char* GetMarkupName() const { return m_markupName; }

private:
    struct SExpected {
        const char* what;
        bool literal;
    };
    const char* m_at = nullptr;
    std::vector<SExpected> m_expected;
    const char* m_open = nullptr;
    const char* m_openName = nullptr;
    const char* m_markupOpen = nullptr;
    const char* m_markupClose = nullptr;
    const char* m_markupName = nullptr;
};

// A text value as read, with where it begins in the text.
struct STextValue {
    std::string text;
    const char* at = nullptr;
};

namespace Parse {

namespace sc = boost::spirit::classic;

// A parser that records its name in a CParseFailure when it does not match.
template <class SubjectT> class CNamed : public sc::parser<CNamed<SubjectT>> {
public:
    template <class ScannerT> struct result {
        using type = typename sc::parser_result<SubjectT, ScannerT>::type;
    };

    CNamed(const SubjectT& subject, CParseFailure& failure, const char* what, bool literal)
        : m_subject(subject), m_failure(&failure), m_what(what), m_literal(literal) {}

    template <class ScannerT>
    typename sc::parser_result<CNamed, ScannerT>::type parse(const ScannerT& scan) const {
        scan.skip(scan);
        const char* at = scan.first;
        auto hit = m_subject.parse(scan);
        if (!hit) m_failure->Expected(at, m_what, m_literal);
        return hit;
    }

private:
    typename SubjectT::embed_t m_subject;
    CParseFailure* m_failure;
    const char* m_what;
    bool m_literal;
};

// Moves the scanner to the first byte, not skipped, where stop(at, end) holds; [first, last)
// is the text passed over less what the skip rule skips at its start and end. False at the
// end of the text.
template <class ScannerT, class StopT>
bool ScanTrimmed(const ScannerT& scan, const char*& first, const char*& last, const StopT& stop) {
    scan.skip(scan);
    first = last = scan.first;
    for (;;) {
        scan.skip(scan);
        if (scan.first == scan.last) return false;
        if (stop(scan.first, scan.last)) return true;
        ++scan.first;
        last = scan.first;
    }
}

// A text value after an attribute opening: from the first byte the skip rule leaves to the
// last byte before the next double quote that is not skipped, then that quote. The attribute
// is the value with its position.
class CTextValue : public sc::parser<CTextValue> {
public:
    template <class ScannerT> struct result {
        using type = typename sc::match_result<ScannerT, STextValue>::type;
    };

    template <class ScannerT>
    typename sc::parser_result<CTextValue, ScannerT>::type parse(const ScannerT& scan) const {
        const char* start = scan.first;
        const char* first = nullptr;
        const char* last = nullptr;
        if (!ScanTrimmed(scan, first, last, [](const char* at, const char*) { return *at == '"'; }))
            return scan.no_match();
        ++scan.first;
        return scan.create_match(static_cast<std::size_t>(scan.first - start),
                                 STextValue{std::string(first, last), first}, start, scan.first);
    }
};

// "true" (1) or "false" (0).
struct CTruthTable : sc::symbols<unsigned char> {
    CTruthTable() { add("true", 1)("false", 0); }
};

// A dialect's keywords; the longest word that matches wins. Named, it lists the words it
// takes: "a font kind (GOTHIC, P_GOTHIC, MINCHO or P_MINCHO)".
class CKeywordTable : public sc::symbols<int> {
public:
    CKeywordTable& add(const char* word, int value) {
        sc::symbols<int>::add(word, value);
        m_words.emplace_back(word);
        return *this;
    }
    CKeywordTable& operator()(const char* word, int value) { return add(word, value); }
    // what with the words added so far, kept as long as the table.
    const char* Describe(const char* what) const;

private:
    std::vector<std::string> m_words;
    mutable std::deque<std::string> m_descriptions;
};

template <class SubjectT>
CNamed<SubjectT> Named(CParseFailure& failure, const SubjectT& subject, const char* what) {
    return CNamed<SubjectT>(subject, failure, what, false);
}

inline CNamed<CKeywordTable> Named(CParseFailure& failure, const CKeywordTable& table,
                                   const char* what) {
    return CNamed<CKeywordTable>(table, failure, table.Describe(what), false);
}

// A literal of the dialect, named by itself.
inline CNamed<sc::strlit<const char*>> Lit(CParseFailure& failure, const char* text) {
    return CNamed<sc::strlit<const char*>>(sc::strlit<const char*>(text), failure, text, true);
}

// "<?xml", any bytes, the first "?>".
inline auto XmlDeclaration(CParseFailure& failure) {
    using namespace sc;
    return CNamed(lexeme_d[str_p("<?xml") >> *(anychar_p - str_p("?>")) >> str_p("?>")], failure,
                  "<?xml", true);
}

// A text value and its closing quote; the action gets the value.
inline CNamed<CTextValue> Text(CParseFailure& failure) {
    return CNamed<CTextValue>(CTextValue(), failure, "a value ending in '\"'", false);
}

// A 32-bit signed integer; the action gets it. The closing quote follows separately.
inline auto Integer(CParseFailure& failure) {
    return Named(failure, sc::int_parser<int>(), "a 32-bit integer");
}

} // namespace Parse

// Names a file whose bytes read as UTF-16 in one line ("file...: ... (the file reads as
// UTF-16: ...)"), once per file and bytes, whichever reader or tool names it first.
bool ReportUtf16File(const CDefinitionText& text, const std::string& line);

// Runs one dialect's grammar over one file's text.
class CDefinitionReader {
public:
    explicit CDefinitionReader(const CDefinitionText& text) : m_text(text) {}
    CDefinitionReader(const CDefinitionReader&) = delete;
    CDefinitionReader& operator=(const CDefinitionReader&) = delete;

    const CDefinitionText& GetText() const { return m_text; }
    CParseFailure& GetFailure() { return m_failure; }

    // Parses the text from its start with the skip rule; what follows a complete match is not
    // read. False, after reporting the furthest failure, when the grammar did not match.
    template <class GrammarT> bool Run(const GrammarT& grammar) {
        const CSkipGrammar skip(CSkipGrammar::FindLastClose(m_text.Begin(), m_text.End()));
        auto info = boost::spirit::classic::parse(m_text.Begin(), m_text.End(), grammar, skip);
        if (info.hit) return true;
        ReportSyntaxError();
        return false;
    }

    // "file:line:column: message" to the failure sink, only the first time this process meets
    // that text in this file: a file read again (each scene and actor reads its own) names each
    // mistake once.
    void Report(const char* at, const std::string& message) const;
    // A file name from the text through the one resolver; a refused name is reported and
    // answers false.
    bool ResolveSrc(const STextValue& value, std::string& path) const;
    // Reports a file named by an element that could not be read in; code is the loader's
    // answer (1 unreadable, 3 already being read, 4 nested too deep; others pass).
    void ReportInclude(const STextValue& value, int code) const;

private:
    void ReportSyntaxError() const;
    // When the text at at opens an attribute (name=") that its element opened before: the
    // attribute's name, and earlier where the first opening stands; else empty.
    std::string RepeatedAttribute(const char* at, const char*& earlier) const;
    // "line:column" of a place in the text.
    std::string Position(const char* at) const;

    const CDefinitionText& m_text;
    CParseFailure m_failure;
    mutable std::string m_readKey; // the text's hash, made at the first report
};

} // namespace Brim::Movie
