/*
 * Checks CSpriteDB, which reads spritedef XML in which each sprite names a plane, a rectangle and
 * an optional offset. The planedef elements inside the file fill the same object's plane table.
 * Tests write files through the SpriteDef, Sprite and PlaneDef helpers, load them with
 * LoadSpriteDef under a prefix, and compare sprite indexes, the stored definitions (flattened by
 * DefOf), plane indexes and collected messages. They cover first-definition-wins, syntax errors,
 * prefixes through includes and planedef references, missing files and cycles, sprite images
 * sharing planes, and warnings that appear only once.
 */
#include "framework/definition/SpriteDB.h"

#include "engine/graphics/NullPlane.h"
#include "framework/definition/DefinitionParser.h"

#include "DefinitionFixture.h"
#include "platform/DebugOutput.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

using namespace Brim::Movie;

namespace {

// Unlike the planedef case, the spritedef grammar accepts text without this declaration: the first
// syntax case leaves it out and reads cleanly.
const std::string kDecl = "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\r\n";

std::string SpriteDef(const std::string& body, bool decl = true) {
    return (decl ? kDecl : "") + "<spritedef>\r\n" + body + "</spritedef>\r\n";
}
// Without an offset a sprite spans four lines: open tag, plane, rect, close. With one it spans
// five. The plane value starts at column 15 (" <plane name=\"" is 14 characters), so unknown-plane
// messages point there.
std::string Sprite(const std::string& name, const std::string& plane, const std::string& rect,
                   const std::string& offset = "") {
    return "<sprite name=\"" + name + "\">\r\n <plane name=\"" + plane + "\"/>\r\n <rect " + rect +
           "/>\r\n" + (offset.empty() ? "" : " <offset " + offset + "/>\r\n") + "</sprite>\r\n";
}
// The attributes appear in left, top, right, bottom order. The sixth syntax case uses another
// order and is rejected.
const std::string kRect = "left=\"1\" top=\"2\" right=\"3\" bottom=\"4\"";

// Kept on one line with no CRLFs, since no message positions in these planedef files are checked.
std::string PlaneDef(const std::string& planes) {
    return kDecl + "<planedef>" + planes + "</planedef>";
}

// The defaulted operator== lets a single EXPECT_EQ compare all seven fields and print both sides.
struct SDef {
    int plane, left, top, right, bottom, x, y;
    bool operator==(const SDef&) const = default;
};
// Returns plane -9 when FindSpriteDef fails. This keeps a missing sprite apart from a found sprite
// whose plane is unknown, which stores -1.
SDef DefOf(const CSpriteDB& db, const std::string& name) {
    SSpriteDef d;
    if (!db.FindSpriteDef(db.GetSpriteIndex(name), d)) return {-9, 0, 0, 0, 0, 0, 0};
    return {d.plane, d.left, d.top, d.right, d.bottom, d.offsetX, d.offsetY};
}

using SpriteDBTest = DefinitionFixture;

// planes.xml gives bg 0 and chr 1. walk1's first definition (chr, offset -5, +7) wins over the
// later bg one. sky's " 10 " and "+7"-style values parse, and its right of -20, below left, is
// stored as written. 2147483647, the largest int, is accepted.
TEST_F(SpriteDBTest, SpritesStoreTheirPlaneRectangleAndOffsetAsWritten) {
    Put("planes.xml", PlaneDef("<plane name=\"bg\" src=\"bg.bmp\"/>"
                               "<plane name=\"chr\" src=\"chr.bmp\"/>"));
    Put("s.xml", SpriteDef("<planedef src=\"planes.xml\"/>\r\n" +
                           Sprite("walk1", "chr", kRect, "x=\"-5\" y=\"+7\"") +
                           Sprite("sky", "bg",
                                  "left=\" 10 \" top=\"-3\" right=\"-20\" bottom=\"2147483647\"") +
                           Sprite("lost", "nowhere", kRect) +
                           Sprite("walk1", "bg", "left=\"9\" top=\"9\" right=\"9\" bottom=\"9\"")));
    CSpriteDB db;
    EXPECT_EQ(db.LoadSpriteDef("s.xml", ""), kLoadRead);
    EXPECT_EQ(db.GetSpriteIndex("walk1"), 0);
    EXPECT_EQ(db.GetSpriteIndex("sky"), 1);
    EXPECT_EQ(db.GetSpriteIndex("lost"), 2);
    EXPECT_EQ(db.GetSpriteIndex("Sky"), -1);
    EXPECT_EQ(DefOf(db, "walk1"), (SDef{1, 1, 2, 3, 4, -5, 7})) << "the first definition stays";
    EXPECT_EQ(DefOf(db, "sky"), (SDef{0, 10, -3, -20, 2147483647, 0, 0}));
    EXPECT_EQ(DefOf(db, "lost"), (SDef{-1, 1, 2, 3, 4, 0, 0}));
    EXPECT_EQ(AllMessages(), "s.xml:14:15: sprite \"lost\" names the plane \"nowhere\", which no "
                             "plane definition read before it has: it draws nothing\n");

    // Read again: nothing new, nothing changed.
    EXPECT_EQ(db.LoadSpriteDef("s.xml", ""), kLoadRead);
    EXPECT_EQ(db.GetSpriteNames().GetCount(), 3);
    EXPECT_EQ(DefOf(db, "walk1"), (SDef{1, 1, 2, 3, 4, -5, 7}));
    // The plane table also still has just bg and chr after the second read.
    EXPECT_EQ(db.GetPlaneNames().GetCount(), 2);
}

// A value of -1 in sprites marks a case with a syntax error. The errors are a planedef or include
// after a sprite, a missing plane or rect, an offset before the rect, misordered attributes,
// trailing text, an int overflow and a space before the closing bracket.
TEST_F(SpriteDBTest, SyntaxErrorsKeepTheSpritesBeforeThemAndDropTheOneBeingRead) {
    const std::string good = Sprite("good", "p", kRect);
    struct Case {
        std::string text;
        int sprites;
    } cases[] = {
        {SpriteDef(good, false), 1}, // the declaration may be left out
        {SpriteDef(good + "<planedef src=\"planes.xml\"/>" + Sprite("b", "p", kRect)), -1},
        {SpriteDef(good + "<include src=\"x.xml\"/>"), -1},
        {SpriteDef(good + "<sprite name=\"b\"><rect " + kRect + "/></sprite>"), -1},
        {SpriteDef(good + "<sprite name=\"b\"><plane name=\"p\"/></sprite>"), -1},
        {SpriteDef(good + "<sprite name=\"b\"><plane name=\"p\"/><offset x=\"1\" y=\"1\"/><rect " +
                   kRect + "/></sprite>"),
         -1},
        {SpriteDef(good + Sprite("b", "p", "left=\"1\" top=\"2\" bottom=\"4\" right=\"3\"")), -1},
        {SpriteDef(good + Sprite("b", "p", "left=\"12abc\" top=\"2\" right=\"3\" bottom=\"4\"")),
         -1},
        {SpriteDef(good +
                   Sprite("b", "p", "left=\"3000000000\" top=\"2\" right=\"3\" bottom=\"4\"")),
         -1},
        {SpriteDef(good + "<sprite name=\"b\" ><plane name=\"p\"/><rect " + kRect + "/></sprite >"),
         -1},
    };
    // planes.xml defines "p", but the checks below show that no case reaches a planedef element,
    // so the plane table stays empty.
    Put("planes.xml", PlaneDef("<plane name=\"p\" src=\"p.bmp\"/>"));
    for (const auto& c : cases) {
        Put("s.xml", c.text);
        TestSupport::CLogCapture log;
        CSpriteDB db;
        const bool clean = c.sprites >= 0;
        EXPECT_EQ(db.LoadSpriteDef("s.xml", ""), clean ? kLoadRead : kLoadSyntaxError) << c.text;
        // In every case only "good" survives: a sprite whose reading hits the error is dropped.
        EXPECT_EQ(db.GetSpriteNames().GetCount(), 1) << c.text;
        EXPECT_EQ(db.GetSpriteIndex("good"), 0) << c.text;
        EXPECT_EQ(db.GetPlaneNames().GetCount(), 0) << "no planedef ran: " << c.text;
        // The sprites name a plane no file defines: that is named apart (once per process).
        const auto messages = log.Messages();
        // Counts the messages other than the unknown-plane warnings. A clean read gives none, and
        // a syntax error adds exactly one.
        EXPECT_EQ(std::count_if(messages.begin(), messages.end(),
                                [](const std::string& m) {
                                    return m.find("names the plane") == std::string::npos;
                                }),
                  clean ? 0 : 1)
            << c.text;
    }
}

// outer.xml loads under "p". Its include of inner.xml under "q" is read first, giving plane pqbg 0
// and sprite pqs 0. Then planes.xml gives pbg 1, and more.xml includes it under "m", giving pmbg
// 2. The sprites' plane names take the same prefixes, so ps finds 1 and pt, naming mbg, finds 2.
TEST_F(SpriteDBTest, PrefixesReachPlanesAndSpritesOfIncludedFilesAlike) {
    Put("planes.xml", PlaneDef("<plane name=\"bg\" src=\"bg.bmp\"/>"));
    Put("more.xml", PlaneDef("<include src=\"planes.xml\" pre=\"m\"/>"));
    Put("inner.xml", SpriteDef("<planedef src=\"planes.xml\"/>" + Sprite("s", "bg", kRect), false));
    Put("outer.xml", SpriteDef("<include src=\"inner.xml\" pre=\"q\"/>\r\n"
                               "<planedef src=\"planes.xml\"/>\r\n"
                               "<planedef src=\"more.xml\"/>\r\n" +
                               Sprite("s", "bg", kRect) + Sprite("t", "mbg", kRect)));
    CSpriteDB db;
    EXPECT_EQ(db.LoadSpriteDef("outer.xml", "p"), kLoadRead);
    EXPECT_EQ(db.GetPlaneIndex("pqbg"), 0);
    EXPECT_EQ(db.GetPlaneIndex("pbg"), 1);
    EXPECT_EQ(db.GetPlaneIndex("pmbg"), 2);
    EXPECT_EQ(DefOf(db, "pqs").plane, 0);
    EXPECT_EQ(DefOf(db, "ps").plane, 1);
    EXPECT_EQ(DefOf(db, "pt").plane, 2);
    EXPECT_EQ(db.GetSpriteIndex("pqs"), 0);
    EXPECT_EQ(AllMessages(), "");
}

TEST_F(SpriteDBTest, IncludeCyclesAndMissingFilesAreReportedAndReadingGoesOn) {
    Put("a.xml", SpriteDef("<include src=\"b.xml\"/>" + Sprite("a", "p", kRect)));
    // b.xml includes a.xml back (a cycle), a missing planedef (two messages: not found, then
    // cannot read) and a path that climbs out of the tree, giving four messages besides the plane
    // warnings.
    Put("b.xml", SpriteDef("<include src=\"a.xml\" pre=\"x\"/><planedef src=\"none.xml\"/>"
                           "<include src=\"..\\up.xml\"/>" +
                           Sprite("b", "p", kRect)));
    CSpriteDB db;
    EXPECT_EQ(db.LoadSpriteDef("a.xml", ""), kLoadRead);
    // b.xml is read in place before a.xml's own sprite, so b takes 0 and a takes 1.
    EXPECT_EQ(db.GetSpriteIndex("b"), 0);
    EXPECT_EQ(db.GetSpriteIndex("a"), 1);
    // Without the plane named apart.
    auto messages = Messages();
    messages.erase(std::remove_if(messages.begin(), messages.end(),
                                  [](const std::string& m) {
                                      return m.find("names the plane \"p\"") != std::string::npos;
                                  }),
                   messages.end());
    ASSERT_EQ(messages.size(), 4u) << AllMessages();
    EXPECT_NE(messages[0].find("include cycle"), std::string::npos);
    EXPECT_NE(ConvertCp932ToUtf8(messages[1]).find("/none.xml\" could not be used: not found"),
              std::string::npos)
        << messages[1];
    EXPECT_NE(messages[2].find("cannot read \"none.xml\""), std::string::npos);
    EXPECT_NE(messages[3].find("climbs out"), std::string::npos);
    EXPECT_EQ(db.LoadSpriteDef("missing.xml", ""), kLoadUnreadable);
}

TEST_F(SpriteDBTest, SpriteImagesShareTheirPlaneAndOutliveClear) {
    CTestScreen screen;
    PutPicture("img/chr.bmp", 6, 4);
    {
        Put("planes.xml", PlaneDef("<plane name=\"chr\" src=\"img/chr.bmp\"/>"));
        Put("s.xml", SpriteDef("<planedef src=\"planes.xml\"/>" +
                               Sprite("a", "chr", kRect, "x=\"2\" y=\"3\"") +
                               Sprite("b", "chr", kRect) + Sprite("n", "none", kRect)));
        CSpriteDB db;
        ASSERT_EQ(db.LoadSpriteDef("s.xml", ""), kLoadRead);
        // MakeSprite copies the rectangle and offset and holds the plane loaded from the picture.
        CSpriteImage a = db.MakeSprite(db.GetSpriteIndex("a"));
        EXPECT_NE(dynamic_cast<Tamberlo::CFastPlane*>(a.GetPlane().Get()), nullptr);
        EXPECT_EQ(a.GetRect().left, 1);
        EXPECT_EQ(a.GetRect().bottom, 4);
        EXPECT_EQ(a.GetOffsetX(), 2);
        EXPECT_EQ(a.GetOffsetY(), 3);

        CSpriteImage b;
        db.GetSprite(b, db.GetSpriteIndex("b"));
        // A second sprite on the same plane name gets the very same plane object, not a second
        // load of the picture.
        EXPECT_EQ(b.GetPlane().Get(), a.GetPlane().Get()) << "one plane, shared";
        EXPECT_EQ(b.GetOffsetX(), 0);

        // Sprite "n", index -1 and index 99 (past the three sprites) each reset the image to a
        // null plane with a zero rectangle and offset.
        for (int index : {db.GetSpriteIndex("n"), -1, 99}) {
            db.GetSprite(b, index);
            EXPECT_NE(dynamic_cast<Tamberlo::CNullPlane*>(b.GetPlane().Get()), nullptr) << index;
        }
        EXPECT_EQ(b.GetRect().right, 0);
        EXPECT_EQ(b.GetOffsetX(), 0);

        db.Clear();
        EXPECT_EQ(db.GetSpriteIndex("a"), -1);
        EXPECT_EQ(db.GetPlaneIndex("chr"), -1);
        LONG w = 0, h = 0;
        // After Clear the names are gone, but the plane a already holds still answers with its
        // 6-pixel width.
        EXPECT_EQ(a.GetPlane()->GetSize(w, h), 0);
        EXPECT_EQ(w, 6) << "the sprite keeps its plane";
        ASSERT_EQ(db.LoadSpriteDef("s.xml", ""), kLoadRead);
        // Reading again after Clear starts the indexes at 0.
        EXPECT_EQ(db.GetSpriteIndex("a"), 0);
    }
}

} // namespace

