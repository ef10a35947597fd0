// What every definition dialect skips before a token: whitespace bytes (never bytes of
// 0x80 and above) and "<!--" ... "-->" comments, which do not nest. A "<!--" without a later
// "-->" is not skipped.
#pragma once

#include <boost/spirit/include/classic_chset.hpp>
#include <boost/spirit/include/classic_core.hpp>
#include <boost/spirit/include/classic_functor_parser.hpp>

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace Brim::Movie {

struct CSkipGrammar : public boost::spirit::classic::grammar<CSkipGrammar> {
    // lastClose, when given, is where the text's last "-->" begins (or the text's start when
    // it has none): a "<!--" behind it is refused at once instead of searched to the end.
    explicit CSkipGrammar(const char* lastClose = nullptr) : m_lastClose(lastClose) {}

    // The last "-->" of [first, last), or first when there is none.
    static const char* FindLastClose(const char* first, const char* last) {
        for (const char* p = last; p - first >= 3; --p)
            if (std::memcmp(p - 3, "-->", 3) == 0) return p - 3;
        return first;
    }

    struct SComment {
        using result_t = boost::spirit::classic::nil_t;
        const char* lastClose;

        template <class ScannerT> std::ptrdiff_t operator()(const ScannerT& scan, result_t&) const {
            const char* p = scan.first;
            const char* end = scan.last;
            if (end - p < 7 || std::memcmp(p, "<!--", 4) != 0) return -1;
            if (lastClose && lastClose < p + 4) return -1;
            static const char kClose[] = "-->";
            const char* close = std::search(p + 4, end, kClose, kClose + 3);
            if (close == end) return -1;
            scan.first = close + 3;
            return close + 3 - p;
        }
    };

    template <class ScannerT> struct definition {
        explicit definition(const CSkipGrammar& self) {
            using namespace boost::spirit::classic;
            skip =
                chset<char>(" \t\n\v\f\r") | functor_parser<SComment>(SComment{self.m_lastClose});
        }
        const boost::spirit::classic::rule<ScannerT>& start() const { return skip; }
        boost::spirit::classic::rule<ScannerT> skip;
    };

    const char* m_lastClose;
};

} // namespace Brim::Movie
