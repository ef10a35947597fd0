/*
 * Tests CSymbolDB, which reads symbol definition XML (graphics, numbers, and movie clips made of
 * layers of keyframes and tweens) and builds tasks from what it stored. The helpers below compose
 * that XML text. Read stores it through the fixture as t.xml and loads it, and EntryOf fetches one
 * stored entry of a clip. Reading is checked for name numbering, prefixes and includes, how each
 * element is stored, the messages written to the fixture's log, and where a broken parse stops.
 * Building is checked for the form of each task and for the bounds on nesting depth and object
 * count. The global sound name maps are cleared around every test that registers names.
 */
#include "framework/movie/SymbolDB.h"

#include "framework/definition/DefinitionParser.h"
#include "framework/movie/Command.h"
#include "framework/movie/Layer.h"
#include "framework/movie/MovieClip.h"
#include "framework/movie/SoundControl.h"
#include "framework/widgets/Graphic.h"
#include "framework/widgets/Number.h"

#include "../definition/DefinitionFixture.h"

#include <climits>
#include <memory>

using namespace Brim::Movie;

namespace {

std::string Symbols(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\r\n<symbol>\r\n" + body +
           "</symbol>\r\n";
}
// Each graphic names the sprite "s", which no sprite definition read here holds, so loading one
// also logs a sprite message; some tests filter those out.
std::string Graphic(const std::string& name, const std::string& type = "") {
    return "<graphic name=\"" + name + "\"" + (type.empty() ? "" : " type=\"" + type + "\"") +
           "><sprite name=\"s\"/></graphic>\r\n";
}
std::string Clip(const std::string& name, const std::string& layers, const std::string& type = "") {
    return "<movieclip name=\"" + name + "\"" + (type.empty() ? "" : " type=\"" + type + "\"") +
           ">" + layers + "</movieclip>\r\n";
}
// The parse tests show that a number with 12 sprites is accepted, while 11 or 13 break the parse.
std::string Num(const std::string& name, int sprites) {
    std::string s = "<num name=\"" + name + "\">";
    for (int i = 0; i < sprites; ++i) s += "<sprite name=\"d" + std::to_string(i) + "\"/>";
    return s + "</num>\r\n";
}
std::string Key(const std::string& inner) {
    return "<keyframe>" + inner + "</keyframe>";
}

class SymbolDBTest : public DefinitionFixture {
protected:
    // Reads text as one file and answers the loader's result.
    int Read(const std::string& text, const std::string& prefix = "") {
        Put("t.xml", text);
        return db.LoadSymbolDef("t.xml", prefix);
    }
    // Looks the clip up by name. When the clip, layer or entry is missing, it returns one shared
    // default-built record, so the comparisons fail instead of indexing out of range; EXPECT_NE
    // has already recorded a missing clip.
    const SKeyFrameDef& EntryOf(const std::string& clip, int layer = 0, int entry = 0) {
        auto* def = dynamic_cast<const SMovieClipDef*>(db.FindSymbol(db.GetSymbolIndex(clip)));
        EXPECT_NE(def, nullptr) << clip;
        static SKeyFrameDef none;
        if (!def || layer >= static_cast<int>(def->layers.size()) ||
            entry >= static_cast<int>(def->layers[layer]->entries.size()))
            return none;
        return *def->layers[layer]->entries[entry];
    }
    // Tests that read several texts call Clear between them, which resets both the names and their
    // numbering.
    CSymbolDB db;
};

TEST_F(SymbolDBTest, NamesAreNumberedInRegistrationOrderAcrossFiles) {
    // Each symbol takes the next index in the order it is read, starting at 0: g 0, h 1, m 2, and
    // an unknown name gives -1.
    EXPECT_EQ(Read(Symbols(Graphic("g") + Graphic("h") + Clip("m", "<layer></layer>"))), kLoadRead);
    EXPECT_EQ(db.GetSymbolIndex("g"), 0);
    EXPECT_EQ(db.GetSymbolIndex("h"), 1);
    EXPECT_EQ(db.GetSymbolIndex("m"), 2);
    EXPECT_EQ(db.GetSymbolIndex("x"), -1);
    // The second file continues the numbering, so k gets 3. Redefining g as a clip leaves index 0
    // as the graphic it was first.
    Put("second.xml", Symbols(Graphic("k") + Clip("g", "<layer></layer>")));
    db.Load("second.xml");
    EXPECT_EQ(db.GetSymbolIndex("k"), 3);
    EXPECT_EQ(db.FindSymbol(0)->kind, kSymbolGraphic)
        << "a name defined again keeps its first definition";
    db.Clear();
    // After Clear the names are gone and numbering restarts, so z takes 0.
    EXPECT_EQ(db.GetSymbolIndex("g"), -1);
    Read(Symbols(Graphic("z")));
    EXPECT_EQ(db.GetSymbolIndex("z"), 0);
}

// The prefix given to the loader and the one on the include are joined, so inner.xml's g becomes
// "PQ_g".
TEST_F(SymbolDBTest, PrefixesApplyToGraphicsAndClipsAndAccumulateThroughIncludes) {
    Put("inner.xml", Symbols(Graphic("g") + Num("n", 12)));
    Put("a.xml", Symbols("<include src=\"inner.xml\" pre=\"Q_\"/>" + Graphic("c") +
                         Clip("m", "<layer>" + Key("<symbol name=\"PQ_g\"/>") +
                                       Key("<symbol name=\"g\"/>") + "</layer>")));
    EXPECT_EQ(db.LoadSymbolDef("a.xml", "P"), kLoadRead);
    EXPECT_EQ(db.GetSymbolIndex("PQ_g"), 0);
    // Only graphics and clips take prefixes, so the number keeps its bare name "n".
    EXPECT_EQ(db.GetSymbolIndex("n"), 1) << "numbers keep their names";
    EXPECT_EQ(db.GetSymbolIndex("Pc"), 2);
    EXPECT_EQ(db.GetSymbolIndex("Pm"), 3);
    // A keyframe's reference is not prefixed when looked up: "PQ_g" finds index 0, while the bare
    // "g" finds nothing and stores -1.
    EXPECT_EQ(EntryOf("Pm", 0, 0).number, 0) << "references are looked up as written";
    EXPECT_EQ(EntryOf("Pm", 0, 1).number, -1);
    // An unreadable file adds no names: the count stays at the four read before.
    EXPECT_EQ(db.Load("missing.xml"), kLoadUnreadable);
    EXPECT_EQ(db.GetNames().GetCount(), 4);
}

// a includes b, which includes a again. That inner include is refused with a message, so b is
// still registered first (0) and a after it (1).
TEST_F(SymbolDBTest, IncludeCyclesReadNothingTwice) {
    Put("a.xml", Symbols("<include src=\"b.xml\"/>" + Graphic("a")));
    Put("b.xml", Symbols("<include src=\"a.xml\"/>" + Graphic("b")));
    EXPECT_EQ(db.Load("a.xml"), kLoadRead);
    EXPECT_EQ(db.GetSymbolIndex("b"), 0);
    EXPECT_EQ(db.GetSymbolIndex("a"), 1);
    EXPECT_NE(AllMessages().find("being read already"), std::string::npos) << AllMessages();
}

// The effect list holds "zero" at 0 and "hit" at 1, and the music list holds "theme" at 0; the
// expected numbers below come from these positions.
TEST_F(SymbolDBTest, KeyframesAndTweensStoreWhatTheirElementsSay) {
    GetSeNameMap().Clear();
    GetSeNameMap().Register("zero");
    GetSeNameMap().Register("hit");
    GetBgmNameMap().Clear();
    GetBgmNameMap().Register("theme");
    const std::string layer =
        "<layer name=\"L\">" + Key("<stop/><change value=\"5\"/>") + Key("<symbol name=\"g\"/>") +
        Key("<symbol name=\"*\"/>") + Key("<symbol name=\" *\"/>") + Key("<se id=\"hit\"/>") +
        Key("<se ctrl=\"PLAY_LN\" id=\"nope\"/>") + Key("<sewait id=\"hit\"/>") +
        Key("<bgm ctrl=\"FADE_IN\" id=\"theme\"/>") + Key("<no/>") + Key("<end/>") +
        Key("<symbol name=\"g\"/><change value=\"-1\"/><draw x=\"3\" y=\"-4\" alpha=\"50\" "
            "width=\"50\" height=\"150\" angle=\"90\"/>") +
        "<tween><symbol name=\"g\"/><draw x=\"1\"/><draw x=\"9\" alpha=\"-50\"/>"
        "<edging value=\"30\"/></tween>"
        "<tween_circle><symbol name=\"*\"/><change value=\"8\"/><draw/>"
        "<circle x=\"4\" y=\"5\" r=\"6\" start=\"90\" end=\"180\"/></tween_circle>"
        "</layer>";
    EXPECT_EQ(Read(Symbols(Graphic("g") + Clip("m", layer))), kLoadRead) << AllMessages();
    struct {
        // For a sound keyframe, x holds the control and y the sound number; for sewait, x holds
        // the effect number.
        int entry, kind, flag, number, duration, x, y;
    } cases[] = {
        {0, kEntryKeyFrame, 1, kCommandStop, 5, 0, 0},
        {1, kEntryKeyFrame, 0, 0, 1, 0, 0},
        {2, kEntryKeyFrame, 0, INT_MAX, 1, 0, 0},
        {3, kEntryKeyFrame, 0, -1, 1, 0, 0},
        {4, kEntryKeyFrame, 1, kCommandSe, 1, kSoundPlay, 1},
        {5, kEntryKeyFrame, 1, kCommandSe, 1, kSoundPlayLoopNow, -1},
        {6, kEntryKeyFrame, 1, kCommandSeWait, 1, 1, 0},
        {7, kEntryKeyFrame, 1, kCommandBgm, 1, kSoundFadeIn, 0},
        {8, kEntryKeyFrame, 1, kCommandNo, 1, 0, 0},
        {9, kEntryKeyFrame, 1, kCommandEnd, 1, 0, 0},
        {10, kEntryKeyFrame, 0, 0, -1, 3, -4},
        {11, kEntryTween, 0, 0, 1, 1, 0},
        {12, kEntryCircleTween, 0, INT_MAX, 8, 0, 0},
    };
    for (const auto& c : cases) {
        const SKeyFrameDef& e = EntryOf("m", 0, c.entry);
        EXPECT_EQ(e.kind, c.kind) << c.entry;
        if (c.kind == kEntryKeyFrame) {
            EXPECT_EQ(e.commandFlag, c.flag) << c.entry;
        }
        EXPECT_EQ(e.number, c.number) << c.entry;
        EXPECT_EQ(e.duration, c.duration) << c.entry;
        EXPECT_EQ(e.param.x, c.x) << c.entry;
        EXPECT_EQ(e.param.y, c.y) << c.entry;
    }
    // Scaled from the draw attributes: width 50 and height 150 become 128 and 384 (that percent of
    // 256), alpha 50 is stored as 127, and angle 90 is stored as 127.
    EXPECT_EQ(EntryOf("m", 0, 10).param, (SMotionParam{3, -4, 127, 128, 384, 127}));
    const auto& tween = static_cast<const STweenDef&>(EntryOf("m", 0, 11));
    // The end values come from the second draw. Width and height left out become 256, and alpha
    // -50 becomes -127.
    EXPECT_EQ(tween.end, (SMotionParam{9, 0, -127, 256, 256, 0}));
    EXPECT_EQ(tween.edging, 30);
    const auto& circle = static_cast<const STweenDef&>(EntryOf("m", 0, 12));
    // The circle stores x, y and r as written, with start 90 stored as 127 and end 180 as 255.
    EXPECT_EQ(circle.end, (SMotionParam{4, 5, 6, 127, 255, 0}));
    GetSeNameMap().Clear();
    GetBgmNameMap().Clear();
}

// A sound command naming what the loaded lists lack plays nothing: named once at its place,
// however often the file is read; nothing is said for known names, nor while no list is loaded
// (every name would be unknown, and the missing list is the one problem).
TEST_F(SymbolDBTest, SoundNamesTheListsLackAreNamedOnce) {
    // The three near misses: "roll" against "ROLL" (case), "STEP" against "STEP  " (trailing
    // blanks in the list), and "boss " read as "boss" because a value's trailing blanks are
    // dropped.
    struct {
        const char* element;
        bool listsLoaded;
        const char* message; // empty: none
    } cases[] = {
        {"<se id=\"ROL\"/>", true,
         ":3:59: clip \"m\" names the effect \"ROL\", which no effect list names: it makes no "
         "sound"},
        {"<se ctrl=\"PLAY_L\" id=\"roll\"/>", true,
         ":3:73: clip \"m\" names the effect \"roll\", which no effect list names: it makes no "
         "sound; the list has \"ROLL\" (names are case-sensitive)"},
        {"<se id=\"STEP\"/>", true,
         ":3:59: clip \"m\" names the effect \"STEP\", which no effect list names: it makes no "
         "sound; the list has \"STEP  \" (blanks at the end of a name are part of it)"},
        {"<bgm ctrl=\"PLAY\" id=\"boss \"/>", true, // a value's end blanks are not read
         ":3:72: clip \"m\" names the music \"boss\", which no music list names: it plays "
         "nothing; the list has \"BOSS\" (names are case-sensitive)"},
        {"<sewait id=\"ROL\"/>", true,
         ":3:63: clip \"m\" names the effect \"ROL\", which no effect list names: its layer "
         "waits for nothing"},
        {"<bgm ctrl=\"PLAY\" id=\"BOS\"/>", true,
         ":3:72: clip \"m\" names the music \"BOS\", which no music list names: it plays "
         "nothing"},
        {"<se id=\"ROLL\"/>", true, ""},
        {"<sewait id=\"ROLL\"/>", true, ""},
        {"<bgm ctrl=\"PLAY\" id=\"BOSS\"/>", true, ""},
        {"<se id=\"ROL\"/>", false, ""},
        {"<bgm ctrl=\"PLAY\" id=\"BOS\"/>", false, ""},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.element);
        GetSeNameMap().Clear();
        GetBgmNameMap().Clear();
        if (c.listsLoaded) {
            GetSeNameMap().Register("ROLL");
            GetSeNameMap().Register("STEP  ");
            GetBgmNameMap().Register("BOSS");
        }
        // Each case reads its own file, and each expected message is that file's name followed by
        // the position and text given above.
        const std::string file = "clip" + std::to_string(n++) + ".xml";
        Put(file, Symbols(Clip("m", "<layer name=\"sound\">" + Key(c.element) + "</layer>")));
        // Only the messages added by this case's three reads are compared.
        const std::size_t before = Messages().size();
        for (int read = 0; read < 3; ++read) {
            // Each read uses a fresh CSymbolDB, so a single message means the repeat is held back
            // across databases, not only within one.
            CSymbolDB again;
            EXPECT_EQ(again.Load(file), kLoadRead);
        }
        const std::vector<std::string> all = Messages();
        const std::vector<std::string> messages(all.begin() + static_cast<long>(before), all.end());
        if (*c.message)
            EXPECT_EQ(messages, std::vector<std::string>{file + c.message});
        else
            EXPECT_EQ(messages, std::vector<std::string>{});
    }
    GetSeNameMap().Clear();
    GetBgmNameMap().Clear();
}

