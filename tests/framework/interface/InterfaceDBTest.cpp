/*
 * Tests that CInterfaceDB builds live widgets from the definitions it has loaded: panels with
 * their children, graphics, numbers, gauges, remains, texts and menus, with their placements and
 * flags. Each test loads XML text through the fixture, asks Create for a top-level name, and
 * checks the result through getters and dynamic_cast. The later tests feed definitions that refer
 * to themselves, very deep chains and chains that branch exponentially. They check that building
 * stops at a cycle, at kMaxBuildDepth and at the per-build object budget, and that each stop is
 * reported once in the captured messages.
 */
#include "framework/interface/InterfaceFixture.h"

#include "engine/graphics/GdiText.h"
#include "framework/widgets/Gauge.h"
#include "framework/widgets/Graphic.h"
#include "framework/widgets/Menu.h"
#include "framework/widgets/Number.h"
#include "framework/widgets/Panel.h"
#include "framework/widgets/PopupPanel.h"
#include "framework/widgets/Remain.h"
#include "framework/widgets/StateNumber.h"
#include "framework/widgets/Text.h"

#include <gmock/gmock.h>

#include <memory>
#include <string>
#include <vector>

using namespace ArcBolt::GUI;
using Brim::Movie::SMotionParam;
using Brim::Task::ITaskBase;
using ::testing::HasSubstr;

