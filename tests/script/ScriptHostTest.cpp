#include "ScriptWorld.h"

#include "engine/base/MersenneTwister.h"
#include "platform/FileSystem.h"
#include "platform/xtal/CompileCost.h"
#include "script/ActionScriptLoader.h"
#include "script/StageScript.h"
#include "support/BuildPaths.h"
#include "support/LogCapture.h"
#include "support/OtherUser.h"
#include "support/TempDir.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

bool AnyContains(const std::vector<std::string>& messages, const std::string& part) {
    for (const auto& m : messages)
        if (Contains(m, part)) return true;
    return false;
}

TEST_F(ScriptWorld, GlobalConstantsAreTheVirtualKeysAndMenuEvents) {
    EXPECT_EQ(Print("println(INPUT_UP, INPUT_DOWN, INPUT_LEFT, INPUT_RIGHT, INPUT_ATK, INPUT_JUMP,"
                    " INPUT_PAUSE, INPUT_OK, INPUT_CANCEL, MENU_OK, MENU_CANCEL, MENU_SELECT);"),
              "012345645012\n");
}

TEST_F(ScriptWorld, AtanScalesTheTurnTo511AndWraps) {
    const struct {
        int x, y, angle;
    } cases[] = {
        {1, 0, 0},     {1, 1, 63},     {0, 1, 127},    {-1, 1, 191},    {-1, 0, 255},
        {-1, -1, 319}, {0, -1, 383},   {1, -1, 447},   {100, -1, 510},  {1000, -1, 0},
    };
    for (const auto& c : cases) {
        std::string src =
            "println(Atan(" + std::to_string(c.x) + ", " + std::to_string(c.y) + "));";
        EXPECT_EQ(Print(src), std::to_string(c.angle) + "\n") << src;
    }
}

TEST_F(ScriptWorld, AtanOfNoDirectionIsAScriptErrorNamingAtan) {
    EXPECT_EQ(Run("Atan(0, 0);"), "XRE1016");
    EXPECT_TRUE(Contains(errorText, "Atan")) << errorText;
    // The script can catch it and go on.
    EXPECT_EQ(Print("try { Atan(0, 0); } catch(e) { println(\"caught\"); } println(Atan(0, 1));"),
              "caught\n127\n");
}

TEST_F(ScriptWorld, RandDrawsModuloTheUnsignedDivisor) {
    auto& mt = Tamberlo::CMersenneTwister::GetGlobal();
    Tamberlo::CMersenneTwister reference;
    mt.SetSeed(1234);
    reference.SetSeed(1234);
    // Rand(0) draws nothing; Rand(1) draws one; Rand(-1) divides by 4294967295.
    reference.Get();
    const std::uint32_t second = reference.Get() % 4294967295u;
    const std::uint32_t third = reference.Get() % 7u;
    EXPECT_EQ(Print("println(Rand(0)); println(Rand(1)); println(Rand(-1)); println(Rand(7));"),
              "0\n0\n" + std::to_string(static_cast<int>(second)) + "\n" +
                  std::to_string(third) + "\n");
}

TEST_F(ScriptWorld, GlobalFunctionsRefuseWrongArguments) {
    const struct {
        const char* src;
        const char* code;
    } cases[] = {
        {"Atan(2.5, 0);", "XRE1001"},
        {"Atan(1);", "XRE1006"},
        {"Rand(1.0);", "XRE1001"},
        {"Rand();", "XRE1006"},
        {"gameBind(\"code\", false);", "XRE1001"},
        {"compileWithCFile(1, true);", "XRE1001"},
        {"compileWithCFile(\"x\", 1);", "XRE1001"},
    };
    for (const auto& c : cases) EXPECT_EQ(Run(c.src), c.code) << c.src;
}

TEST_F(ScriptWorld, GameBindDefinesWithoutRunningAndTitleBindNeverRuns) {
    xtal::Value code = Env().compile("println(\"ran\"); fun k(){ return KIND_ARCBOLT * 10 + "
                                     "HIT_KIND_ARCBOLT; }", "bind.xtal");
    host.GameBind(code, false);
    host.TitleBind(code);
    EXPECT_EQ(out, "");
    xtal::Value r;
    ASSERT_TRUE(Env().run(code)) << Env().exceptionText();
    EXPECT_EQ(out, "ran\n");
    ASSERT_TRUE(Env().call(Env().member(code, "k"), nullptr, 0, &r));
    EXPECT_EQ(r.asInt(), 53);
    // Null code: nothing happens.
    host.GameBind(xtal::Value(), true);
    host.TitleBind(xtal::Value());
}

