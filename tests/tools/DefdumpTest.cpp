/*
 * Runs the defdump tool, and the dpack, demoart and clipart tools, as child processes and checks
 * their text output and exit codes: 0 when a tree reads without a problem, 1 when problems are
 * reported, 2 for a root that is not there. Most tests build a small definition tree in a fresh
 * temporary directory, run the tool on its root and search the output for exact lines, many with
 * file:line:column positions. Several also check that a report appears only once although two
 * files read the same definitions. Sound-list faults come from helpers that break a copy of the
 * demo tree, and rows whose fault cannot be made are collected and reported as a skip.
 */
#include "support/BrokenSoundList.h"
#include "support/BuildPaths.h"
#include "support/DemoTreeCopy.h"
#include "support/TempDir.h"
#include "support/Xvfb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>

namespace {

// Runs defdump on the demo data root and expects exit 0 with the config entries, the plane
// definition file and one sprite line, all in defdump's own wording.
TEST(Defdump, ReadsTheDemoDataWithoutAProblem) {
    int code = -1;
    const std::string out = TestSupport::RunCommand(
        {TestSupport::BinaryDir() + "/defdump", TestSupport::SourceDir() + "/data"}, {}, &code,
        60000);
    EXPECT_EQ(code, 0) << out;
    // Each config id must appear as an indented "ID = data1/..." entry; the id is streamed on
    // failure to tell which one is absent.
    for (const char* id : {"LOGO", "TITLE", "TITLE_XTAL", "STAGE_GUI", "ED", "SCENARIO_STAGE",
                           "BGM_ID", "BGM", "SE_ID", "SE"})
        EXPECT_NE(out.find(std::string("  ") + id + " = data1/"), std::string::npos) << id;
    EXPECT_NE(out.find("planedef data1/plane/planes.xml"), std::string::npos) << out;
    EXPECT_NE(out.find("sprite 0 kirune_walk0 plane 3 rect (0, 0)-(32, 32) offset (16, 31)"),
              std::string::npos)
        << out;
}

// Definition files take CR LF out of their text and read a lone LF as a blank, and no blank is
// needed between tokens: the demo tree saved with either line end reads the same.
TEST(Defdump, TheDemoTreeReadsTheSameWithCrLfOrLfLineEnds) {
    // dumps[0] holds the run with LF line ends, dumps[1] the run with CR LF.
    std::string dumps[2];
    for (int crlf = 0; crlf < 2; ++crlf) {
        CTempDir dir;
        // Each pass copies the demo definitions into a fresh directory, so the second pass
        // converts from the demo's own bytes, not from the first pass's output.
        std::filesystem::copy(TestSupport::SourceDir() + "/data/data1", dir.Path("data1"),
                              std::filesystem::copy_options::recursive);
        int converted = 0;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.Path("data1"))) {
            if (entry.path().extension() != ".xml") continue;
            // The name relative to the root: the root's length plus one drops the root and its
            // '/'.
            const std::string name = entry.path().string().substr(dir.Root().size() + 1);
            std::string text = dir.Read(name), lines;
            // CRs are dropped first and one is put back before each LF when crlf is 1, so a CR LF
            // already there stays one CR LF rather than becoming CR CR LF.
            for (char c : text) {
                if (c == '\r') continue;
                if (c == '\n' && crlf) lines += '\r';
                lines += c;
            }
            // Counts the files whose bytes the conversion changed.
            converted += lines != text;
            dir.Write(name, lines);
        }
        EXPECT_GT(converted, 0);
        int code = -1;
        dumps[crlf] = TestSupport::RunCommand({TestSupport::BinaryDir() + "/defdump", dir.Root()},
                                              {}, &code, 60000);
        EXPECT_EQ(code, 0) << dumps[crlf];
        // The two runs use different temporary roots; putting "ROOT" in place of every occurrence
        // lets the dumps be compared byte for byte.
        for (std::size_t at; (at = dumps[crlf].find(dir.Root())) != std::string::npos;)
            dumps[crlf].replace(at, dir.Root().size(), "ROOT");
    }
    // A known sprite line keeps the comparison from passing when both dumps are empty or cut
    // short.
    EXPECT_NE(dumps[0].find("sprite 0 kirune_walk0 plane 3"), std::string::npos) << dumps[0];
    EXPECT_EQ(dumps[0], dumps[1]);
}

