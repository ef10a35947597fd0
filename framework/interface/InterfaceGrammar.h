// The reader of interface files:
//   [<?xml ... ?>] <interface> { <symboldef src=""/> | <include src=""/> }
//   { panel | graphic | remain | gage | text | menu | menu_element } </interface>
// A top-level definition is registered as soon as its name is read; a name registered
// before keeps its definition, and the reader fills a record of its own for the element,
// reports the duplicate and drops the record. Children are appended to the container being
// read as their opening is recognised.
#pragma once

#include "engine/base/TextScanner.h"
#include "framework/definition/DefinitionParser.h"
#include "framework/interface/InterfaceDB.h"
#include "framework/movie/FixedPoint.h"

#include <boost/spirit/include/classic_loops.hpp>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

namespace ArcBolt::GUI {

// A text body: from the first byte the skip rule leaves to the last one before the first
// "</text>", which is left for the next token; markup and other closing tags are part of the
// body. When no "</text>" follows, nothing matches and the failure record learns that the
// text opened at *open is not closed; a body that holds markup is noted in it, so that a
// failure further on names where the text opened.
class CTextBody : public boost::spirit::classic::parser<CTextBody> {
public:
    // The match attribute is the body, as a std::string.
    template <class ScannerT> struct result {
        using type = typename boost::spirit::classic::match_result<ScannerT, std::string>::type;
    };

    // open points at the grammar's textOpen slot and is read during each parse, so it names
    // whichever text element is open at that moment.
    CTextBody(Brim::Movie::CParseFailure& failure, const char* const* open)
        : m_failure(&failure), m_open(open) {}

    template <class ScannerT>
    typename boost::spirit::classic::parser_result<CTextBody, ScannerT>::type
    parse(const ScannerT& scan) const {
        // The start position is kept so that the match length runs from where the scan stood to
        // the terminator.
        const char* start = scan.first;
        const char* first = nullptr;
        const char* last = nullptr;
        // The predicate is tested at each position. On success, first and last bound the body, and
        // scan.first stops at the terminator, which is left unconsumed.
        if (!Brim::Movie::Parse::ScanTrimmed(
                scan, first, last, [](const char* at, const char* end) {
                    // 7 is the length of "</text>", and the length check keeps memcmp inside the
                    // input.
                    return end - at >= 7 && std::memcmp(at, "</text>", 7) == 0;
                })) {
            // A missing terminator is reported at the end of the input.
            m_failure->Expected(scan.last, "</text>", true);
            // The unclosed text can be named only when its opening position was recorded.
            if (*m_open) m_failure->Unclosed(scan.last, *m_open, "text");
            return scan.no_match();
        }
        // A '<' in the body is accepted but noted, so that a later failure can point back to where
        // this text opened.
        if (*m_open && std::find(first, last, '<') != last)
            m_failure->MarkupBody(*m_open, scan.first, "text");
        return scan.create_match(static_cast<std::size_t>(scan.first - start),
                                 std::string(first, last), start, scan.first);
    }

private:
    Brim::Movie::CParseFailure* m_failure;
    const char* const* m_open;
};

// The grammar holds only pointers to the DB and the reader. All parse state lives in each
// definition instance.
struct CInterfaceGrammar : public boost::spirit::classic::grammar<CInterfaceGrammar> {
    CInterfaceGrammar(CInterfaceDB& db, Brim::Movie::CDefinitionReader& reader)
        : m_db(&db), m_reader(&reader) {}

