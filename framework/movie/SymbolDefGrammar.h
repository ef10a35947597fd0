// The reader of symbol files:
//   [<?xml ... ?>] <symbol> { <spritedef src=""/> | <include src="" [pre=""]/> }
//   { <graphic name="" [type=""]> <sprite name=""/> </graphic>
//   | <num name="" [type=""]> <sprite name=""/> x 12 </num>
//   | <movieclip name="" [type=""]> <layer [name=""]> { keyframe | tween | tween_circle }
//     </layer> ... </movieclip> | <include .../> } </symbol>
// Graphics and clips are registered under the file's prefix, numbers as written, each as
// soon as its name is read; a name registered before keeps its definition, and the reader
// fills a record of its own for the element and drops it.
#pragma once

#include "framework/definition/DefinitionParser.h"
#include "framework/movie/Command.h"
#include "framework/movie/FixedPoint.h"
#include "framework/movie/SoundControl.h"
#include "framework/movie/SymbolDB.h"

#include <boost/spirit/include/classic_loops.hpp>

namespace Brim::Movie {

// Reads one symbol file with a Boost Spirit classic grammar whose semantic actions write into a
// per-definition SState and into the CSymbolDB given at construction. Each name action makes a
// fresh record and passes it to enter, which registers it or parks it in SState::unregistered.
// Later actions fill whichever record SState points at (spriteList, clip, layer, entry), so a
// record is complete only when its closing tag matches. Include and spritedef elements recurse
// into the database's loaders, and the shared reader resolves their paths and takes their reports.
// The rules fix the element and attribute order, so spritedef and include elements come before any
// graphic, clip or number.
struct CSymbolDefGrammar : public boost::spirit::classic::grammar<CSymbolDefGrammar> {
    CSymbolDefGrammar(CSymbolDB& db, CDefinitionReader& reader, const std::string& prefix)
        : m_db(&db), m_reader(&reader), m_prefix(prefix) {}

    // What the actions fill while one file is read.
    struct SState {
        // The attributes of the current include or spritedef element; clearAttrs empties both at
        // each such element so a pre from an earlier include never carries into one that omits it.
        STextValue src, pre;
        // Non-owning pointers to the records being filled: the database or unregistered owns the
        // symbol records, and the clip owns its layers and their entries.
        SSpriteListDef* spriteList = nullptr;
        SMovieClipDef* clip = nullptr;
        SLayerDef* layer = nullptr;
        SKeyFrameDef* entry = nullptr;
        // A record whose name was registered before: filled, then dropped.
        std::unique_ptr<SSymbolDef> unregistered;
        // How many sprite elements the current number has read; numName resets it to 0.
        int glyph = 0;
        // The sound control of the current se or bgm; each se resets it to kSoundPlay, while bgm
        // must name one.
        int control = kSoundPlay;
        // The values of one draw element, reset by drawBegin so attributes it omits keep their
        // defaults rather than the last draw's values.
        SMotionParam draw;
        // The x, y, r, start and end attributes of a circle element, in the index order
        // circleValue uses.
        std::int32_t circle[5] = {0, 0, 0, 0, 0};
    };

    // Lets listType and clipMode take a plain int or a pointer to one, whichever the keyword
    // parser passes; a null pointer yields 0.
    static int Value(int v) { return v; }
    static int Value(const int* v) { return v ? *v : 0; }