namespace {

// Adds two helpers to the loaded-interface fixture: typed creation of a top-level definition, and
// reading back a widget's own placement.
class Builders : public InterfaceFixture {
protected:
    // Create returns a raw ITaskBase. A widget of another class is deleted here so that it does
    // not leak. A null from Create, or a failed cast, becomes an empty unique_ptr, which the
    // ASSERT_TRUE checks then catch.
    template <class T> std::unique_ptr<T> Make(const std::string& name) {
        ITaskBase* widget = m_db.Create(name);
        auto* typed = dynamic_cast<T*>(widget);
        if (!typed) delete widget;
        return std::unique_ptr<T>(typed);
    }
    // Fills a default SMotionParam from the task and returns it, so tests can compare its x, y,
    // alpha, width, height and angle fields (in that order in the brace lists below).
    static SMotionParam Own(ITaskBase& task) {
        SMotionParam p;
        return task.getMotionParam(p, false);
    }
};

// With no type, a panel is a plain CPanel rather than a CSizePanel and takes the x and y of its
// pos element. The type CTRL gives a CPopupPanel and the type BORN gives a CSizePanel.
TEST_F(Builders, PanelModesMakeTheirClassesAtTheirPositions) {
    ASSERT_EQ(
        LoadInterface(
            "<panel name=\"N\"><pos x=\"5\" y=\"6\"/></panel>"
            "<panel name=\"C\" type=\"CTRL\"></panel><panel name=\"B\" type=\"BORN\"></panel>"),
        0);
    auto normal = Make<CPanel>("N");
    ASSERT_TRUE(normal);
    EXPECT_FALSE(dynamic_cast<CSizePanel*>(normal.get()));
    EXPECT_TRUE(normal->getChildren().getChildren().empty());
    EXPECT_EQ(Own(*normal).x, 5);
    EXPECT_EQ(Own(*normal).y, 6);
    EXPECT_TRUE(Make<CPopupPanel>("C"));
    EXPECT_TRUE(Make<CSizePanel>("B"));
}

TEST_F(Builders, PanelChildrenAreKeyedByWidgetNameAndPlacedByXYOnly) {
    ASSERT_EQ(
        LoadInterface("<graphic name=\"G\"><symbol name=\"s\"/></graphic>"
                      "<text name=\"TOP\">top</text>"
                      "<panel name=\"P\">"
                      "<widget name=\"a\"><symbol name=\"s\"/><draw x=\"3\" y=\"4\" alpha=\"50\" "
                      "width=\"200\"/></widget>"
                      "<widget name=\"b\"><graphic name=\"G\"/><pos x=\"7\" y=\"8\"/></widget>"
                      "<widget name=\"a\"><obj type=\"GRAPHIC\"/></widget>"
                      "<widget name=\"t\"><text name=\"TOP\"/><pos x=\"9\" y=\"9\"/></widget>"
                      "<widget name=\"two\"><obj/><obj/></widget>"
                      "<widget name=\"gone\"><graphic name=\"NONE\"/></widget>"
                      "</panel>"),
        0);
    auto panel = Make<CPanel>("P");
    ASSERT_TRUE(panel);
    // getChildren() on the panel yields the child list's owner; its own getChildren() is the list
    // itself.
    const auto& children = panel->getChildren().getChildren();
    // a, a, b, t, "" (the unnamed first obj), two; the unknown graphic built nothing.
    ASSERT_EQ(children.size(), 6u);
    std::vector<int> keys;
    for (ITaskBase* child : children) keys.push_back(child->getTaskPriority());
    // Each distinct widget name takes the next key in order of first appearance, so both "a"
    // widgets share 0, then b is 1, t is 2, the unnamed obj is 3 and "two" is 4. The list is kept
    // in key order, so the second "a" sits beside the first.
    EXPECT_EQ(keys, (std::vector<int>{0, 0, 1, 2, 3, 4}));
    // The first "a" draws symbol s. Only its draw's x=3 and y=4 are kept; alpha, width and angle
    // stay at the defaults 255, 256 and 0, although the draw gives 50 and 200.
    ITaskBase* first = panel->findChild("a");
    ASSERT_TRUE(dynamic_cast<CGraphic*>(first));
    EXPECT_EQ(Own(*first), (SMotionParam{3, 4, 255, 256, 256, 0}));
    EXPECT_EQ(Own(*panel->findChild("b")).x, 7);
    // Widget t refers to the top-level text TOP. It is built as a CText, but its own x reads 0
    // even though the widget's pos says 9.
    auto* top = dynamic_cast<CText*>(panel->findChild("t"));
    ASSERT_TRUE(top);
    EXPECT_EQ(Own(*top).x, 0);
    // Widget "two" has two obj elements: the first is found under the empty name, and the last
    // under "two". The widget naming an unknown graphic built nothing, so its name finds nothing.
    EXPECT_TRUE(panel->findChild(""));
    EXPECT_EQ(panel->findChild("gone"), nullptr);
}

// A num element with one name builds a CNumber. One with two names builds a CStateNumber, with one
// CNumber page per name and a CNullNumber for an index outside them, such as -1.
TEST_F(Builders, NumbersOfOneOrSeveralSymbols) {
    ASSERT_EQ(LoadInterface("<panel name=\"P\"><widget name=\"one\"><num name=\"n\"/><pos x=\"2\" "
                            "y=\"3\"/></widget>"
                            "<widget name=\"two\"><num name=\"n\" name=\"n\"/></widget></panel>"),
              0);
    auto panel = Make<CPanel>("P");
    ASSERT_TRUE(panel);
    auto* one = dynamic_cast<CNumber*>(panel->findChild("one"));
    ASSERT_TRUE(one);
    EXPECT_EQ(Own(*one).x, 2);
    auto* two = dynamic_cast<CStateNumber*>(panel->findChild("two"));
    ASSERT_TRUE(two);
    EXPECT_TRUE(dynamic_cast<CNumber*>(two->getPages().getPage(0)));
    EXPECT_TRUE(dynamic_cast<CNumber*>(two->getPages().getPage(1)));
    EXPECT_TRUE(dynamic_cast<CNullNumber*>(two->getPages().getPage(-1)));
}

TEST_F(Builders, GaugeAndRemainFlagsAndTurns) {
    ASSERT_EQ(
        LoadInterface("<remain name=\"R\"><turn value=\"4\"/><current_num_n name=\"n\"/>"
                      "<current_num_e name=\"n\"/><max_num name=\"n\" x=\"30\"/></remain>"
                      "<remain name=\"R0\"><current_num_n name=\"n\"/><current_num_e name=\"n\"/>"
                      "<max_num name=\"s\"/><slash name=\"s\" x=\"20\"/></remain>"
                      "<gage name=\"GA\"><left value=\"false\"/><current_gage name=\"t\"/>"
                      "<remain name=\"R\" x=\"5\" y=\"6\"/></gage>"
                      "<gage name=\"GB\"><current_gage name=\"t\"/><remain name=\"R\"/></gage>"
                      "<panel name=\"P\">"
                      "<widget name=\"ga\"><gage name=\"GA\"/></widget>"
                      "<widget name=\"gf\"><gage name=\"GB\" left=\"false\"/></widget>"
                      "<widget name=\"gt\"><gage name=\"GA\" left=\"true\"/></widget>"
                      "<widget name=\"r0\"><remain name=\"R\" turn=\"0\"/></widget>"
                      "<widget name=\"r7\"><remain name=\"R\" turn=\"7\"/></widget>"
                      "</panel>"),
        0);
    auto panel = Make<CPanel>("P");
    ASSERT_TRUE(panel);
    auto gauge = [&](const char* name) { return dynamic_cast<CGauge*>(panel->findChild(name)); };
    auto remain = [&](const char* name) { return dynamic_cast<CRemain*>(panel->findChild(name)); };
    // The left flag comes from the use when it gives one, otherwise from the gauge definition. GA
    // says false, so ga is not left; gf sets false on GB; gt sets true over GA's false.
    ASSERT_TRUE(gauge("ga") && gauge("gf") && gauge("gt"));
    EXPECT_FALSE(gauge("ga")->IsLeft());
    EXPECT_FALSE(gauge("gf")->IsLeft());
    EXPECT_TRUE(gauge("gt")->IsLeft());
    // The gauge's inner remain takes the x=5 and y=6 that the gauge definition gives it.
    auto* inner = dynamic_cast<CRemain*>(gauge("ga")->getInner());
    ASSERT_TRUE(inner);
    EXPECT_EQ(Own(*inner).x, 5);
    EXPECT_EQ(Own(*inner).y, 6);
    ASSERT_TRUE(remain("r0") && remain("r7"));
    // A use with turn="0" keeps the definition's turn of 4, while turn="7" replaces it.
    EXPECT_EQ(remain("r0")->getTurn(), 4);
    EXPECT_EQ(remain("r7")->getTurn(), 7);

    // No slash: hidden and still; the max number at its x.
    auto r = Make<CRemain>("R");
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->getSlash().IsVisible());
    EXPECT_FALSE(r->getSlash().IsValid());
    EXPECT_TRUE(r->getMax().IsVisible());
    EXPECT_EQ(Own(r->getMax()).x, 30);
    // Symbol 0 is a real symbol: the max number and slash it names are shown.
    auto r0 = Make<CRemain>("R0");
    ASSERT_TRUE(r0);
    EXPECT_TRUE(r0->getMax().IsVisible());
    EXPECT_TRUE(r0->getSlash().IsVisible());
    EXPECT_EQ(Own(r0->getSlash()).x, 20);
}

