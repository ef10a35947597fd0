#include "ScriptWorld.h"

#include "engine/base/UnusableFile.h"
#include "engine/sound/WaveStaticSound.h"
#include "framework/movie/SoundControl.h"
#include "support/LogCapture.h"
#include "tests/engine/sound/SoundTestKit.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The process-wide name lists, put back as they were after the test.
class CSavedNameLists {
public:
    CSavedNameLists() : m_se(Brim::Movie::GetSeNameMap()), m_bgm(Brim::Movie::GetBgmNameMap()) {}
    ~CSavedNameLists() {
        Brim::Movie::GetSeNameMap() = m_se;
        Brim::Movie::GetBgmNameMap() = m_bgm;
    }

private:
    Brim::Movie::CNameMap m_se, m_bgm;
};

// Compiles src as "lib.xtal", the stage names bound into it, and runs its top level: a shared
// library as stage scripts use one. Null when it does not compile or run.
xtal::Value SharedLibrary(ArcBolt::Script::CScriptHost& host, const char* src) {
    xtal::Value lib = host.Env().compile(src, "lib.xtal");
    if (lib.isNull()) return lib;
    host.GameBind(lib, false);
    if (!host.Env().run(lib)) {
        ADD_FAILURE() << host.Env().exceptionText();
        return xtal::Value();
    }
    return lib;
}

// A name a script uses that no list or symbol file has is named once, at the line of the
// call, whatever the call answers; known names and a call made again say nothing.
TEST_F(ScriptWorld, NamesNoListOrSymbolFileHasAreReportedOnceAtTheirLine) {
    CSavedNameLists saved;
    Brim::Movie::GetSeNameMap().Insert("SITE_SE", 0);
    Brim::Movie::GetBgmNameMap().Insert("SITE_BGM", 0);
    world.library->names["site_clip"] = {0, 3, {1}};
    world.advLibrary->names["site_adv"] = {0, 3, {1}};
    world.ctx.createAction(1, 0, "");
    world.ctx.createLand(2, "");

    struct SCase {
        const char* call;     // with the name as %s
        const char* known;    // a name its list or library has
        const char* expected; // after "test.xtal:<line>: "
    };
    const SCase cases[] = {
        {"ctx.sePlay(\"%s\", false, true)", "SITE_SE",
         "sePlay: no effect is named \"site_0\" in the effect name list (SE_ID)"},
        {"ctx.IsSePlay(\"%s\")", "SITE_SE",
         "IsSePlay: no effect is named \"site_1\" in the effect name list (SE_ID)"},
        {"ctx.seStop(\"%s\")", "SITE_SE",
         "seStop: no effect is named \"site_2\" in the effect name list (SE_ID)"},
        {"ctx.bgmPlay(\"%s\", 0)", "SITE_BGM",
         "bgmPlay: no music is named \"site_3\" in the music name list (BGM_ID)"},
        {"t.sePlay(\"%s\", true, false)", "SITE_SE",
         "sePlay: no effect is named \"site_4\" in the effect name list (SE_ID)"},
        {"t.IsSePlay(\"%s\")", "SITE_SE",
         "IsSePlay: no effect is named \"site_5\" in the effect name list (SE_ID)"},
        {"t.seStop(\"%s\")", "SITE_SE",
         "seStop: no effect is named \"site_6\" in the effect name list (SE_ID)"},
        {"t.bgmPlay(\"%s\", 10)", "SITE_BGM",
         "bgmPlay: no music is named \"site_7\" in the music name list (BGM_ID)"},
        {"ctx.addAdvSymbol(\"%s\", 3)", "site_adv",
         "addAdvSymbol: no symbol file read defines \"site_8\": nothing is shown for it"},
        {"ctx.getAction(1).getCurActionState().setAnimeIDStr(0, \"%s\", ctx)", "site_clip",
         "setAnimeIDStr: no symbol file read defines \"site_9\": nothing is shown for it"},
        {"ctx.getLand(2).loadMovieClip(\"%s\", ctx)", "site_clip",
         "loadMovieClip: no symbol file read defines \"site_10\": nothing is shown for it"},
    };
    // Line 1 opens the function; case i calls with an unknown name on line 2i + 2 and with a
    // known one on the line after. It runs twice.
    std::string body = "fun f(t){\n";
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        char line[256];
        const std::string unknown = "site_" + std::to_string(i);
        std::snprintf(line, sizeof line, cases[i].call, unknown.c_str());
        body += std::string(line) + ";\n";
        std::snprintf(line, sizeof line, cases[i].call, cases[i].known);
        body += std::string(line) + ";\n";
        expected.push_back("test.xtal:" + std::to_string(2 * i + 2) + ": " + cases[i].expected);
    }
    TestSupport::CLogCapture log;
    ASSERT_EQ(Run(body + "}\nt: CTitleContext(); f(t); f(t);\n"), "") << errorText;
    EXPECT_EQ(log.Failures(), expected);
}