TEST_F(ScriptWorld, BoundNamesAndTheOnesLeftOut) {
    EXPECT_EQ(Print("println(MUKI_LEFT, RESET_ACC_Y, EFFECT_BLINK, HIT_ACTION_LAND, "
                    "HIT_KIND_LAND_UP, SCENE_NORMAL, SCENE_END_GAME);"),
              "1802516\n");
    // CMovieClip, CTaskContext and IMotion are registered but not defined by name.
    for (const char* name : {"CMovieClip", "CTaskContext", "IMotion"})
        EXPECT_EQ(Run(std::string(name) + "();"), "XRE1003") << name;
}

struct CompileFile : ScriptWorld {
    CTempDir dir;
    ArcBolt::Script::CScriptActionLoader loader{host};
};

TEST_F(CompileFile, ReadsLinesAndEndsTheLastOneWithANewline) {
    dir.Write("crlf.xtal", "a: 1;\r\nprintln(a + 1);");
    dir.Write("empty.xtal", "");
    xtal::Value code = host.CompileWithCFile(dir.Path("crlf.xtal"), true);
    ASSERT_TRUE(code.is(xtal::ObjType::Code));
    EXPECT_EQ(out, "2\n");
    out.clear();
    EXPECT_TRUE(host.CompileWithCFile(dir.Path("empty.xtal"), true).is(xtal::ObjType::Code));
    EXPECT_EQ(out, "");
    // Scripts call it too, and get the code.
    EXPECT_EQ(Print("c: compileWithCFile(\"" + dir.Path("crlf.xtal") +
                    "\", false); println(c === null);"),
              "false\n");
}

std::string FunctionsSource(int n) {
    std::string s;
    for (int i = 0; i < n; ++i)
        s += "fun f" + std::to_string(i) + "(a, b){ x: a + b * " + std::to_string(i) +
             "; return x; }\n";
    return s;
}

// A script calling compileWithCFile in a loop pays for each look-up on disk (a step for each
// byte of the name beside), for each byte of the file it finds before reading it, and for the
// compile's work as it is done (each token read, node made and instruction made, each
// function's prototype, each name in scope compared), so the loop runs out of its budget in a
// bounded number of calls: a missing file, a new name each time, a 1 MiB name, the demo's stage
// library, a file whose first byte does not read, many functions, the same failing at its last
// line, a function of many locals each read, a class of many methods each naming a name, one
// long expression, a function of many small statements, and an actor's script loaded by
// createAction and OnInit.
TEST_F(CompileFile, AScriptsCompilesArePaidFromTheCallsBudget) {
    using ArcBolt::Script::CScriptHost;
    using xtal::CompileCost;
    constexpr std::uint64_t kBudget = 2'000'000;
    constexpr int kFunctions = 1000, kLocals = 1500, kMethods = 1500;
    // Few enough that each of the token's, the node's and the instruction's share counts.
    constexpr int kTerms = 600, kStatements = 150;
    std::string locals = "fun f(){ x: 0;\n", methods = "class C{\n";
    for (int i = 0; i < kLocals; ++i) locals += "a" + std::to_string(i) + ": x;\n";
    for (int i = 0; i < kMethods; ++i) methods += "m" + std::to_string(i) + "(){ return y; }\n";
    // [1, 1, ...]: each term two tokens, a node and an instruction; a.g(a); seven tokens, four
    // nodes (the statement, the call, both a's) and four instructions (both a's, the call, its
    // result dropped).
    std::string expression = "x: [", statements = "fun f(a){\n";
    for (int i = 0; i < kTerms; ++i) expression += "1, ";
    for (int i = 0; i < kStatements; ++i) statements += "a.g(a);\n";
    std::ifstream demo(TestSupport::SourceDir() + "/data/data1/script/stage_lib.xtal",
                       std::ios::binary);
    struct SFile {
        const char* name;
        std::string bytes;
        std::uint64_t compileSteps; // what compiling it pays at least
    };
    const SFile files[] = {
        {"demo.xtal", std::string(std::istreambuf_iterator<char>(demo), {}), 0},
        {"bad.xtal", "\x01" + FunctionsSource(2000), 0},
        {"many.xtal", FunctionsSource(kFunctions), kFunctions * CompileCost::ProtoSteps},
        {"late.xtal", FunctionsSource(kFunctions) + "fun (;\n",
         kFunctions * CompileCost::ProtoSteps},
        {"locals.xtal", locals + "}\n",
         std::uint64_t(kLocals) * kLocals / 2 * CompileCost::NameSteps},
        {"methods.xtal", methods + "}\n",
         std::uint64_t(kMethods) * kMethods * CompileCost::NameSteps},
        {"expression.xtal", expression + "];\n",
         kTerms * (2 * CompileCost::TokenSteps + CompileCost::NodeSteps + CompileCost::InstrSteps)},
        {"statements.xtal", statements + "}\n",
         kStatements * (7 * CompileCost::TokenSteps + 4 * CompileCost::NodeSteps +
                        4 * CompileCost::InstrSteps) +
             CompileCost::ProtoSteps},
    };
    struct SCase {
        std::string call;
        std::uint64_t leastSteps; // what each call must pay at least
    };
    std::vector<SCase> cases = {
        {"compileWithCFile(\"" + dir.Path("missing.xtal") + "\", false)",
         CScriptHost::kFileLookUpSteps},
        {"compileWithCFile(\"" + dir.Path("missing") + "\" ~ i, false)",
         CScriptHost::kFileLookUpSteps},
        {"compileWithCFile(mb, false)", CScriptHost::kFileLookUpSteps + (std::uint64_t(1) << 20)},
    };
    for (const SFile& f : files) {
        ASSERT_GT(f.bytes.size(), 1000u) << f.name;
        cases.push_back({"compileWithCFile(\"" + dir.Write(f.name, f.bytes) + "\", false)",
                         CScriptHost::kFileLookUpSteps +
                             f.bytes.size() * CScriptHost::kSourceByteSteps + f.compileSteps});
    }
    cases.push_back({"ctx.createAction(i, 0, \"\").OnInit(\"" + dir.Path("many.xtal") + "\", ctx)",
                     cases[5].leastSteps});
    world.ctx.SetScriptLoader(&loader);
    for (const SCase& c : cases) {
        TestSupport::CLogCapture log;
        ExpectTurnsPaid("fun go(){ mb: \"n\"; for(i: 0; i < 20; ++i){ mb ~= mb; } "
                        "for(i: 0;; ++i){ ctx.seStopAll(); " +
                            c.call + "; } }",
                        kBudget, c.leastSteps);
    }
}

