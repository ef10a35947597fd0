// The tokens every dialect shares, read through the config index reader, and the keyword and
// truth tables on their own.
#include "framework/definition/DefinitionParser.h"
#include "framework/definition/ConfigTable.h"
#include "framework/definition/SpriteDB.h"
#include "framework/interface/InterfaceDB.h"
#include "framework/movie/SymbolDB.h"

#include "DefinitionFixture.h"

#include <cstdlib>
#include <functional>

using namespace Brim::Movie;

namespace {

const char* kDecl = "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\r\n";

std::string Entry(const std::string& id, const std::string& src) {
    return "<confinfo id=\"" + id + "\" src=\"" + src + "\"/>";
}

class DefinitionParserTest : public DefinitionFixture {
protected:
    int Load(CConfigTable& table, const std::string& body) {
        CDefinitionText text;
        text.Assign("c.xml", body);
        return table.ReadConfigText(text);
    }
};

TEST_F(DefinitionParserTest, TextValuesKeepWhatStandsBetweenTheirFirstAndLastByte) {
    struct Case {
        std::string written, value;
    } cases[] = {
        {"  TITLE  ", "TITLE"},
        {"A B", "A B"},
        {"A<!-- c -->B", "A<!-- c -->B"},
        {" <!-- lead --> A <!-- trail --> ", "A"},
        {"A<!-- \" -->B", "A<!-- \" -->B"}, // a quote inside a comment is skipped
        {"", ""},
        {"\t\r\n", ""},
        {"AB\r\nCD", "ABCD"},
        {"AB\nCD", "AB\nCD"},
        {"\x83\x5e\x83\x43\x83\x67\x83\x8b.xtal", "\x83\x5e\x83\x43\x83\x67\x83\x8b.xtal"},
        {"\x81\x40x", "\x81\x40x"}, // an ideographic space is not whitespace
    };
    for (const auto& c : cases) {
        CConfigTable table;
        EXPECT_EQ(
            Load(table, kDecl + std::string("<config>") + Entry("ID", c.written) + "</config>"),
            kLoadRead)
            << c.written;
        EXPECT_EQ(table.GetConfigSrc("ID"), c.value) << c.written;
    }
    EXPECT_EQ(AllMessages(), "");
}

TEST_F(DefinitionParserTest, WhitespaceAndCommentsStandBetweenTokensOnly) {
    struct Case {
        std::string body;
        bool read;
        std::string path = "";
    } cases[] = {
        {"<config>\r\n<confinfo\r\n id=\"A\"\r\n src=\"x\"/>\r\n</config>", true},
        {"<config><confinfoid=\"A\"src=\"x\"/></config>", true}, // none required
        {"<config><!-- a --><!-- b -->" + Entry("A", "x") + "\v\f</config>", true},
        {"<config >" + Entry("A", "x") + "</config>", false},
        {"<config><confinfo id =\"A\" src=\"x\"/></config>", false},
        {"<config><confinfo id=\"A\" src=\"x\" /></config>", true},
        {"<config><confinfo id=\"A\" src=\"x\"/ ></config>", false, "x"}, // src stored
        {"<Config>" + Entry("A", "x") + "</config>", false},
        {"<config><!-- <!-- inner --> rest -->" + Entry("A", "x") + "</config>", false},
        {"<config><!-- never closed " + Entry("A", "x") + "</config>", false},
        {"<config><!-- a -->" + Entry("A", "x") + "<!-- open </config>", false, "x"},
    };
    for (const auto& c : cases) {
        CConfigTable table;
        EXPECT_EQ(Load(table, kDecl + c.body), c.read ? kLoadRead : kLoadSyntaxError) << c.body;
        EXPECT_EQ(table.GetConfigSrc("A"), c.read ? "x" : c.path) << c.body;
    }
}

TEST_F(DefinitionParserTest, TheTextEndsAtItsFirstNulByte) {
    CConfigTable table;
    EXPECT_EQ(Load(table, kDecl + std::string("<config>") + Entry("A", "a") + std::string(1, '\0') +
                              Entry("B", "b") + "</config>"),
              kLoadSyntaxError);
    EXPECT_EQ(table.GetConfigSrc("A"), "a");
    EXPECT_EQ(table.GetConfigSrc("B"), "");
}

TEST_F(DefinitionParserTest, SyntaxErrorsReportFileLineColumnAndWhatWasExpected) {
    // Nothing after the error is read, and the message says so unless the file ended there.
    // A NUL byte ends the text, not the file: an error there is named at it.
    const std::string kRest = "; the rest of the file is not read";
    const std::string nul(1, '\0');
    struct Case {
        std::string body, message;
    } cases[] = {
        {"", "c.xml:1:1: expected '<?xml' at the end of the file"},
        // UTF-16BE without a byte-order mark: the text stops at the first byte.
        {nul + "<" + nul + "?" + nul + "x",
         "c.xml:1:1: expected '<?xml' at a NUL byte" + kRest +
             " (the file reads as UTF-16: save it as Shift-JIS)"},
        {kDecl + std::string("<config>\r\n") + Entry("A", "a") + nul + Entry("B", "b"),
         "c.xml:3:27: expected '<confinfo' or '</config>' at a NUL byte" + kRest},
        {kDecl + std::string("<config>") + nul,
         "c.xml:2:9: expected '<confinfo' or '</config>' at a NUL byte" + kRest},
        {"<config>", "c.xml:1:1: expected '<?xml'" + kRest},
        {kDecl + std::string("<config>\r\n  <confinfo id=\"A\" srx=\"a\"/>"),
         "c.xml:3:20: expected 'src=\"'" + kRest},
        {kDecl + std::string("<config>\r\n") + Entry("A", "a") + "\r\n <conf",
         "c.xml:4:2: expected '<confinfo' or '</config>'" + kRest},
        {kDecl + std::string("<config><confinfo id=\"A"),
         "c.xml:2:23: expected a value ending in '\"'" + kRest},
        {kDecl + std::string("<config>\x83\x65<confinfo"),
         "c.xml:2:9: expected '<confinfo' or '</config>'" + kRest},
    };
    for (const auto& c : cases) {
        TestSupport::CLogCapture log;
        CConfigTable table;
        EXPECT_EQ(Load(table, c.body), kLoadSyntaxError);
        ASSERT_EQ(log.Messages().size(), 1u) << c.body;
        EXPECT_EQ(log.Messages()[0], c.message);
    }
}

// A file read again (each scene and actor reads its own) names each of its mistakes once, a
// syntax error as any other, in every dialect; a file changed since is read as another.
TEST_F(DefinitionParserTest, AFileReadAgainNamesItsErrorOnce) {
    const std::string kRest = "; the rest of the file is not read";
    const std::string clip = "<symbol><movieclip name=\"m\"><layer>\r\n<keyframe><no/>";
    struct Case {
        const char* file;
        std::string body, message;
        std::function<int(const std::string&)> read;
    } cases[] = {
        {"typo.xml", clip + "<change valeu=\"3\"/></keyframe></layer></movieclip></symbol>",
         "typo.xml:2:24: expected 'value=\"'" + kRest,
         [](const std::string& f) { return CSymbolDB().Load(f); }},
        {"type.xml", clip + "<change value=\"x\"/></keyframe></layer></movieclip></symbol>",
         "type.xml:2:31: expected a 32-bit integer" + kRest,
         [](const std::string& f) { return CSymbolDB().Load(f); }},
        {"open.xml", "<symbol><movieclip name=\"m\"><layer></layer></movieclip>",
         "open.xml:1:56: expected '<graphic' or '<movieclip' or '<num' or '<include' or "
         "'</symbol>' at the end of the file",
         [](const std::string& f) { return CSymbolDB().Load(f); }},
        {"ui.xml", "<interface>\r\n<panel nam=\"P\"></panel></interface>",
         "ui.xml:2:8: expected 'name=\"'" + kRest,
         [](const std::string& f) { return ArcBolt::GUI::CInterfaceDB().Load(f); }},
        {"sprites.xml", "<spritedef>\r\n<sprite name=\"s\"><plane/></sprite></spritedef>",
         "sprites.xml:2:24: expected 'name=\"'" + kRest,
         [](const std::string& f) { return CSpriteDB().LoadSpriteDef(f, ""); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        TestSupport::CLogCapture log;
        Put(c.file, c.body);
        for (int read = 0; read < 3; ++read) EXPECT_EQ(c.read(c.file), kLoadSyntaxError);
        EXPECT_EQ(log.Failures(), std::vector<std::string>{c.message});
        Put(c.file, "\r\n" + c.body);
        EXPECT_EQ(c.read(c.file), kLoadSyntaxError);
        EXPECT_EQ(log.Failures().size(), 2u) << "the changed file names its error again";
    }
}

// An attribute given twice in one element is named, with where it was given first: the
// element's earlier attributes count, not another element's, nor text inside a value or a
// comment. The file reads as before: what stood before the error is stored.
TEST_F(DefinitionParserTest, AnAttributeGivenTwiceIsNamed) {
    const std::string kRest = "; the rest of the file is not read";
    const std::string sprite = "<spritedef>\r\n<sprite name=\"s\"><plane name=\"p\"/>\r\n";
    struct Case {
        const char* file;
        std::string body, message;
        std::function<int(const std::string&)> read;
    } cases[] = {
        {"rect.xml", sprite + "<rect left=\"0\" top=\"0\" top=\"0\" right=\"8\" bottom=\"8\"/>",
         "rect.xml:3:24: the attribute \"top\" is given twice (first at 3:16): expected "
         "'right=\"'" +
             kRest,
         [](const std::string& f) { return CSpriteDB().LoadSpriteDef(f, ""); }},
        {"id.xml",
         kDecl + std::string("<config>") + Entry("A", "a") +
             "\r\n<confinfo id=\"B\"\r\n id=\"C\" src=\"c\"/></config>",
         "id.xml:4:2: the attribute \"id\" is given twice (first at 3:11): expected 'src=\"'" +
             kRest,
         [](const std::string& f) { return CConfigTable().Load(f); }},
        {"value.xml",
         kDecl + std::string("<config><confinfo id=\"x src=\" src=\"b\" src=\"c\"/></config>"),
         "value.xml:2:39: the attribute \"src\" is given twice (first at 2:31): expected '/>'" +
             kRest,
         [](const std::string& f) { return CConfigTable().Load(f); }},
        {"comment.xml",
         kDecl +
             std::string("<config><confinfo id=\"A\" <!-- x=\" --> src=\"b\" src=\"c\"/></config>"),
         "comment.xml:2:47: the attribute \"src\" is given twice (first at 2:39): expected '/>'" +
             kRest,
         [](const std::string& f) { return CConfigTable().Load(f); }},
        {"other.xml",
         kDecl + std::string("<config>") + Entry("A", "a") + "<confinfo src=\"b\"/></config>",
         "other.xml:2:45: expected 'id=\"'" + kRest,
         [](const std::string& f) { return CConfigTable().Load(f); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        TestSupport::CLogCapture log;
        Put(c.file, c.body);
        EXPECT_EQ(c.read(c.file), kLoadSyntaxError);
        // The last: a sprite names its plane, which no file defines, before.
        ASSERT_FALSE(log.Failures().empty());
        EXPECT_EQ(log.Failures().back(), c.message);
    }
    // What stood before the error is stored, as before.
    CConfigTable table;
    Put("kept.xml", kDecl + std::string("<config>") + Entry("A", "a") +
                        "<confinfo id=\"B\" id=\"C\"/></config>");
    EXPECT_EQ(table.Load("kept.xml"), kLoadSyntaxError);
    EXPECT_EQ(table.GetConfigSrc("A"), "a");
}

// A word that no keyword table of the dialect holds is named with the words the table takes,
// in every table of both dialects that have them.
TEST_F(DefinitionParserTest, AnUnknownKeywordIsNamedWithTheWordsItsPlaceTakes) {
    const std::string kRest = "; the rest of the file is not read";
    auto ui = [](const std::string& f) { return ArcBolt::GUI::CInterfaceDB().Load(f); };
    auto symbols = [](const std::string& f) { return CSymbolDB().Load(f); };
    const std::string clip = "<symbol><movieclip name=\"m\"><layer><keyframe>";
    struct Case {
        std::string body, message;
        std::function<int(const std::string&)> read;
    } cases[] = {
        {"<interface>\r\n<text name=\"T\" font=\"ARIAL\">x</text></interface>",
         "k.xml:2:22: expected a font kind (GOTHIC, P_GOTHIC, MINCHO or P_MINCHO)" + kRest, ui},
        {"<interface><text name=\"T\" side=\"TOP\">x</text></interface>",
         "k.xml:1:33: expected a text side (LEFT, CENTER or RIGHT)" + kRest, ui},
        {"<interface><text name=\"T\" type=\"BIG\">x</text></interface>",
         "k.xml:1:33: expected a text type (NORMAL, POPUP or SIZE)" + kRest, ui},
        {"<interface><panel name=\"P\" type=\"POP\"></panel></interface>",
         "k.xml:1:34: expected a panel mode (NORMAL, CTRL or BORN)" + kRest, ui},
        {"<interface><menu name=\"M\" type=\"VER\"></menu></interface>",
         "k.xml:1:33: expected a menu type (NORMAL or HOR)" + kRest, ui},
        {"<interface><panel name=\"P\"><widget name=\"w\"><obj type=\"TEXT\"/></widget>"
         "</panel></interface>",
         "k.xml:1:56: expected a child kind (TASK or GRAPHIC)" + kRest, ui},
        {"<symbol><graphic name=\"g\" type=\"TURN\"><sprite name=\"s\"/></graphic></symbol>",
         "k.xml:1:33: expected a draw type (NORMAL, SIZE, ROTATE, ROTATE2, ROTATE3, MORPH or "
         "AFFINE)" +
             kRest,
         symbols},
        {"<symbol><num name=\"n\" type=\"PLANE\"></num></symbol>",
         "k.xml:1:29: expected a reference kind (SPRITE or SYMBOL)" + kRest, symbols},
        {"<symbol><movieclip name=\"m\" type=\"LOOP\"></movieclip></symbol>",
         "k.xml:1:35: expected a clip mode (NORMAL or BORN)" + kRest, symbols},
        {clip + "<bgm ctrl=\"START\" id=\"a\"/>",
         "k.xml:1:57: expected a sound control (STOP, PLAY, PAUSE, REPLAY, FADE_OUT, FADE_IN, "
         "PLAY_L, PLAY_N, PLAY_LN or WAIT)" +
             kRest,
         symbols},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        TestSupport::CLogCapture log;
        Put("k.xml", c.body);
        EXPECT_EQ(c.read("k.xml"), kLoadSyntaxError);
        EXPECT_EQ(log.Failures(), std::vector<std::string>{c.message});
    }
}

// A definition file saved as UTF-16 (iconv's output: with a byte-order mark or without, either
// byte order) is named in one line, in every dialect, with what the script loader says of a
// script saved so; also one that opens with a comment in Japanese, without a mark (hardly any
// ASCII in its first lines). A Shift-JIS file padded with NUL bytes is none: it reads as before,
// and its own syntax error gets no such words, nor does the file with the Japanese comment,
// cut short, in Shift-JIS.
TEST_F(DefinitionParserTest, AFileSavedAsUtf16IsNamedSoInOneLine) {
    const std::string hint = " (the file reads as UTF-16: save it as Shift-JIS)";
    const std::string decl = "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n";
    struct SDialect {
        const char* file;
        std::string body;
        std::function<int(const std::string&)> read;
    };
    const SDialect dialects[] = {
        {"night.xml", decl + "<symbol><movieclip name=\"m\"></movieclip></symbol>\r\n",
         [](const std::string& f) { return CSymbolDB().Load(f); }},
        {"c.xml", decl + "<config>" + Entry("A", "a") + "</config>\r\n",
         [](const std::string& f) { return CConfigTable().Load(f); }},
        {"ui.xml", decl + "<interface><panel name=\"P\"></panel></interface>\r\n",
         [](const std::string& f) { return ArcBolt::GUI::CInterfaceDB().Load(f); }},
        {"sprites.xml", decl + "<spritedef></spritedef>\r\n",
         [](const std::string& f) { return CSpriteDB().LoadSpriteDef(f, ""); }},
    };
    // iconv's encodings; a leading U+FEFF in the UTF-8 source becomes the byte-order mark.
    const struct {
        const char* to;
        bool mark;
    } encodings[] = {{"UTF-16", false}, {"UTF-16LE", false}, {"UTF-16BE", false},
                     {"UTF-16BE", true}};
    for (const SDialect& d : dialects) {
        for (const auto& e : encodings) {
            SCOPED_TRACE(std::string(d.file) + " " + e.to + (e.mark ? " with its mark" : ""));
            Put("source.txt", (e.mark ? "\xEF\xBB\xBF" : "") + d.body);
            const std::string command = std::string("iconv -f UTF-8 -t ") + e.to + " '" +
                                        m_dir.Path("source.txt") + "' > '" + m_dir.Path(d.file) +
                                        "'";
            ASSERT_EQ(std::system(command.c_str()), 0) << command;
            TestSupport::CLogCapture log;
            EXPECT_EQ(d.read(d.file), kLoadSyntaxError);
            const auto failures = log.Failures();
            ASSERT_EQ(failures.size(), 1u);
            EXPECT_EQ(failures[0].rfind(std::string(d.file) + ":1:1: expected ", 0), 0u)
                << failures[0];
            EXPECT_TRUE(failures[0].ends_with(hint)) << failures[0];
            // A whole file: its first NUL byte is not its end.
            EXPECT_EQ(failures[0].find("end of the file"), std::string::npos) << failures[0];
        }
    }
    // Shift-JIS, as this file is compiled.
    const std::string story =
        "<!--\r\n"
        "一面のステージで使うシンボルとムービークリップの定義をまとめたファイル\r\n"
        "敵の動きに合わせて、上から落ちてくる岩のクリップもここに置いておく\r\n"
        "最後に現れるボスのクリップは大きいので、別のファイルに分けてある\r\n"
        "画像の名前はスプライトの定義ファイルに書いてあるものをそのまま使う\r\n"
        "効果音の名前は効果音の名前リストに書いてあるものだけを使うこと\r\n"
        "-->\r\n<symbol><movieclip name=\"m\">\r\n";
    for (const char* to : {"UTF-16LE", "UTF-16BE", "CP932"}) {
        for (const bool crlf : {true, false}) {
            // A file of its own each: a file is named once for each text it reads.
            const std::string file = std::string("story-") + to + (crlf ? "-crlf" : "-lf") + ".xml";
            SCOPED_TRACE(file);
            std::string lines;
            for (const char c : story)
                if (c != '\r' || crlf) lines += c;
            Put("source.txt", lines);
            const std::string command = std::string("iconv -f CP932 -t ") + to + " '" +
                                        m_dir.Path("source.txt") + "' > '" + m_dir.Path(file) + "'";
            ASSERT_EQ(std::system(command.c_str()), 0) << command;
            TestSupport::CLogCapture log;
            EXPECT_EQ(CSymbolDB().Load(file), kLoadSyntaxError);
            const auto failures = log.Failures();
            ASSERT_EQ(failures.size(), 1u);
            EXPECT_EQ(failures[0].ends_with(hint), std::string(to) != "CP932") << failures[0];
        }
    }
    const std::string padding(600, '\0');
    TestSupport::CLogCapture log;
    Put("padded.xml", kDecl + std::string("<symbol>\r\n</symbol>\r\n") + padding);
    CSymbolDB padded;
    EXPECT_EQ(padded.Load("padded.xml"), kLoadRead);
    EXPECT_TRUE(log.Failures().empty());
    Put("broken.xml", kDecl + std::string("<symbol>\r\n<movieclip") + padding);
    EXPECT_EQ(CSymbolDB().Load("broken.xml"), kLoadSyntaxError);
    ASSERT_EQ(log.Failures().size(), 1u);
    EXPECT_FALSE(log.Failures()[0].ends_with(hint)) << log.Failures()[0];
}

// Runs a token over a text with the skip rule; true when it matched the whole text.
template <class P> bool Whole(const std::string& s, const P& p) {
    auto info = boost::spirit::classic::parse(s.data(), s.data() + s.size(), p, CSkipGrammar());
    return info.full;
}

TEST(DefinitionTokens, TruthValuesAndKeywordsMatchExactlyAndTheLongestKeywordWins) {
    using boost::spirit::classic::assign_a;
    Parse::CTruthTable truth;
    unsigned char b = 9;
    EXPECT_TRUE(Whole(" true", truth[assign_a(b)]));
    EXPECT_EQ(b, 1);
    EXPECT_TRUE(Whole("<!---->false", truth[assign_a(b)]));
    EXPECT_EQ(b, 0);
    EXPECT_FALSE(Whole("True", truth));
    EXPECT_FALSE(Whole("fal se", truth));

    Parse::CKeywordTable words;
    words.add("ALPHA", 1)("ALPHA_ADD", 2)("ADD", 3);
    int k = 0;
    EXPECT_TRUE(Whole("ALPHA_ADD", words[assign_a(k)]));
    EXPECT_EQ(k, 2);
    EXPECT_TRUE(Whole("<!-- x --> ALPHA", words[assign_a(k)]));
    EXPECT_EQ(k, 1);
    EXPECT_FALSE(Whole("alpha", words));
}

TEST(DefinitionTokens, IntegersAreSignedDecimalsThatFitThirtyTwoBits) {
    using boost::spirit::classic::assign_a;
    CParseFailure f;
    struct Case {
        std::string text;
        bool match;
        int value;
    } cases[] = {
        {"+12", true, 12},
        {"-0", true, 0},
        {" 2147483647", true, 2147483647},
        {"-2147483648", true, -2147483647 - 1},
        {"3000000000", false, 0},
        {"2147483648", false, 0},
        {"12abc", false, 12},
        {"- 1", false, 0},
        {"", false, 0},
        {"0x10", false, 0},
    };
    for (const auto& c : cases) {
        int v = -99;
        EXPECT_EQ(Whole(c.text, Parse::Integer(f)[assign_a(v)]), c.match) << c.text;
        if (c.match) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
}

} // namespace