// A name a list holds with other blanks at its end ("ROLL " for "ROLL") or in other case is
// shown as the list has it, so that the blanks can be seen (a tab, as every control byte of a
// list's name, written "\x09"); names stored are matched exactly as before.
TEST_F(ScriptWorld, ANameTheListHoldsWithOtherBlanksAtItsEndOrOtherCaseIsShownAsTheListHasIt) {
    CSavedNameLists saved;
    auto& se = Brim::Movie::GetSeNameMap();
    se.Insert("ROLL ", 0);
    se.Insert("JUMP\t", 1);
    se.Insert("\x91\x96\x82\xE9\x81\x40", 2); // 走る and a full-width space
    Brim::Movie::GetBgmNameMap().Insert("STAGE", 0);
    const std::string hint = " (blanks at the end of a name are part of it)";
    const std::string caseHint = " (names are case-sensitive)";
    const std::pair<const char*, std::string> cases[] = {
        {"ctx.sePlay(\"ROLL\", false, true)", "sePlay: no effect is named \"ROLL\" in the effect "
                                              "name list (SE_ID); the list has \"ROLL \"" +
                                                  hint},
        {"ctx.seStop(\"JUMP  \")",
         "seStop: no effect is named \"JUMP  \" in the effect name list (SE_ID); the list has "
         "\"JUMP\\x09\"" +
             hint},
        {"ctx.IsSePlay(\"\x91\x96\x82\xE9\")", "IsSePlay: no effect is named \"\x91\x96\x82\xE9\" "
                                               "in the effect name list (SE_ID); the list "
                                               "has \"\x91\x96\x82\xE9\x81\x40\"" +
                                                   hint},
        {"ctx.bgmPlay(\"STAGE \", 0)",
         "bgmPlay: no music is named \"STAGE \" in the music name list (BGM_ID); the list has "
         "\"STAGE\"" +
             hint},
        {"ctx.sePlay(\"roll \", false, true)",
         "sePlay: no effect is named \"roll \" in the effect name list (SE_ID); the list has "
         "\"ROLL \"" +
             caseHint},
        {"ctx.bgmPlay(\"Stage\", 0)",
         "bgmPlay: no music is named \"Stage\" in the music name list (BGM_ID); the list has "
         "\"STAGE\"" +
             caseHint},
        {"ctx.sePlay(\"ROL\", false, true)",
         "sePlay: no effect is named \"ROL\" in the effect name list (SE_ID)"},
    };
    std::string body = "fun f(){\n";
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        body += std::string(cases[i].first) + ";\n";
        expected.push_back("test.xtal:" + std::to_string(i + 2) + ": " + cases[i].second);
    }
    TestSupport::CLogCapture log;
    ASSERT_EQ(Run(body + "}\nf();\n"), "") << errorText;
    EXPECT_EQ(log.Failures(), expected);
    // The list still reads as stored.
    EXPECT_EQ(se.Find("ROLL"), -1);
    EXPECT_EQ(se.Find("ROLL "), 0);
}

