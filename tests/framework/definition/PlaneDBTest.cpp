/*
 * Checks CPlaneDB by writing planedef XML into the fixture's file store with Put, reading it with
 * LoadPlaneDef, Load or the base cache's LoadListFile, and inspecting the results. The results
 * checked are the name-to-index table, the file behind each index (via FileOf) and the messages
 * the fixture collects. The helpers PlaneDef, Plane and Include build the text, so each test
 * spells its files as nested calls. The tests cover dense indexing, re-registration, prefixes
 * carried through includes, the reload flag, include cycles and depth, refused paths, and pictures
 * read only on first use with null-plane fallbacks.
 */
#include "framework/definition/PlaneDB.h"

#include "engine/graphics/NullPlane.h"
#include "framework/definition/DefinitionParser.h"

#include "DefinitionFixture.h"
#include "platform/DebugOutput.h"

using namespace Brim::Movie;
using Tamberlo::CPlane;

namespace {

// PlaneDef prepends this declaration unless decl is false. The second syntax case leaves it out
// and expects kLoadSyntaxError, so a planedef file here needs it.
const std::string kDecl = "<?xml version=\"1.0\"?>\r\n";

std::string PlaneDef(const std::string& body, bool decl = true) {
    return (decl ? kDecl : "") + "<planedef>\r\n" + body + "</planedef>\r\n";
}
// Name is written before src. The fourth syntax case swaps that order and gets a syntax error, so
// the helper's order is the accepted one.
std::string Plane(const std::string& name, const std::string& src) {
    return "<plane name=\"" + name + "\" src=\"" + src + "\"/>\r\n";
}
// The pre attribute is written only when non-empty. Include("x") therefore has no prefix of its
// own and keeps the prefix of the file that includes it.
std::string Include(const std::string& src, const std::string& pre = "") {
    return "<include src=\"" + src + "\"" + (pre.empty() ? "" : " pre=\"" + pre + "\"") + "/>\r\n";
}

std::string FileOf(CPlaneDB& db, int index) {
    Tamberlo::ResourceEntryPtr entry;
    return db.FindEntry(index, entry) == 0 ? entry->fileName : "<none>";
}

using PlaneDBTest = DefinitionFixture;

// "Bg" takes 0, "chara" 1 and "fx" 2, because the third element reuses Bg's slot instead of taking
// 2. Its file still replaces the first: FileOf(0) ends in bg2.bmp.
TEST_F(PlaneDBTest, PlanesTakeDenseIndexesAndKeepTheirFirstIndexWhenRegisteredAgain) {
    Put("p.xml", PlaneDef(Plane("Bg", "img/bg.bmp") + Plane("chara", "img\\c1.bmp") +
                          Plane("Bg", "img/bg2.bmp") + Plane("fx", "fx.png")));
    CPlaneDB db;
    db.SetDirectory("data1/");
    EXPECT_EQ(db.LoadPlaneDef("p.xml", "", false), kLoadRead);
    EXPECT_EQ(db.GetPlaneIndex("Bg"), 0);
    EXPECT_EQ(db.GetPlaneIndex("chara"), 1);
    EXPECT_EQ(db.GetPlaneIndex("fx"), 2);
    // Lookups are case-sensitive: "bg" is not "Bg".
    EXPECT_EQ(db.GetPlaneIndex("bg"), -1);
    EXPECT_EQ(FileOf(db, 0), "data1/img/bg2.bmp") << "the second registration's file";
    // The C++ literal "img\\c1.bmp" is the text img\c1.bmp. It comes back with a forward slash,
    // after the "data1/" set by SetDirectory.
    EXPECT_EQ(FileOf(db, 1), "data1/img/c1.bmp");
    // Reading a definition only records names and files. No picture is opened until Get asks for
    // one.
    EXPECT_EQ(db.GetLoadedCount(), 0) << "no image is read";
    EXPECT_EQ(AllMessages(), "");
}

// Each case has a single syntax error at a different point; whatever was registered before the
// error stays. In the third case an include placed after a plane is the error, and i.xml is not
// read, so only "a" counts.
TEST_F(PlaneDBTest, SyntaxErrorsKeepWhatWasRegisteredBeforeThemAndAreReported) {
    struct Case {
        std::string text;
        std::vector<std::string> registered;
    } cases[] = {
        {"", {}}, // an empty file is read, and its text breaks the grammar at once
        {PlaneDef(Plane("a", "a.bmp"), false), {}},
        {PlaneDef(Plane("a", "a.bmp") + Include("i.xml") + Plane("b", "b.bmp")), {"a"}},
        {PlaneDef(Plane("a", "a.bmp") + "<plane src=\"b.bmp\" name=\"b\"/>" + Plane("c", "c")),
         {"a"}},
        {PlaneDef(Plane("a", "a.bmp") + "<plane name=\"b\" src=\"b.bmp\" pre=\"x\"/>"), {"a"}},
        {PlaneDef("<include src=\"i.xml\" pre=\"p\" src=\"j.xml\"/>" + Plane("a", "a")), {}},
        {kDecl + "<planedef>" + Plane("a", "a.bmp") + "<plane name=\"b\" src=\"b", {"a"}},
    };
    // i.xml is valid, so an "inc" registration would show up if any case followed the include;
    // none does.
    Put("i.xml", PlaneDef(Plane("inc", "i.bmp")));
    for (const auto& c : cases) {
        Put("p.xml", c.text);
        // A fresh capture per case lets each case's single message be counted apart from the
        // others.
        TestSupport::CLogCapture log;
        CPlaneDB db;
        EXPECT_EQ(db.LoadPlaneDef("p.xml", "", false), kLoadSyntaxError) << c.text;
        EXPECT_EQ(db.GetPlaneNames().GetCount(), static_cast<int>(c.registered.size())) << c.text;
        for (const auto& name : c.registered) EXPECT_GE(db.GetPlaneIndex(name), 0) << name;
        ASSERT_EQ(log.Messages().size(), 1u) << c.text;
        // That single message starts with the file name: rfind at position 0 tests for a prefix.
        EXPECT_EQ(log.Messages()[0].rfind("p.xml:", 0), 0u) << log.Messages()[0];
        // The read counts as done: an unforced load does nothing.
        EXPECT_EQ(db.LoadPlaneDef("i.xml", "", false), kLoadRead);
        // "inc" is still absent, confirming that neither the failed read nor this unforced call
        // read i.xml.
        EXPECT_EQ(db.GetPlaneIndex("inc"), -1);
    }
}

// Prefixes join outer to inner. a.xml is loaded with "a" and includes b.xml with "b", which
// includes c.xml with "c", so x becomes "abcx". Includes are read in place, so indexes follow
// reading order: abcx 0, aby 1, ap 2, atop 3.
TEST_F(PlaneDBTest, IncludesAreReadInPlaceAndAccumulatePrefixes) {
    Put("a.xml", PlaneDef(Include("b.xml", "b") + Include("plain.xml") + Plane("top", "t.bmp")));
    Put("b.xml", PlaneDef(Include("c.xml", "c") + Plane("y", "y.bmp")));
    Put("c.xml", PlaneDef(Plane("x", "x.bmp")));
    Put("plain.xml", PlaneDef(Plane("p", "p.bmp")));
    CPlaneDB db;
    EXPECT_EQ(db.LoadPlaneDef("a.xml", "a", true), kLoadRead);
    EXPECT_EQ(db.GetPlaneIndex("abcx"), 0);
    EXPECT_EQ(db.GetPlaneIndex("aby"), 1);
    EXPECT_EQ(db.GetPlaneIndex("ap"), 2) << "an include without pre keeps the prefix";
    EXPECT_EQ(db.GetPlaneIndex("atop"), 3);
    EXPECT_EQ(AllMessages(), "");
}

TEST_F(PlaneDBTest, TheReloadFlagSkipsUnforcedLoadsUntilClear) {
    Put("p.xml", PlaneDef(Plane("a", "a.bmp") + Plane("b", "b.bmp")));
    Put("q.xml", PlaneDef(Plane("b", "b2.bmp") + Plane("c", "c.bmp")));
    CPlaneDB db;
    // A file that cannot be opened returns kLoadUnreadable without marking the load done, so the
    // unforced Load of p.xml below still reads.
    EXPECT_EQ(db.LoadPlaneDef("missing.xml", "", false), kLoadUnreadable);
    EXPECT_EQ(db.Load("p.xml", false), kLoadRead) << "a failed open leaves the flag set";
    EXPECT_EQ(db.Load("q.xml", false), kLoadRead);
    EXPECT_EQ(db.GetPlaneIndex("c"), -1) << "an unforced load after a read does nothing";
    // Forcing reads q.xml despite the flag. "b" keeps index 1 but now points at b2.bmp with no
    // directory prefix, and "c" takes the next index, 2.
    EXPECT_EQ(db.Load("q.xml", true), kLoadRead);
    EXPECT_EQ(db.GetPlaneIndex("b"), 1);
    EXPECT_EQ(db.GetPlaneIndex("c"), 2);
    EXPECT_EQ(FileOf(db, 1), "b2.bmp");

    // Clear empties names and entries and also resets the flag: the unforced LoadListFile after it
    // reads.
    db.Clear();
    EXPECT_EQ(db.GetPlaneIndex("a"), -1);
    EXPECT_EQ(FileOf(db, 0), "<none>");
    // The cache's own load operation reads planedef files too.
    Tamberlo::CResourceCache& cache = db;
    EXPECT_EQ(cache.LoadListFile("q.xml", false), kLoadRead);
    EXPECT_EQ(db.GetPlaneIndex("b"), 0) << "indexes start again at 0";
    // ReleaseAll drops the names as well and resets the flag too, since the unforced Load of p.xml
    // then reads again from index 0.
    cache.ReleaseAll();
    EXPECT_EQ(db.GetPlaneIndex("b"), -1);
    EXPECT_EQ(db.Load("p.xml", false), kLoadRead);
    EXPECT_EQ(db.GetPlaneIndex("a"), 0);
}

TEST_F(PlaneDBTest, IncludeCyclesAndMissingIncludesAreReportedAndReadingGoesOn) {
    // self.xml includes itself. The cycle is reported and skipped, and its own plane still
    // registers at 0.
    Put("self.xml", PlaneDef(Include("self.xml") + Plane("s", "s.bmp")));
    Put("a.xml", PlaneDef(Include("b.xml", "b") + Plane("a", "a.bmp")));
    // b.xml names a.xml as "A.XML". That is caught as a cycle, so the file comparison ignores
    // case. gone.xml does not exist and yields two messages.
    Put("b.xml", PlaneDef(Include("A.XML") + Include("gone.xml") + Plane("b", "b.bmp")));
    CPlaneDB db;
    EXPECT_EQ(db.LoadPlaneDef("self.xml", "", true), kLoadRead);
    EXPECT_EQ(db.GetPlaneIndex("s"), 0);
    EXPECT_EQ(db.LoadPlaneDef("a.xml", "", true), kLoadRead);
    // b.xml's plane "b" is read under b.xml's prefix "b", giving "bb" at 1. a.xml's own plane
    // follows at 2.
    EXPECT_EQ(db.GetPlaneIndex("bb"), 1);
    EXPECT_EQ(db.GetPlaneIndex("a"), 2);
    const auto messages = Messages();
    ASSERT_EQ(messages.size(), 4u) << AllMessages();
    EXPECT_EQ(messages[0], "self.xml:3:15: \"self.xml\" is being read already (an include cycle)");
    EXPECT_EQ(messages[1], "b.xml:3:15: \"A.XML\" is being read already (an include cycle)");
    // The file itself is named with the reason, then the include where it stands.
    EXPECT_EQ(ConvertCp932ToUtf8(messages[2]),
              "\"" + Tamberlo::CFile::MakeFullName("gone.xml") + "\" could not be used: not found");
    EXPECT_EQ(messages[3], "b.xml:4:15: cannot read \"gone.xml\"");
}

TEST_F(PlaneDBTest, IncludesNestOnlySoDeep) {
    // The chain n0 to n(kMaxDepth+3) links each file's include to the next ahead of its plane.
    // Only kMaxDepth files are read, and the refused include gives one "nested deeper than"
    // message.
    const int files = CIncludeStack::kMaxDepth + 4;
    for (int i = 0; i < files; ++i)
        Put("n" + std::to_string(i) + ".xml",
            PlaneDef(Include("n" + std::to_string(i + 1) + ".xml") +
                     Plane("p" + std::to_string(i), "x.bmp")));
    CPlaneDB db;
    EXPECT_EQ(db.LoadPlaneDef("n0.xml", "", true), kLoadRead);
    EXPECT_EQ(db.GetPlaneNames().GetCount(), CIncludeStack::kMaxDepth);
    // The innermost file read registers first, so the outermost plane, p0, gets the last index,
    // kMaxDepth - 1.
    EXPECT_EQ(db.GetPlaneIndex("p0"), CIncludeStack::kMaxDepth - 1) << "innermost first";
    const auto messages = Messages();
    ASSERT_EQ(messages.size(), 1u) << AllMessages();
    EXPECT_NE(messages[0].find("nested deeper than"), std::string::npos);
}

TEST_F(PlaneDBTest, NamesOutsideTheDataTreeAreRefused) {
    // The two includes and the src values of planes a and b are each refused with one message,
    // four in all. Refused planes take no index, so c gets 0.
    Put("p.xml",
        PlaneDef(Include("../outside.xml") + Include("/tmp/x.xml") + Plane("a", "!4000,100") +
                 Plane("b", "..\\..\\b.bmp") + Plane("c", "img/c.bmp")));
    CPlaneDB db;
    EXPECT_EQ(db.LoadPlaneDef("p.xml", "", true), kLoadRead);
    EXPECT_EQ(db.GetPlaneIndex("a"), -1);
    EXPECT_EQ(db.GetPlaneIndex("b"), -1);
    EXPECT_EQ(db.GetPlaneIndex("c"), 0);
    EXPECT_EQ(Messages().size(), 4u) << AllMessages();
}

// Planes are read from their image files when first asked for, keyed green; a file that
// cannot be read gives the null plane.
TEST_F(PlaneDBTest, ImagesLoadOnFirstUseAndARegistrationAgainReadsTheNewFile) {
    CTestScreen screen;
    // PutPicture writes a 3 x 2 picture. With the "img/" directory set, the definition's
    // "small.bmp" resolves to it.
    PutPicture("img/small.bmp", 3, 2);
    PutPicture("img/big.bmp", 5, 4);
    Put("p.xml", PlaneDef(Plane("bg", "small.bmp") + Plane("none", "missing.bmp")));
    Put("q.xml", PlaneDef(Plane("bg", "big.bmp")));
    CPlaneDB db;
    db.SetDirectory("img/");
    ASSERT_EQ(db.LoadPlaneDef("p.xml", "", true), kLoadRead);
    CPlane bg = db.Get(db.GetPlaneIndex("bg"));
    LONG w = 0, h = 0;
    ASSERT_EQ(bg->GetSize(w, h), 0);
    EXPECT_EQ(w, 3);
    EXPECT_EQ(bg->GetColorKey(), 0x00FF00u);
    // A file that cannot be read and an index of -1 both give a CNullPlane rather than a null
    // pointer.
    EXPECT_NE(dynamic_cast<Tamberlo::CNullPlane*>(db.Get(db.GetPlaneIndex("none")).Get()), nullptr);
    EXPECT_NE(dynamic_cast<Tamberlo::CNullPlane*>(db.Get(-1).Get()), nullptr);

    // Registering "bg" again with big.bmp keeps its index. The next Get reads the 5-wide file,
    // while the plane taken earlier still reports 3.
    ASSERT_EQ(db.LoadPlaneDef("q.xml", "", true), kLoadRead);
    CPlane again = db.Get(db.GetPlaneIndex("bg"));
    ASSERT_EQ(again->GetSize(w, h), 0);
    EXPECT_EQ(w, 5) << "the new file is read";
    ASSERT_EQ(bg->GetSize(w, h), 0);
    EXPECT_EQ(w, 3) << "a plane handed out before stays alive";
}

} // namespace