// A script saved with a UTF-8 byte-order mark (as Windows editors write it) compiles as
// without one.
TEST_F(CompileFile, AByteOrderMarkAtTheStartIsPassedOver) {
    dir.Write("bom.xtal", "\xEF\xBB\xBFprintln(\"OK\");\r\n");
    ASSERT_TRUE(host.CompileWithCFile(dir.Path("bom.xtal"), true).is(xtal::ObjType::Code));
    EXPECT_EQ(out, "OK\n");
}

TEST_F(CompileFile, FailuresAreReportedWithTheFileName) {
    TestSupport::CLogCapture log;
    dir.Write("bad.xtal", "fun (;\n");
    dir.Write("throws.xtal", "x: 1 / 0;\n");
    std::string missing = dir.Path("missing.xtal");
    EXPECT_TRUE(host.CompileWithCFile(missing, true).isNull());
    // Named once, with its name: the script's output is shown as well, so the bare
    // " 読み込み失敗！" the language writes there would name it a second time.
    EXPECT_EQ(out, "");
    ASSERT_EQ(log.Messages().size(), 1u);
    EXPECT_EQ(log.Messages()[0], "compileWithCFile: " + missing + " 読み込み失敗！ (not found)");
    EXPECT_TRUE(host.CompileWithCFile(dir.Path("bad.xtal"), true).isNull());
    EXPECT_TRUE(AnyContains(log.Messages(), dir.Path("bad.xtal")));
    EXPECT_TRUE(AnyContains(log.Messages(), "XCE1001"));
    // A run error keeps the code and is reported.
    EXPECT_TRUE(host.CompileWithCFile(dir.Path("throws.xtal"), true).is(xtal::ObjType::Code));
    EXPECT_TRUE(AnyContains(log.Messages(), "XRE1002"));
    EXPECT_TRUE(AnyContains(log.Messages(), dir.Path("throws.xtal")));
}