// Builds T twice: both builds must give "one\ntwo", so the first build leaves the stored body
// usable for the next. The type SIZE makes it a CTextSize.
TEST_F(Builders, TextLineBreaksAreTurnedOnceAndKept) {
    // The second byte of a Shift-JIS pair may be a backslash: it never starts a line break.
    ASSERT_EQ(LoadInterface("<text name=\"J\">\x95\\n\\n</text>"
                            "<text name=\"T\" type=\"SIZE\">one\\ntwo</text>"
                            "<panel name=\"P\"><widget name=\"c\"><text "
                            "size=\"20\">a\\nb</text><pos x=\"4\" y=\"5\"/></widget>"
                            "<widget name=\"e\"><text/></widget></panel>"),
              0);
    for (int build = 0; build < 2; ++build) {
        auto text = Make<CTextSize>("T");
        ASSERT_TRUE(text);
        EXPECT_EQ(text->getGdiText()->GetText(), "one\ntwo") << build;
    }
    auto sjis = Make<CText>("J");
    ASSERT_TRUE(sjis);
    // The backslash right after the lead byte belongs to the double-byte character, so that "\\n"
    // stays as two characters. Only the following "\\n" becomes a line break.
    EXPECT_EQ(sjis->getGdiText()->GetText(), "\x95\\n\n");
    auto panel = Make<CPanel>("P");
    ASSERT_TRUE(panel);
    // A text inside a widget that has only a size is a plain CText, not a CTextSize. It still gets
    // its line break turned and takes its widget's pos.
    auto* child = dynamic_cast<CText*>(panel->findChild("c"));
    ASSERT_TRUE(child);
    EXPECT_FALSE(dynamic_cast<CTextSize*>(child));
    EXPECT_EQ(child->getGdiText()->GetText(), "a\nb");
    EXPECT_EQ(Own(*child).x, 4);
    // An empty text element builds a text whose string is empty.
    auto* empty = dynamic_cast<CText*>(panel->findChild("e"));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->getGdiText()->GetText(), "");
}

