#include "ScriptWorld.h"
#include "support/BuildPaths.h"

#include "script/ActionScriptLoader.h"
#include "script/Scenario.h"
#include "script/StageScript.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <memory>
#include <string>
#include <vector>

namespace {

using ArcBolt::Script::CScriptScenario;
using ArcBolt::Script::CScriptStageScript;

bool AnyContains(const std::vector<std::string>& messages, const std::string& part) {
    for (const auto& m : messages)
        if (m.find(part) != std::string::npos) return true;
    return false;
}

struct Scenario : ScriptWorld {
    CTempDir dir;

    Scenario() {
        dir.Write("scenario.xtal",
                  "stages: [\"s1.xtal\", \"s2.xtal\"];\r\n"
                  "cur: 99;\r\n"
                  "fun OnScenarioInit(){ cur = 0; println(\"init\"); }\r\n"
                  "fun resetStage(){ cur = 0; }\r\n"
                  "fun getCurStageFileName(){ return stages[cur]; }\r\n"
                  "fun IsStageEnd(){ return cur >= 1; }\r\n"
                  "fun nextStage(){ cur += 1; return cur; }");
        dir.Write("bare.xtal", "fun getCurStageFileName(){ return 3; } fun nextStage(){ }");
        dir.Write("stage.xtal",
                  "n: 0;\r\n"
                  "println(\"top\");\r\n"
                  "fun OnLandInit(c){ c.setGameState(1); }\r\n"
                  "fun OnStageInit(c){ c.setGameState(c.getGameState() * 10 + 2); }\r\n"
                  "fiber OnStage(c){ yield false; c.setGameState(5); yield null; yield true; }\r\n"
                  "fun IsKiruneDeath(){ return 0; }");
        dir.Write("plain.xtal",
                  "fun OnStage(c){ return true; } fun IsKiruneDeath(){ return null; }");
        dir.Write("broken.xtal", "fun OnStage(c){ return ");
    }
};

TEST_F(Scenario, CallbacksOrderTheStages) {
    CScriptScenario scenario(host, dir.Path("scenario.xtal"));
    EXPECT_EQ(out, "init\n");
    EXPECT_EQ(scenario.GetCurStageFileName(), "s1.xtal");
    EXPECT_FALSE(scenario.IsStageEnd());
    EXPECT_EQ(scenario.NextStage(), 1);
    EXPECT_EQ(scenario.GetCurStageFileName(), "s2.xtal");
    EXPECT_TRUE(scenario.IsStageEnd());
    scenario.ResetStage();
    EXPECT_EQ(scenario.GetCurStageFileName(), "s1.xtal");
    EXPECT_EQ(scenario.GetActionScriptLoader(), nullptr);
    ArcBolt::Script::CScriptActionLoader loader(host);
    EXPECT_EQ(CScriptScenario(host, dir.Path("bare.xtal"), &loader).GetActionScriptLoader(),
              &loader);
}

// A scenario that names no stage (broken, empty, no String, or an empty list of stages) is
// named in one line, with the scenario's file, never an empty file name; a list indexed past
// its end is no error of its own. Asked again, nothing more is said.
TEST_F(Scenario, AStageWithoutANameIsReportedWithTheScenarioFile) {
    dir.Write("empty.xtal", "");
    dir.Write("nostages.xtal", "stages: [];\ncur: 0;\n"
                               "fun getCurStageFileName(){ return stages[cur]; }\n");
    dir.Write("past.xtal", "stages: [\"s1.xtal\", \"s2.xtal\"];\ncur: 2;\n"
                           "fun getCurStageFileName(){ return stages[cur]; }\n");
    for (const char* name :
         {"broken.xtal", "empty.xtal", "bare.xtal", "none.xtal", "nostages.xtal", "past.xtal"}) {
        SCOPED_TRACE(name);
        std::unique_ptr<CScriptScenario> scenario;
        {
            TestSupport::CLogCapture quiet; // what compiling a broken one says
            scenario = std::make_unique<CScriptScenario>(host, dir.Path(name));
        }
        TestSupport::CLogCapture log;
        for (int load = 0; load < 2; ++load)
            EXPECT_EQ(scenario->LoadStageScript(scenario->GetCurStageFileName()), nullptr);
        EXPECT_EQ(log.Failures(), std::vector<std::string>{"compileWithCFile: " + dir.Path(name) +
                                                           " names no stage (getCurStageFileName "
                                                           "gives no file name)"});
    }
}

// Only an index past the end of the scenario's own list of stages means no stage: an index
// error in a helper, on another array, or before the start of its list (a negative index), is
// the scenario's bug and is reported at its line as any callback's error, and that is all
// that is said: the stage it then names none of is not named again.
TEST_F(Scenario, AnIndexErrorPastAnotherArrayIsReportedAtItsLine) {
    const std::string head = "stages: [\"s1.xtal\", \"s2.xtal\"];\n"
                             "offs: [0, 1];\n"
                             "cur: 1;\n";
    struct SCase {
        const char* name;
        const char* body; // from line 4
        int line;         // of the error
    };
    const SCase cases[] = {
        {"helper.xtal",
         "fun off(){ return offs[cur + 1]; }\n"
         "fun getCurStageFileName(){ return stages[cur - off()]; }\n",
         4},
        {"other.xtal", "fun getCurStageFileName(){\n    return stages[offs[cur + 1]]; }\n", 5},
        {"pop.xtal", "fun getCurStageFileName(){\n    return [].pop_back(); }\n", 5},
        {"sum.xtal", "fun getCurStageFileName(){\n    return stages[cur + offs[cur + 1]]; }\n",
         5},
        {"negative.xtal", "fun getCurStageFileName(){\n    return stages[-3]; }\n", 5},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.Write(c.name, head + c.body);
        CScriptScenario scenario(host, path);
        TestSupport::CLogCapture log;
        for (int load = 0; load < 2; ++load)
            EXPECT_EQ(scenario.LoadStageScript(scenario.GetCurStageFileName()), nullptr);
        const auto failures = log.Failures();
        ASSERT_EQ(failures.size(), 1u);
        const std::string at =
            "getCurStageFileName: " + path + ":" + std::to_string(c.line) + ": XRE1010: ";
        EXPECT_EQ(failures[0].rfind(at, 0), 0u) << failures[0];
    }
}

// A call for the stage's name that the game cannot make for want of memory (its references past
// the script heap's limit used up) ends in that error, named once (XRE1011): the scenario is not
// also said to name no stage.
TEST_F(Scenario, ANameNotAskedForWantOfMemoryIsNamedOnce) {
    host.Env().setMemoryLimit(std::size_t(4) << 20);
    const std::string path =
        dir.Write("hoard.xtal", "hoard: null;\n"
                                "fun OnScenarioInit(){ try{ while(true){ hoard = [hoard]; } }\n"
                                "    catch(e){ } }\n"
                                "fun resetStage(){ }\n"
                                "fun getCurStageFileName(){ return \"s1.xtal\"; }\n"
                                "fun IsStageEnd(){ return false; }\n"
                                "fun nextStage(){ return 0; }\n");
    CScriptScenario scenario(host, path);
    std::vector<ArcBolt::Script::ScriptValue> refs;
    for (ArcBolt::Script::ScriptValue ref; !(ref = host.Ref(&world.ctx)).isUndefined();) {
        refs.push_back(ref);
        ASSERT_LT(refs.size(), std::size_t(1) << 20) << "the room past the limit never ran out";
    }
    TestSupport::CLogCapture log;
    EXPECT_EQ(scenario.LoadStageScript(scenario.GetCurStageFileName()), nullptr);
    const auto failures = log.Failures();
    ASSERT_EQ(failures.size(), 1u) << ::testing::PrintToString(failures);
    EXPECT_EQ(failures[0].rfind("getCurStageFileName: XRE1011: ", 0), 0u) << failures[0];
}

// A stage file that cannot be read is named at the scenario's line that wrote its name: the
// literal's line, for a name it built the line of its getCurStageFileName; a name it did not
// give last, without a line.
TEST_F(Scenario, AStageFileThatCannotBeReadIsNamedAtTheScenariosLine) {
    const std::string literal = dir.Write("literal.xtal", "cur: 0;\n"
                                                          "stages: [\n"
                                                          "    \"" + dir.Path("s3.xtal") +
                                                              "\"];\n"
                                                          "fun getCurStageFileName(){\n"
                                                          "    return stages[cur]; }\n");
    const std::string built = dir.Write("built.xtal", "n: 4;\n\n"
                                                      "fun getCurStageFileName(){\n"
                                                      "    return \"" + dir.Path("s") +
                                                          "\" ~ n ~ \".xtal\"; }\n");
    const std::string notFound = " 読み込み失敗！ (not found)";
    TestSupport::CLogCapture log;
    CScriptScenario fromLiteral(host, literal);
    EXPECT_EQ(fromLiteral.LoadStageScript(fromLiteral.GetCurStageFileName()), nullptr);
    EXPECT_EQ(fromLiteral.LoadStageScript(dir.Path("s5.xtal")), nullptr);
    CScriptScenario fromBuilt(host, built);
    EXPECT_EQ(fromBuilt.LoadStageScript(fromBuilt.GetCurStageFileName()), nullptr);
    EXPECT_EQ(log.Failures(),
              (std::vector<std::string>{
                  literal + ":3: compileWithCFile: " + dir.Path("s3.xtal") + notFound,
                  "compileWithCFile: " + dir.Path("s5.xtal") + notFound,
                  built + ":3: compileWithCFile: " + dir.Path("s4.xtal") + notFound}));
}

TEST_F(Scenario, MissingCallbacksAndOddResultsAnswerNothing) {
    CScriptScenario scenario(host, dir.Path("bare.xtal"));
    EXPECT_EQ(scenario.GetCurStageFileName(), ""); // not a String
    EXPECT_EQ(scenario.NextStage(), 0);             // returns nothing
    EXPECT_FALSE(scenario.IsStageEnd());            // not defined
    scenario.ResetStage();
}

TEST_F(Scenario, UnreadableOrBrokenFilesAreReportedWithTheirNames) {
    for (const char* name : {"none.xtal", "broken.xtal"}) {
        TestSupport::CLogCapture log;
        CScriptScenario scenario(host, dir.Path(name));
        EXPECT_TRUE(scenario.GetCode().isNull()) << name;
        EXPECT_EQ(scenario.GetCurStageFileName(), "");
        EXPECT_FALSE(scenario.IsStageEnd());
        EXPECT_TRUE(AnyContains(log.Messages(), name)) << name;
        EXPECT_EQ(scenario.LoadStageScript(dir.Path(name)), nullptr) << name;
    }
}

TEST_F(Scenario, StageScriptRunsItsTopLevelThenCallbacksAndTheFiber) {
    CScriptScenario scenario(host, dir.Path("scenario.xtal"));
    out.clear();
    auto stage = scenario.LoadStageScript(dir.Path("stage.xtal"));
    ASSERT_NE(stage, nullptr);
    EXPECT_EQ(out, "top\n");
    for (const char* name : {"OnLandInit", "OnActionInit", "OnStageInit"})
        stage->Call(name, world.ctx);
    EXPECT_EQ(world.ctx.getGameState(), 12);
    // yield false, yield null, yield true: the third resume ends the stage; an ended fiber
    // answers nothing after that.
    EXPECT_FALSE(stage->ResumeStage(world.ctx));
    EXPECT_FALSE(stage->ResumeStage(world.ctx));
    EXPECT_EQ(world.ctx.getGameState(), 5);
    EXPECT_TRUE(stage->ResumeStage(world.ctx));
    EXPECT_FALSE(stage->ResumeStage(world.ctx));
    EXPECT_FALSE(stage->ResumeStage(world.ctx));
    // An int 0 is true.
    EXPECT_TRUE(stage->IsKiruneDeath());
}

// A stage script has the global names only; the stage names that gameBind puts into a
// library, and the library's own, are members of the library's code: lib.KIND_ENEMY, a call
// lib.name(...), and lib::name for a function itself (lib.name alone calls it).
TEST_F(Scenario, AStageScriptReachesTheStageNamesThroughItsLibrary) {
    dir.Write("names_lib.xtal", "ENEMY: KIND_ENEMY;\nfun kinds(){ return KIND_PLAYER ~ \"/\" ~ "
                                "MUKI_LEFT; }\n");
    dir.Write(
        "names_stage.xtal",
        "lib: compileWithCFile(\"" + dir.Path("names_lib.xtal") +
            "\", false);\ngameBind(lib, false);\nlib();\n"
            "println(lib.KIND_ENEMY, \" \", lib.ENEMY, \" \", lib.kinds(), \" \", "
            "lib.kinds, \" \", (lib::kinds)());\n"
            "fun OnStageInit(ctx){ println(KIND_ENEMY); }\nfiber OnStage(ctx){ yield true; }\n");
    TestSupport::CLogCapture log;
    out.clear();
    auto stage = CScriptStageScript::Load(host, dir.Path("names_stage.xtal"));
    ASSERT_NE(stage, nullptr);
    EXPECT_EQ(out, "2 2 0/1 0/1 0/1\n");
    EXPECT_TRUE(log.Failures().empty());
    stage->Call("OnStageInit", world.ctx);
    ASSERT_EQ(log.Failures().size(), 1u);
    EXPECT_TRUE(AnyContains(log.Failures(), "XRE1003")) << log.Failures()[0];
    EXPECT_TRUE(AnyContains(log.Failures(), "KIND_ENEMY")) << log.Failures()[0];
}

TEST_F(Scenario, AnOnStageThatIsNoFiberNeverEndsTheStage) {
    CScriptStageScript stage(host, host.CompileWithCFile(dir.Path("plain.xtal"), true));
    EXPECT_FALSE(stage.ResumeStage(world.ctx));
    EXPECT_FALSE(stage.IsKiruneDeath());
    CScriptStageScript none(host, xtal::Value());
    none.Call("OnStageInit", world.ctx);
    EXPECT_FALSE(none.ResumeStage(world.ctx));
    EXPECT_FALSE(none.IsKiruneDeath());
}

TEST_F(Scenario, AnErrorInACallbackIsReportedWithItsNameAndTheStageGoesOn) {
    dir.Write("raise.xtal",
              "fun OnStageInit(c){ c.nothing(); } fiber OnStage(c){ yield c.nothing(); }");
    TestSupport::CLogCapture log;
    auto stage = CScriptStageScript::Load(host, dir.Path("raise.xtal"));
    ASSERT_NE(stage, nullptr);
    stage->Call("OnStageInit", world.ctx);
    EXPECT_TRUE(AnyContains(log.Messages(), "OnStageInit"));
    EXPECT_FALSE(stage->ResumeStage(world.ctx));
    EXPECT_TRUE(AnyContains(log.Messages(), "OnStage:"));
}

// An OnStage that returns without a true value ends as one that raised does: it is named once,
// at the line of its return (the last line run, for one that runs off its end), and later
// frames resume nothing. One that raised is named by its error only; a return of a true value
// ends the stage and says nothing.
TEST_F(Scenario, AnOnStageThatReturnsWithoutEndingTheStageIsNamedAtItsLine) {
    const std::string returned =
        ": returned without ending the stage (a true value ends it): nothing resumes it again, "
        "so the stage does not end by itself";
    struct SCase {
        const char* name;
        const char* script;
        int resumes;         // the one that ends the fiber
        bool ends;           // that resume ends the stage
        std::string failure; // after "OnStage: <file>"
    };
    const SCase cases[] = {
        {"step.xtal",
         "fun step(c){ return null; }\n"
         "fiber OnStage(c){\n"
         "    return step(c); }\n",
         1, false, ":3" + returned},
        {"later.xtal",
         "fiber OnStage(c){\n"
         "    yield false;\n"
         "    yield null;\n"
         "    return false; }\n",
         3, false, ":4" + returned},
        {"offend.xtal",
         "fiber OnStage(c){\n"
         "    yield false;\n"
         "    c.setGameState(7);\n"
         "}\n",
         2, false, ":3" + returned},
        {"raised.xtal",
         "fiber OnStage(c){\n"
         "    yield false;\n"
         "    return c.nothing(); }\n",
         2, false, ":3: XRE"},
        {"true.xtal",
         "fiber OnStage(c){\n"
         "    yield false;\n"
         "    return true; }\n",
         2, true, ""},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.Write(c.name, c.script);
        TestSupport::CLogCapture log;
        auto stage = CScriptStageScript::Load(host, path);
        ASSERT_NE(stage, nullptr);
        for (int resume = 1; resume < c.resumes; ++resume)
            EXPECT_FALSE(stage->ResumeStage(world.ctx));
        EXPECT_TRUE(log.Failures().empty());
        EXPECT_EQ(stage->ResumeStage(world.ctx), c.ends);
        for (int later = 0; later < 3; ++later) EXPECT_FALSE(stage->ResumeStage(world.ctx));
        const auto failures = log.Failures();
        if (c.failure.empty()) {
            EXPECT_TRUE(failures.empty());
            continue;
        }
        ASSERT_EQ(failures.size(), 1u);
        const std::string at = "OnStage: " + path + c.failure;
        EXPECT_EQ(failures[0].rfind(at, 0), 0u) << failures[0];
    }
}

TEST_F(Scenario, TheDemoScenarioPlaysTwoStagesAndEndsAfterTheSecond) {
    TestSupport::CLogCapture log;
    CScriptScenario scenario(host, TestSupport::SourceDir() + "/data/data1/script/scenario.xtal");
    ASSERT_FALSE(scenario.GetCode().isNull()) << (log.Messages().empty() ? "" : log.Messages()[0]);
    EXPECT_EQ(scenario.GetCurStageFileName(), "data1/script/stage1.xtal");
    EXPECT_FALSE(scenario.IsStageEnd());
    scenario.NextStage();
    EXPECT_EQ(scenario.GetCurStageFileName(), "data1/script/stage2.xtal");
    EXPECT_TRUE(scenario.IsStageEnd());
    scenario.NextStage(); // never past the last stage
    EXPECT_EQ(scenario.GetCurStageFileName(), "data1/script/stage2.xtal");
    scenario.ResetStage();
    EXPECT_EQ(scenario.GetCurStageFileName(), "data1/script/stage1.xtal");
    EXPECT_TRUE(log.Messages().empty());
}

} // namespace
