/*
 * Tests what CInterfaceDB::Load reads from interface XML into definition records, before any
 * widget is built. It covers panels, widgets and their typed child records, draw conversions,
 * texts with their attributes and raw bodies, gauges, remains, graphics and menus. Each test
 * writes files through the fixture, loads them into the fixture's DB or a fresh one, and inspects
 * records through Find, GetDefinitions and dynamic_cast to the record type. Other tests check that
 * a parse failure stops loading but keeps earlier definitions, and how duplicate names, includes
 * and include cycles are handled. They also check exact log messages with file, line and column.
 */
#include "framework/interface/InterfaceFixture.h"

#include <gmock/gmock.h>

using namespace ArcBolt::GUI;
using ::testing::HasSubstr;

namespace {

using Reader = InterfaceFixture;

// All three forms are loaded into the same DB, each answers 0, and afterwards no definition is
// registered at all.
TEST_F(Reader, EmptyFilesWithOrWithoutDeclarationRegisterNothing) {
    for (const char* text :
         {"<interface></interface>", "<?xml version=\"1.0\"?>\r\n<interface>\r\n</interface>",
          "<interface><!-- none --></interface>"}) {
        Put("e.xml", text);
        EXPECT_EQ(m_db.Load("e.xml"), 0) << text;
    }
    EXPECT_TRUE(m_db.GetDefinitions().empty());
}

// Symbol names resolve to their index in the fixture's symbol file, so "t" becomes 1. A panel with
// no type reads as kPanelNormal.
TEST_F(Reader, PanelWidgetSymbolAndPosition) {
    ASSERT_EQ(
        LoadInterface("<panel name=\"A\"><pos x=\"3\" y=\"4\"/>"
                      "<widget name=\"w\"><symbol name=\"t\"/><pos x=\"10\" y=\"20\"/></widget>"
                      "</panel>"),
        0);
    const auto* panel = Def<SContainerDef>("A");
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->kind, kWidgetPanel);
    EXPECT_EQ(panel->name, "A");
    EXPECT_EQ(panel->subType, kPanelNormal);
    EXPECT_EQ(panel->placement.x, 3);
    EXPECT_EQ(panel->placement.y, 4);
    ASSERT_EQ(panel->children.size(), 1u);
    const auto* child = dynamic_cast<const SSymbolChildDef*>(panel->children[0].get());
    ASSERT_TRUE(child);
    EXPECT_EQ(child->name, "w");
    EXPECT_EQ(child->symbol, 1);
    EXPECT_EQ(child->placement.x, 10);
    EXPECT_EQ(child->placement.y, 20);
}

// Worked values: no attributes gives x 0, y 0, alpha 255, width 256, height 256 and angle 0. Then
// alpha 50 gives 127, width 200 gives 512, height 25 gives 64, angle 90 gives 127 and angle 360
// gives 511.
TEST_F(Reader, DrawConvertsPercentagesAndDegrees) {
    struct SCase {
        const char* attrs;
        Brim::Movie::SMotionParam want;
    } cases[] = {
        {"", {0, 0, 255, 256, 256, 0}},
        {"alpha=\"50\" angle=\"90\"", {0, 0, 127, 256, 256, 127}},
        {"width=\"200\"", {0, 0, 255, 512, 256, 0}},
        {"x=\"-5\" y=\"7\" alpha=\"100\" width=\"50\" height=\"25\" angle=\"360\"",
         {-5, 7, 255, 128, 64, 511}},
    };
    // Each case uses a fresh DB, because a second P in the same DB would be a duplicate and
    // dropped, leaving the first case's record in place.
    for (const auto& c : cases) {
        CInterfaceDB db;
        Put("d.xml", std::string("<interface><panel name=\"P\"><widget name=\"w\"><obj/><draw ") +
                         c.attrs + "/></widget></panel></interface>");
        ASSERT_EQ(db.Load("d.xml"), 0) << c.attrs;
        const auto* panel = dynamic_cast<const SContainerDef*>(db.Find("P"));
        ASSERT_TRUE(panel && panel->children.size() == 1) << c.attrs;
        EXPECT_EQ(panel->children[0]->placement, c.want) << c.attrs;
    }
}