// A script file that cannot be read is named with the system's reason and, when a script asked
// for it, the script line that names it (here through an actor's OnInit too); once per file.
// Run by a user the locked file's mode refuses (not root, who reads every file).
TEST_F(CompileFile, AnUnreadableFileIsNamedWithTheReasonAndTheLineThatNamesIt) {
    ASSERT_EQ(::chmod(dir.Root().c_str(), 0755), 0);
    dir.Write("folder.xtal/inside", "");
    const std::string locked = dir.Write("locked.xtal", "x: 1;\n");
    ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
    const std::string missing = dir.Path("action_rollr.xtal");
    world.ctx.createAction(7, 0, "");
    ArcBolt::Script::CScriptActionLoader loader(host);
    world.ctx.SetScriptLoader(&loader);
    // Answers the run's error (none: an empty line), then each failure said, one a line.
    auto run = [&] {
        TestSupport::CLogCapture log;
        std::string answer = Run("fun f(){\n"
                                 "    compileWithCFile(\"" +
                                 missing +
                                 "\", false);\n"
                                 "}\n"
                                 "f(); f();\n"
                                 "compileWithCFile(\"" +
                                 dir.Path("folder.xtal") +
                                 "\", false);\n"
                                 "ctx.getAction(7).OnInit(\"" +
                                 dir.Path("act") +
                                 "\" ~ \"ion.xtal\", ctx);\n"
                                 "compileWithCFile(\"" +
                                 locked + "\", false);\n");
        answer += (answer.empty() ? "" : " " + errorText) + "\n";
        if (!host.CompileWithCFile(dir.Path("host.xtal"), false).isNull())
            answer += "host.xtal compiled\n";
        for (const std::string& failure : log.Failures()) answer += failure + "\n";
        return answer;
    };
    std::string answer;
    const bool ran = TestSupport::RunAsUnprivileged(run, &answer);
    world.ctx.SetScriptLoader(&world.loader);
    if (!ran) GTEST_SKIP() << answer;
    const std::vector<std::string> expected = {
        "test.xtal:2: compileWithCFile: " + missing + " 読み込み失敗！ (not found)",
        "test.xtal:5: compileWithCFile: " + dir.Path("folder.xtal") +
            " 読み込み失敗！ (a folder, not a file)",
        "test.xtal:6: compileWithCFile: " + dir.Path("action.xtal") + " 読み込み失敗！ (not found)",
        "test.xtal:7: compileWithCFile: " + locked + " 読み込み失敗！ (Permission denied)",
        "compileWithCFile: " + dir.Path("host.xtal") + " 読み込み失敗！ (not found)"};
    std::string lines = "\n"; // the run's error: none
    for (const std::string& line : expected) lines += line + "\n";
    EXPECT_EQ(answer, lines);
    ::chmod(locked.c_str(), 0600);
}

// A name a literal made is named at that literal when it reaches compileWithCFile kept in a
// variable, read there or handed on through a helper, not at a line it passed through.
TEST_F(CompileFile, AKeptLiteralIsNamedWhereItIsWritten) {
    const std::string notFound = " 読み込み失敗！ (not found)";
    const std::string read = dir.Path("read.xtal");
    const std::string handed = dir.Path("handed.xtal");
    TestSupport::CLogCapture log;
    ASSERT_EQ(Run("fun load(f){ compileWithCFile(f, false); }\n"
                  "r: \"" + read + "\";\n"
                  "fun loadR(){ compileWithCFile(r, false); }\n"
                  "loadR();\n"
                  "h: \"" + handed + "\";\n"
                  "load(h);\n"),
              "")
        << errorText;
    EXPECT_EQ(log.Failures(),
              (std::vector<std::string>{
                  "test.xtal:2: compileWithCFile (at test.xtal:3): " + read + notFound,
                  "test.xtal:5: compileWithCFile (at test.xtal:1): " + handed + notFound}));
}