// "later" is defined only after the clip that names it, and "nowhere" is never defined.
TEST_F(SymbolDBTest, UnresolvedNamesAreKeptWithTheirPlaceOnlyWhenAsked) {
    const std::string text = Symbols(
        Graphic("g") +
        Clip("m", "<layer>" + Key("<symbol name=\"g\"/>") + Key("<symbol name=\"later\"/>") +
                      "\r\n<tween><symbol name=\"*\"/><draw/><draw/>"
                      "</tween><tween><symbol name=\"nowhere\"/><draw/><draw/></tween></layer>") +
        Graphic("later"));
    EXPECT_EQ(Read(text), kLoadRead) << AllMessages();
    // Without keep mode, unresolved names are neither collected nor reported.
    EXPECT_TRUE(db.GetUnresolved().empty());
    // Graphic() names a sprite no file defines, which is named apart.
    const auto aboutSymbols = [this] {
        std::string text;
        for (const auto& m : Messages())
            if (m.find("names the sprite \"s\"") == std::string::npos) text += m + "\n";
        return text;
    };
    EXPECT_EQ(aboutSymbols(), "") << "the reader itself reports nothing";

    db.Clear();
    db.SetKeepUnresolved(true);
    EXPECT_EQ(Read(text), kLoadRead) << AllMessages();
    // A name defined later in the file is not filled in afterwards; the entry keeps -1.
    EXPECT_EQ(EntryOf("m", 0, 1).number, -1) << "the records stay as they were";
    EXPECT_EQ(EntryOf("m", 0, 3).number, -1);
    const auto& names = db.GetUnresolved();
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0].name, "later");
    EXPECT_EQ(names[0].where, "t.xml:4:91");
    EXPECT_EQ(names[1].name, "nowhere");
    EXPECT_EQ(names[1].where.substr(0, 8), "t.xml:5:");
    EXPECT_EQ(aboutSymbols(), "");
    db.Clear();
    EXPECT_TRUE(db.GetUnresolved().empty());
}