TEST_F(Builders, MenusTakeKeysItemsAndElementImages) {
    ASSERT_EQ(LoadInterface(
                  "<menu_element name=\"E\"><widget name=\"a\"><symbol name=\"s\"/><pos x=\"1\" "
                  "y=\"1\"/></widget>"
                  "<widget name=\"b\"><graphic name=\"NONE\"/></widget>"
                  "<widget name=\"c\"><obj/><draw alpha=\"50\"/></widget></menu_element>"
                  "<panel name=\"NOTE\"></panel>"
                  "<menu name=\"H\" type=\"HOR\"><pos x=\"10\" y=\"20\"/>"
                  "<item name=\"A\"><menu_element name=\"E\"/><draw y=\"40\" angle=\"90\"/></item>"
                  "<item name=\"X\"><menu_element name=\"MISSING\"/></item>"
                  "<item name=\"Y\"><menu_element name=\"NOTE\"/></item>"
                  "<item name=\"B\"><menu_element name=\"E\"/></item></menu>"
                  "<menu name=\"V\"><item name=\"A\"><menu_element name=\"E\"/></item></menu>"),
              0);
    // A HOR menu moves with left and right; a menu without a type (V below) moves with up and
    // down. Items whose element is missing, or names a panel instead of a menu_element, build
    // nothing, so only A and B remain as the two children.
    auto menu = Make<CMenu>("H");
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->getPreviousKey(), INPUT_LEFT);
    EXPECT_EQ(menu->getNextKey(), INPUT_RIGHT);
    EXPECT_EQ(Own(*menu).x, 10);
    ASSERT_EQ(menu->getChildren().size(), 2u);
    CMenuElement* a = menu->findElement(0);
    ASSERT_TRUE(a);
    // Unlike panel children, a menu item takes its whole draw: y=40 and angle 90, read as 127,
    // both stay.
    EXPECT_EQ(Own(*a), (SMotionParam{0, 40, 255, 256, 256, 127}));
    EXPECT_TRUE(menu->findElement(1));
    // Element images are indexed in widget order a, b, c. Image 1 is null because b names an
    // unknown graphic; image 2 takes its draw's alpha of 50 as 127.
    ASSERT_TRUE(a->getImage(0));
    EXPECT_EQ(Own(*a->getImage(0)).x, 1);
    EXPECT_EQ(a->getImage(1), nullptr);
    ASSERT_TRUE(a->getImage(2));
    EXPECT_EQ(Own(*a->getImage(2)).alpha, 127);
    auto vertical = Make<CMenu>("V");
    ASSERT_TRUE(vertical);
    EXPECT_EQ(vertical->getPreviousKey(), INPUT_UP);
    EXPECT_EQ(vertical->getNextKey(), INPUT_DOWN);
    // Create builds neither a menu_element by itself nor a name that was never defined; both give
    // nullptr.
    EXPECT_EQ(m_db.Create("E"), nullptr);
    EXPECT_EQ(m_db.Create("unknown"), nullptr);
}

// Definitions that refer back to themselves are refused while building, not followed.
TEST_F(Builders, CyclesAreRefused) {
    ASSERT_EQ(
        LoadInterface("<panel name=\"A\"><widget name=\"b\"><panel name=\"B\"/></widget>"
                      "<widget name=\"x\"><obj/></widget></panel>"
                      "<panel name=\"B\"><widget name=\"a\"><panel name=\"A\"/></widget></panel>"
                      "<gage name=\"G\"><current_gage name=\"t\"/><remain name=\"G\"/></gage>"),
        0);
    // Building A builds B for widget b, but B's child naming A is refused, so b has no "a" while
    // A's other child x is still built. Gauge G naming a remain G is refused too, leaving it with
    // no inner.
    auto a = Make<CPanel>("A");
    ASSERT_TRUE(a);
    auto* b = dynamic_cast<CPanel*>(a->findChild("b"));
    ASSERT_TRUE(b);
    EXPECT_EQ(b->findChild("a"), nullptr);
    EXPECT_TRUE(a->findChild("x"));
    auto g = Make<CGauge>("G");
    ASSERT_TRUE(g);
    EXPECT_EQ(g->getInner(), nullptr);
    EXPECT_THAT(AllMessages(), HasSubstr("refers back to itself"));
}