// A script saved as UTF-16, with a byte-order mark or without (either byte order), fails at its
// first bytes; the message then says the file is UTF-16, also when it opens with lines of
// Japanese (iconv's output without a mark: hardly any ASCII in its first lines). A Shift-JIS
// file does not get it.
TEST_F(CompileFile, AScriptSavedAsUtf16IsNamedSo) {
    const std::string hint = " (the file reads as UTF-16: save it as Shift-JIS)";
    auto utf16 = [](const std::string& ascii, bool little, bool mark) {
        std::string out = mark ? (little ? "\xFF\xFE" : "\xFE\xFF") : "";
        for (char c : ascii) {
            out += little ? std::string{c, '\0'} : std::string{'\0', c};
        }
        return out;
    };
    const std::string script = "// stage\r\nx: 1;\r\nprintln(x);\r\n";
    // Shift-JIS, as this file is compiled.
    const std::string japanese =
        "// 一面のステージの敵を動かすスクリプト：最後に現れるボスの動き\r\n"
        "// 上から落ちてくる岩を避けながら、敵は左右に往復を続ける\r\n"
        "// 作った人の名前と日付を書いておく決まりがあるので書いておく\r\n"
        "// 効果音の名前はステージの名前リストに書いてあるものを使う\r\n"
        "// 動きを変えたときは、ここに変えたところを書き足していく\r\n"
        "// 敵が画面の外に出たときは、もう一度はじめから動かし直す\r\n"
        "// 岩の数はステージが進むごとに少しずつ増えるようにしてある\r\n"
        "x: 1;\r\nprintln(x);\r\n";
    auto viaIconv = [&](const std::string& text, const char* to, bool crlf) {
        std::string lines;
        for (const char c : text)
            if (c != '\r' || crlf) lines += c;
        dir.Write("source.txt", lines);
        const std::string command = std::string("iconv -f CP932 -t ") + to + " '" +
                                    dir.Path("source.txt") + "' > '" + dir.Path("out.txt") + "'";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return dir.Read("out.txt");
    };
    const struct {
        std::string source;
        bool named;
    } cases[] = {
        {utf16(script, true, true), true},
        {utf16(script, false, true), true},
        {utf16(script, true, false), true},
        {utf16(script, false, false), true},
        {"println(\"\x82\xA0\x82\");\n", false},
        {viaIconv(japanese, "UTF-16LE", true), true},
        {viaIconv(japanese, "UTF-16BE", true), true},
        {viaIconv(japanese, "UTF-16LE", false), true},
        {japanese + "println(\"\x82\xA0\x82\");\n", false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(n);
        const std::string file = "w" + std::to_string(n++) + ".xtal";
        dir.Write(file, c.source);
        TestSupport::CLogCapture log;
        EXPECT_TRUE(host.CompileWithCFile(dir.Path(file), true).isNull());
        const std::vector<std::string> failures = log.Failures();
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_TRUE(Contains(failures[0], "XCE1001")) << failures[0];
        EXPECT_EQ(Contains(failures[0], hint), c.named) << failures[0];
        EXPECT_FALSE(Contains(failures[0], "UTF-8")) << failures[0];
    }
}

// A script saved as UTF-8 fails where a character does not read as Shift-JIS ("あ" is E3 81 82:
// 0x82 leads a pair that the quote cannot end); the message then says the file is UTF-8. A
// Shift-JIS file with a bad byte, or a UTF-8 file failing for another reason, does not get it.
TEST_F(CompileFile, AScriptSavedAsUtf8IsNamedSo) {
    const std::string hint = " (the file reads as UTF-8: save it as Shift-JIS)";
    const struct {
        const char* source;
        std::string message; // after "compileWithCFile: <file>"
    } cases[] = {
        {"x: 1;\nprintln(\"\xE3\x81\x82\");\n", ":2:11: XCE1001: 不正なShift-JIS文字" + hint},
        {"\xEF\xBB\xBFprintln(\"\xE3\x81\x82\");\n", ":1:11: XCE1001: 不正なShift-JIS文字" + hint},
        {"println(\"\x82\xA0\x82\");\n", ":1:11: XCE1001: 不正なShift-JIS文字"},
        {"println(\"\xE3\x82\xA2\") (;\n", ""},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        const std::string file = "u" + std::to_string(n++) + ".xtal";
        dir.Write(file, c.source);
        TestSupport::CLogCapture log;
        EXPECT_TRUE(host.CompileWithCFile(dir.Path(file), true).isNull());
        const std::vector<std::string> failures = log.Failures();
        ASSERT_EQ(failures.size(), 1u);
        if (c.message.empty())
            EXPECT_FALSE(Contains(failures[0], "UTF-8")) << failures[0];
        else
            EXPECT_EQ(failures[0],
                      "compileWithCFile: " + dir.Path(file) + ": " + dir.Path(file) + c.message);
    }
}

// A file compiled again (one script for every actor of a kind, the title's at each opening) names
// its failure once: missing, not compiling, or failing in its top level; a file changed since
// is another.
TEST_F(CompileFile, EachFailureOfAFileIsNamedOnce) {
    dir.Write("bad.xtal", "fun (;\n");
    dir.Write("throws.xtal", "x: 1 / 0;\n");
    TestSupport::CLogCapture log;
    for (int load = 0; load < 3; ++load) {
        EXPECT_TRUE(host.CompileWithCFile(dir.Path("missing.xtal"), true).isNull());
        EXPECT_TRUE(host.CompileWithCFile(dir.Path("bad.xtal"), true).isNull());
        EXPECT_TRUE(host.CompileWithCFile(dir.Path("throws.xtal"), true).is(xtal::ObjType::Code));
    }
    const std::vector<std::string> failures = log.Failures();
    ASSERT_EQ(failures.size(), 3u) << ::testing::PrintToString(failures);
    EXPECT_TRUE(Contains(failures[0], dir.Path("missing.xtal"))) << failures[0];
    EXPECT_TRUE(Contains(failures[1], dir.Path("bad.xtal"))) << failures[1];
    EXPECT_TRUE(Contains(failures[2], "XRE1002")) << failures[2];
    dir.Write("bad.xtal", "\nfun (;\n");
    EXPECT_TRUE(host.CompileWithCFile(dir.Path("bad.xtal"), true).isNull());
    EXPECT_EQ(log.Failures().size(), 4u);
}

// A stage script that keeps the context it is given and fills its heap meets XRE1011 in its own
// code, never the game's out-of-memory: the next call from the game still makes its context
// argument and runs, and the script can let go of its hoard. One that keeps every context it
// gets uses up the host's room past the limit: then its calls are reported with XRE1011 and not
// made, and a file compiled meanwhile is a compile error; the game goes on.
TEST_F(CompileFile, AFullScriptHeapReachesTheScriptAsItsOwnError) {
    host.Env().setMemoryLimit(std::size_t(4) << 20);
    const std::string path =
        dir.Write("hoard.xtal", "game: null; hoard: null; kept: Array(2000); n: 0;\n"
                                "fun Fill(c){ game = c; while(true){ hoard = [hoard]; } }\n"
                                "fun Free(c){ game = c; hoard = null; println(\"freed\"); }\n"
                                "fun Keep(c){ kept[n] = c; n += 1; }\n");
    TestSupport::CLogCapture log;
    auto stage = ArcBolt::Script::CScriptStageScript::Load(host, path);
    ASSERT_NE(stage, nullptr);
    auto reports = [&](const std::string& prefix) {
        int n = 0;
        for (const auto& m : log.Messages())
            if (m.rfind(prefix, 0) == 0 && Contains(m, "XRE1011")) ++n;
        return n;
    };
    for (int round = 0; round < 2; ++round) {
        out.clear();
        EXPECT_NO_THROW(stage->Call("Fill", world.ctx));
        EXPECT_NO_THROW(stage->Call("Free", world.ctx));
        EXPECT_EQ(out, "freed\n");
    }
    // The second is the same error at the same place: counted, not reported again.
    EXPECT_EQ(reports("Fill: "), 1);

    EXPECT_NO_THROW(stage->Call("Fill", world.ctx));
    for (int i = 0; i < 2000; ++i) EXPECT_NO_THROW(stage->Call("Keep", world.ctx));
    const xtal::Value* kept = host.Env().findMember(stage->GetCode(), "n");
    ASSERT_NE(kept, nullptr);
    EXPECT_GT(kept->asInt(), 0);
    EXPECT_LT(kept->asInt(), 2000);
    // Each call not made is the same report.
    EXPECT_EQ(reports("Keep: "), 1);
    xtal::Value code;
    EXPECT_NO_THROW(code = host.CompileWithCFile(path, false));
    EXPECT_TRUE(code.isNull());
    EXPECT_TRUE(AnyContains(log.Messages(), "XRE1011"));
}

// A class's members are bound at their first look-up: one that meets a full heap raises
// XRE1011 there, and the look-up after the script let go of memory binds them.
TEST_F(ScriptWorld, ABindThatMeetsAFullHeapRunsAgain) {
    host.Env().setMemoryLimit(std::size_t(4) << 20);
    EXPECT_EQ(Run("hoard: null; failed: null; try{ while(true){ hoard = [hoard]; } } catch(e){ }\n"
                  "try{ ctx.setGameState(7); } catch(e){ failed = e; }\n"
                  "hoard = null; println(failed.code); ctx.setGameState(8);\n"
                  "println(ctx.getGameState());"),
              "");
    EXPECT_EQ(out, "XRE1011\n8\n") << errorText;
}

// What a file compiles to counts against the heap: a script that keeps compiling one meets
// XRE1011 (each copy takes over a megabyte, 32 of them far past the 8 MiB limit).
TEST_F(CompileFile, CompiledCodeCountsAgainstTheHeap) {
    host.Env().setMemoryLimit(std::size_t(8) << 20);
    std::string source = "x: 0;\n";
    for (int i = 0; i < 20000; ++i) source += "x = x + 1;\n";
    const std::string path = dir.Write("long.xtal", source);
    EXPECT_EQ(Run("keep: []; for(i: 0; i < 32; ++i){ keep.push_back(compileWithCFile(\"" + path +
                  "\", false)); }"),
              "XRE1011")
        << errorText;
}

TEST_F(ScriptWorld, CallbackErrorsAreReportedWithTheCallbackName) {
    TestSupport::CLogCapture log;
    xtal::Value code = Env().compile("fun OnStage(ctx){ Atan(0, 0); } fun Answer(){ return 7; }",
                                     "stage.xtal");
    ASSERT_TRUE(Env().run(code));
    xtal::Value arg = host.Ref(&world.ctx);
    EXPECT_TRUE(host.Callback(code, "OnStage", &arg, 1).isUndefined());
    ASSERT_FALSE(log.Messages().empty());
    EXPECT_EQ(log.Messages().back().rfind("OnStage: ", 0), 0u) << log.Messages().back();
    EXPECT_TRUE(Contains(log.Messages().back(), "XRE1016"));
    EXPECT_EQ(host.Callback(code, "Answer").asInt(), 7);
    EXPECT_TRUE(host.Callback(code, "NotThere").isUndefined());
}

// A per-frame callback that fails the same way every frame (a member name mistyped) is reported
// once, then only counted; another error is reported in its turn, and the repeats are told
// when the host ends.
TEST(ScriptHostReports, ARepeatedErrorIsReportedOnceThenCounted) {
    TestSupport::CLogCapture log;
    {
        ArcBolt::Script::CScriptHost host;
        xtal::Value code = host.Env().compile("n: 0;\n"
                                              "fun OnAction(){\n"
                                              "  n += 1; if(n % 10 == 0){ [][n]; }\n"
                                              "  n.setHp(3);\n"
                                              "}\n"
                                              "fun Answer(){ return 7; }",
                                              "act.xtal");
        ASSERT_TRUE(host.Env().run(code));
        for (int frame = 0; frame < 30; ++frame) {
            EXPECT_TRUE(host.Callback(code, "OnAction").isUndefined());
            EXPECT_EQ(host.Callback(code, "Answer").asInt(), 7);
        }
        ASSERT_EQ(log.Messages().size(), 4u);
        EXPECT_EQ(log.Messages()[0].rfind("OnAction: act.xtal:4: XRE1004: ", 0), 0u)
            << log.Messages()[0];
        // The index differs each time: each message is its own.
        EXPECT_EQ(log.Messages()[1].rfind("OnAction: act.xtal:3: XRE1010: ", 0), 0u)
            << log.Messages()[1];
        EXPECT_EQ(log.Messages()[2].rfind("OnAction: act.xtal:3: XRE1010: ", 0), 0u);
        EXPECT_NE(log.Messages()[1], log.Messages()[2]);
    }
    ASSERT_EQ(log.Messages().size(), 5u);
    EXPECT_EQ(log.Messages()[4].rfind("OnAction: act.xtal:4: XRE1004: ", 0), 0u);
    EXPECT_TRUE(Contains(log.Messages()[4], " (repeated 26 more times)")) << log.Messages()[4];
}

// What scripts print reaches the terminal through the failure log, as the script errors do (the
// language's own host discards it): a line at a time, a line left open when the game's call
// ends goes out then, before an error that follows it, and a line too long for one message in
// pieces that keep every Shift-JIS pair whole.
TEST(ScriptHostOutput, PrintedLinesGoToTheFailureLogInOrder) {
    TestSupport::CLogCapture log;
    ArcBolt::Script::CScriptHost host;
    xtal::Value code = host.Env().compile(
        "print(\"a\", 1); print(\"b\\nc\"); println(); println(); println(\"表示\", 2.5); 7.p; "
        "print(\"open\");\n"
        "fun OnAction(){ print(\"before\"); [][3]; }\n"
        "fun Long(n){ s: \"\"; for(i: 0; i < n; ++i) s ~= \"表a\"; println(s); print(s); }",
        "out.xtal");
    ASSERT_TRUE(host.Run(code, "out.xtal"));
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{"a1b", "c", "", "表示2.5", "7", "open"}));
    EXPECT_TRUE(host.Callback(code, "OnAction").isUndefined());
    ASSERT_EQ(log.Messages().size(), 8u);
    EXPECT_EQ(log.Messages()[6], "before");
    EXPECT_EQ(log.Messages()[7].rfind("OnAction: out.xtal:2: XRE1010", 0), 0u) << log.Messages()[7];

    const int units = 1500; // 4500 bytes; byte 2046 is a lead byte
    xtal::Value n = xtal::Value::integer(units);
    host.Callback(code, "Long", &n, 1);
    std::string line;
    for (int i = 0; i < units; ++i) line += "表a";
    const auto messages = log.Messages();
    ASSERT_GT(messages.size(), 8u);
    // The line printed twice (ended, then left open): each time in whole pieces.
    std::string joined;
    for (std::size_t i = 8; i < messages.size(); ++i) {
        const std::string& piece = messages[i];
        EXPECT_LE(piece.size(), std::size_t(Tamberlo::CDebugLog::kMaxMessage));
        std::size_t at = 0;
        while (at < piece.size())
            at += Platform::IsSjisLeadByte(static_cast<unsigned char>(piece[at])) ? 2 : 1;
        EXPECT_EQ(at, piece.size()) << "a pair split after message " << i;
        joined += piece;
    }
    EXPECT_EQ(joined, line + line);
    EXPECT_EQ(messages.size(), 8u + 6u);
}