// A name is named at the line where it is written: one handed to a function of a shared
// library as an argument at the line that called it, with the library's line beside it; one
// written in the library, or in an actor's own callback that the library calls back, at its
// own line. An id handed to a library's helper the same.
TEST_F(ScriptWorld, ANameIsReportedAtTheLineWhereItIsWritten) {
    CSavedNameLists saved;
    Brim::Movie::GetBgmNameMap().Insert("SITE_BGM", 0);
    world.advLibrary->names["site_adv"] = {0, 3, {1}};
    xtal::Value lib = SharedLibrary(host, "fun show(ctx, name){\n"
                                          "    ctx.addAdvSymbol(name, 3);\n"
                                          "}\n"
                                          "fun play(ctx, name){ music(ctx, name); }\n"
                                          "fun music(ctx, name){ ctx.bgmPlay(name, 0); }\n"
                                          "fun own(ctx){ music(ctx, \"lib_own\"); }\n"
                                          "fun each(ctx, f){\n"
                                          "    f(ctx);\n"
                                          "}\n"
                                          "fun pass(ctx, f){ f(ctx, \"lib_given\"); }\n"
                                          "fun make(ctx, id){ ctx.createAction(id, 0, \"\"); }\n");
    ASSERT_FALSE(lib.isNull());
    TestSupport::CLogCapture log;
    const char* const src = "lib.show(ctx, \"site_a\");\n"
                            "lib.play(ctx, \"site_b\");\n"
                            "lib.show(ctx, \"site_adv\"); lib.play(ctx, \"SITE_BGM\");\n"
                            "lib.own(ctx);\n"
                            "lib.each(ctx, fun(ctx){\n"
                            "    ctx.sePlay(\"act_callback\", false, true);\n"
                            "});\n"
                            "lib.pass(ctx, fun(ctx, n){ ctx.IsSePlay(n); });\n"
                            "lib.make(ctx, 40); lib.make(ctx, 40);\n";
    for (int run = 0; run < 2; ++run)
        ASSERT_EQ(Run(src, [&](const xtal::Value& code) { Env().defineMember(code, "lib", lib); }),
                  "")
            << errorText;
    EXPECT_EQ(log.Failures(),
              (std::vector<std::string>{
                  "test.xtal:1: addAdvSymbol (at lib.xtal:2): no symbol file read defines "
                  "\"site_a\": nothing is shown for it",
                  "test.xtal:2: bgmPlay (at lib.xtal:5): no music is named \"site_b\" in the music "
                  "name list (BGM_ID)",
                  "lib.xtal:6: bgmPlay (at lib.xtal:5): no music is named \"lib_own\" in the "
                  "music name list (BGM_ID)",
                  "test.xtal:6: sePlay: no effect is named \"act_callback\" in the effect name "
                  "list (SE_ID)",
                  "lib.xtal:10: IsSePlay (at test.xtal:8): no effect is named \"lib_given\" in the "
                  "effect name list (SE_ID)",
                  "test.xtal:9: createAction (at lib.xtal:11): id 40 is taken by an actor made "
                  "before: this one never appears (ids are unique on a stage)"}));
}