// The body is trimmed and its comment removed. The record's own name field stays empty even though
// it is registered as T. The color #102030 is stored as 0x302010, with the first pair in the low
// byte. RIGHT reads as side 2.
TEST_F(Reader, TopLevelTextBodyIsTrimmedAndAttributesRead) {
    ASSERT_EQ(LoadInterface("<text name=\"T\" font=\"P_GOTHIC\" size=\"20\" side=\"RIGHT\" "
                            "color=\"#102030\" type=\"SIZE\">  Hello World <!-- c --> </text>"
                            "<text name=\"D\">x</text>"),
              0);
    const auto* text = Def<STextDef>("T");
    ASSERT_TRUE(text);
    EXPECT_EQ(text->body, "Hello World");
    EXPECT_EQ(text->name, "");
    EXPECT_EQ(text->attrs.font, kFontPGothic);
    EXPECT_EQ(text->attrs.size, 20);
    EXPECT_EQ(text->attrs.side, 2);
    EXPECT_EQ(text->attrs.color, 0x302010);
    EXPECT_EQ(text->attrs.type, kTextSize);
    // Defaults for a text that gives no attributes: Mincho font, size 14, side 0, color 0 and the
    // popup type.
    const auto* plain = Def<STextDef>("D");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->attrs.font, kFontMincho);
    EXPECT_EQ(plain->attrs.size, 14);
    EXPECT_EQ(plain->attrs.side, 0);
    EXPECT_EQ(plain->attrs.color, 0);
    EXPECT_EQ(plain->attrs.type, kTextPopup);
}

TEST_F(Reader, WidgetChildrenOfEveryKind) {
    ASSERT_EQ(
        LoadInterface(
            "<panel name=\"P\">"
            "<widget name=\"g\"><graphic name=\"G\"/></widget>"
            "<widget name=\"n\"><num name=\"n\" name=\"zz\" name=\"s\"/></widget>"
            "<widget name=\"t1\"><text font=\"GOTHIC\" color=\"#FF0000\">a\\nb</text></widget>"
            "<widget name=\"t2\"><text name=\"TOP\"/><pos x=\"9\" y=\"9\"/></widget>"
            "<widget name=\"t3\"><text/></widget>"
            "<widget name=\"p\"><panel name=\"Q\"/></widget>"
            "<widget name=\"o\"><obj type=\"GRAPHIC\"/></widget>"
            "<widget name=\"ga\"><gage name=\"GA\"/></widget>"
            "<widget name=\"gb\"><gage name=\"GA\" left=\"false\"/></widget>"
            "<widget name=\"gc\"><gage name=\"GA\" left=\"true\"/></widget>"
            "<widget name=\"r\"><remain name=\"R\" turn=\"3\"/></widget>"
            "<widget name=\"two\"><symbol name=\"s\"/><symbol name=\"t\"/></widget>"
            "</panel>"),
        0);
    const auto* panel = Def<SContainerDef>("P");
    ASSERT_TRUE(panel);
    ASSERT_EQ(panel->children.size(), 13u);
    auto child = [&](int i) { return panel->children[static_cast<std::size_t>(i)].get(); };
    auto ref = [&](int i) { return dynamic_cast<const SRefChildDef*>(child(i)); };
    EXPECT_EQ(child(0)->kind, kChildGraphic);
    EXPECT_EQ(ref(0)->refName, "G");
    const auto* num = dynamic_cast<const SNumberChildDef*>(child(1));
    ASSERT_TRUE(num);
    // Three names give three symbols in order; the unknown "zz" becomes -1.
    EXPECT_EQ(num->symbols, (std::vector<std::int32_t>{2, -1, 0}));
    const auto* t1 = dynamic_cast<const STextChildDef*>(child(2));
    ASSERT_TRUE(t1);
    // The record keeps "\\n" as written; line breaks are turned only when a widget is built.
    EXPECT_EQ(t1->body, "a\\nb");
    EXPECT_EQ(t1->attrs.font, kFontGothic);
    EXPECT_EQ(t1->attrs.color, 0x0000FF);
    EXPECT_EQ(t1->attrs.type, kTextNormal);
    const auto* t2 = dynamic_cast<const STextChildDef*>(child(3));
    ASSERT_TRUE(t2);
    // A text with a name and no body refers to a top-level text: the type is kTextNamed and the
    // body holds the referenced name.
    EXPECT_EQ(t2->attrs.type, kTextNamed);
    EXPECT_EQ(t2->body, "TOP");
    EXPECT_EQ(t2->placement.x, 9);
    const auto* t3 = dynamic_cast<const STextChildDef*>(child(4));
    ASSERT_TRUE(t3);
    EXPECT_EQ(t3->body, "");
    // An empty text child defaults to color 0xFFFFFF, unlike the top-level default of 0.
    EXPECT_EQ(t3->attrs.color, 0xFFFFFF);
    EXPECT_EQ(child(5)->kind, kChildPanel);
    EXPECT_EQ(dynamic_cast<const SObjChildDef*>(child(6))->childKind, kObjGraphic);
    // The gauge's left is stored as a value: -1 when not given, 0 for false and 1 for true. A
    // remain child stores its turn in the same field.
    EXPECT_EQ(ref(7)->value, -1);
    EXPECT_EQ(ref(8)->value, 0);
    EXPECT_EQ(ref(9)->value, 1);
    EXPECT_EQ(child(10)->kind, kChildRemain);
    EXPECT_EQ(ref(10)->value, 3);
    // Only the last child of a widget carries its name.
    EXPECT_EQ(child(11)->name, "");
    EXPECT_EQ(child(12)->name, "two");
}