// A NUL byte in printed text would end the message there and lose the rest of the line: it is
// shown as '?', the rest kept, in a short line and in the pieces of a long one.
TEST(ScriptHostOutput, ANulInPrintedTextLosesNothingAfterIt) {
    TestSupport::CLogCapture log;
    ArcBolt::Script::CScriptHost host;
    xtal::Value code = host.Env().compile("println(\"a\\0b\"); s: \"\\0\"; for(i: 0; i < 12; ++i) "
                                          "s ~= s; print(s, \"z\");",
                                          "nul.xtal");
    ASSERT_TRUE(host.Run(code, "nul.xtal"));
    const auto messages = log.Messages();
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_EQ(messages[0], "a?b");
    EXPECT_EQ(messages[1] + messages[2] + messages[3], std::string(4096, '?') + "z");
}

// Writing a line out costs far more than a loop turn: a script that prints in an endless loop
// pays for each line, and each piece of a long one, from the call's budget before any of it is
// taken, so the call ends having written no more pieces than its budget paid for: short lines,
// a 4 MiB line the budget cannot pay for (none of it written, not even by the flush at the
// call's end), 3 KiB lines, and 3 KiB left open each turn (a line of pieces written as it grows).
TEST(ScriptHostOutput, PrintedLinesArePaidFromTheCallsBudget) {
    constexpr std::uint64_t kBudget = 1'000'000;
    constexpr std::uint64_t kPaid = kBudget / ArcBolt::Script::CScriptHost::kOutputLineSteps;
    const struct {
        const char* work;
        bool writes; // some pieces fit in the budget
    } cases[] = {
        {"while(true){ println(1); }", true},
        {"big: \"p\"; for(i: 0; i < 22; ++i){ big ~= big; } while(true){ println(big); }", false},
        {"big: \"p\"; for(i: 0; i < 22; ++i){ big ~= big; } while(true){ print(big); }", false},
        {"k: \"p\"; for(i: 0; i < 10; ++i){ k ~= k; } k3: k ~ k ~ k; "
         "while(true){ println(k3); }",
         true},
        {"k: \"p\"; for(i: 0; i < 10; ++i){ k ~= k; } k3: k ~ k ~ k; "
         "while(true){ print(k3); }",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.work);
        TestSupport::CLogCapture log;
        ArcBolt::Script::CScriptHost host;
        host.SetStepBudget(kBudget);
        xtal::Value code =
            host.Env().compile(std::string("fun Spin(){ ") + c.work + " }", "spin.xtal");
        ASSERT_TRUE(host.Run(code, "spin.xtal"));
        EXPECT_TRUE(host.Callback(code, "Spin").isUndefined());
        EXPECT_TRUE(host.RanOut());
        const auto messages = log.Messages();
        ASSERT_FALSE(messages.empty());
        EXPECT_TRUE(Contains(messages.back(), "XRE1014")) << messages.back().substr(0, 200);
        const std::uint64_t pieces = messages.size() - 1;
        EXPECT_EQ(pieces > 0, c.writes);
        EXPECT_LE(pieces, kPaid);
    }
}