    // The lambdas capture st, a pointer into this object's m_state, and g, the grammar, so every
    // action of these rules writes into this definition's state.
    template <class ScannerT> struct definition {
        explicit definition(const CSymbolDefGrammar& self) {
            using namespace Parse;
            namespace sc = boost::spirit::classic;
            // f is passed to every primitive below.
            CParseFailure& f = self.m_reader->GetFailure();
            SState* st = &m_state;
            const CSymbolDefGrammar* g = &self;

            // e.g. type="ROTATE" on a graphic stores 2 in its type.
            drawTypes.add("NORMAL", 0)("SIZE", 1)("ROTATE", 2)("ROTATE2", 3)("ROTATE3", 4)(
                "MORPH", 5)("AFFINE", 6);
            refKinds.add("SPRITE", 0)("SYMBOL", 1);
            bornModes.add("NORMAL", 0)("BORN", 1);
            // Sound control words, stored as numbers in param.x of se and bgm commands.
            soundCtrls.add("STOP", 0)("PLAY", 1)("PAUSE", 2)("REPLAY", 3)("FADE_OUT", 4)(
                "FADE_IN", 5)("PLAY_L", 6)("PLAY_N", 7)("PLAY_LN", 8)("WAIT", 9);

            auto src = [st](const STextValue& v) { st->src = v; };
            auto pre = [st](const STextValue& v) { st->pre = v; };
            auto clearAttrs = [st](const char*, const char*) {
                st->src = STextValue();
                st->pre = STextValue();
            };
            // A src that ResolveSrc rejects loads nothing; otherwise the file is read under this
            // file's prefix followed by pre, e.g. prefix "a_" and pre="b_" gives "a_b_", and the
            // load's result goes to ReportInclude.
            auto include = [st, g](const char*, const char*) {
                std::string file;
                if (!g->m_reader->ResolveSrc(st->src, file)) return;
                g->m_reader->ReportInclude(
                    st->src, g->m_db->LoadSymbolDef(file, g->m_prefix + st->pre.text));
            };
            // Sprite files take this file's prefix unchanged, since spritedef has no pre.
            auto spritedef = [st, g](const char*, const char*) {
                std::string file;
                if (!g->m_reader->ResolveSrc(st->src, file)) return;
                g->m_reader->ReportInclude(st->src,
                                           g->m_db->GetSpriteDB().LoadSpriteDef(file, g->m_prefix));
            };
            // Registers record under name unless taken; answers the record the element fills.
            auto enter = [st, g](SSymbolDef* record, const std::string& registered) {
                // Frees the record kept from an earlier element whose name was taken; only one
                // such record is held at a time.
                st->unregistered.reset();
                record->name = registered;
                record->file = g->m_reader->GetText().GetName();
                // A taken name leaves the earlier definition in place; the new record is kept in
                // unregistered so the element's actions still have a record to write into.
                if (g->m_db->GetSymbolIndex(registered) >= 0) {
                    st->unregistered.reset(record);
                } else {
                    // The database owns the record from here on.
                    g->m_db->AddSymbol(registered, record);
                }
                return record;
            };
            // Graphic names get the file's prefix; one sprite slot, -1 until the sprite element
            // fills it.
            auto graphicName = [st, g, enter](const STextValue& v) {
                st->spriteList = static_cast<SSpriteListDef*>(
                    enter(new SSpriteListDef(kSymbolGraphic, 1), g->m_prefix + v.text));
            };
            // Number names are registered as written, with no prefix; twelve slots, each -1 until
            // filled.
            auto numName = [st, enter](const STextValue& v) {
                st->spriteList = static_cast<SSpriteListDef*>(
                    enter(new SSpriteListDef(kSymbolNumber, 12), v.text));
                st->glyph = 0;
            };
            auto clipName = [st, g, enter](const STextValue& v) {
                st->clip =
                    static_cast<SMovieClipDef*>(enter(new SMovieClipDef, g->m_prefix + v.text));
                // Cleared so no entry can reach a layer of the previous clip before this clip's
                // first layer element.
                st->layer = nullptr;
            };
            // The static_casts above hold because enter answers the very record it was given.
            auto listType = [st](const auto& v) { st->spriteList->type = Value(v); };
            auto clipMode = [st](const auto& v) { st->clip->mode = Value(v); };
            // The sprite index of a name; a name no sprite definition has is reported.
            auto spriteIndex = [st, g](const STextValue& v) {
                // A negative index is reported but still stored in the slot.
                const int index = g->m_db->GetSpriteDB().GetSpriteIndex(v.text);
                if (index < 0)
                    g->m_reader->Report(
                        v.at, std::string(st->spriteList->kind == kSymbolNumber ? "number \""
                                                                                : "graphic \"") +
                                  st->spriteList->name + "\" names the sprite \"" + v.text +
                                  "\", which no sprite definition read before it has: nothing "
                                  "is drawn for it");
                return index;
            };
            auto graphicSprite = [st, spriteIndex](const STextValue& v) {
                st->spriteList->spriteIndexes[0] = spriteIndex(v);
            };
            auto numSprite = [st, spriteIndex](const STextValue& v) {
                // repeat_p(12) calls this twelve times per num element; the size check keeps glyph
                // from writing past the twelve slots.
                auto& indexes = st->spriteList->spriteIndexes;
                const int index = spriteIndex(v);
                if (st->glyph < static_cast<int>(indexes.size()))
                    indexes[static_cast<std::size_t>(st->glyph)] = index;
                ++st->glyph;
            };
            auto layer = [st](const char*, const char*) {
                // Layers are appended in file order; the entries that follow go into this one.
                st->clip->layers.push_back(std::make_unique<SLayerDef>());
                st->layer = st->clip->layers.back().get();
            };
            auto addEntry = [st](SKeyFrameDef* record) {
                // The layer takes ownership; entry keeps a raw pointer so the rest of the
                // element's actions can fill it.
                st->layer->entries.emplace_back(record);
                st->entry = record;
            };
            auto keyframe = [addEntry](const char*, const char*) { addEntry(new SKeyFrameDef); };
            auto tween = [addEntry](const char*, const char*) {
                addEntry(new STweenDef(kEntryTween));
            };
            auto tweenCircle = [addEntry](const char*, const char*) {
                addEntry(new STweenDef(kEntryCircleTween));
            };
            // A keyframe that shows a symbol is no command; a tween keeps its flag.
            auto noSymbol = [st](const char*, const char*) {
                // name="*" makes a keyframe show nothing.
                st->entry->number = kNoSymbol;
                if (st->entry->kind == kEntryKeyFrame) st->entry->commandFlag = 0;
            };
            auto symbolRef = [st, g](const STextValue& v) {
                // Symbols are registered as soon as their name is read, so a clip can name itself
                // or earlier symbols but not later ones; an unknown name stores a negative number.
                st->entry->number = g->m_db->GetSymbolIndex(v.text);
                if (st->entry->number < 0 && g->m_db->IsKeepingUnresolved())
                    g->m_db->AddUnresolved(v.text, g->m_reader->GetText().Where(v.at));
                if (st->entry->kind == kEntryKeyFrame) st->entry->commandFlag = 0;
            };
            auto command = [st](int kind) {
                // The number field holds the command kind, e.g. <stop/> stores 4 with commandFlag
                // 1.
                return [st, kind](const char*, const char*) {
                    st->entry->number = kind;
                    st->entry->commandFlag = 1;
                };
            };
            // An se without ctrl plays its sound.
            auto ctrlDefault = [st](const char*, const char*) { st->control = kSoundPlay; };
            auto ctrl = [st](const auto& v) { st->control = Value(v); };
            // The number of a sound name; a name the loaded list lacks is reported (with no
            // list loaded, the list's own absence is the problem, named where it is read).
            auto soundNumber = [st, g](const CNameMap& names, const STextValue& v, const char* kind,
                                       const char* outcome) {
                const int number = names.Find(v.text);
                // A missing name is answered as a negative number, which the caller stores.
                if (number < 0 && names.GetCount() > 0)
                    g->m_reader->Report(v.at, "clip \"" + st->clip->name + "\" names the " + kind +
                                                  " \"" + v.text + "\", which no " + kind +
                                                  " list names: " + outcome +
                                                  names.MissHint(v.text));
                return number;
            };
            auto seId = [st, soundNumber](const STextValue& v) {
                // se keeps the control in x and the effect number in y.
                st->entry->param.x = st->control;
                st->entry->param.y = soundNumber(GetSeNameMap(), v, "effect", "it makes no sound");
            };
            auto seWaitId = [st, soundNumber](const STextValue& v) {
                // sewait keeps only the effect number, in x.
                st->entry->param.x =
                    soundNumber(GetSeNameMap(), v, "effect", "its layer waits for nothing");
            };
            auto bgmId = [st, soundNumber](const STextValue& v) {
                // bgm keeps the control in x and the music number in y.
                st->entry->param.x = st->control;
                st->entry->param.y = soundNumber(GetBgmNameMap(), v, "music", "it plays nothing");
            };
            // The entry's duration, 1 when no change element is given.
            auto change = [st](int v) { st->entry->duration = v; };
            auto drawBegin = [st](const char*, const char*) { st->draw = SMotionParam(); };
            auto drawX = [st](int v) { st->draw.x = v; };
            auto drawY = [st](int v) { st->draw.y = v; };
            auto drawAlpha = [st](int v) {
                // A percentage becomes 0 to 255, formed in 64 bits before narrowing: alpha="50"
                // gives 50 * 255 / 100 = 127.
                st->draw.alpha = Narrow(static_cast<std::int64_t>(v) * 255 / 100);
            };
            auto drawWidth = [st](int v) {
                // Percent becomes a value with 256 as full size: width="150" gives 150 * 256 / 100
                // = 384.
                st->draw.scaleX = Narrow(static_cast<std::int64_t>(v) * 256 / 100);
            };
            auto drawHeight = [st](int v) {
                st->draw.scaleY = Narrow(static_cast<std::int64_t>(v) * 256 / 100);
            };
            auto drawAngle = [st](int v) { st->draw.angle = DegreesToSteps(v); };
            // Fires only after a whole draw element matched; a tween's first draw goes to param
            // and its second to end.
            auto toParam = [st](const char*, const char*) { st->entry->param = st->draw; };
            auto toEnd = [st](const char*, const char*) {
                // Only the tween rules use toEnd, circleEnd and edging, so entry is an STweenDef
                // there.
                static_cast<STweenDef*>(st->entry)->end = st->draw;
            };
            auto circleValue = [st](int index) {
                return [st, index](int v) { st->circle[index] = v; };
            };
            auto circleEnd = [st](const char*, const char*) {
                // Only start and end pass through DegreesToSteps; the centre and radius are stored
                // as written.
                SMotionParam& end = static_cast<STweenDef*>(st->entry)->end;
                end.x = st->circle[0];
                end.y = st->circle[1];
                end.alpha = st->circle[2];
                end.scaleX = DegreesToSteps(st->circle[3]);
                end.scaleY = DegreesToSteps(st->circle[4]);
            };
            auto edging = [st](int v) { static_cast<STweenDef*>(st->entry)->edging = v; };

            // Builds opening, integer, closing quote; e.g. x="12" calls drawX(12).
            auto integer = [&f](const char* opening, auto action) {
                return Lit(f, opening) >> Integer(f)[action] >> Lit(f, "\"");
            };
            auto quote = Lit(f, "\"");

            // pre is optional, so clearAttrs must run first to drop an earlier value.
            includeElement = Lit(f, "<include")[clearAttrs] >> Lit(f, "src=\"") >> Text(f)[src] >>
                             !(Lit(f, "pre=\"") >> Text(f)[pre]) >> Lit(f, "/>")[include];
            spritedefElement = Lit(f, "<spritedef")[clearAttrs] >> Lit(f, "src=\"") >>
                               Text(f)[src] >> Lit(f, "/>")[spritedef];
            // A graphic holds exactly one sprite element.
            graphicElement =
                Lit(f, "<graphic") >> Lit(f, "name=\"") >> Text(f)[graphicName] >>
                !(Lit(f, "type=\"") >> Named(f, drawTypes, "a draw type")[listType] >> quote) >>
                Lit(f, ">") >> Lit(f, "<sprite") >> Lit(f, "name=\"") >> Text(f)[graphicSprite] >>
                Lit(f, "/>") >> Lit(f, "</graphic>");
            numElement =
                Lit(f, "<num") >> Lit(f, "name=\"") >> Text(f)[numName] >>
                !(Lit(f, "type=\"") >> Named(f, refKinds, "a reference kind")[listType] >> quote) >>
                Lit(f, ">") >> sc::repeat_p(12)[Lit(f, "<sprite") >> Lit(f, "name=\"") >>
                                                Text(f)[numSprite] >> Lit(f, "/>")] >>
                Lit(f, "</num>");
            // The "*" form is tried first, so it is never read as a symbol name.
            symbolRefElement = Lit(f, "<symbol") >> (Lit(f, "name=\"*\"")[noSymbol] |
                                                     (Lit(f, "name=\"") >> Text(f)[symbolRef])) >>
                               Lit(f, "/>");
            // sewait is tried before se because "<se" also matches the start of "<sewait"; the se
            // and bgm commands are set only at id=", after ctrl has been read.
            commandElement =
                (Lit(f, "<no")[command(kCommandNo)] >> Lit(f, "/>")) |
                (Lit(f, "<sewait")[command(kCommandSeWait)] >> Lit(f, "id=\"") >>
                 Text(f)[seWaitId] >> Lit(f, "/>")) |
                (Lit(f, "<se")[ctrlDefault] >>
                 !(Lit(f, "ctrl=\"") >> Named(f, soundCtrls, "a sound control")[ctrl] >> quote) >>
                 Lit(f, "id=\"")[command(kCommandSe)] >> Text(f)[seId] >> Lit(f, "/>")) |
                (Lit(f, "<stop")[command(kCommandStop)] >> Lit(f, "/>")) |
                (Lit(f, "<end")[command(kCommandEnd)] >> Lit(f, "/>")) |
                (Lit(f, "<bgm") >> Lit(f, "ctrl=\"") >>
                 Named(f, soundCtrls, "a sound control")[ctrl] >> quote >>
                 Lit(f, "id=\"")[command(kCommandBgm)] >> Text(f)[bgmId] >> Lit(f, "/>"));
            changeElement = Lit(f, "<change") >> integer("value=\"", change) >> Lit(f, "/>");
            // Every draw attribute is optional, but those given must follow the order x, y, alpha,
            // width, height, angle.
            drawElement = Lit(f, "<draw")[drawBegin] >> !(integer("x=\"", drawX)) >>
                          !(integer("y=\"", drawY)) >> !(integer("alpha=\"", drawAlpha)) >>
                          !(integer("width=\"", drawWidth)) >>
                          !(integer("height=\"", drawHeight)) >>
                          !(integer("angle=\"", drawAngle)) >> Lit(f, "/>");
            // All five circle attributes are required in this order; circleEnd runs only once the
            // element closes.
            circleElement = Lit(f, "<circle") >> integer("x=\"", circleValue(0)) >>
                            integer("y=\"", circleValue(1)) >> integer("r=\"", circleValue(2)) >>
                            integer("start=\"", circleValue(3)) >>
                            integer("end=\"", circleValue(4)) >> Lit(f, "/>")[circleEnd];
            edgingElement = Lit(f, "<edging") >> integer("value=\"", edging) >> Lit(f, "/>");
            // The keyframe action fires at ">", so the entry exists before the symbol or command
            // actions write to it; the name attribute is read and discarded.
            keyframeElement = Lit(f, "<keyframe") >> !(Lit(f, "name=\"") >> Text(f)) >>
                              Lit(f, ">")[keyframe] >> (symbolRefElement | commandElement) >>
                              !changeElement >> !(drawElement[toParam]) >> Lit(f, "</keyframe>");
            // A tween needs a symbol and two draw elements, start then end; change and edging are
            // optional.
            tweenElement = Lit(f, "<tween>")[tween] >> symbolRefElement >> !changeElement >>
                           drawElement[toParam] >> drawElement[toEnd] >> !edgingElement >>
                           Lit(f, "</tween>");
            tweenCircleElement = Lit(f, "<tween_circle>")[tweenCircle] >> symbolRefElement >>
                                 !changeElement >> drawElement[toParam] >> circleElement >>
                                 !edgingElement >> Lit(f, "</tween_circle>");
            // The layer name is read and discarded; the layer is added at ">".
            layerElement =
                Lit(f, "<layer") >> !(Lit(f, "name=\"") >> Text(f)) >> Lit(f, ">")[layer] >>
                *(keyframeElement | tweenElement | tweenCircleElement) >> Lit(f, "</layer>");
            movieclipElement =
                Lit(f, "<movieclip") >> Lit(f, "name=\"") >> Text(f)[clipName] >>
                !(Lit(f, "type=\"") >> Named(f, bornModes, "a clip mode")[clipMode] >> quote) >>
                Lit(f, ">") >> +layerElement >> Lit(f, "</movieclip>");
            // All spritedef elements must precede the first graphic, clip or number, so sprite
            // names resolve; includes may appear in either part.
            symbol = !XmlDeclaration(f) >> Lit(f, "<symbol>") >>
                     *(spritedefElement | includeElement) >>
                     *(graphicElement | movieclipElement | numElement | includeElement) >>
                     Lit(f, "</symbol>");
        }
        const boost::spirit::classic::rule<ScannerT>& start() const { return symbol; }

        // One state per definition object, shared by all its actions.
        SState m_state;
        Parse::CKeywordTable drawTypes, refKinds, bornModes, soundCtrls;
        boost::spirit::classic::rule<ScannerT> includeElement, spritedefElement, graphicElement,
            numElement, symbolRefElement, commandElement, changeElement, drawElement, circleElement,
            edgingElement, keyframeElement, tweenElement, tweenCircleElement, layerElement,
            movieclipElement, symbol;
    };

    // Not owned here: the database and reader must outlive the grammar; the prefix is a copy.
    CSymbolDB* m_db;
    CDefinitionReader* m_reader;
    std::string m_prefix;
};

} // namespace Brim::Movie