// In each case one broken symbol sits between two good graphics. The load must fail with a syntax
// error, keeping "before" at index 0 and never reaching "after".
TEST_F(SymbolDBTest, TheParseStopsAtTheFirstBreakAndKeepsWhatCameBefore) {
    struct {
        const char* what;
        // Breaks used: a lower-case type keyword, glyph counts other than 12, y written before x,
        // draw before change, se without id, sewait with ctrl, a tween with one draw, a circle
        // without end, a clip with no layer, and spritedef after a symbol (it is accepted first in
        // the body, as the last test shows).
        std::string body;
    } cases[] = {
        {"lower-case keyword", Graphic("bad", "normal")},
        {"eleven glyphs", Num("bad", 11)},
        {"thirteen glyphs", Num("bad", 13)},
        {"y before x", Clip("bad", "<layer>" + Key("<no/><draw y=\"1\" x=\"2\"/>") + "</layer>")},
        {"draw before change",
         Clip("bad", "<layer>" + Key("<no/><draw/><change value=\"2\"/>") + "</layer>")},
        {"se without id", Clip("bad", "<layer>" + Key("<se ctrl=\"PLAY\"/>") + "</layer>")},
        {"sewait with ctrl",
         Clip("bad", "<layer>" + Key("<sewait ctrl=\"PLAY\" id=\"a\"/>") + "</layer>")},
        {"tween with one draw",
         Clip("bad", "<layer><tween><symbol name=\"*\"/><draw/></tween></layer>")},
        {"circle missing end",
         Clip("bad", "<layer><tween_circle><symbol name=\"*\"/><draw/>"
                     "<circle x=\"1\" y=\"1\" r=\"1\" start=\"1\"/></tween_circle></layer>")},
        {"clip without layer", Clip("bad", "")},
        {"spritedef among the body", "<spritedef src=\"x.xml\"/>"},
    };
    for (const auto& c : cases) {
        db.Clear();
        EXPECT_EQ(Read(Symbols(Graphic("before") + c.body + Graphic("after"))), kLoadSyntaxError)
            << c.what;
        EXPECT_EQ(db.GetSymbolIndex("before"), 0) << c.what;
        EXPECT_EQ(db.GetSymbolIndex("after"), -1) << c.what;
    }
    db.Clear();
    // An empty root reads fine with or without a declaration, and registers nothing.
    EXPECT_EQ(Read("<symbol></symbol>"), kLoadRead);
    EXPECT_EQ(Read("<?xml version=\"1.0\"?><symbol>\r\n</symbol>"), kLoadRead);
    EXPECT_EQ(db.GetNames().GetCount(), 0);
}