    // What the actions fill while one file is read.
    struct SState {
        // The last src attribute read. It is cleared at each include or symboldef opening, so a
        // src that fails to parse is not reused.
        Brim::Movie::STextValue src;
        // The top-level container being read; child records are appended to it.
        SContainerDef* container = nullptr;
        // The record that a widget name and placement apply to. It is null between widgets, so a
        // placement with no child behind it is dropped.
        SPlacedDef* child = nullptr;
        SGaugeDef* gauge = nullptr;
        SRemainDef* remain = nullptr;
        STextDef* text = nullptr;
        SGraphicDef* graphic = nullptr;
        STextChildDef* textChild = nullptr;
        SNumberChildDef* number = nullptr;
        SRefChildDef* ref = nullptr;
        // Points into the remain record's max or slash array, picked when that symbol is read, so
        // the following x and y land in the same array.
        std::int32_t* triple = nullptr; // max or slash: symbol, x, y
        std::string widgetName;
        // Used to name the opening position in messages about an unclosed text or markup in a
        // body.
        const char* textOpen = nullptr; // the "<text" being read
        // Lets a size of 0 be reported where its value is written.
        const char* sizeAt = nullptr;   // the "size=" value being read
        Brim::Movie::SMotionParam draw;
        // The x and y of the pos element being read; both are reset to 0 at each <pos.
        std::int32_t pos[2] = {0, 0};
        // A record whose name was registered before: filled, then dropped.
        std::unique_ptr<SWidgetDef> unregistered;
    };