// A chain of panels, each holding the next: building stops at the depth limit with one report
// naming the file and both panels, and everything above the limit is built.
TEST_F(Builders, ChainsDeeperThanTheLimitAreBuiltDownToIt) {
    // Panel Ci holds panel Ci+1 in its widget w, and the last one holds an obj, so building C0
    // would need 100000 nested panels.
    const int kLinks = 100000;
    std::string body;
    for (int i = 0; i < kLinks; ++i) {
        body += "<panel name=\"C" + std::to_string(i) + "\"><widget name=\"w\">";
        if (i + 1 < kLinks)
            body += "<panel name=\"C" + std::to_string(i + 1) + "\"/>";
        else
            body += "<obj/>";
        body += "</widget></panel>";
    }
    ASSERT_EQ(LoadInterface(body), 0);
    auto top = Make<CPanel>("C0");
    ASSERT_TRUE(top);
    // Counts C0 plus every panel found by walking w downwards. The walk ends where w finds
    // nothing, and the test expects that after kMaxBuildDepth panels, C0 to C(kMaxBuildDepth-1).
    std::size_t levels = 1;
    for (ITaskBase* at = top->findChild("w"); at; at = static_cast<CPanel*>(at)->findChild("w")) {
        ASSERT_NE(dynamic_cast<CPanel*>(at), nullptr);
        ++levels;
    }
    EXPECT_EQ(levels, CInterfaceDB::kMaxBuildDepth);
    // Collects the messages about depth so each build's reports can be counted.
    const auto depthReports = [this] {
        std::vector<std::string> reports;
        for (const auto& m : Messages())
            if (m.find("levels deep") != std::string::npos) reports.push_back(m);
        return reports;
    };
    // The first panel that was not built is C<kMaxBuildDepth>; the report must name it, the
    // outermost panel C0 and the file.
    const std::string deepest = "\"C" + std::to_string(CInterfaceDB::kMaxBuildDepth) + "\"";
    auto reports = depthReports();
    ASSERT_EQ(reports.size(), 1u) << AllMessages();
    EXPECT_THAT(reports[0], HasSubstr(deepest));
    EXPECT_THAT(reports[0], HasSubstr("\"C0\""));
    EXPECT_THAT(reports[0], HasSubstr("ui.xml"));
    // The next build that goes too deep is reported anew, with its own outermost panel.
    const int again = kLinks - 300;
    ASSERT_TRUE(Make<CPanel>("C" + std::to_string(again)));
    reports = depthReports();
    ASSERT_EQ(reports.size(), 2u) << AllMessages();
    EXPECT_THAT(reports[1], HasSubstr("\"C" + std::to_string(again) + "\""));
    EXPECT_THAT(
        reports[1],
        HasSubstr("\"C" + std::to_string(again + int(CInterfaceDB::kMaxBuildDepth)) + "\""));
    // A panel near the end of the chain is built whole, without a report.
    auto tail = Make<CPanel>("C" + std::to_string(kLinks - 10));
    ASSERT_TRUE(tail);
    levels = 1;
    for (ITaskBase* at = tail->findChild("w"); dynamic_cast<CPanel*>(at);
         at = static_cast<CPanel*>(at)->findChild("w"))
        ++levels;
    EXPECT_EQ(levels, 10u);
    EXPECT_EQ(depthReports().size(), 2u) << AllMessages();
}

// Counts the panels it builds. Past a bound far above the build budget it builds no more, so
// that a build without a budget ends (and fails) instead of running for ever.
class CCountingInterfaceDB : public CInterfaceDB {
public:
    // Panels counted since the test last set it to zero; the test resets it before each build.
    std::size_t panels = 0;

protected:
    // Counts every call. Once past four times kMaxObjects it returns nullptr instead of building,
    // otherwise it defers to the DB's own CreatePanel.
    CPanelBase* CreatePanel(const SContainerDef& def) override {
        if (++panels > 4 * Brim::Movie::CBuildBudget::kMaxObjects) return nullptr;
        return CInterfaceDB::CreatePanel(def);
    }
};