// The second "m" must be parsed to its end so that the graphic after it is still reached; its
// content is then dropped.
TEST_F(SymbolDBTest, ADuplicateNameIsReadToItsEndAndDropped) {
    const std::string first = Clip("m", "<layer>" + Key("<no/>") + "</layer>");
    const std::string again = Clip("m", "<layer>" + Key("<stop/><change value=\"7\"/>") +
                                            Key("<end/>") + "</layer><layer></layer>");
    EXPECT_EQ(Read(Symbols(first + again + Graphic("after"))), kLoadRead);
    auto* def = dynamic_cast<const SMovieClipDef*>(db.FindSymbol(0));
    ASSERT_NE(def, nullptr);
    // The first definition stands: one layer holding one no-op keyframe, not the two layers of the
    // repeat.
    EXPECT_EQ(def->layers.size(), 1u);
    EXPECT_EQ(def->layers[0]->entries.size(), 1u);
    // The dropped duplicate takes no index, so "after" is 1.
    EXPECT_EQ(db.GetSymbolIndex("after"), 1);
}

TEST_F(SymbolDBTest, TheFactoryBuildsClipsInTheirForm) {
    const std::string layers = "<layer>" + Key("<symbol name=\"g\"/>") +
                               Key("<symbol name=\"nope\"/>") + Key("<no/><change value=\"3\"/>") +
                               "</layer><layer>" +
                               "<tween><symbol name=\"g\"/><draw/><draw x=\"4\"/></tween>"
                               "<tween_circle><symbol name=\"*\"/><draw/><circle x=\"1\" y=\"2\" "
                               "r=\"3\" start=\"0\" end=\"90\"/></tween_circle></layer>";
    Read(Symbols(Graphic("g", "ROTATE2") + Clip("born", layers, "BORN") +
                 Clip("plain", layers, "NORMAL")));
    // The same layers are built with type BORN and NORMAL: only the BORN clip, and the instances
    // and tweens inside it, report IsBorn.
    for (const char* name : {"born", "plain"}) {
        const bool born = std::string(name) == "born";
        std::unique_ptr<Brim::Task::ITaskBase> made(db.CreateSymbolByName(name));
        auto* clip = dynamic_cast<CMovieClip*>(made.get());
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(clip->IsBorn(), born);
        EXPECT_TRUE(clip->IsLoop());
        ASSERT_EQ(clip->getLayerCount(), 2);
        int n = 0;
        for (auto* task : clip->getChildren()) {
            auto* layer = dynamic_cast<CLayer*>(task);
            ASSERT_NE(layer, nullptr);
            // Layers take priorities in their order, entries take their index, and each entry's
            // parent is the clip itself, not its layer.
            EXPECT_EQ(layer->getTaskPriority(), n++);
            EXPECT_EQ(layer->getParent().Get(), clip);
            for (int i = 0; i < layer->GetEntryCount(); ++i) {
                CLayerFrame* e = layer->GetEntry(i);
                EXPECT_EQ(e->getTaskPriority(), i);
                EXPECT_EQ(e->getParent().Get(), clip);
                if (auto* inst = dynamic_cast<CSymbolInstance*>(e)) {
                    EXPECT_EQ(inst->IsBorn(), born);
                }
                if (auto* tween = dynamic_cast<CTween*>(e)) {
                    EXPECT_EQ(tween->IsBorn(), born);
                }
            }
        }
        auto* first = dynamic_cast<CLayer*>(clip->findTask(0));
        // Type ROTATE2 on the graphic makes its shown object a CGraphicRotateXY.
        EXPECT_NE(dynamic_cast<ArcBolt::GUI::CGraphicRotateXY*>(first->GetEntry(0)->getShown()),
                  nullptr);
        EXPECT_TRUE(first->GetEntry(1)->IsBorrowed()) << "an unknown symbol borrows";
        // The change value 3 on the no-op keyframe comes out as the entry's state.
        EXPECT_EQ(first->GetEntry(2)->getState(), 3);
        auto* second = dynamic_cast<CLayer*>(clip->findTask(1));
        auto* circle = dynamic_cast<CTween*>(second->GetEntry(1));
        ASSERT_NE(circle, nullptr);
        // The circle tween's motion reports type 1, and its end angle of 90 is stored as 127, as
        // in the parse test.
        EXPECT_EQ(circle->getMotion()->getType(), 1);
        EXPECT_EQ(static_cast<CCircleMotion*>(circle->getMotion())->getEndAngle(), 127);
    }
}