// A name a literal made is named where the literal is written, however it travelled: kept in
// an object's field (the stages' library keeps the music name and plays it later), a map, an
// array, a closure, handed through helpers after a variable, or to a fiber resumed later. A
// name the script built is named at the line that called the functions it, or the text it ends
// with, was handed to, and never past a fiber's own function: the line that only resumed it
// passed nothing. A literal used on two lines of one function (one constant) is named at each.
// Each case runs twice and is named once.
TEST_F(ScriptWorld, ANameIsReportedWhereItsLiteralIsWrittenHoweverItTravelled) {
    CSavedNameLists saved;
    xtal::Value lib =
        SharedLibrary(host, "class Keeper{\n"
                            "    _name: null;\n"
                            "    initialize(name){ _name = name; }\n"
                            "    play(ctx){ ctx.bgmPlay(_name, 30); }\n"
                            "}\n"
                            "fun fromMap(ctx, m){ ctx.sePlay(m[\"k\"], false, true); }\n"
                            "fun fromArray(ctx, a){ ctx.seStop(a[1]); }\n"
                            "fun run(ctx, f){ f(ctx); }\n"
                            "fun pass(ctx, n){ deeper(ctx, n); }\n"
                            "fun deeper(ctx, n){ ctx.IsSePlay(n); }\n"
                            "fun prefixed(ctx, n){ ctx.IsSePlay(\"SE_\" ~ n); }\n");
    ASSERT_FALSE(lib.isNull());
    const std::string fx = " in the effect name list (SE_ID)";
    const std::string fiber =
        "fiber fb(name){ while (true) { ctx.sePlay(name, false, true); yield 1; } }\n";
    struct SCase {
        const char* how;
        std::string src;
        std::vector<std::string> expected;
    };
    const SCase cases[] = {
        {"field",
         "k: lib.Keeper(\"in_field\");\n\nk.play(ctx);\n",
         {"test.xtal:1: bgmPlay (at lib.xtal:4): no music is named \"in_field\" in the music "
          "name list (BGM_ID)"}},
        {"map",
         "m: [\"k\": \"in_map\"];\nlib.fromMap(ctx, m);\n",
         {"test.xtal:1: sePlay (at lib.xtal:6): no effect is named \"in_map\"" + fx}},
        {"array",
         "a: [0, \"in_array\"];\nlib.fromArray(ctx, a);\n",
         {"test.xtal:1: seStop (at lib.xtal:7): no effect is named \"in_array\"" + fx}},
        {"closure",
         "n: \"in_closure\";\nlib.run(ctx, fun(ctx){ ctx.IsSePlay(n); });\n",
         {"test.xtal:1: IsSePlay (at test.xtal:2): no effect is named \"in_closure\"" + fx}},
        {"helpers",
         "n: \"in_helpers\";\nlib.pass(ctx, n);\n",
         {"test.xtal:1: IsSePlay (at lib.xtal:10): no effect is named \"in_helpers\"" + fx}},
        {"fiber",
         fiber + "fb(\"in_fiber\");\nfb();\nfb();\n",
         {"test.xtal:2: sePlay (at test.xtal:1): no effect is named \"in_fiber\"" + fx}},
        {"built, in a fiber",
         fiber + "fb(\"built_\" ~ 1);\nfb();\nfb();\n",
         {"test.xtal:1: sePlay: no effect is named \"built_1\"" + fx}},
        {"built, kept in a field",
         "k: lib.Keeper(\"built_\" ~ 2);\nk.play(ctx);\n",
         {"lib.xtal:4: bgmPlay: no music is named \"built_2\" in the music name list (BGM_ID)"}},
        {"built, handed through helpers",
         "\nlib.pass(ctx, \"built_\" ~ 3);\n",
         {"test.xtal:2: IsSePlay (at lib.xtal:10): no effect is named \"built_3\"" + fx}},
        {"built from the end a helper was handed",
         "\nlib.prefixed(ctx, \"end\");\n",
         {"test.xtal:2: IsSePlay (at lib.xtal:11): no effect is named \"SE_end\"" + fx}},
        {"one literal on two lines",
         "fun f(){\n    ctx.IsSePlay(\"twice\");\n    lib.pass(ctx, \"twice\");\n}\nf();\n",
         {"test.xtal:2: IsSePlay: no effect is named \"twice\"" + fx,
          "test.xtal:3: IsSePlay (at lib.xtal:10): no effect is named \"twice\"" + fx}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.how);
        TestSupport::CLogCapture log;
        for (int run = 0; run < 2; ++run)
            ASSERT_EQ(
                Run(c.src, [&](const xtal::Value& code) { Env().defineMember(code, "lib", lib); }),
                "")
                << errorText;
        EXPECT_EQ(log.Failures(), c.expected);
    }
}

