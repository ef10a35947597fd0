// The reader of plane definition files:
//   <?xml ... ?> <planedef> { <include src="..." [pre="..."]/> }
//                           { <plane name="..." src="..."/> } </planedef>
// An include is read at once, under the current prefix followed by its pre value.
#pragma once

#include "framework/definition/DefinitionParser.h"
#include "framework/definition/PlaneDB.h"

namespace Brim::Movie {

// Boost.Spirit classic grammar for planedef text whose actions write into the store as each
// element closes. Both element kinds share one SElement, cleared by begin when an element opens,
// and the action on "/>" uses its values. include resolves src and loads that file at once under
// the joined prefix. plane resolves src and registers the prefixed name. The sequence requires
// every include to come before every plane.
struct CPlaneDefGrammar : public boost::spirit::classic::grammar<CPlaneDefGrammar> {
    CPlaneDefGrammar(CPlaneDB& store, CDefinitionReader& reader, const std::string& prefix)
        : m_store(&store), m_reader(&reader), m_prefix(prefix) {}

    // Values of the element being read.
    struct SElement {
        STextValue first;  // include src, plane name
        STextValue second; // include pre, plane src
    };

    template <class ScannerT> struct definition {
        explicit definition(const CPlaneDefGrammar& self) {
            using namespace Parse;
            CParseFailure& f = self.m_reader->GetFailure();
            SElement* e = &m_element;
            const CPlaneDefGrammar* g = &self;
            auto first = [e](const STextValue& v) { e->first = v; };
            auto second = [e](const STextValue& v) { e->second = v; };
            // The reset keeps an include without pre from reusing the pre value of the include
            // before it.
            auto begin = [e](const char*, const char*) { *e = SElement(); };
            auto include = [e, g](const char*, const char*) {
                std::string file;
                // When ResolveSrc refuses the name, the include is skipped and nothing is loaded.
                if (!g->m_reader->ResolveSrc(e->first, file)) return;
                // Force is needed because every finished nested read clears the reload flag, which
                // would stop the next include; with prefix "a." and pre "b.", names become "a.b.".
                const int r = g->m_store->LoadPlaneDef(file, g->m_prefix + e->second.text, true);
                g->m_reader->ReportInclude(e->first, r);
            };
            auto plane = [e, g](const char*, const char*) {
                std::string src;
                // A plane whose src is refused is not registered.
                if (g->m_reader->ResolveSrc(e->second, src))
                    g->m_store->AddPlane(g->m_prefix + e->first.text, src);
            };
            includeElement = Lit(f, "<include")[begin] >> Lit(f, "src=\"") >> Text(f)[first] >>
                             !(Lit(f, "pre=\"") >> Text(f)[second]) >> Lit(f, "/>")[include];
            planeElement = Lit(f, "<plane")[begin] >> Lit(f, "name=\"") >> Text(f)[first] >>
                           Lit(f, "src=\"") >> Text(f)[second] >> Lit(f, "/>")[plane];
            planedef = XmlDeclaration(f) >> Lit(f, "<planedef>") >> *includeElement >>
                       *planeElement >> Lit(f, "</planedef>");
        }
        const boost::spirit::classic::rule<ScannerT>& start() const { return planedef; }

        // The actions hold pointers into m_element and to the grammar; the grammar is passed to
        // Run as a temporary, which lives until that call ends.
        SElement m_element;
        boost::spirit::classic::rule<ScannerT> includeElement, planeElement, planedef;
    };

    CPlaneDB* m_store;
    CDefinitionReader* m_reader;
    std::string m_prefix;
};

} // namespace Brim::Movie