TEST(Defdump, PrintsInterfaceDefinitionsAndTheWidgetsTheyBuild) {
    int code = -1;
    std::string out = TestSupport::RunCommand(
        {TestSupport::BinaryDir() + "/defdump", TestSupport::SourceDir() + "/data"}, {}, &code,
        60000);
    EXPECT_EQ(code, 0) << out;
    // Lines expected from the demo logo interface; the last spans three output lines, so the
    // widget tree under the panel is matched in order and with its indentation.
    for (const char* line :
         {"interface data1/gui/logo.xml\n  symbol 0 logo graphic",
          "  panel LOGO type 0 at (400, 300)",
          "    builds CPanel key 0 at (400, 300) alpha 255 scale 256/256 angle 0\n"
          "      CGraphic key 0 at (0, 0)"})
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;

    CTempDir dir;
    // One interface with a menu element, a CTRL panel, a menu whose item places the element at (5,
    // 6), and a second panel named "P"; the repeated name makes defdump answer 1 while the widgets
    // built before it are still printed.
    dir.Write("ui.xml",
              "<interface><menu_element name=\"E\"><widget name=\"a\"><obj/></widget>"
              "<widget name=\"b\"><obj type=\"GRAPHIC\"/></widget><widget name=\"c\"><text>x</text>"
              "</widget></menu_element><panel name=\"P\" type=\"CTRL\"><widget name=\"m\"><obj/>"
              "</widget></panel><menu name=\"M\"><item name=\"i\"><menu_element name=\"E\"/>"
              "<pos x=\"5\" y=\"6\"/></item></menu><panel name=\"P\"></panel></interface>");
    out = TestSupport::RunCommand({TestSupport::BinaryDir() + "/defdump", dir.Root()}, {}, &code,
                                  60000);
    EXPECT_EQ(code, 1) << out;
    // The element's images come from its widgets: "a" with a bare obj, "b" a GRAPHIC and "c" a
    // text; the repeated panel is reported with its position.
    for (const char* line :
         {"    builds CPopupPanel key 0", "      page task key -1", "      page task key 0",
          "    item i <- E at (5, 6)", "    builds CMenu key 0",
          "      CMenuElement key 0 at (5, 6)", "        image 1 CGraphic key 1",
          "        image 2 CText key 2", "ui.xml:1:336: \"P\" is defined already"})
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
}

TEST(Defdump, ReportsErrorsWithTheirPositionAndAnswersOne) {
    CTempDir dir;
    // The config names "A" as a.xml; a.xml's second plane lacks a name, b.xml includes itself, and
    // p.bmp exists so that the first plane's source is there.
    dir.Write("data1/config.xml", "<?xml?>\r\n<config>\r\n<confinfo id=\"A\" src=\"a.xml\"/>\r\n"
                                  "</config>\r\n");
    dir.Write("a.xml", "<?xml?>\r\n<planedef>\r\n  <plane name=\"p\" src=\"p.bmp\"/>\r\n"
                       "  <plane src=\"q.bmp\"/>\r\n</planedef>\r\n");
    dir.Write("b.xml", "<spritedef><include src=\"b.xml\"/></spritedef>");
    dir.Write("p.bmp", "not really a picture, but there");
    // A text of size 0 shows nothing: named where it is written, the file read on.
    dir.Write("c.xml", "<interface>\r\n<text name=\"T\" size=\"0\">x</text>\r\n"
                       "<text name=\"U\">y</text></interface>\r\n");
    int code = -1;
    const std::string out = TestSupport::RunCommand(
        {TestSupport::BinaryDir() + "/defdump", dir.Root()}, {}, &code, 60000);
    EXPECT_EQ(code, 1) << out;
    // In c.xml's second line, "<text name=\"T\" size=\"" fills 21 columns, so column 22 is the
    // size value.
    EXPECT_NE(out.find("c.xml:2:22: a text of size 0 shows nothing"), std::string::npos) << out;
    EXPECT_NE(out.find("  A = a.xml"), std::string::npos) << out;
    EXPECT_NE(out.find("  plane 0 p <- p.bmp"), std::string::npos) << out;
    // The fourth line of a.xml is two blanks and "<plane ", nine columns, so column 10 is where
    // name=" was expected.
    EXPECT_NE(out.find("a.xml:4:10: expected 'name=\"'"), std::string::npos) << out;
    // "<spritedef>" and "<include src=\"" fill 25 columns, so column 26 is the start of the value
    // naming the file already being read.
    EXPECT_NE(out.find("b.xml:1:26: \"b.xml\" is being read already"), std::string::npos) << out;

    // A root that is not there answers 2, apart from the 1 of a tree with problems; this call uses
    // RunCommand's default timeout.
    TestSupport::RunCommand({TestSupport::BinaryDir() + "/defdump", dir.Path("none")}, {}, &code);
    EXPECT_EQ(code, 2);
}