// A log that finds no room for a line left open when the game's call ends: the shortage reaches
// the game (which ends the run for it, the save written) instead of ending the process from a
// destructor; the host's end, with that line still open and a repeat count to tell, writes them
// to stderr.
TEST(ScriptHostOutput, ALogWithNoRoomForTheOpenLineReachesTheGame) {
    struct SStarvedSink : Tamberlo::ILogSink {
        void Printf(const char*, ...) override { throw std::bad_alloc(); }
        void Trace(const char*) override { throw std::bad_alloc(); }
    };
    Tamberlo::CDebugLog& debugLog = Tamberlo::CDebugLog::GetInstance();
    const auto previous = debugLog.GetSink();
    {
        ArcBolt::Script::CScriptHost host;
        xtal::Value code = host.Env().compile(
            "fun Open(){ print(\"open\"); } fun Fail(){ [][3]; }", "open.xtal");
        ASSERT_TRUE(host.Run(code, "open.xtal"));
        // An error repeated: its count is told at the host's end.
        host.Callback(code, "Fail");
        host.Callback(code, "Fail");
        debugLog.SetSink(Tamberlo::DTL::CRefPtr<Tamberlo::ILogSink>(new SStarvedSink));
        EXPECT_THROW(host.Callback(code, "Open"), std::bad_alloc);
    }
    debugLog.SetSink(previous);
}