TEST_F(Reader, GaugeRemainGraphicAndMenuRecords) {
    ASSERT_EQ(
        LoadInterface(
            "<graphic name=\"G\"><symbol name=\"t\"/></graphic>"
            "<remain name=\"R\"><turn value=\"4\"/><current_num_n name=\"n\"/>"
            "<current_num_e name=\"n\"/><max_num name=\"n\" x=\"30\" y=\"2\"/>"
            "<slash name=\"s\" x=\"20\"/></remain>"
            "<remain name=\"R2\"><current_num_n name=\"n\"/><current_num_e name=\"x\"/>"
            "<max_num name=\"n\"/></remain>"
            "<gage name=\"GA\"><left value=\"false\"/><current_gage name=\"t\"/>"
            "<remain name=\"R\" x=\"5\" y=\"6\"/></gage>"
            "<menu_element name=\"E\"><widget name=\"a\"><symbol name=\"s\"/></widget>"
            "<widget name=\"b\"><symbol name=\"t\"/></widget><widget name=\"c\"><obj/></widget>"
            "</menu_element>"
            "<menu name=\"M\" type=\"HOR\"><pos x=\"1\" y=\"2\"/>"
            "<item name=\"i\"><menu_element name=\"E\"/><draw x=\"4\" alpha=\"0\"/></item>"
            "<item name=\"j\"><menu_element name=\"E\"/></item></menu>"
            "<menu name=\"M2\"><item name=\"i\"><menu_element name=\"E\"/></item></menu>"),
        0);
    EXPECT_EQ(Def<SGraphicDef>("G")->symbol, 1);
    const auto* remain = Def<SRemainDef>("R");
    ASSERT_TRUE(remain);
    EXPECT_EQ(remain->turn, 4);
    // The max and slash arrays hold the symbol, then x, then y: max_num n at 30,2 gives {2,30,2},
    // and slash s at x 20 gives {0,20,0}.
    EXPECT_EQ(remain->currentSymbol[0], 2);
    EXPECT_EQ(remain->max[0], 2);
    EXPECT_EQ(remain->max[1], 30);
    EXPECT_EQ(remain->max[2], 2);
    EXPECT_EQ(remain->slash[0], 0);
    EXPECT_EQ(remain->slash[1], 20);
    EXPECT_EQ(remain->slash[2], 0);
    const auto* bare = Def<SRemainDef>("R2");
    // In R2 the unknown symbol "x" becomes -1, the missing slash leaves its symbol at -1, and the
    // missing turn leaves 0.
    EXPECT_EQ(bare->currentSymbol[1], -1);
    EXPECT_EQ(bare->slash[0], -1);
    EXPECT_EQ(bare->turn, 0);
    const auto* gauge = Def<SGaugeDef>("GA");
    ASSERT_TRUE(gauge);
    EXPECT_FALSE(gauge->left);
    EXPECT_EQ(gauge->barSymbol, 1);
    EXPECT_EQ(gauge->remainName, "R");
    EXPECT_EQ(gauge->remainX, 5);
    EXPECT_EQ(gauge->remainY, 6);
    const auto* element = Def<SContainerDef>("E");
    ASSERT_TRUE(element);
    EXPECT_EQ(element->kind, kWidgetMenuElement);
    EXPECT_EQ(element->subType, kMenuElementType);
    EXPECT_EQ(element->children.size(), 3u);
    const auto* menu = Def<SContainerDef>("M");
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->subType, kMenuHor);
    EXPECT_EQ(menu->placement.x, 1);
    ASSERT_EQ(menu->children.size(), 2u);
    // A menu item record keeps the item's name and its element's name apart from its own empty
    // name, and takes its whole draw, so alpha="0" gives alpha 0.
    const auto* item = dynamic_cast<const SMenuItemDef*>(menu->children[0].get());
    ASSERT_TRUE(item);
    EXPECT_EQ(item->itemName, "i");
    EXPECT_EQ(item->elementName, "E");
    EXPECT_EQ(item->name, "");
    EXPECT_EQ(item->placement, (Brim::Movie::SMotionParam{4, 0, 0, 256, 256, 0}));
    EXPECT_EQ(Def<SContainerDef>("M2")->subType, kMenuNormal);
}