TEST_F(SymbolDBTest, CreateSymbolChecksTheKindAndCommandsShowTheirObjects) {
    Read(Symbols(Graphic("g") + Num("n", 12)));
    // Index 0 is a graphic, so asking for a movie clip gets null; a kind of -1 accepts whatever
    // the symbol is.
    EXPECT_EQ(db.CreateSymbol(0, kSymbolMovieClip), nullptr);
    std::unique_ptr<Brim::Task::ITaskBase> g(db.CreateSymbol(0, -1));
    EXPECT_NE(dynamic_cast<ArcBolt::GUI::CGraphic*>(g.get()), nullptr);
    std::unique_ptr<Brim::Task::ITaskBase> n(db.CreateSymbol(1, kSymbolNumber));
    EXPECT_NE(dynamic_cast<ArcBolt::GUI::CNumber*>(n.get()), nullptr);
    // Index 7 is past the two symbols, and an unknown name finds nothing, so both give null.
    EXPECT_EQ(db.CreateSymbol(7, -1), nullptr);
    EXPECT_EQ(db.CreateSymbolByName("none"), nullptr);
    SKeyFrameDef def;
    struct {
        int kind;
        bool keyFrame;
        int commands;
    } cases[] = {{kCommandSe, true, 2},
                 {kCommandSeWait, true, 2},
                 {kCommandBgm, true, 1},
                 {kCommandStop, false, 0},
                 {kCommandEnd, false, 0},
                 {3, false, 0},
                 {7, false, 0}};
    for (const auto& c : cases) {
        std::unique_ptr<Brim::Task::ITaskBase> shown(db.CreateCommand(c.kind, def));
        auto* frame = dynamic_cast<CKeyFrame*>(shown.get());
        EXPECT_EQ(frame != nullptr, c.keyFrame) << c.kind;
        if (frame) {
            EXPECT_EQ(frame->getCommandList()->GetCount(), c.commands) << c.kind;
        }
    }
}

