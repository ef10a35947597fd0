#include "support/TempDir.h"
#include "support/Xvfb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

TEST(Defdump, ReadsTheDemoDataWithoutAProblem) {
    int code = -1;
    const std::string out = TestSupport::RunCommand(
        {ARCBOLT_BINARY_DIR "/defdump", ARCBOLT_SOURCE_DIR "/data"}, {}, &code, 60000);
    EXPECT_EQ(code, 0) << out;
    for (const char* id : {"LOGO", "TITLE", "TITLE_XTAL", "STAGE_GUI", "ED", "SCENARIO_STAGE",
                           "BGM_ID", "BGM", "SE_ID", "SE"})
        EXPECT_NE(out.find(std::string("  ") + id + " = data1/"), std::string::npos) << id;
    EXPECT_NE(out.find("planedef data1/plane/planes.xml"), std::string::npos) << out;
    EXPECT_NE(out.find("sprite 0 kirune_walk0 plane 3 rect (0, 0)-(32, 32) offset (16, 31)"),
              std::string::npos)
        << out;
}

TEST(Defdump, PrintsInterfaceDefinitionsAndTheWidgetsTheyBuild) {
    int code = -1;
    std::string out = TestSupport::RunCommand(
        {ARCBOLT_BINARY_DIR "/defdump", ARCBOLT_SOURCE_DIR "/data"}, {}, &code, 60000);
    EXPECT_EQ(code, 0) << out;
    for (const char* line : {"interface data1/gui/logo.xml\n  symbol 0 logo graphic",
                             "  panel LOGO type 0 at (400, 300)",
                             "    builds CPanel key 0 at (400, 300) alpha 255 scale 256/256 angle 0\n"
                             "      CGraphic key 0 at (0, 0)"})
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;

    CTempDir dir;
    dir.Write("ui.xml",
              "<interface><menu_element name=\"E\"><widget name=\"a\"><obj/></widget>"
              "<widget name=\"b\"><obj type=\"GRAPHIC\"/></widget><widget name=\"c\"><text>x</text>"
              "</widget></menu_element><panel name=\"P\" type=\"CTRL\"><widget name=\"m\"><obj/>"
              "</widget></panel><menu name=\"M\"><item name=\"i\"><menu_element name=\"E\"/>"
              "<pos x=\"5\" y=\"6\"/></item></menu><panel name=\"P\"></panel></interface>");
    out = TestSupport::RunCommand({ARCBOLT_BINARY_DIR "/defdump", dir.Root()}, {}, &code, 60000);
    EXPECT_EQ(code, 1) << out;
    for (const char* line : {"    builds CPopupPanel key 0", "      page task key -1", "      page task key 0",
                             "    item i <- E at (5, 6)", "    builds CMenu key 0",
                             "      CMenuElement key 0 at (5, 6)", "        image 1 CGraphic key 1",
                             "        image 2 CText key 2", "ui.xml:1:336: \"P\" is defined already"})
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
}

TEST(Defdump, ReportsErrorsWithTheirPositionAndAnswersOne) {
    CTempDir dir;
    dir.Write("data1/config.xml", "<?xml?>\r\n<config>\r\n<confinfo id=\"A\" src=\"a.xml\"/>\r\n"
                                  "</config>\r\n");
    dir.Write("a.xml", "<?xml?>\r\n<planedef>\r\n  <plane name=\"p\" src=\"p.bmp\"/>\r\n"
                       "  <plane src=\"q.bmp\"/>\r\n</planedef>\r\n");
    dir.Write("b.xml", "<spritedef><include src=\"b.xml\"/></spritedef>");
    dir.Write("p.bmp", "not really a picture, but there");
    int code = -1;
    const std::string out =
        TestSupport::RunCommand({ARCBOLT_BINARY_DIR "/defdump", dir.Root()}, {}, &code, 60000);
    EXPECT_EQ(code, 1) << out;
    EXPECT_NE(out.find("  A = a.xml"), std::string::npos) << out;
    EXPECT_NE(out.find("  plane 0 p <- p.bmp"), std::string::npos) << out;
    EXPECT_NE(out.find("a.xml:4:10: expected 'name=\"'"), std::string::npos) << out;
    EXPECT_NE(out.find("b.xml:1:26: \"b.xml\" is being read already"), std::string::npos) << out;

    TestSupport::RunCommand({ARCBOLT_BINARY_DIR "/defdump", dir.Path("none")}, {}, &code);
    EXPECT_EQ(code, 2);
}

TEST(Demoart, TheDemoPicturesAreTheOnesTheToolDraws) {
    CTempDir dir;
    int code = -1;
    TestSupport::RunCommand({ARCBOLT_BINARY_DIR "/demoart", dir.Root()}, {}, &code, 60000);
    ASSERT_EQ(code, 0);
    for (const char* name : {"logo.png", "kirune.bmp", "bg.jpg", "gauge.dga", "enemies.bmp",
                             "enemies_left.bmp", "kirune_left.bmp", "land.bmp", "stagegui.bmp",
                             "curtain.bmp", "title.png", "stage1_back.jpg", "stage2_back.jpg"}) {
        const std::string drawn = dir.Read(std::string("data1/image/") + name);
        EXPECT_GT(drawn.size(), 24u) << name;
        EXPECT_EQ(
            TestSupport::ReadFileText(std::string(ARCBOLT_SOURCE_DIR "/data/data1/image/") + name),
            drawn)
            << name;
    }
}

} // namespace

namespace {

TEST(Defdump, ReadsTheDemoSymbolFile) {
    int code = -1;
    const std::string out = TestSupport::RunCommand(
        {ARCBOLT_BINARY_DIR "/defdump", ARCBOLT_SOURCE_DIR "/data"}, {}, &code, 60000);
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
        {ARCBOLT_BINARY_DIR "/defdump", ARCBOLT_SOURCE_DIR "/data"}, {}, &code, 60000);
    ASSERT_EQ(code, 0) << out;
    EXPECT_NE(out.find("STAGE1_BACK movieclip"), std::string::npos) << out;
    EXPECT_NE(out.find("STAGE2_BACK movieclip"), std::string::npos) << out;
    std::size_t line = 0;
    while (line < out.size()) {
        const std::size_t end = std::min(out.find('\n', line), out.size());
        const std::string text = out.substr(line, end - line);
        if (text.find(" movieclip ") != std::string::npos) {
            EXPECT_EQ(text.find(" -1x"), std::string::npos) << text;
        }
        line = end + 1;
    }
}

TEST(Clipart, TheAttackPictureIsTheOneTheToolDraws) {
    CTempDir dir;
    int code = -1;
    TestSupport::RunCommand({ARCBOLT_BINARY_DIR "/clipart", dir.Root()}, {}, &code, 60000);
    ASSERT_EQ(code, 0);
    const std::string drawn = dir.Read("data1/image/kirune_attack.bmp");
    EXPECT_GT(drawn.size(), 54u);
    EXPECT_EQ(TestSupport::ReadFileText(ARCBOLT_SOURCE_DIR "/data/data1/image/kirune_attack.bmp"),
              drawn);
}

} // namespace
