// The reader of sprite definition files:
//   [<?xml ... ?>] <spritedef> { <planedef src="..."/> | <include src="..." [pre="..."]/> }
//   { <sprite name="..."> <plane name="..."/> <rect left="" top="" right="" bottom=""/>
//     [<offset x="" y=""/>] </sprite> } </spritedef>
// Planedef files are read into the store's planes under the current prefix; an include is
// read at once under the current prefix followed by its pre value.
#pragma once

#include "framework/definition/DefinitionParser.h"
#include "framework/definition/SpriteDB.h"

namespace Brim::Movie {

// Boost.Spirit classic grammar for spritedef text that feeds the store while parsing. All actions
// share one SElement, cleared when an element opens; attribute values and integers land in it, and
// the closing action uses them. planedef and include entries, in any mix, come before all sprites
// and are loaded at once. Each sprite looks up its plane by prefixed name as soon as it is read,
// so only planes loaded earlier count. The sprite is registered at "</sprite>" with the line and
// column of its rect.
struct CSpriteDefGrammar : public boost::spirit::classic::grammar<CSpriteDefGrammar> {
    CSpriteDefGrammar(CSpriteDB& store, CDefinitionReader& reader, const std::string& prefix)
        : m_store(&store), m_reader(&reader), m_prefix(prefix) {}

    // Values of the element being read.
    struct SElement {
        STextValue src, pre, name;
        // The rect and offset integers are written straight into def by assign_a, and plane by the
        // plane action.
        SSpriteDef def;
        const char* rect = nullptr; // where its "<rect" stands
    };

    template <class ScannerT> struct definition {
        explicit definition(const CSpriteDefGrammar& self) {
            using namespace Parse;
            using boost::spirit::classic::assign_a;
            CParseFailure& f = self.m_reader->GetFailure();
            SElement* e = &m_element;
            const CSpriteDefGrammar* g = &self;
            auto begin = [e](const char*, const char*) { *e = SElement(); };
            auto src = [e](const STextValue& v) { e->src = v; };
            auto pre = [e](const STextValue& v) { e->pre = v; };
            auto name = [e](const STextValue& v) { e->name = v; };
            auto planedef = [e, g](const char*, const char*) {
                std::string file;
                if (!g->m_reader->ResolveSrc(e->src, file)) return;
                // A planedef entry takes the current prefix unchanged and forces the read past the
                // plane store's reload flag.
                g->m_reader->ReportInclude(e->src,
                                           g->m_store->LoadPlaneDef(file, g->m_prefix, true));
            };
            auto include = [e, g](const char*, const char*) {
                std::string file;
                if (!g->m_reader->ResolveSrc(e->src, file)) return;
                // The pre value extends the prefix for every name in the included file, plane
                // lookups included.
                g->m_reader->ReportInclude(
                    e->src, g->m_store->LoadSpriteDef(file, g->m_prefix + e->pre.text));
            };
            auto plane = [e, g](const STextValue& v) {
                // The plane name gets the same prefix as sprite names; Find gives -1 when it is
                // absent.
                e->def.plane = g->m_store->GetPlaneIndex(g->m_prefix + v.text);
                // A missing plane is reported, but the sprite is still registered with plane -1.
                if (e->def.plane < 0)
                    g->m_reader->Report(v.at, "sprite \"" + g->m_prefix + e->name.text +
                                                  "\" names the plane \"" + g->m_prefix + v.text +
                                                  "\", which no plane definition read "
                                                  "before it has: it draws nothing");
            };
            auto rect = [e](const char* at, const char*) { e->rect = at; };
            auto sprite = [e, g](const char*, const char*) {
                const CDefinitionText& text = g->m_reader->GetText();
                int line = 0, column = 0;
                // rect is always set here, since rectChild must match before "</sprite>" can.
                text.Locate(static_cast<std::size_t>(e->rect - text.Begin()), line, column);
                g->m_store->AddSprite(e->def, g->m_prefix + e->name.text, text.GetName(),
                                      std::to_string(line) + ":" + std::to_string(column));
            };
            // Builds the rule for one quoted integer attribute; slot is a reference into
            // m_element's def, bound once when the rules are built.
            auto integer = [&f](const char* opening, std::int32_t& slot) {
                return Lit(f, opening) >> Integer(f)[assign_a(slot)] >> Lit(f, "\"");
            };
            planedefElement = Lit(f, "<planedef")[begin] >> Lit(f, "src=\"") >> Text(f)[src] >>
                              Lit(f, "/>")[planedef];
            includeElement = Lit(f, "<include")[begin] >> Lit(f, "src=\"") >> Text(f)[src] >>
                             !(Lit(f, "pre=\"") >> Text(f)[pre]) >> Lit(f, "/>")[include];
            // No begin action here, so the sprite's name and def read so far are kept.
            planeChild = Lit(f, "<plane") >> Lit(f, "name=\"") >> Text(f)[plane] >> Lit(f, "/>");
            rectChild = Lit(f, "<rect")[rect] >> integer("left=\"", e->def.left) >>
                        integer("top=\"", e->def.top) >> integer("right=\"", e->def.right) >>
                        integer("bottom=\"", e->def.bottom) >> Lit(f, "/>");
            // Without an offset child, the offsets keep the zeros from the reset.
            offsetChild = Lit(f, "<offset") >> integer("x=\"", e->def.offsetX) >>
                          integer("y=\"", e->def.offsetY) >> Lit(f, "/>");
            spriteElement = Lit(f, "<sprite")[begin] >> Lit(f, "name=\"") >> Text(f)[name] >>
                            Lit(f, ">") >> planeChild >> rectChild >> !offsetChild >>
                            Lit(f, "</sprite>")[sprite];
            // Unlike planedef, the XML declaration is optional here.
            spritedef = !XmlDeclaration(f) >> Lit(f, "<spritedef>") >>
                        *(planedefElement | includeElement) >> *spriteElement >>
                        Lit(f, "</spritedef>");
        }
        const boost::spirit::classic::rule<ScannerT>& start() const { return spritedef; }

        // The rules' actions and integer slots point into m_element, so it must live as long as
        // the rules.
        SElement m_element;
        boost::spirit::classic::rule<ScannerT> planedefElement, includeElement, planeChild,
            rectChild, offsetChild, spriteElement, spritedef;
    };

    CSpriteDB* m_store;
    CDefinitionReader* m_reader;
    std::string m_prefix;
};

} // namespace Brim::Movie