// outer shows self, and self shows itself. The copy of self inside outer is built, but its own
// self entry shows nothing and borrows.
TEST_F(SymbolDBTest, AClipThatContainsItselfIsNotBuiltWithinItself) {
    Read(Symbols(Clip("self", "<layer>" + Key("<symbol name=\"self\"/>") + "</layer>") +
                 Clip("outer", "<layer>" + Key("<symbol name=\"self\"/>") + "</layer>")));
    std::unique_ptr<Brim::Task::ITaskBase> made(db.CreateSymbolByName("outer"));
    auto* outer = dynamic_cast<CMovieClip*>(made.get());
    ASSERT_NE(outer, nullptr);
    auto* inner = dynamic_cast<CMovieClip*>(
        dynamic_cast<CLayer*>(outer->findTask(0))->GetEntry(0)->getShown());
    ASSERT_NE(inner, nullptr);
    CLayerFrame* innerEntry = dynamic_cast<CLayer*>(inner->findTask(0))->GetEntry(0);
    EXPECT_EQ(innerEntry->getShown(), nullptr);
    EXPECT_TRUE(innerEntry->IsBorrowed());
}

// A chain of clips, each showing the one defined before it, far deeper than any real one.
TEST_F(SymbolDBTest, AChainOfClipsFarDeeperThanTheLimitIsBuiltDownToIt) {
    // Each C<i> shows C<i-1> in its first keyframe.
    const int kLinks = 100000;
    std::string body = Clip("C0", "<layer>" + Key("<no/>") + "</layer>");
    for (int i = 1; i < kLinks; ++i)
        body +=
            Clip("C" + std::to_string(i),
                 "<layer>" + Key("<symbol name=\"C" + std::to_string(i - 1) + "\"/>") + "</layer>");
    ASSERT_EQ(Read(Symbols(body)), 0);
    std::unique_ptr<Brim::Task::ITaskBase> made(
        db.CreateSymbolByName("C" + std::to_string(kLinks - 1)));
    ASSERT_NE(dynamic_cast<CMovieClip*>(made.get()), nullptr);
    std::size_t levels = 0;
    // Walks down the first layer's first entry until an entry shows no clip.
    for (auto* clip = dynamic_cast<CMovieClip*>(made.get()); clip;
         clip = dynamic_cast<CMovieClip*>(
             dynamic_cast<CLayer*>(clip->findTask(0))->GetEntry(0)->getShown()))
        ++levels;
    // The walk stops at 256 nested clips, and a "clips deep" message is logged.
    EXPECT_EQ(levels, 256u);
    EXPECT_NE(AllMessages().find("clips deep"), std::string::npos) << AllMessages();
}