// A definition file saved as UTF-16 (iconv's output, with a byte-order mark or without, either
// byte order) is named in one line, what the game says of it: read by the reader of its
// dialect whether another file includes it or not, the config index as the game reads it; one
// without a root element of a dialect as not read, unless another file includes it: then as
// its reader names it, even when the includer comes later. A whole file is not at its end at
// its first NUL byte.
TEST(Defdump, NamesAFileSavedAsUtf16InOneLine) {
    // The text that must end each line naming a UTF-16 file.
    const std::string hint = " (the file reads as UTF-16: save it as Shift-JIS)";
    const struct {
        const char* to;
        const char* mark; // a U+FEFF before the text, in UTF-8
    } encodings[] = {
        {"UTF-16", ""}, {"UTF-16LE", ""}, {"UTF-16BE", ""}, {"UTF-16BE", "\xEF\xBB\xBF"}};
    // Each saved as UTF-16, with the line that names it; the files ending in "_in.xml" are
    // included by a Shift-JIS file below.
    const struct {
        const char* file;
        const char* text;
        const char* line;
    } files[] = {
        {"data1/config.xml", "<config></config>", "data1/config.xml:1:1: expected '<?xml'"},
        {"plane_in.xml", "<planedef></planedef>", "plane_in.xml:1:1: expected '<?xml'"},
        {"plane.xml", "<planedef></planedef>", "plane.xml:1:1: expected '<?xml'"},
        {"plane_bare_in.xml", "<!-- no planes yet -->", "plane_bare_in.xml:1:1: expected '<?xml'"},
        {"sprite_in.xml", "<spritedef></spritedef>",
         "sprite_in.xml:1:1: expected '<?xml' or '<spritedef>'"},
        {"symbol_in.xml", "<symbol></symbol>", "symbol_in.xml:1:1: expected '<?xml' or '<symbol>'"},
        {"symbol.xml", "<symbol></symbol>", "symbol.xml:1:1: expected '<?xml' or '<symbol>'"},
        {"gui.xml", "<interface></interface>", "gui.xml:1:1: expected '<?xml' or '<interface>'"},
        {"night.xml", "<night></night>", "night.xml: not read"},
    };
    for (const auto& e : encodings) {
        // Each encoding gets its own temporary tree, and the trace names the encoding and whether
        // the byte-order mark was written.
        SCOPED_TRACE(std::string(e.to) + (*e.mark ? " with its mark" : ""));
        CTempDir dir;
        ::mkdir(dir.Path("data1").c_str(), 0755);
        // The includers are written as plain bytes: the a_ files name included files of three
        // dialects, and z_sprites.xml, whose name sorts after plane_bare_in.xml, includes the file
        // that has no root element.
        dir.Write("a_sprites.xml", "<?xml?>\r\n<spritedef><planedef src=\"plane_in.xml\"/>"
                                   "</spritedef>\r\n");
        dir.Write("a_symbols.xml", "<?xml?>\r\n<symbol><spritedef src=\"sprite_in.xml\"/>"
                                   "</symbol>\r\n");
        dir.Write("a_gui.xml", "<?xml?>\r\n<interface><symboldef src=\"symbol_in.xml\"/>"
                               "</interface>\r\n");
        dir.Write("z_sprites.xml", "<?xml?>\r\n<spritedef><planedef src=\"plane_bare_in.xml\"/>"
                                   "</spritedef>\r\n");
        for (const auto& f : files) {
            // The mark, when there is one, goes before the XML declaration; iconv converts
            // source.txt into the target encoding under the file's own name, and a nonzero exit
            // stops this encoding's run.
            dir.Write("source.txt", std::string(e.mark) + "<?xml?>\r\n" + f.text + "\r\n");
            const std::string command = std::string("iconv -f UTF-8 -t ") + e.to + " '" +
                                        dir.Path("source.txt") + "' > '" + dir.Path(f.file) + "'";
            ASSERT_EQ(std::system(command.c_str()), 0) << command;
        }
        int code = -1;
        const std::string out = TestSupport::RunCommand(
            {TestSupport::BinaryDir() + "/defdump", dir.Root()}, {}, &code, 60000);
        EXPECT_EQ(code, 1) << out;
        for (const auto& f : files) {
            const auto first = out.find(f.line);
            ASSERT_NE(first, std::string::npos) << f.line << "\n" << out;
            // The reported line runs from the match to the next newline; it must end in the hint
            // and must not speak of the file's end.
            const std::string line = out.substr(first, out.find('\n', first) - first);
            EXPECT_TRUE(line.ends_with(hint)) << f.line << "\n" << out;
            EXPECT_EQ(line.find("end of the file"), std::string::npos) << line;
            // No other line starts with the file's name.
            std::size_t lines = 0;
            const std::string named = std::string(f.file) + ":";
            // Counts output lines beginning with "file:"; after the last line find answers npos,
            // and npos + 1 wraps to 0, so the break keeps the loop from starting over at the top.
            for (std::size_t at = 0; at < out.size(); at = out.find('\n', at) + 1) {
                lines += out.compare(at, named.size(), named) == 0;
                if (out.find('\n', at) == std::string::npos) break;
            }
            EXPECT_EQ(lines, 1u) << f.file << "\n" << out;
        }
    }
}

