// What every definition dialect skips before a token: whitespace bytes (never bytes of
// 0x80 and above) and "<!--" ... "-->" comments, which do not nest. A "<!--" without a later
// "-->" is not skipped.
#pragma once

#include <boost/spirit/include/classic_core.hpp>
#include <boost/spirit/include/classic_chset.hpp>

namespace Brim::Movie {

struct CSkipGrammar : public boost::spirit::classic::grammar<CSkipGrammar> {
    template <class ScannerT> struct definition {
        explicit definition(const CSkipGrammar&) {
            using namespace boost::spirit::classic;
            skip = chset<char>(" \t\n\v\f\r") |
                   (str_p("<!--") >> *(anychar_p - str_p("-->")) >> str_p("-->"));
        }
        const boost::spirit::classic::rule<ScannerT>& start() const { return skip; }
        boost::spirit::classic::rule<ScannerT> skip;
    };
};

} // namespace Brim::Movie
