/*
 * Tests the config index reader, which loads an XML list of id-to-path entries and then answers
 * path lookups by id. Each test builds index text with the small helpers below and writes it into
 * the fixture's temporary data tree. It then loads the file and checks the stored paths and the
 * logged messages. The cases cover duplicate ids, reads cut short by syntax errors, a byte-order
 * mark, several indexes loaded in turn, refused paths and the game-wide table functions.
 */
#include "framework/definition/ConfigTable.h"

#include "framework/definition/DefinitionParser.h"

#include "DefinitionFixture.h"
#include "platform/DebugOutput.h"

using namespace Brim::Movie;

namespace {

// Every index must open with this declaration; its size is also used to cut it off and make an
// index without one.
const std::string kDecl = "<?xml version=\"1.0\"?>\r\n";

std::string Entry(const std::string& id, const std::string& src) {
    return "<confinfo id=\"" + id + "\" src=\"" + src + "\"/>\r\n";
}

std::string Index(const std::string& entries) {
    return kDecl + "<config>\r\n" + entries + "</config>\r\n";
}

using ConfigTableTest = DefinitionFixture;

TEST_F(ConfigTableTest, IdsGiveThePathsOfTheirEntriesExactlyAsWritten) {
    // The blanks around TWO's path are trimmed and its backslash becomes '/'; text after </config>
    // is never read, so it raises no message.
    Put("data1/config.xml", Index(Entry("ONE", "a/one.xml") + Entry("TWO", " data1\\two.xml ") +
                                  Entry("THREE", "three.xtal") + Entry("ONE", "other.xml")) +
                                "trailing text is not read <");
    CConfigTable table;
    EXPECT_EQ(table.Load("data1/config.xml"), kLoadRead);
    EXPECT_EQ(table.GetConfigSrc("TWO"), "data1/two.xml");
    EXPECT_EQ(table.GetConfigSrc("ONE"), "a/one.xml") << "the first entry of an id wins";
    EXPECT_EQ(table.GetConfigSrc("THREE"), "three.xtal");
    EXPECT_EQ(table.GetConfigSrc("one"), "") << "ids are case-sensitive";
    EXPECT_EQ(table.GetConfigSrc("FOUR"), "");
    using Pair = std::pair<std::string, std::string>;
    // The entries come back ordered by id (ONE, THREE, TWO), not in file order, and the second ONE
    // is absent.
    EXPECT_EQ(table.GetEntries(),
              (std::vector<Pair>{
                  {"ONE", "a/one.xml"}, {"THREE", "three.xtal"}, {"TWO", "data1/two.xml"}}));
    EXPECT_EQ(AllMessages(), "");
}

TEST_F(ConfigTableTest, AReadThatStopsEarlyKeepsWhatWasStoredBeforeTheBreak) {
    // Every case is a syntax error that logs one message, yet any entry completed before the error
    // stays stored.
    struct Case {
        std::string text;
        std::string a, b; // paths of A and B afterwards
    } cases[] = {
        {Index(Entry("A", "a")).substr(kDecl.size()), "", ""}, // no declaration
        {kDecl + "<config >" + Entry("A", "a"), "", ""},
        {kDecl + "<config>" + Entry("A", "a") + "<confinfo id=\"B\"/>" + Entry("C", "c"), "a", ""},
        {kDecl + "<config><confinfo id=\"A\" src=\"a\"><confinfo id=\"B\" src=\"b\"/>", "a", ""},
        {kDecl + "<config><confinfo src=\"a\" id=\"A\"/>", "", ""},
    };
    for (const auto& c : cases) {
        Put("c.xml", c.text);
        // A capture made for each case makes the count of one message hold for that case alone.
        TestSupport::CLogCapture log;
        CConfigTable table;
        EXPECT_EQ(table.Load("c.xml"), kLoadSyntaxError) << c.text;
        EXPECT_EQ(table.GetConfigSrc("A"), c.a) << c.text;
        EXPECT_EQ(table.GetConfigSrc("B"), c.b) << c.text;
        EXPECT_EQ(log.Messages().size(), 1u) << c.text;
    }
}

// An index saved with a UTF-8 byte-order mark (as Windows editors write it) reads as without
// one, and places in it are counted from after the mark.
TEST_F(ConfigTableTest, AByteOrderMarkAtTheStartIsPassedOver) {
    const std::string bom = "\xEF\xBB\xBF";
    Put("data1/config.xml", bom + Index(Entry("ONE", "a/one.xml")));
    CConfigTable table;
    EXPECT_EQ(table.Load("data1/config.xml"), kLoadRead);
    EXPECT_EQ(table.GetConfigSrc("ONE"), "a/one.xml");
    EXPECT_EQ(AllMessages(), "");
    Put("c.xml", bom + "<config>\r\n");
    EXPECT_EQ(table.Load("c.xml"), kLoadSyntaxError);
    ASSERT_EQ(Messages().size(), 1u);
    // The error is placed at column 1 because the mark is not counted.
    EXPECT_NE(Messages()[0].find("c.xml:1:1: expected '<?xml'"), std::string::npos)
        << Messages()[0];
}

TEST_F(ConfigTableTest, ASecondIndexGivesItsIdsItsOwnPathsAndKeepsTheOthers) {
    Put("first.xml", Index(Entry("LOGO", "logo.xml") + Entry("TITLE", "title.xml")));
    Put("second.xml", Index(Entry("TITLE", "title2.xml") + Entry("ED", "ed.xml") +
                            Entry("TITLE", "ignored.xml")));
    CConfigTable table;
    ASSERT_EQ(table.Load("first.xml"), kLoadRead);
    ASSERT_EQ(table.Load("second.xml"), kLoadRead);
    EXPECT_EQ(table.GetConfigSrc("LOGO"), "logo.xml");
    // The second index replaces TITLE's path, and within that file the first TITLE still wins over
    // the later one.
    EXPECT_EQ(table.GetConfigSrc("TITLE"), "title2.xml");
    EXPECT_EQ(table.GetConfigSrc("ED"), "ed.xml");
    // The same file again changes nothing.
    ASSERT_EQ(table.Load("second.xml"), kLoadRead);
    EXPECT_EQ(table.GetConfigSrc("TITLE"), "title2.xml");
    EXPECT_EQ(table.GetEntries().size(), 3u);
}

TEST_F(ConfigTableTest, PathsOutsideTheDataTreeAreRefusedAndReported) {
    // "data1/../x" resolves to "x" inside the tree, while the other three entries are refused,
    // each with its own message.
    Put("c.xml", Index(Entry("ABS", "/etc/passwd") + Entry("MEM", "!1234,10") +
                       Entry("UP", "data1/../../x") + Entry("OK", "data1/../x")));
    CConfigTable table;
    EXPECT_EQ(table.Load("c.xml"), kLoadRead);
    EXPECT_EQ(table.GetConfigSrc("ABS"), "");
    EXPECT_EQ(table.GetConfigSrc("MEM"), "");
    EXPECT_EQ(table.GetConfigSrc("UP"), "");
    EXPECT_EQ(table.GetConfigSrc("OK"), "x");
    const auto messages = Messages();
    ASSERT_EQ(messages.size(), 3u);
    // Column 25 is where the src value begins: the 24 characters of '<confinfo id="ABS" src="'
    // come before it.
    EXPECT_EQ(messages[0], "c.xml:3:25: refused an absolute name: \"/etc/passwd\"");
    EXPECT_NE(messages[1].find("c.xml:4:"), std::string::npos);
    EXPECT_NE(messages[2].find("climbs out"), std::string::npos);
}

TEST_F(ConfigTableTest, TheGameIndexStartsEmptyAndAMissingFileIsReported) {
    // The game-wide table is reset here, so no index is loaded when the lookups below run.
    InitConfigTable();
    EXPECT_EQ(GetConfigSrc("LOGO"), "");
    EXPECT_EQ(LoadConfig("data1/config.xml"), kLoadUnreadable);
    ASSERT_EQ(Messages().size(), 1u);
    // The message is converted from CP932 to UTF-8 and compared with the file layer's full name
    // for the path.
    EXPECT_EQ(ConvertCp932ToUtf8(Messages()[0]),
              "\"" + Tamberlo::CFile::MakeFullName("data1/config.xml") +
                  "\" could not be used: not found");

    Put("data1/config.xml", Index(Entry("LOGO", "data1/logo.xml")));
    EXPECT_EQ(LoadConfig("data1/config.xml"), kLoadRead);
    std::string path = GetConfigSrc("LOGO");
    EXPECT_EQ(path, "data1/logo.xml");
    // Resetting the table empties it, but the string copied out at 124 keeps its value.
    InitConfigTable();
    EXPECT_EQ(GetConfigSrc("LOGO"), "");
    EXPECT_EQ(path, "data1/logo.xml") << "a copy outlives the table";
}

} // namespace