// The demo tree with its pictures' folder packed from the folder above it (dpack of the whole
// "data1" into "data1/image.dat"): every picture is named as before, and the archive once,
// with what it holds.
TEST(Defdump, AnArchivePackedFromTheFolderAboveIsNamedOnce) {
    CTempDir dir;
    std::filesystem::copy(TestSupport::SourceDir() + "/data/data1", dir.Path("data1"),
                          std::filesystem::copy_options::recursive);
    int code = -1;
    // dpack packs the whole data1 folder into data1/image.dat inside that same folder; the loose
    // picture folder is then removed so pictures can come only from the archive.
    TestSupport::RunCommand({TestSupport::BinaryDir() + "/dpack", "create",
                             dir.Path("data1/image.dat"), dir.Path("data1")},
                            {}, &code, 60000);
    ASSERT_EQ(code, 0);
    std::filesystem::remove_all(dir.Path("data1/image"));
    const std::string out = TestSupport::RunCommand(
        {TestSupport::BinaryDir() + "/defdump", dir.Root()}, {}, &code, 60000);
    EXPECT_EQ(code, 1) << out;
    // The logo plane is still reported under its old loose path, since that file is gone.
    EXPECT_NE(out.find("plane \"logo\": cannot read its image \"data1/image/logo.png\""),
              std::string::npos)
        << out;
    // The lookup line names the archive by its absolute path in this temporary root and must
    // appear once: the second search starts just past the first match.
    const std::string line = "CFileArchive::Lookup \"" + dir.Root() + "/data1/image.dat\" (";
    const auto first = out.find(line);
    ASSERT_NE(first, std::string::npos) << out;
    EXPECT_EQ(out.find("CFileArchive::Lookup", first + 1), std::string::npos) << out;
    // That one line must also say that the members are named under the archive's own folder.
    EXPECT_NE(out.substr(first, out.find('\n', first) - first)
                  .find("its members are named under its own folder (as \"image\\"),
              std::string::npos)
        << out;
}

