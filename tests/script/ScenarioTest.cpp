#include "ScriptWorld.h"
#include "support/BuildPaths.h"

#include "script/ActionScriptLoader.h"
#include "script/Scenario.h"
#include "script/StageScript.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <memory>
#include <string>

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
        dir.Write("plain.xtal", "fun OnStage(c){ return true; } fun IsKiruneDeath(){ return null; }");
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
    EXPECT_EQ(CScriptScenario(host, dir.Path("bare.xtal"), &loader).GetActionScriptLoader(), &loader);
}

// A scenario that names no stage (broken, empty, no String, or an empty list of stages) is
// named in one line, with the scenario's file, never an empty file name; a list indexed past
// its end is no error of its own. Asked again, nothing more is said.
TEST_F(Scenario, AStageWithoutANameIsReportedWithTheScenarioFile) {
    dir.Write("empty.xtal", "");
    dir.Write("nostages.xtal", "stages: [];\ncur: 0;\n"
                               "fun getCurStageFileName(){ return stages[cur]; }\n");
    for (const char* name :
         {"broken.xtal", "empty.xtal", "bare.xtal", "none.xtal", "nostages.xtal"}) {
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
    dir.Write("names_stage.xtal",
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
    dir.Write("raise.xtal", "fun OnStageInit(c){ c.nothing(); } fiber OnStage(c){ yield c.nothing(); }");
    TestSupport::CLogCapture log;
    auto stage = CScriptStageScript::Load(host, dir.Path("raise.xtal"));
    ASSERT_NE(stage, nullptr);
    stage->Call("OnStageInit", world.ctx);
    EXPECT_TRUE(AnyContains(log.Messages(), "OnStageInit"));
    EXPECT_FALSE(stage->ResumeStage(world.ctx));
    EXPECT_TRUE(AnyContains(log.Messages(), "OnStage:"));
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