// Files that stop the parse: what was registered before the break stays.
TEST_F(Reader, ParseStopsKeepWhatCameBefore) {
    // The cases: an include of x.xml stops after A; a POPUP panel type stops after registering P;
    // menu elements of two or of four widgets stop after E, while the three widgets in the test
    // above are taken; and the lowercase font "gothic" stops after T.
    struct SCase {
        const char* body;
        std::vector<std::string> registered;
    } cases[] = {
        {"<graphic name=\"A\"><symbol name=\"s\"/></graphic><include src=\"x.xml\"/>"
         "<graphic name=\"B\"><symbol name=\"s\"/></graphic>",
         {"A"}},
        {"<panel name=\"P\" type=\"POPUP\"><widget name=\"w\"><obj/></widget></panel>"
         "<graphic name=\"B\"><symbol name=\"s\"/></graphic>",
         {"P"}},
        {"<menu_element name=\"E\"><widget name=\"a\"><obj/></widget><widget "
         "name=\"b\"><obj/></widget>"
         "</menu_element><graphic name=\"B\"><symbol name=\"s\"/></graphic>",
         {"E"}},
        {"<menu_element name=\"E\"><widget name=\"a\"><obj/></widget><widget "
         "name=\"b\"><obj/></widget>"
         "<widget name=\"c\"><obj/></widget><widget name=\"d\"><obj/></widget></menu_element>",
         {"E"}},
        {"<text name=\"T\" font=\"gothic\">x</text>", {"T"}},
    };
    // A fresh DB for each case, so each registered list holds only that case's names.
    for (const auto& c : cases) {
        CInterfaceDB db;
        Put("s.xml", std::string("<interface>") + c.body + "</interface>");
        EXPECT_EQ(db.Load("s.xml"), Brim::Movie::kLoadSyntaxError) << c.body;
        std::vector<std::string> names;
        for (const auto& [name, def] : db.GetDefinitions()) names.push_back(name);
        EXPECT_EQ(names, c.registered) << c.body;
    }
    // Loaded once more, with its result ignored, only to show that the POPUP panel was registered
    // with none of its children.
    CInterfaceDB db;
    Put("p.xml", "<interface><panel name=\"P\" type=\"POPUP\"><widget "
                 "name=\"w\"><obj/></widget></panel></interface>");
    db.Load("p.xml");
    EXPECT_TRUE(static_cast<const SContainerDef*>(db.Find("P"))->children.empty());
}