// A script naming new wrong names without end fills only what is kept of its own messages:
// that is said once, and a missing sound file or a broken picture named after is still named
// once, not at each Play or use. Run in a process of its own, as it fills the process-wide store.
TEST_F(ScriptWorld, ScriptNamesWithoutEndMakeNoOtherMessageRepeat) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            TestSupport::CLogCapture log;
            bool ok = Run("for(i: 0; i < 5000; ++i) ctx.IsSePlay(\"gen_\" ~ i);") == "";
            SoundTest::CLaunchDir dir;
            SoundTest::CPullOutput out;
            Tamberlo::CWaveStaticSound broken(&out.output);
            broken.Load("broken.wav"); // there is none
            for (int use = 0; use < 3; ++use) {
                broken.Play();
                Tamberlo::ReportUnusableFile("/data/broken.png", "truncated");
                ok = Run("ctx.IsSePlay(\"gen_late\");") == "" && ok;
            }
            int named = 0;
            int wav = 0;
            int png = 0;
            int notice = 0;
            for (const std::string& f : log.Failures()) {
                named += f.find("\"gen_") != std::string::npos ? 1 : 0;
                wav += f.find("broken.wav") != std::string::npos ? 1 : 0;
                png += f.find("broken.png") != std::string::npos ? 1 : 0;
                notice += f == "failure messages of the kind \"script name\": 4096 different "
                               "ones were shown; new ones are not shown from here on"
                              ? 1
                              : 0;
            }
            std::fprintf(stderr, "%d %d %d %d\n", named, wav, png, notice);
            std::_Exit(ok && named == 4096 && wav == 1 && png == 1 && notice == 1 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// A second actor or land made with an id one has already never appears (the stage finds the
// first by that id): named once at its line. Actors and lands number apart.
TEST_F(ScriptWorld, AnIdMadeTwiceIsReportedOnceAtItsLine) {
    TestSupport::CLogCapture log;
    ASSERT_EQ(Run("fun f(){\n"
                  "    ctx.createAction(10, 0, \"a\"); ctx.createLand(10, \"l\");\n"
                  "    ctx.createAction(10, 1, \"b\");\n"
                  "    ctx.createLand(10, \"m\");\n"
                  "    ctx.createAction(11, 0, \"c\");\n"
                  "}\n"
                  "f();\n"),
              "")
        << errorText;
    ASSERT_EQ(Run("ctx.createAction(10, 0, \"d\");"), "") << errorText;
    EXPECT_EQ(log.Failures(),
              (std::vector<std::string>{
                  "test.xtal:3: createAction: id 10 is taken by an actor made before: this one "
                  "never appears (ids are unique on a stage)",
                  "test.xtal:4: createLand: id 10 is taken by a land made before: this one never "
                  "appears (ids are unique on a stage)",
                  "test.xtal:1: createAction: id 10 is taken by an actor made before: this one "
                  "never appears (ids are unique on a stage)"}));
}

// Naming a wrong name takes work the script does not see: the look-up of the place, the walk
// out through the functions it was handed to (a frame at a time, comparing it with what each
// was handed; none for a literal used on one line, whose place is known) and the message's
// text. Each is paid from the call's budget before it is done, so a loop calling with a wrong
// name, deep in a recursion or with a long name, runs out of its budget in a bounded number of
// calls.
TEST_F(ScriptWorld, ReportingAWrongNameIsPaidFromTheCallsBudget) {
    constexpr std::uint64_t kBudget = 2'000'000;
    struct SCase {
        const char* src;
        std::uint64_t leastSteps; // what each call must pay at least
    };
    const SCase cases[] = {
        {"fun go(){ for(;;){ ctx.seStopAll(); ctx.IsSePlay(\"nope\"); } }",
         ArcBolt::Script::CScriptHost::kOutputLineSteps},
        // A name built (no literal's) is walked out through every frame it was handed to.
        {"fun d(n, s){ if(n > 0) return d(n - 1, s); "
         "for(;;){ ctx.seStopAll(); ctx.IsSePlay(s); } }\n"
         "fun go(){ d(5000, \"no\" ~ \"pe\"); }",
         5000},
        // A literal on several lines of its function is walked out to that function.
        {"fun d(n, s){ if(n > 0) return d(n - 1, s); "
         "for(;;){ ctx.seStopAll(); ctx.IsSePlay(s); } }\n"
         "fun go(){ if(false) ctx.IsSePlay(\"nope\");\n d(5000, \"nope\"); }",
         5000},
        // Each frame handed a long name compares it.
        {"fun d(n, s){ if(n > 0) return d(n - 1, s); "
         "for(;;){ ctx.seStopAll(); ctx.IsSePlay(s); } }\n"
         "fun go(){ s: \"n\"; for(i: 0; i < 16; ++i) s ~= s; d(1000, s); }",
         1000 * ((1u << 16) / xtal::VM::TextBytesPerStep)},
        {"fun go(){ s: \"n\"; for(i: 0; i < 16; ++i) s ~= s; "
         "for(;;){ ctx.seStopAll(); ctx.IsSePlay(s); } }",
         ArcBolt::Script::CScriptHost::kOutputLineSteps + (1u << 16) / xtal::VM::TextBytesPerStep},
    };
    for (const SCase& c : cases) {
        TestSupport::CLogCapture log;
        ExpectTurnsPaid(c.src, kBudget, c.leastSteps);
    }
}

} // namespace
