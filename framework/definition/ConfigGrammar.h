// The reader of config index files:
//   <?xml ... ?> <config> { <confinfo id="..." src="..."/> } </config>
#pragma once

#include "framework/definition/ConfigTable.h"
#include "framework/definition/DefinitionParser.h"

namespace Brim::Movie {

// A Spirit classic grammar whose semantic actions write straight into a CConfigTable. It holds
// only pointers, so the table and the reader must outlive the parse that uses it.
struct CConfigGrammar : public boost::spirit::classic::grammar<CConfigGrammar> {
    CConfigGrammar(CConfigTable& table, CDefinitionReader& reader)
        : m_table(&table), m_reader(&reader) {}

    template <class ScannerT> struct definition {
        explicit definition(const CConfigGrammar& self) {
            using namespace Parse;
            CParseFailure& f = self.m_reader->GetFailure();
            CConfigTable* table = self.m_table;
            const CDefinitionReader* reader = self.m_reader;
            // BeginFile runs as soon as "<config>" matches. This empties the table's per-file set
            // of seen ids before any entry is read.
            auto begin = [table](const char*, const char*) { table->BeginFile(); };
            auto id = [table](const STextValue& v) { table->BeginEntry(v.text); };
            // When ResolveSrc refuses the path, it reports it and SetEntrySrc is not called. The
            // id then keeps any path it already had in the table.
            auto src = [table, reader](const STextValue& v) {
                std::string path;
                if (reader->ResolveSrc(v, path)) table->SetEntrySrc(path);
            };
            auto end = [table](const char*, const char*) { table->EndEntry(); };
            // Actions run as each token matches. An entry that fails before its "/>" has therefore
            // already registered its id and possibly stored its path.
            entry = Lit(f, "<confinfo") >> Lit(f, "id=\"") >> Text(f)[id] >> Lit(f, "src=\"") >>
                    Text(f)[src] >> Lit(f, "/>")[end];
            // "*entry" also accepts zero entries, so "<config></config>" reads successfully and
            // changes nothing.
            config =
                XmlDeclaration(f) >> Lit(f, "<config>")[begin] >> *entry >> Lit(f, "</config>");
        }
        const boost::spirit::classic::rule<ScannerT>& start() const { return config; }

        boost::spirit::classic::rule<ScannerT> entry, config;
    };

    CConfigTable* m_table;
    CDefinitionReader* m_reader;
};

} // namespace Brim::Movie