// A widget without a child leaves no record; its placement goes nowhere.
TEST_F(Reader, PanelModesEmptyNamesAndEmptyWidgets) {
    // A panel with the empty name is registered under "". Its widget has only a pos, so the panel
    // keeps no children; CTRL and BORN give their own subtypes.
    ASSERT_EQ(LoadInterface(
                  "<panel name=\"C\" type=\"CTRL\"></panel><panel name=\"B\" type=\"BORN\"></panel>"
                  "<panel name=\"\"><widget name=\"w\"><pos x=\"1\" y=\"2\"/></widget></panel>"),
              0);
    EXPECT_TRUE(Def<SContainerDef>("")->children.empty());
    EXPECT_EQ(Def<SContainerDef>("C")->subType, kPanelCtrl);
    EXPECT_EQ(Def<SContainerDef>("B")->subType, kPanelBorn);
    EXPECT_TRUE(Def<SContainerDef>(""));
}

// A second definition of a name is filled by the reader and dropped whole: the first keeps
// its children and the duplicate is reported.
TEST_F(Reader, DuplicateNamesKeepTheFirstDefinitionUntouched) {
    // The duplicates come from three places: a second panel A, a text A, and a panel A from a file
    // included by a later load. Only the first A with its one child w and x=1 survives, and it is
    // the single definition.
    Put("inc.xml", "<interface><panel name=\"A\"><widget name=\"x\"><obj/></widget>"
                   "<widget name=\"y\"><obj/></widget></panel></interface>");
    ASSERT_EQ(
        LoadInterface(
            "<panel name=\"A\"><pos x=\"1\" y=\"1\"/><widget name=\"w\"><obj/></widget></panel>"
            "<panel name=\"A\"><pos x=\"9\" y=\"9\"/><widget name=\"v\"><obj/></widget>"
            "<widget name=\"u\"><obj/></widget></panel>"
            "<text name=\"A\">t</text>"),
        0);
    Put("two.xml", "<interface><include src=\"inc.xml\"/></interface>");
    EXPECT_EQ(m_db.Load("two.xml"), 0);
    const auto* panel = Def<SContainerDef>("A");
    ASSERT_TRUE(panel);
    ASSERT_EQ(panel->children.size(), 1u);
    EXPECT_EQ(panel->children[0]->name, "w");
    EXPECT_EQ(panel->placement.x, 1);
    EXPECT_THAT(AllMessages(), HasSubstr("\"A\" is defined already"));
    EXPECT_EQ(m_db.GetDefinitions().size(), 1u);
}

// A file including itself is refused as a cycle, but loading goes on and answers 0, so the graphic
// S after the include is registered.
TEST_F(Reader, IncludesReadAtOnceAndCyclesAreRefused) {
    Put("self.xml", "<interface><include src=\"self.xml\"/><graphic name=\"S\"><symbol "
                    "name=\"s\"/></graphic></interface>");
    EXPECT_EQ(m_db.Load("self.xml"), 0);
    EXPECT_TRUE(m_db.Find("S"));
    EXPECT_THAT(AllMessages(), HasSubstr("include cycle"));

    Put("b.xml", "<interface><symboldef src=\"sym.xml\"/><graphic name=\"B\"><symbol "
                 "name=\"t\"/></graphic></interface>");
    Put("a.xml", "<interface><include src=\"b.xml\"/><graphic name=\"A\"><symbol "
                 "name=\"t\"/></graphic></interface>");
    // a.xml includes b.xml, which reads the symbol file, so A, which follows the include, resolves
    // t to 1. Loading a file that is missing answers kLoadUnreadable.
    CInterfaceDB db;
    EXPECT_EQ(db.Load("a.xml"), 0);
    // The included file's symbols are known to what follows the include.
    ASSERT_TRUE(db.Find("A"));
    EXPECT_EQ(static_cast<const SGraphicDef*>(db.Find("A"))->symbol, 1);
    EXPECT_EQ(db.Load("missing.xml"), Brim::Movie::kLoadUnreadable);
}

} // namespace