// Counts the clips it builds. Past a bound far above the build budget it builds no more, so
// that a build without a budget ends (and fails) instead of running for ever.
class CCountingSymbolDB : public CSymbolDB {
public:
    CMovieClip* CreateMovieClip(const SMovieClipDef& def, int number) override {
        // Counted before the check, so once more than four times kMaxObjects clips are built,
        // every further call returns null.
        if (++clips > 4 * CBuildBudget::kMaxObjects) return nullptr;
        return CSymbolDB::CreateMovieClip(def, number);
    }
    std::size_t clips = 0;
};

// Clips C0 ... C<links - 1>, each showing the one before it twice: 2^links clips unbounded.
std::string DoublingChain(int links) {
    // C0 holds one no-op keyframe. Each later clip shows the one before it twice, so C29 unbounded
    // would need 2^29 builds of C0.
    std::string body = Clip("C0", "<layer>" + Key("<no/>") + "</layer>");
    for (int i = 1; i < links; ++i) {
        const std::string shown = Key("<symbol name=\"C" + std::to_string(i - 1) + "\"/>");
        body += Clip("C" + std::to_string(i), "<layer>" + shown + shown + "</layer>");
    }
    return Symbols(body);
}

// Keeps the messages that contain part, in their order.
std::vector<std::string> Containing(const std::vector<std::string>& messages,
                                    const std::string& part) {
    std::vector<std::string> found;
    for (const auto& m : messages)
        if (m.find(part) != std::string::npos) found.push_back(m);
    return found;
}

// Nesting is bounded, but a clip placing the next one twice doubles the work at each level:
// one build makes a bounded number of objects, and says so once, naming the file and clip.
TEST_F(SymbolDBTest, AClipBuildMakesABoundedNumberOfObjects) {
    CCountingSymbolDB counting;
    Put("t.xml", DoublingChain(30));
    ASSERT_EQ(counting.Load("t.xml"), kLoadRead);
    // counting.clips is reset before each build, so the bound is checked per build. The report
    // count grows by one per build, and each report names the clip and kMaxObjects.
    for (int build = 1; build <= 2; ++build) {
        counting.clips = 0;
        std::unique_ptr<Brim::Task::ITaskBase> made(counting.CreateSymbolByName("C29"));
        EXPECT_NE(dynamic_cast<CMovieClip*>(made.get()), nullptr);
        EXPECT_LE(counting.clips, CBuildBudget::kMaxObjects);
        const auto reports = Containing(Messages(), "objects already");
        ASSERT_EQ(reports.size(), std::size_t(build)) << "one report per build";
        EXPECT_NE(reports.back().find("\"C29\" of t.xml"), std::string::npos) << reports.back();
        EXPECT_NE(reports.back().find(std::to_string(CBuildBudget::kMaxObjects)), std::string::npos)
            << reports.back();
    }
}