// Nesting is bounded, but thirty panels each placing the next twice would build 2^30: one
// build makes a bounded number of objects and says so once, naming the file and the panel.
TEST_F(Builders, ABuildMakesABoundedNumberOfObjects) {
    // Each of the 30 panels places the next one in both widget a and widget b. A full build would
    // need 2^30 - 1 panels, far above the budget.
    const int kLinks = 30;
    std::string body;
    for (int i = 0; i < kLinks; ++i) {
        const std::string next = i + 1 < kLinks ? "<panel name=\"P" + std::to_string(i + 1) + "\"/>"
                                                : std::string("<obj/>");
        body += "<panel name=\"P" + std::to_string(i) + "\"><widget name=\"a\">" + next +
                "</widget><widget name=\"b\">" + next + "</widget></panel>";
    }
    // Loaded into a separate CCountingInterfaceDB so that the override sees every panel. No symbol
    // file is read because only panels and obj are used.
    Put("ui.xml", "<interface>" + body + "</interface>");
    CCountingInterfaceDB db;
    ASSERT_EQ(db.Load("ui.xml"), 0);
    // Two builds from the same DB. Each must stay within kMaxObjects panels and add exactly one
    // "objects already" report naming P0 and ui.xml, so the budget and its report apply to each
    // build anew.
    for (int build = 1; build <= 2; ++build) {
        db.panels = 0;
        std::unique_ptr<ITaskBase> top(db.Create("P0"));
        EXPECT_NE(dynamic_cast<CPanel*>(top.get()), nullptr);
        EXPECT_LE(db.panels, Brim::Movie::CBuildBudget::kMaxObjects);
        std::vector<std::string> reports;
        for (const auto& m : Messages())
            if (m.find("objects already") != std::string::npos) reports.push_back(m);
        ASSERT_EQ(reports.size(), std::size_t(build)) << "one report per build";
        EXPECT_THAT(reports.back(), HasSubstr("\"P0\" of ui.xml"));
    }
}

// Elements written inside one another, as deep as the chain above: the reader refuses the
// file with a syntax error at the first one it does not take, and keeps what came before.
TEST_F(Builders, DeeplyNestedElementsAreASyntaxError) {
    std::string body = "<panel name=\"P\"></panel>";
    for (int i = 0; i < 100000; ++i) body += "<panel name=\"C\"><widget name=\"w\">";
    EXPECT_EQ(LoadInterface(body), 2);
    EXPECT_TRUE(m_db.Find("P"));
    EXPECT_THAT(AllMessages(), HasSubstr("ui.xml:1:"));
}

// A graphic, or any widget, naming a symbol that no symbol file read before it defines shows
// nothing: each such name is reported once where it stands, though another store reads the
// file again; the widget is still built.
TEST_F(Builders, SymbolNamesNoFileDefinesAreReportedOnceWhereTheyStand) {
    const std::vector<std::string> lines = {
        "<graphic name=\"G\"><symbol name=\"missing\"/></graphic>",
        "<graphic name=\"K\"><symbol name=\"s\"/></graphic>",
        "<panel name=\"P\"><widget name=\"w\"><symbol name=\"gone\"/></widget>"
        "<widget name=\"v\"><num name=\"n\" name=\"lost\"/></widget></panel>",
    };
    std::string body;
    for (const auto& line : lines) body += "\r\n" + line;
    // The column is the 0-based index of the quoted name plus 2, which is the 1-based column of
    // its first letter. For "missing", the quote is at index 31, so the column is 33.
    const auto at = [&](std::size_t line, const char* name) {
        return "ui.xml:" + std::to_string(line + 2) + ":" +
               std::to_string(lines[line].find(std::string("\"") + name + "\"") + 2) +
               ": symbol \"" + name +
               "\" is defined by no symbol file read before it: nothing is shown for it";
    };
    // The trailing "\r\n" ends the last line. A second DB then reads the same file, and the
    // failures must still be these three: "missing", "gone" and "lost". K's symbol s is defined,
    // so it reports nothing.
    ASSERT_EQ(LoadInterface(body + "\r\n"), 0);
    ArcBolt::GUI::CInterfaceDB other;
    ASSERT_EQ(other.Load("ui.xml"), 0);
    EXPECT_EQ(m_log.Failures(),
              (std::vector<std::string>{at(0, "missing"), at(2, "gone"), at(2, "lost")}));
    EXPECT_TRUE(Make<CGraphic>("G"));
    EXPECT_TRUE(Make<CPanel>("P"));
}

} // namespace