    template <class ScannerT> struct definition {
        explicit definition(const CInterfaceGrammar& self) {
            using namespace Brim::Movie::Parse;
            using Brim::Movie::STextValue;
            namespace sc = boost::spirit::classic;
            // Every rule and every action reports into the reader's failure record.
            Brim::Movie::CParseFailure& f = self.m_reader->GetFailure();
            // Actions capture the state and the grammar by pointer, so they write straight into
            // this definition's state while the rules run.
            SState* st = &m_state;
            const CInterfaceGrammar* g = &self;

            // Each keyword table maps an attribute word to the value stored in the record.
            fontKinds.add("GOTHIC", kFontGothic)("P_GOTHIC", kFontPGothic)("MINCHO", kFontMincho)(
                "P_MINCHO", kFontPMincho);
            textSides.add("LEFT", 0)("CENTER", 1)("RIGHT", 2);
            textTypes.add("NORMAL", kTextNormal)("POPUP", kTextPopup)("SIZE", kTextSize);
            panelModes.add("NORMAL", kPanelNormal)("CTRL", kPanelCtrl)("BORN", kPanelBorn);
            menuTypes.add("NORMAL", kMenuNormal)("HOR", kMenuHor);
            childKinds.add("TASK", kObjTask)("GRAPHIC", kObjGraphic);

            // Symbol names become indices at read time, so a symbol file must be read by symboldef
            // before the definitions that use it. An unknown name is either kept for a later
            // report that looks across files, or reported at once.
            auto symbolNumber = [g](const STextValue& v) {
                Brim::Movie::CSymbolDB& symbols = g->m_db->GetSymbolDB();
                const int number = symbols.GetSymbolIndex(v.text);
                if (number >= 0) return number;
                // defdump looks across files before it names these.
                if (symbols.IsKeepingUnresolved())
                    symbols.AddUnresolved(v.text, g->m_reader->GetText().Where(v.at));
                else
                    g->m_reader->Report(v.at, "symbol \"" + v.text +
                                                  "\" is defined by no symbol file read "
                                                  "before it: nothing is shown for it");
                // The negative index is returned as it is, and the record stores it.
                return number;
            };
            auto src = [st](const STextValue& v) { st->src = v; };
            // Include and symboldef act at their closing "/>", once src has been read; a src that
            // does not resolve loads nothing.
            auto include = [st, g](const char*, const char*) {
                std::string file;
                if (!g->m_reader->ResolveSrc(st->src, file)) return;
                // The included file is loaded through this same DB, so its definitions join the
                // same name map. The load result is reported against the src attribute.
                g->m_reader->ReportInclude(st->src, g->m_db->Load(file));
            };
            auto symboldef = [st, g](const char*, const char*) {
                std::string file;
                if (!g->m_reader->ResolveSrc(st->src, file)) return;
                g->m_reader->ReportInclude(st->src, g->m_db->GetSymbolDB().Load(file));
            };
            // Registers record under the name unless taken; answers the record to fill.
            auto enter = [st, g](SWidgetDef* record, const STextValue& name) {
                // A previously dropped duplicate is released only when the next definition starts,
                // so it stays alive while its own element is filled.
                st->unregistered.reset();
                std::unique_ptr<SWidgetDef> owned(record);
                // The file name is set before Register, so a registered record carries it too.
                record->file = g->m_reader->GetText().GetName();
                if (!g->m_db->Register(name.text, owned)) {
                    g->m_reader->Report(name.at, "\"" + name.text +
                                                     "\" is defined already; this definition is "
                                                     "dropped");
                    // The duplicate is kept aside so that the following actions can write into it
                    // as they would into a registered record.
                    st->unregistered = std::move(owned);
                }
                // The raw pointer is valid on both paths, because either the map or unregistered
                // owns the record.
                return record;
            };
            auto container = [st, enter](int kind, int subType) {
                return [st, enter, kind, subType](const STextValue& v) {
                    auto* def = new SContainerDef(kind, subType);
                    def->name = v.text;
                    st->container = static_cast<SContainerDef*>(enter(def, v));
                    // Clearing the child keeps the new container's placement and names away from
                    // the last child of the previous container.
                    st->child = nullptr;
                };
            };
            // Sets the subtype of the container just entered; the type attribute comes after the
            // name.
            auto subType = [st](int v) { st->container->subType = v; };
            auto gaugeName = [st, enter](const STextValue& v) {
                st->gauge = static_cast<SGaugeDef*>(enter(new SGaugeDef, v));
            };
            auto remainName = [st, enter](const STextValue& v) {
                st->remain = static_cast<SRemainDef*>(enter(new SRemainDef, v));
            };
            auto textName = [st, enter](const STextValue& v) {
                st->text = static_cast<STextDef*>(enter(new STextDef, v));
            };
            auto graphicName = [st, enter](const STextValue& v) {
                st->graphic = static_cast<SGraphicDef*>(enter(new SGraphicDef, v));
            };

            // Children: appended at once and made the current child.
            auto append = [st](SPlacedDef* record) {
                // The record is appended and becomes the current child that names, placements and
                // attribute actions write to.
                st->container->children.emplace_back(record);
                st->child = record;
            };
            auto symbolChild = [append, symbolNumber](const STextValue& v) {
                auto* def = new SSymbolChildDef;
                append(def);
                // The record is appended before the lookup, so a missing symbol still leaves a
                // child holding a negative index.
                def->symbol = symbolNumber(v);
            };
            auto refChild = [st, append](int kind) {
                return [st, append, kind](const char*, const char*) {
                    // The record is made at the element's opening, before its name is read, so
                    // refName and the optional value fill the record just appended.
                    st->ref = new SRefChildDef(kind);
                    append(st->ref);
                };
            };
            auto refName = [st](const STextValue& v) { st->ref->refName = v.text; };
            auto refValue = [st](int v) { st->ref->value = v; };
            // left arrives as a truth value, stored in value as 0 or 1.
            auto refLeft = [st](unsigned char v) { st->ref->value = v; };
            auto numberChild = [st, append](const char*, const char*) {
                st->number = new SNumberChildDef;
                append(st->number);
            };
            auto numberSymbol = [st, symbolNumber](const STextValue& v) {
                st->number->symbols.push_back(symbolNumber(v));
            };
            auto textChild = [st, append](const char* at, const char*) {
                // Recorded so the body parser can name this opening position if the text is never
                // closed.
                st->textOpen = at;
                st->textChild = new STextChildDef;
                append(st->textChild);
            };
            auto textChildName = [st](const STextValue& v) {
                // The named form stores the referenced definition's name in body, and kTextNamed
                // marks it as such.
                st->textChild->attrs.type = kTextNamed;
                st->textChild->body = v.text;
            };
            auto textChildBody = [st](const std::string& v) { st->textChild->body = v; };
            auto objChild = [append](const char*, const char*) { append(new SObjChildDef); };
            // This runs right after objChild, so the current child is the SObjChildDef just
            // appended.
            auto objKind = [st](int v) { static_cast<SObjChildDef*>(st->child)->childKind = v; };
            auto widgetName = [st](const STextValue& v) {
                st->widgetName = v.text;
                st->child = nullptr;
            };
            auto widgetChildrenRead = [st](const char*, const char*) {
                // After the children are read, the current child (the last one appended, if there
                // is one) takes the widget's name. The optional placement after it also goes to
                // that same child.
                if (st->child) st->child->name = st->widgetName;
            };
            // The current child is cleared so that a later pos or draw can no longer write into
            // it.
            auto widgetEnd = [st](const char*, const char*) { st->child = nullptr; };
            auto itemName = [append](const STextValue& v) {
                auto* def = new SMenuItemDef;
                append(def);
                def->itemName = v.text;
            };
            auto itemElement = [st](const STextValue& v) {
                // The current child is the SMenuItemDef that itemName appended.
                static_cast<SMenuItemDef*>(st->child)->elementName = v.text;
            };

            // Placement: "pos" writes x and y (0 where left out), "draw" all six.
            auto posBegin = [st](const char*, const char*) { st->pos[0] = st->pos[1] = 0; };
            auto posX = [st](int v) { st->pos[0] = v; };
            auto posY = [st](int v) { st->pos[1] = v; };
            auto posToContainer = [st](const char*, const char*) {
                // Only x and y of the container change; a panel or menu accepts pos but not draw.
                st->container->placement.x = st->pos[0];
                st->container->placement.y = st->pos[1];
            };
            auto posToChild = [st](const char*, const char*) {
                // A pos with no current child, as in a widget without children, is dropped.
                if (!st->child) return;
                st->child->placement.x = st->pos[0];
                st->child->placement.y = st->pos[1];
            };
            // Every field is reset to its default, so attributes left out do not carry over from
            // the previous draw.
            auto drawBegin = [st](const char*, const char*) { st->draw = {}; };
            auto drawX = [st](int v) { st->draw.x = v; };
            auto drawY = [st](int v) { st->draw.y = v; };
            auto drawAlpha = [st](int v) {
                // Percent to 0-255 alpha: a value of 50 gives 50 * 255 / 100 = 127 after integer
                // division. The product is formed in 64 bits before Narrow is applied.
                st->draw.alpha = Brim::Movie::Narrow(static_cast<std::int64_t>(v) * 255 / 100);
            };
            auto drawWidth = [st](int v) {
                // Percent to 256ths: a value of 100 gives 256, and 150 gives 384.
                st->draw.scaleX = Brim::Movie::Narrow(static_cast<std::int64_t>(v) * 256 / 100);
            };
            auto drawHeight = [st](int v) {
                st->draw.scaleY = Brim::Movie::Narrow(static_cast<std::int64_t>(v) * 256 / 100);
            };
            auto drawAngle = [st](int v) { st->draw.angle = Brim::Movie::DegreesToSteps(v); };
            auto drawToChild = [st](const char*, const char*) {
                // The whole motion param is replaced, including x and y.
                if (st->child) st->child->placement = st->draw;
            };

            // Text attributes go to the record the element fills.
            auto attrs = [st](bool child) -> STextAttrs& {
                // child picks the text child record or the top-level text record; the pointer used
                // must be the one the current element set.
                return child ? st->textChild->attrs : st->text->attrs;
            };
            auto font = [attrs](bool child) {
                return [attrs, child](int v) { attrs(child).font = v; };
            };
            // A size of 0 shows no letters: named where it is written, and the size is left
            // at its default; any other, a negative one too, is taken as written.
            auto sizeAt = [st](const char* at, const char*) { st->sizeAt = at; };
            auto size = [attrs, st, g](bool child) {
                return [attrs, st, g, child](int v) {
                    // A value of 0 is reported, and the size already set in the attributes stays
                    // as it is.
                    if (v != 0) {
                        attrs(child).size = v;
                        return;
                    }
                    g->m_reader->Report(st->sizeAt,
                                        "a text of size 0 shows nothing (the size is the "
                                        "letters' height in pixels): it keeps the size " +
                                            std::to_string(attrs(child).size));
                };
            };
            auto side = [attrs](bool child) {
                return [attrs, child](int v) { attrs(child).side = v; };
            };
            auto type = [attrs](bool child) {
                return [attrs, child](int v) { attrs(child).type = v; };
            };
            auto color = [attrs](bool child) {
                return [attrs, child](const STextValue& v) {
                    // The value is wrapped in quotes before GetColor reads it from the cursor.
                    const std::string quoted = "\"" + v.text + "\"";
                    const char* cursor = quoted.c_str();
                    Tamberlo::CTextScanner::GetColor(cursor, attrs(child).color);
                };
            };
            auto textBody = [st](const std::string& v) { st->text->body = v; };

            auto textOpen = [st](const char* at, const char*) { st->textOpen = at; };
            // A single body parser serves both text and text-child elements, and it reads textOpen
            // through a pointer.
            const CTextBody body(f, &st->textOpen);
            auto quote = Lit(f, "\"");
            auto name = Lit(f, "name=\"");
            // Builds an optional-attribute rule: the opening literal, an integer fed to the
            // action, then the closing quote.
            auto integer = [&f](const char* opening, auto action) {
                return Lit(f, opening) >> Integer(f)[action] >> Lit(f, "\"");
            };
            auto keyword = [&f](const char* opening, const CKeywordTable& table, const char* what,
                                auto action) {
                return Lit(f, opening) >> Named(f, table, what)[action] >> Lit(f, "\"");
            };
            auto textAttrs = [&](bool child) {
                // Every text attribute is optional, but they must appear in this order: font,
                // size, side, color, type.
                return !keyword("font=\"", fontKinds, "a font kind", font(child)) >>
                       !(Lit(f, "size=\"") >> sc::eps_p[sizeAt] >> Integer(f)[size(child)] >>
                         quote) >>
                       !keyword("side=\"", textSides, "a text side", side(child)) >>
                       !(Lit(f, "color=\"") >> Text(f)[color(child)]) >>
                       !keyword("type=\"", textTypes, "a text type", type(child));
            };

            // x and y are each optional, but x must come before y.
            posElement = Lit(f, "<pos")[posBegin] >> !integer("x=\"", posX) >>
                         !integer("y=\"", posY) >> Lit(f, "/>");
            drawElement = Lit(f, "<draw")[drawBegin] >> !integer("x=\"", drawX) >>
                          !integer("y=\"", drawY) >> !integer("alpha=\"", drawAlpha) >>
                          !integer("width=\"", drawWidth) >> !integer("height=\"", drawHeight) >>
                          !integer("angle=\"", drawAngle) >> Lit(f, "/>");
            // pos writes only x and y of the current child; draw replaces the child's whole
            // placement.
            placement = posElement[posToChild] | drawElement[drawToChild];

            symbolChildElement = Lit(f, "<symbol") >> name >> Text(f)[symbolChild] >> Lit(f, "/>");
            graphicChildElement = Lit(f, "<graphic")[refChild(kChildGraphic)] >> name >>
                                  Text(f)[refName] >> Lit(f, "/>");
            // A num child lists one or more names, giving one symbol each, in page order.
            numChildElement =
                Lit(f, "<num")[numberChild] >> +(name >> Text(f)[numberSymbol]) >> Lit(f, "/>");
            // The named form is told apart before a record is made.
            textChildElement =
                (Lit(f, "<text") >> sc::eps_p(name))[textChild] >> name >> Text(f)[textChildName] >>
                    Lit(f, "/>") |
                Lit(f, "<text")[textChild] >> textAttrs(true) >>
                    (Lit(f, "/>") | Lit(f, ">") >> body[textChildBody] >> Lit(f, "</text>"));
            panelChildElement =
                Lit(f, "<panel")[refChild(kChildPanel)] >> name >> Text(f)[refName] >> Lit(f, "/>");
            // Without a type attribute, the child kind stays at the record's default.
            objChildElement = Lit(f, "<obj")[objChild] >>
                              !keyword("type=\"", childKinds, "a child kind", objKind) >>
                              Lit(f, "/>");
            // left is optional. When it is left out, the value stays at the record's default.
            gageChildElement =
                Lit(f, "<gage")[refChild(kChildGauge)] >> name >> Text(f)[refName] >>
                !(Lit(f, "left=\"") >> Named(f, truth, "true or false")[refLeft] >> quote) >>
                Lit(f, "/>");
            // turn is optional. Left out, the value stays at the default, and a value of 0 is
            // ignored when building.
            remainChildElement = Lit(f, "<remain")[refChild(kChildRemain)] >> name >>
                                 Text(f)[refName] >> !integer("turn=\"", refValue) >> Lit(f, "/>");
            widgetChild = symbolChildElement | graphicChildElement | numChildElement |
                          textChildElement | panelChildElement | objChildElement |
                          gageChildElement | remainChildElement;
            // Children come first, then at most one placement, which goes to the current child.
            widgetElement = Lit(f, "<widget") >> name >> Text(f)[widgetName] >> Lit(f, ">") >>
                            (*widgetChild)[widgetChildrenRead] >> !placement >>
                            Lit(f, "</widget>")[widgetEnd];

            auto clearSrc = [st](const char*, const char*) { st->src = STextValue(); };
            // Include and symboldef elements may appear in any mix, but all of them must come
            // before the first definition.
            includeElement = Lit(f, "<include")[clearSrc] >> Lit(f, "src=\"") >> Text(f)[src] >>
                             Lit(f, "/>")[include];
            symboldefElement = Lit(f, "<symboldef")[clearSrc] >> Lit(f, "src=\"") >> Text(f)[src] >>
                               Lit(f, "/>")[symboldef];

            // The panel's own pos comes right after its opening tag and before any widget.
            panelElement =
                Lit(f, "<panel") >> name >> Text(f)[container(kWidgetPanel, kPanelNormal)] >>
                !keyword("type=\"", panelModes, "a panel mode", subType) >> Lit(f, ">") >>
                !posElement[posToContainer] >> *widgetElement >> Lit(f, "</panel>");
            // A graphic holds exactly one symbol element.
            graphicElement = Lit(f, "<graphic") >> name >> Text(f)[graphicName] >> Lit(f, ">") >>
                             Lit(f, "<symbol") >> name >>
                             Text(f)[([st, symbolNumber](const STextValue& v) {
                                 st->graphic->symbol = symbolNumber(v);
                             })] >>
                             Lit(f, "/>") >> Lit(f, "</graphic>");
            auto remainSymbol = [st, symbolNumber](int index) {
                return [st, symbolNumber, index](const STextValue& v) {
                    st->remain->currentSymbol[index] = symbolNumber(v);
                };
            };
            // Picks max or slash and writes the symbol; the x and y actions that follow write into
            // the same array.
            auto tripleSymbol = [st, symbolNumber](bool slash) {
                return [st, symbolNumber, slash](const STextValue& v) {
                    st->triple = slash ? st->remain->slash : st->remain->max;
                    st->triple[0] = symbolNumber(v);
                };
            };
            auto tripleValue = [st](int index) {
                return [st, index](int v) { st->triple[index] = v; };
            };
            // The order is fixed: an optional turn, both current numbers, max with optional x and
            // y, an optional slash, then the close. Without a slash element, the slash array keeps
            // the record's default.
            remainElement =
                Lit(f, "<remain") >> name >> Text(f)[remainName] >> Lit(f, ">") >>
                !(Lit(f, "<turn") >> integer("value=\"", [st](int v) { st->remain->turn = v; }) >>
                  Lit(f, "/>")) >>
                Lit(f, "<current_num_n") >> name >> Text(f)[remainSymbol(0)] >> Lit(f, "/>") >>
                Lit(f, "<current_num_e") >> name >> Text(f)[remainSymbol(1)] >> Lit(f, "/>") >>
                Lit(f, "<max_num") >> name >> Text(f)[tripleSymbol(false)] >>
                !integer("x=\"", tripleValue(1)) >> !integer("y=\"", tripleValue(2)) >>
                Lit(f, "/>") >> !(Lit(f, "<slash") >> name >> Text(f)[tripleSymbol(true)] >>
                                  !integer("x=\"", tripleValue(1)) >>
                                  !integer("y=\"", tripleValue(2)) >> Lit(f, "/>")) >>
                Lit(f, "</remain>");
            // An optional left, then the bar symbol, then the remain by name with optional x and y
            // offsets.
            gageElement =
                Lit(f, "<gage") >> name >> Text(f)[gaugeName] >> Lit(f, ">") >>
                !(Lit(f, "<left") >> Lit(f, "value=\"") >>
                  Named(f, truth,
                        "true or false")[([st](unsigned char v) { st->gauge->left = v != 0; })] >>
                  quote >> Lit(f, "/>")) >>
                Lit(f, "<current_gage") >> name >>
                Text(f)[([st, symbolNumber](const STextValue& v) {
                    st->gauge->barSymbol = symbolNumber(v);
                })] >>
                Lit(f, "/>") >> Lit(f, "<remain") >> name >>
                Text(f)[([st](const STextValue& v) { st->gauge->remainName = v.text; })] >>
                !integer("x=\"", [st](int v) { st->gauge->remainX = v; }) >>
                !integer("y=\"", [st](int v) { st->gauge->remainY = v; }) >> Lit(f, "/>") >>
                Lit(f, "</gage>");
            // textOpen is recorded first, so the body parser can name this element if its body is
            // never closed.
            textElement = Lit(f, "<text")[textOpen] >> name >> Text(f)[textName] >>
                          textAttrs(false) >> Lit(f, ">") >> body[textBody] >> Lit(f, "</text>");
            // Each item names one menu_element definition and may carry one placement, which goes
            // to the item.
            itemElementRule = Lit(f, "<item") >> name >> Text(f)[itemName] >> Lit(f, ">") >>
                              Lit(f, "<menu_element") >> name >> Text(f)[itemElement] >>
                              Lit(f, "/>") >> !placement >> Lit(f, "</item>")[widgetEnd];
            // "<menu_element" first: "<menu" is a prefix of it.
            menuElementElement = Lit(f, "<menu_element") >> name >>
                                 Text(f)[container(kWidgetMenuElement, kMenuElementType)] >>
                                 Lit(f, ">") >> sc::repeat_p(3)[widgetElement] >>
                                 Lit(f, "</menu_element>");
            // A menu needs at least one item; its optional pos comes before the items.
            menuElement = Lit(f, "<menu") >> name >> Text(f)[container(kWidgetMenu, kMenuNormal)] >>
                          !keyword("type=\"", menuTypes, "a menu type", subType) >> Lit(f, ">") >>
                          !posElement[posToContainer] >> +itemElementRule >> Lit(f, "</menu>");
            definitionElement = panelElement | graphicElement | remainElement | gageElement |
                                textElement | menuElementElement | menuElement;
            // The XML declaration is optional; everything else must appear in this order.
            interfaceFile = !XmlDeclaration(f) >> Lit(f, "<interface>") >>
                            *(symboldefElement | includeElement) >> *definitionElement >>
                            Lit(f, "</interface>");
        }
        // Spirit begins every parse at this rule.
        const boost::spirit::classic::rule<ScannerT>& start() const { return interfaceFile; }

        // Each definition instance carries its own state, shared by all its actions.
        SState m_state;
        Brim::Movie::Parse::CKeywordTable fontKinds, textSides, textTypes, panelModes, menuTypes,
            childKinds;
        Brim::Movie::Parse::CTruthTable truth;
        boost::spirit::classic::rule<ScannerT> posElement, drawElement, placement,
            symbolChildElement, graphicChildElement, numChildElement, textChildElement,
            panelChildElement, objChildElement, gageChildElement, remainChildElement, widgetChild,
            widgetElement, includeElement, symboldefElement, panelElement, graphicElement,
            remainElement, gageElement, textElement, itemElementRule, menuElementElement,
            menuElement, definitionElement, interfaceFile;
    };

    // Actions use the DB to register and load, and the reader to report, resolve src values and
    // name the current file.
    CInterfaceDB* m_db;
    Brim::Movie::CDefinitionReader* m_reader;
};

} // namespace ArcBolt::GUI