TEST(Defdump, ReportsEntriesAndWidgetsNamingSymbolsNothingDefinesBeforeThem) {
    CTempDir dir;
    // An empty config: only symbol references are checked here.
    dir.Write("data1/config.xml", "<?xml?>\r\n<config>\r\n</config>\r\n");
    // "shared" comes from another file, as when two files are read into one library.
    dir.Write("common.xml", "<symbol>\r\n<movieclip name=\"shared\"><layer></layer></movieclip>\r\n"
                            "</symbol>\r\n");
    // In stage.xml "g_back" is defined nowhere, the tween names "below", defined only further down
    // the same file, and "shared" comes from common.xml.
    dir.Write("stage.xml",
              "<symbol>\r\n<movieclip name=\"BACK\"><layer>\r\n"
              "<keyframe><symbol name=\"shared\"/></keyframe>\r\n"
              "<keyframe><symbol name=\"g_back\"/></keyframe>\r\n"
              "<tween><symbol name=\"below\"/><draw/><draw/></tween>\r\n"
              "</layer></movieclip>\r\n"
              "<graphic name=\"below\"><sprite name=\"s\"/></graphic>\r\n</symbol>\r\n");
    dir.Write("ui.xml", "<interface><symboldef src=\"stage.xml\"/>\r\n<panel name=\"P\">"
                        "<widget name=\"w\"><symbol name=\"no_picture\"/><pos x=\"0\" y=\"0\"/>"
                        "</widget></panel></interface>");
    int code = -1;
    const std::string out = TestSupport::RunCommand(
        {TestSupport::BinaryDir() + "/defdump", dir.Root()}, {}, &code, 60000);
    EXPECT_EQ(code, 1) << out;
    // Columns point at the attribute value: "<keyframe>" and "<symbol name=\"" fill 24 columns, so
    // 25; the tween's tags fill 7 + 14, so 22; in ui.xml the panel and widget tags fill 33 and the
    // symbol tag 14, so 48.
    EXPECT_NE(out.find("stage.xml:4:25: names symbol \"g_back\", which no file defines"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("stage.xml:5:22: names symbol \"below\" before its definition"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("ui.xml:2:48: names symbol \"no_picture\", which no file defines"),
              std::string::npos)
        << out;
    // "shared" is defined in another file, so no "names symbol \"shared\"," report may appear.
    EXPECT_EQ(out.find("\"shared\","), std::string::npos) << out;
    // stage.xml is read on its own and through ui.xml's symboldef; find and rfind agreeing means
    // g_back is mentioned exactly once.
    EXPECT_EQ(out.find("g_back"), out.rfind("g_back")) << "an entry read twice is reported once\n"
                                                        << out;

    // Without the unknown and forward references the same tree answers 0, so a reference whose
    // definition is only in common.xml is no problem.
    dir.Write("ui.xml", "<interface><symboldef src=\"stage.xml\"/></interface>");
    dir.Write("stage.xml", "<symbol>\r\n<movieclip name=\"BACK\"><layer>\r\n"
                           "<keyframe><symbol name=\"shared\"/></keyframe>\r\n"
                           "</layer></movieclip>\r\n</symbol>\r\n");
    const std::string clean = TestSupport::RunCommand(
        {TestSupport::BinaryDir() + "/defdump", dir.Root()}, {}, &code, 60000);
    EXPECT_EQ(code, 0) << clean;
}

// A clip's sound command naming an effect or music that the tree's name lists lack is silent
// in the game: named once with its place, though two files read the clip.
TEST(Defdump, ReportsClipSoundsNoNameListNames) {
    CTempDir dir;
    dir.Write("data1/config.xml", "<?xml?>\r\n<config>\r\n"
                                  "<confinfo id=\"SE_ID\" src=\"se_id.txt\"/>\r\n"
                                  "<confinfo id=\"BGM_ID\" src=\"bgm_id.txt\"/>\r\n</config>\r\n");
    // One name per CR LF line; "STEP  " keeps its two trailing blanks as part of the name.
    dir.Write("se_id.txt", "OK\r\nROLL\r\nSTEP  \r\n");
    dir.Write("bgm_id.txt", "BOSS\r\n");
    // ROLL and BOSS match the lists exactly; ROL, rol, BOS, STEP and roll do not, the last two
    // drawing the hints about trailing blanks and case.
    dir.Write("clips.xml", "<symbol>\r\n<movieclip name=\"roll\"><layer>\r\n"
                           "<keyframe><se id=\"ROLL\"/></keyframe>\r\n"
                           "<keyframe><se id=\"ROL\"/></keyframe>\r\n"
                           "<keyframe><sewait id=\"rol\"/></keyframe>\r\n"
                           "<keyframe><bgm ctrl=\"PLAY\" id=\"BOS\"/></keyframe>\r\n"
                           "<keyframe><bgm ctrl=\"PLAY\" id=\"BOSS\"/></keyframe>\r\n"
                           "<keyframe><se id=\"STEP\"/></keyframe>\r\n"
                           "<keyframe><se id=\"roll\"/></keyframe>\r\n"
                           "</layer></movieclip>\r\n</symbol>\r\n");
    // stage.xml includes clips.xml, so the clip is read twice, once on its own.
    dir.Write("stage.xml", "<symbol><include src=\"clips.xml\"/></symbol>");
    int code = -1;
    const std::string out = TestSupport::RunCommand(
        {TestSupport::BinaryDir() + "/defdump", dir.Root()}, {}, &code, 60000);
    EXPECT_EQ(code, 1) << out;
    // Columns point at the id value: "<keyframe><se id=\"" fills 18 columns, so 19; the sewait
    // tags fill 22, so 23; the keyframe tag and "<bgm ctrl=\"PLAY\" id=\"" fill 31, so 32.
    for (const char* line :
         {"clips.xml:4:19: clip \"roll\" names the effect \"ROL\", which no effect list names: "
          "it makes no sound\n",
          "clips.xml:5:23: clip \"roll\" names the effect \"rol\", which no effect list names: "
          "its layer waits for nothing\n",
          "clips.xml:6:32: clip \"roll\" names the music \"BOS\", which no music list names: "
          "it plays nothing\n",
          "clips.xml:8:19: clip \"roll\" names the effect \"STEP\", which no effect list names: "
          "it makes no sound; the list has \"STEP  \" (blanks at the end of a name are part of "
          "it)\n",
          "clips.xml:9:19: clip \"roll\" names the effect \"roll\", which no effect list names: "
          "it makes no sound; the list has \"ROLL\" (names are case-sensitive)\n"}) {
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
        // find and rfind agreeing means the line appears once despite the two reads.
        EXPECT_EQ(out.find(line), out.rfind(line)) << line << "\n" << out;
    }
    // The names the lists do hold draw no report.
    EXPECT_EQ(out.find("\"ROLL\","), std::string::npos) << out;
    EXPECT_EQ(out.find("\"BOSS\","), std::string::npos) << out;
}

// A sound list the config index names that cannot be read is named as the game names it,
// once, and defdump answers 1 as for any file it cannot read; one packed in its folder's
// archive reads. A list saved as UTF-16 is one that cannot be read, with the hint.
TEST(Defdump, NamesASoundListThatCannotBeReadOnce) {
    using TestSupport::EListFault;
    std::string skipped; // rows whose fault cannot be made here: the test then says it skipped
    // Every fault is tried on each sound list, each row in a fresh copy of the demo tree.
    for (const EListFault fault :
         {EListFault::kMissing, EListFault::kWrongName, EListFault::kFolder,
          EListFault::kUnreadable, EListFault::kWrongCaseFolder, EListFault::kWrongCaseUnreadable,
          EListFault::kUtf16, EListFault::kUtf16Le, EListFault::kUtf16Be,
          EListFault::kUtf16BeMarked, EListFault::kJapaneseUtf16Le, EListFault::kJapaneseUtf16Be,
          EListFault::kJapaneseUtf16LeLf}) {
        for (const TestSupport::SSoundList& list : TestSupport::kSoundLists) {
            SCOPED_TRACE(std::string(list.id) + ", " + TestSupport::ListFaultName(fault));
            CTempDir dir;
            ASSERT_TRUE(TestSupport::CopyDemoTree(dir.Root()));
            std::string why;
            // BreakSoundList answers the name the broken list goes by, or an empty name with why
            // set when the fault cannot be made here; such a row is recorded rather than failed.
            const std::string named = TestSupport::BreakSoundList(dir.Root(), list, fault, why);
            if (named.empty()) {
                ASSERT_FALSE(why.empty());
                skipped += std::string("\n") + list.id + ", " + TestSupport::ListFaultName(fault) +
                           ": " + why;
                continue;
            }
            int code = -1;
            const std::string out = TestSupport::RunCommand(
                {TestSupport::BinaryDir() + "/defdump", dir.Root()}, {}, &code, 60000);
            EXPECT_EQ(code, 1) << out;
            // UnreadableListLine builds the expected report for this list, name and fault; it must
            // appear exactly once.
            const std::string line = TestSupport::UnreadableListLine(list, named, fault) + "\n";
            EXPECT_NE(out.find(line), std::string::npos) << line << out;
            EXPECT_EQ(out.find(line), out.rfind(line)) << line << out;
        }
    }
    for (const TestSupport::SSoundList& list : TestSupport::kSoundLists) {
        SCOPED_TRACE(std::string(list.id) + " packed");
        CTempDir dir;
        ASSERT_TRUE(TestSupport::CopyDemoTree(dir.Root()));
        int code = -1;
        // The sound folder is packed into data1/sound.dat and the loose list removed; exit 0 shows
        // the list is still found, in the archive.
        TestSupport::RunCommand({TestSupport::BinaryDir() + "/dpack", "create",
                                 dir.Path("data1/sound.dat"), dir.Path("data1/sound")},
                                {}, &code, 60000);
        ASSERT_EQ(code, 0);
        std::filesystem::remove(dir.Path(list.file));
        const std::string out = TestSupport::RunCommand(
            {TestSupport::BinaryDir() + "/defdump", dir.Root()}, {}, &code, 60000);
        EXPECT_EQ(code, 0) << out;
    }
    // The skip comes after every row has run, so the rows that could be made are still checked.
    if (!skipped.empty()) GTEST_SKIP() << "rows skipped:" << skipped;
}

// The config listing marks a file it names that is not there "(missing)", and one that is
// there but cannot be read with why, in the words the game's lines use: a list saved as UTF-16
// (each of the four) with the hint.
TEST(Defdump, TheConfigListingSaysWhyAListCannotBeRead) {
    using TestSupport::EListFault;
    // Each row pairs a fault with one sound list: the faults other than UTF-16 on one list only,
    // each UTF-16 fault on every list.
    std::vector<std::pair<EListFault, const TestSupport::SSoundList*>> rows;
    for (const EListFault fault :
         {EListFault::kMissing, EListFault::kFolder, EListFault::kUnreadable,
          EListFault::kWrongCaseFolder, EListFault::kWrongCaseUnreadable})
        rows.emplace_back(fault, &TestSupport::kSoundLists[2]); // "SE"
    for (const EListFault fault : TestSupport::kUtf16Faults)
        for (const TestSupport::SSoundList& list : TestSupport::kSoundLists)
            rows.emplace_back(fault, &list);
    std::string skipped; // rows whose fault cannot be made here: the test then says it skipped
    for (const auto& [fault, soundList] : rows) {
        const TestSupport::SSoundList& list = *soundList;
        SCOPED_TRACE(std::string(list.id) + ", " + TestSupport::ListFaultName(fault));
        CTempDir dir;
        ASSERT_TRUE(TestSupport::CopyDemoTree(dir.Root()));
        std::string why;
        const std::string named = TestSupport::BreakSoundList(dir.Root(), list, fault, why);
        if (named.empty()) {
            ASSERT_FALSE(why.empty());
            skipped +=
                std::string("\n") + list.id + ", " + TestSupport::ListFaultName(fault) + ": " + why;
            continue;
        }
        int code = -1;
        const std::string out = TestSupport::RunCommand(
            {TestSupport::BinaryDir() + "/defdump", dir.Root()}, {}, &code, 60000);
        // A missing file is marked "missing", any other fault with the words ListFaultReason
        // gives; for a list with id X the line reads "  X = NAME (missing)".
        const std::string mark =
            fault == EListFault::kMissing ? "missing" : TestSupport::ListFaultReason(fault);
        const std::string line = "  " + std::string(list.id) + " = " + named + " (" + mark + ")\n";
        EXPECT_NE(out.find(line), std::string::npos) << line << out;
    }
    if (!skipped.empty()) GTEST_SKIP() << "rows skipped:" << skipped;
}

// Sprites naming a plane no definition has, graphics naming a sprite no definition has and
// sprite rectangles reaching outside their pictures (here written by ImageMagick) are named
// with their place, once each though two files read them.
TEST(Defdump, ReportsPlanesSpritesAndRectanglesNoDefinitionOrPictureHolds) {
    CTempDir dir;
    dir.Write("data1/config.xml", "<?xml?>\r\n<config>\r\n</config>\r\n");
    // ImageMagick writes a 6 x 4 red picture as BMP3; the command must exit 0 for the test to go
    // on.
    ASSERT_EQ(
        std::system(("convert -size 6x4 xc:red 'BMP3:" + dir.Path("sheet.bmp") + "'").c_str()), 0);
    dir.Write("planes.xml",
              "<?xml?><planedef><plane name=\"sheet\" src=\"sheet.bmp\"/></planedef>");
    // "ok" covers the picture exactly, right 6 and bottom 4 on a 6 x 4 picture; "big" reaches
    // right 8; "lost" names a plane no definition has.
    dir.Write("sprites.xml",
              "<spritedef><planedef src=\"planes.xml\"/>\r\n"
              "<sprite name=\"ok\"><plane name=\"sheet\"/>"
              "<rect left=\"0\" top=\"0\" right=\"6\" bottom=\"4\"/></sprite>\r\n"
              "<sprite name=\"big\"><plane name=\"sheet\"/>"
              "<rect left=\"0\" top=\"0\" right=\"8\" bottom=\"4\"/></sprite>\r\n"
              "<sprite name=\"lost\"><plane name=\"nope\"/>"
              "<rect left=\"0\" top=\"0\" right=\"1\" bottom=\"1\"/></sprite>\r\n</spritedef>");
    // symbols.xml includes sprites.xml, so the sprites are read twice; "h" names a sprite no file
    // defines.
    dir.Write("symbols.xml", "<symbol><spritedef src=\"sprites.xml\"/>\r\n"
                             "<graphic name=\"g\"><sprite name=\"ok\"/></graphic>\r\n"
                             "<graphic name=\"h\"><sprite name=\"gone\"/></graphic>\r\n</symbol>");
    int code = -1;
    const std::string out = TestSupport::RunCommand(
        {TestSupport::BinaryDir() + "/defdump", dir.Root()}, {}, &code, 60000);
    EXPECT_EQ(code, 1) << out;
    // For "big", column 41 is the start of the rect element: "<sprite name=\"big\">" fills 19
    // columns and the plane element 21 more; the other two point at the name value.
    for (const char* line :
         {"sprites.xml:3:41: sprite \"big\": its rectangle (0, 0)-(8, 4) reaches outside "
          "\"sheet.bmp\", a picture of 6 x 4\n",
          "sprites.xml:4:34: sprite \"lost\" names the plane \"nope\", which no plane "
          "definition read before it has: it draws nothing\n",
          "symbols.xml:3:33: graphic \"h\" names the sprite \"gone\", which no sprite "
          "definition read before it has: nothing is drawn for it\n"}) {
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
        EXPECT_EQ(out.find(line), out.rfind(line)) << line << "\n" << out;
    }
    // A sprite whose rectangle fits, like "ok" at (0, 0)-(6, 4), gets no report.
    EXPECT_EQ(out.find("\"ok\":"), std::string::npos) << out;
}

// Runs demoart into a fresh root and checks that each picture it writes equals, byte for byte, the
// one kept under data/data1/image.
TEST(Demoart, TheDemoPicturesAreTheOnesTheToolDraws) {
    CTempDir dir;
    int code = -1;
    TestSupport::RunCommand({TestSupport::BinaryDir() + "/demoart", dir.Root()}, {}, &code, 60000);
    ASSERT_EQ(code, 0);
    for (const char* name : {"logo.png", "kirune.bmp", "bg.jpg", "gauge.dga", "enemies.bmp",
                             "enemies_left.bmp", "kirune_left.bmp", "land.bmp", "stagegui.bmp",
                             "curtain.bmp", "title.png", "stage1_back.jpg", "stage2_back.jpg"}) {
        const std::string drawn = dir.Read(std::string("data1/image/") + name);
        // The size check keeps two empty files from passing the comparison.
        EXPECT_GT(drawn.size(), 24u) << name;
        EXPECT_EQ(
            TestSupport::ReadFileText((TestSupport::SourceDir() + "/data/data1/image/") + name),
            drawn)
            << name;
    }
}

} // namespace

namespace {

// The demo symbol file is listed, and the walk clip's line shows its frames.
TEST(Defdump, ReadsTheDemoSymbolFile) {
    int code = -1;
    const std::string out = TestSupport::RunCommand(
        {TestSupport::BinaryDir() + "/defdump", TestSupport::SourceDir() + "/data"}, {}, &code,
        60000);
    EXPECT_EQ(code, 0) << out;
    EXPECT_NE(out.find("symbol data1/symbol/kirune.xml"), std::string::npos) << out;
    EXPECT_NE(out.find("symbol 8 kirune_walk movieclip NORMAL [ 0x8 1x8 2x8 3x8 ]"),
              std::string::npos)
        << out;
}

// A clip naming a symbol no file defines shows nothing; defdump prints its number as -1.
TEST(Defdump, EveryDemoClipShowsSymbolsItsFilesDefine) {
    int code = -1;
    const std::string out = TestSupport::RunCommand(
        {TestSupport::BinaryDir() + "/defdump", TestSupport::SourceDir() + "/data"}, {}, &code,
        60000);
    ASSERT_EQ(code, 0) << out;
    EXPECT_NE(out.find("STAGE1_BACK movieclip"), std::string::npos) << out;
    EXPECT_NE(out.find("STAGE2_BACK movieclip"), std::string::npos) << out;
    // Walks the output line by line; min handles a last line without a newline, where find answers
    // npos.
    std::size_t line = 0;
    while (line < out.size()) {
        const std::size_t end = std::min(out.find('\n', line), out.size());
        const std::string text = out.substr(line, end - line);
        if (text.find(" movieclip ") != std::string::npos) {
            // A symbol no file defines is printed as -1, so " -1x" in a clip line means a frame
            // that shows nothing.
            EXPECT_EQ(text.find(" -1x"), std::string::npos) << text;
        }
        line = end + 1;
    }
}

// Runs clipart into a fresh root and compares its attack picture with the one kept in the source
// tree.
TEST(Clipart, TheAttackPictureIsTheOneTheToolDraws) {
    CTempDir dir;
    int code = -1;
    TestSupport::RunCommand({TestSupport::BinaryDir() + "/clipart", dir.Root()}, {}, &code, 60000);
    ASSERT_EQ(code, 0);
    const std::string drawn = dir.Read("data1/image/kirune_attack.bmp");
    // More than 54 bytes means the file holds more than the two BMP headers.
    EXPECT_GT(drawn.size(), 54u);
    EXPECT_EQ(
        TestSupport::ReadFileText(TestSupport::SourceDir() + "/data/data1/image/kirune_attack.bmp"),
        drawn);
}

} // namespace