// A chain deeper than the nesting limit, reached at every branch: one report per build.
TEST_F(SymbolDBTest, AChainTooDeepIsReportedOncePerBuild) {
    // 300 links reach past the 256-level depth limit at every branch of the doubling tree.
    CCountingSymbolDB counting;
    Put("t.xml", DoublingChain(300));
    ASSERT_EQ(counting.Load("t.xml"), kLoadRead);
    std::unique_ptr<Brim::Task::ITaskBase> made(counting.CreateSymbolByName("C299"));
    auto reports = Containing(Messages(), "clips deep");
    ASSERT_EQ(reports.size(), 1u);
    // C299 is level 1, so C44 is level 256, and C43, which would be level 257, is the one named as
    // too deep.
    EXPECT_NE(reports[0].find("\"C43\" of t.xml"), std::string::npos) << reports[0];
    EXPECT_NE(reports[0].find("\"C299\" of t.xml"), std::string::npos) << reports[0];
    // A second build of the same clip adds exactly one more report.
    made.reset(counting.CreateSymbolByName("C299"));
    EXPECT_EQ(Containing(Messages(), "clips deep").size(), 2u);
}

TEST_F(SymbolDBTest, WidgetsTakeTheSpritesOfASymbol) {
    Read(Symbols(Graphic("g") + Num("n", 12)));
    ArcBolt::GUI::CGraphic graphic;
    ArcBolt::GUI::CNumber number;
    // The third argument lands in the widget's motion x, read back as 5.
    EXPECT_TRUE(db.SetSymbolSprite(0, graphic, 5, 0));
    SMotionParam p;
    graphic.getMotionParam(p, false);
    EXPECT_EQ(p.x, 5);
    // The number's twelve sprites fit as glyphs; a graphic's single sprite does not, and index 42
    // names no symbol.
    EXPECT_TRUE(db.SetSymbolGlyphs(1, number, 0, 9));
    EXPECT_FALSE(db.SetSymbolGlyphs(0, number, 0, 0)) << "a graphic has one sprite, not twelve";
    EXPECT_FALSE(db.SetSymbolSprite(42, graphic, 0, 0));
}

} // namespace

namespace {

// A graphic or a number naming a sprite that no sprite definition read before it has draws
// nothing there: each such name is reported once where it stands, however often the file is
// read; names the sprite definitions hold say nothing.
TEST_F(SymbolDBTest, GraphicsAndNumbersNamingNoSpriteAreReportedOnceWhereTheyStand) {
    // The sprite file holds only "s", drawn on plane "p" from planes.xml.
    Put("sprites.xml", "<spritedef><planedef src=\"planes.xml\"/>"
                       "<sprite name=\"s\"><plane name=\"p\"/>"
                       "<rect left=\"0\" top=\"0\" right=\"1\" bottom=\"1\"/></sprite>"
                       "</spritedef>");
    Put("planes.xml", "<?xml?><planedef><plane name=\"p\" src=\"p.bmp\"/></planedef>");
    std::string glyphs;
    // Every glyph but the eighth names "s", so "d7" is the only number sprite reported.
    for (int i = 0; i < 12; ++i)
        glyphs += i == 7 ? "<sprite name=\"d7\"/>" : "<sprite name=\"s\"/>";
    // Line 1 reads the sprites, lines 2 and 3 hold graphics, line 4 the number.
    const std::string text = "<symbol><spritedef src=\"sprites.xml\"/>\r\n"
                             "<graphic name=\"known\"><sprite name=\"s\"/></graphic>\r\n"
                             "<graphic name=\"g\"><sprite name=\"gone\"/></graphic>\r\n"
                             "<num name=\"n\">" +
                             glyphs + "</num>\r\n</symbol>\r\n";
    // The same file is read three times: plainly, with prefix P_ into the same database, and into
    // another database.
    ASSERT_EQ(Read(text), kLoadRead);
    ASSERT_EQ(db.LoadSymbolDef("t.xml", "P_"), kLoadRead);
    CSymbolDB other;
    ASSERT_EQ(other.Load("t.xml"), kLoadRead);
    // "known" and the eleven "s" glyphs say nothing. The prefixed read reports g again because it
    // now bears a different name, "P_g". The d7 column is 15, plus 7 glyphs of 18 characters each,
    // plus the 14 characters of `<sprite name="`, which points at the first character of the name.
    EXPECT_EQ(m_log.Failures(),
              (std::vector<std::string>{
                  "t.xml:3:33: graphic \"g\" names the sprite \"gone\", which no sprite definition "
                  "read before it has: nothing is drawn for it",
                  "t.xml:4:" + std::to_string(15 + 7 * 18 + 14) +
                      ": number \"n\" names the sprite \"d7\", which no sprite definition read "
                      "before it has: nothing is drawn for it",
                  "t.xml:3:33: graphic \"P_g\" names the sprite \"gone\", which no sprite "
                  "definition read before it has: nothing is drawn for it"}));
    // The unknown sprite is stored as index -1.
    EXPECT_EQ(dynamic_cast<const SSpriteListDef*>(db.FindSymbol(db.GetSymbolIndex("g")))
                  ->spriteIndexes[0],
              -1);
}

} // namespace