namespace {

// A text body is the raw text up to the first "</text>": markup, other closing tags, comments
// (even one holding "</text>") and Shift-JIS stay in it, and every later definition is read.
TEST_F(Reader, TextBodiesKeepTheirMarkupAndTheFileIsReadWhole) {
    struct SCase {
        const char* name;
        std::string body, want;
    } cases[] = {
        {"marks", "say \"hi\" & <b>bold</b> 1 > 0", "say \"hi\" & <b>bold</b> 1 > 0"},
        {"escape", "a\\nb\\tc", "a\\nb\\tc"},
        // ボス and 表 (a trail byte 0x5C).
        {"sjis", "\x83\x7b\x83\x58 \x95\x5c", "\x83\x7b\x83\x58 \x95\x5c"},
        {"comment", " <!-- x --> in <!-- a </text> here --> after <!-- y -->",
         "in <!-- a </text> here --> after"},
        {"blank", "   \r\n  ", ""},
        {"empty", "", ""},
        {"lines", "one\r\ntwo", "onetwo"},
        {"closings", "</b></i></panel>", "</b></i></panel>"},
        {"less", "1 < 2 </ 3 <", "1 < 2 </ 3 <"},
    };
    // Written with withSymbols false because the file supplies its own symboldef line, then one
    // text per line.
    std::string file = "<symboldef src=\"sym.xml\"/>\r\n";
    for (const auto& c : cases)
        file += std::string("<text name=\"") + c.name + "\">" + c.body + "</text>\r\n";
    file += "<panel name=\"P\"><widget name=\"w\"><text size=\"24\"><i>PLAY</i></text></widget>"
            "</panel>\r\n<graphic name=\"G\"><symbol name=\"s\"/></graphic>\r\n";
    // The capture starts before loading, so any message the load writes, even a warning, would
    // make the check below fail.
    TestSupport::CLogCapture log;
    ASSERT_EQ(LoadInterface(file, false), 0);
    EXPECT_TRUE(log.Messages().empty());
    // The outer comments and blanks are trimmed, but a comment inside the body stays. Line breaks
    // are dropped, not turned into spaces: "one\r\ntwo" gives "onetwo".
    for (const auto& c : cases) {
        const auto* text = Def<STextDef>(c.name);
        ASSERT_TRUE(text) << c.name;
        EXPECT_EQ(text->body, c.want) << c.name;
    }
    const auto* panel = Def<SContainerDef>("P");
    ASSERT_TRUE(panel && panel->children.size() == 1);
    const auto* child = dynamic_cast<const STextChildDef*>(panel->children[0].get());
    ASSERT_TRUE(child);
    // A text child's body keeps its inline markup as well.
    EXPECT_EQ(child->body, "<i>PLAY</i>");
    EXPECT_TRUE(Def<SGraphicDef>("G"));
}

// A text with no "</text>" before the end of the file is reported at its opening with its
// name; its body is not stored and what came before it stays. One whose "</text>" is missing
// before a later text's is named where it opened by the failure that follows.
TEST_F(Reader, AnUnclosedTextIsReportedWhereItOpened) {
    const std::string head = "<interface>\n<symboldef src=\"sym.xml\"/>\n";
    const std::string rest = "; the rest of the file is not read";
    struct SCase {
        std::string body, message;
    } cases[] = {
        // A body over two lines, then the panel's end.
        {"<panel name=\"P\"><widget name=\"w\"><text>two\nlines\n</panel>\n</interface>",
         "ui.xml:3:34: <text> is not closed: expected '</text>' at the end of the file" + rest},
        // A top-level text running to the end of the file.
        {"<graphic name=\"G\"><symbol name=\"s\"/></graphic>\n<text name=\"T\" size=\"9\">a\nb",
         "ui.xml:4:1: <text> is not closed: expected '</text>' at the end of the file" + rest},
        // Cut inside a double-byte character.
        {"<graphic name=\"G\"><symbol name=\"s\"/></graphic>\n<text name=\"T\">\x83\x7b\x83",
         "ui.xml:4:1: <text> is not closed: expected '</text>' at the end of the file" + rest},
        // A NUL byte in the body stops the text there, not at the file's end.
        {"<graphic name=\"G\"><symbol name=\"s\"/></graphic>\n<text name=\"T\">a" +
             std::string(1, '\0') + "b</text>\n</interface>",
         "ui.xml:4:1: <text> is not closed: expected '</text>' at 4:17, a NUL byte" + rest},
        // A "</text>" missing before a later one: the body takes the markup between in, and
        // the failure further on names where that text opened and where its body ended.
        {"<menu_element name=\"E\">\n"
         "<widget name=\"normal\"><text size=\"24\">START</widget>\n"
         "<widget name=\"cursor\"><text size=\"24\">START</text></widget>\n"
         "<widget name=\"chosen\"><text size=\"24\">START</text></widget>\n"
         "</menu_element>\n</interface>",
         "ui.xml:7:1: expected '<widget'" + rest +
             " (the <text> opened at 4:23 took markup into its body up to the \"</text>\" at "
             "5:44: is its \"</text>\" missing?)"},
        {"<text name=\"U\">a <b> c</text>\n<panel name=\"P\"></panl>\n</interface>",
         "ui.xml:4:17: expected '<pos' or '<widget' or '</panel>'" + rest +
             " (the <text> opened at 3:1 took markup into its body up to the \"</text>\" at "
             "3:23: is its \"</text>\" missing?)"},
        // A failure after bodies without markup names none.
        {"<text name=\"U\">a b c</text>\n<panel name=\"P\"></panl>\n</interface>",
         "ui.xml:4:17: expected '<pos' or '<widget' or '</panel>'" + rest},
    };
    // Each case gets a fresh capture and DB, and exactly one message is expected.
    for (const auto& c : cases) {
        TestSupport::CLogCapture log;
        ArcBolt::GUI::CInterfaceDB db;
        Put("ui.xml", head + c.body);
        EXPECT_EQ(db.Load("ui.xml"), Brim::Movie::kLoadSyntaxError) << c.body;
        EXPECT_EQ(log.Messages(), std::vector<std::string>{c.message}) << c.body;
        // A top-level text was registered at its name, with no body; the graphic before stays.
        if (c.body.find("name=\"T\"") == std::string::npos) continue;
        const auto* text = dynamic_cast<const STextDef*>(db.Find("T"));
        ASSERT_TRUE(text) << c.body;
        EXPECT_EQ(text->body, "") << c.body;
        EXPECT_TRUE(db.Find("G")) << c.body;
    }
}

// A text of size 0 shows no letters: named at its file, line and column, as a number that
// does not fit is, and the size keeps its default while the file is read on. Any other size,
// a negative one too, is taken as written.
TEST_F(Reader, ATextOfSizeZeroIsNamedWhereItIsWritten) {
    // Size "0" and size " -0 " are both zero once spaces and sign are read, so each is reported
    // and keeps 14. A size of -12 and a size of +7 are taken as -12 and 7.
    TestSupport::CLogCapture log;
    ASSERT_EQ(LoadInterface("\n<text name=\"A\" size=\"0\">a</text>\n"
                            "<panel name=\"P\"><widget name=\"w\"><text size=\" -0 \">b</text>"
                            "</widget>\n<widget name=\"v\"><text size=\"-12\"/></widget></panel>\n"
                            "<text name=\"B\" size=\"+7\">a</text>"),
              0);
    const std::string what = ": a text of size 0 shows nothing (the size is the letters' height "
                             "in pixels): it keeps the size 14";
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{"ui.xml:2:22" + what,
                                                        "ui.xml:3:47" + what}));
    ASSERT_TRUE(Def<STextDef>("A"));
    EXPECT_EQ(Def<STextDef>("A")->attrs.size, 14);
    const auto* panel = Def<SContainerDef>("P");
    ASSERT_TRUE(panel && panel->children.size() == 2);
    EXPECT_EQ(dynamic_cast<const STextChildDef&>(*panel->children[0]).attrs.size, 14);
    EXPECT_EQ(dynamic_cast<const STextChildDef&>(*panel->children[1]).attrs.size, -12);
    ASSERT_TRUE(Def<STextDef>("B"));
    EXPECT_EQ(Def<STextDef>("B")->attrs.size, 7);
}

} // namespace