namespace {

// A sprite naming a plane that no definition has is named where its plane name stands when the
// file is read; a sprite whose rectangle reaches outside its picture (a sheet smaller than its
// frames) is named at its rectangle when the first image of it is made on the loaded picture.
// Each once, however often the file is read or the sprite made; the others say nothing.
TEST_F(SpriteDBTest, PlanesNoDefinitionHasAndRectanglesOutsideThePictureAreNamedOnce) {
    CTestScreen screen;
    PutPicture("img/sheet.bmp", 6, 4);
    Put("planes.xml", PlaneDef("<plane name=\"sheet\" src=\"img/sheet.bmp\"/>"));
    struct SCase {
        const char* name;
        const char* rect;
        bool outside;
    };
    // On the 6 x 4 sheet, right may reach 6 and bottom 4. "empty" sits at that corner with zero
    // size and does not count. Right 7, bottom 5 and negative left or top do count.
    const SCase cases[] = {
        {"whole", "left=\"0\" top=\"0\" right=\"6\" bottom=\"4\"", false},
        {"inner", "left=\"1\" top=\"1\" right=\"5\" bottom=\"3\"", false},
        {"empty", "left=\"6\" top=\"4\" right=\"6\" bottom=\"4\"", false},
        {"wide", "left=\"0\" top=\"0\" right=\"7\" bottom=\"4\"", true},
        {"tall", "left=\"2\" top=\"0\" right=\"4\" bottom=\"5\"", true},
        {"left", "left=\"-1\" top=\"0\" right=\"2\" bottom=\"2\"", true},
        {"up", "left=\"0\" top=\"-3\" right=\"2\" bottom=\"2\"", true},
    };
    // Each sprite takes four lines from line 3: name, plane, rectangle, end.
    std::string sprites;
    std::vector<std::string> expected{
        "s.xml:" + std::to_string(4 + 4 * std::size(cases)) +
        ":15: sprite \"lost\" names the plane \"nosuch\", which no plane definition read before "
        "it has: it draws nothing"};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        sprites += Sprite(cases[i].name, "sheet", cases[i].rect);
        std::string rect = cases[i].rect;
        for (const char* attr : {"left=", "top=", "right=", "bottom="})
            rect.erase(rect.find(attr), std::strlen(attr));
        int l = 0, t = 0, r = 0, b = 0;
        ASSERT_EQ(std::sscanf(rect.c_str(), "\"%d\" \"%d\" \"%d\" \"%d\"", &l, &t, &r, &b), 4);
        if (cases[i].outside)
            expected.push_back("s.xml:" + std::to_string(5 + 4 * i) + ":2: sprite \"" +
                               cases[i].name + "\": its rectangle (" + std::to_string(l) + ", " +
                               std::to_string(t) + ")-(" + std::to_string(r) + ", " +
                               std::to_string(b) +
                               ") reaches outside \"img/sheet.bmp\", a picture of 6 x 4");
    }
    sprites += Sprite("lost", "nosuch", kRect);
    Put("s.xml", SpriteDef("<planedef src=\"planes.xml\"/>" + sprites));

    // Two separate databases each read twice and make each sprite twice, yet the expected list
    // holds each message once. The once-only record therefore outlives one CSpriteDB.
    for (int reading = 0; reading < 2; ++reading) {
        CSpriteDB db;
        ASSERT_EQ(db.LoadSpriteDef("s.xml", ""), kLoadRead);
        ASSERT_EQ(db.LoadSpriteDef("s.xml", ""), kLoadRead);
        for (int made = 0; made < 2; ++made)
            for (const SCase& c : cases) db.MakeSprite(db.GetSpriteIndex(c.name));
        db.MakeSprite(db.GetSpriteIndex("lost"));
    }
    // The order is also fixed: the unknown-plane warning comes at read time, before the rectangle
    // warnings raised while the images are made.
    EXPECT_EQ(m_log.Failures(), expected);
}

} // namespace