// A stage script that throws an object whose to_s answers no String is reported, and the game
// goes on.
TEST_F(ScriptWorld, ThrownObjectWithABadToSIsReported) {
    TestSupport::CLogCapture log;
    xtal::Value code = Env().compile("class U{ to_s(){ return this; } } fun OnStage(ctx){ throw "
                                     "U(); } fun Answer(){ return 7; }",
                                     "stage.xtal");
    ASSERT_TRUE(Env().run(code));
    xtal::Value arg = host.Ref(&world.ctx);
    EXPECT_TRUE(host.Callback(code, "OnStage", &arg, 1).isUndefined());
    ASSERT_FALSE(log.Messages().empty());
    EXPECT_EQ(log.Messages().back().rfind("OnStage: <instance of U> (XRE1001: ", 0), 0u)
        << log.Messages().back();
    EXPECT_EQ(host.Callback(code, "Answer").asInt(), 7);
}

TEST_F(CompileFile, RunErrorWithABadToSIsReported) {
    TestSupport::CLogCapture log;
    dir.Write("selfish.xtal", "class U{ to_s(){ return U(); } }\nthrow U();\n");
    EXPECT_TRUE(host.CompileWithCFile(dir.Path("selfish.xtal"), true).is(xtal::ObjType::Code));
    EXPECT_TRUE(AnyContains(log.Messages(), "<instance of U> (XRE1001: "));
}

} // namespace
