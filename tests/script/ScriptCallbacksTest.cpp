#include "ScriptWorld.h"

#include "script/ActionScriptLoader.h"
#include "script/Scenario.h"
#include "script/StageScript.h"
#include "script/TitleScript.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <functional>
#include <string>
#include <vector>

namespace {

using ArcBolt::Script::CScriptActionLoader;
using ArcBolt::Script::CScriptScenario;
using ArcBolt::Script::CScriptStageScript;
using ArcBolt::Script::CTitleScript;

enum EKind { kActor, kStage, kTitle, kScenario };

struct ScriptCallbacks : ScriptWorld {
    CTempDir dir;
    CScriptActionLoader loader{host};

    // Loads the file as the game loads a script of that kind.
    void Load(EKind kind, const std::string& path) {
        switch (kind) {
        case kActor: {
            ArcBolt::Action::CAction owner;
            EXPECT_NE(loader.Load(path, owner), nullptr);
            break;
        }
        case kStage:
            EXPECT_NE(CScriptStageScript::Load(host, path), nullptr);
            break;
        case kTitle:
            EXPECT_NE(CTitleScript::Load(host, path), nullptr);
            break;
        case kScenario:
            CScriptScenario scenario(host, path, &loader);
            break;
        }
    }
};

// A callback the game calls and the script does not define is named when a function's name is
// close to it, or when the script defines none of those its kind needs; a fiber callback
// written as a plain function is named too, each in the order the game calls them. Each once,
// though the file is loaded again (one script for every actor of a kind); callbacks left out on
// purpose say nothing.
TEST_F(ScriptCallbacks, MisspeltAndMissingCallbacksAreNamedOnce) {
    struct {
        EKind kind;
        const char* source;
        std::vector<std::string> messages; // after "<file>: "
    } cases[] = {
        {kActor,
         "fun OnInit(a, c){} fun OnActon(c){}",
         {"\"OnActon\" is no callback; the game calls \"OnAction\" of an actor script, which "
          "this file does not define"}},
        {kActor,
         "fun OnInit(a, c){} fun onaction(c){} fun OnRest(c){}",
         {"\"OnRest\" is no callback; the game calls \"OnReset\" of an actor script, which this "
          "file does not define",
          "\"onaction\" is no callback; the game calls \"OnAction\" of an actor script, which "
          "this file does not define"}},
        {kActor,
         "fun OnAciton(c){}",
         {"\"OnAciton\" is no callback; the game calls \"OnAction\" of an actor script, which "
          "this file does not define"}},
        {kActor,
         "fun Init(a, c){} fun Move(c){}",
         {"defines none of the callbacks the game calls on an actor script (OnInit, OnReset, "
          "OnAction): the actor does nothing"}},
        {kActor, "fun OnInit(a, c){} fun OnAction(c){} fun held(c, k){} fun swordOff(c){}", {}},
        {kActor, "fun OnInit(a, c){}", {}},
        {kActor, "OnActon: 3; fun OnInit(a, c){}", {}},
        {kStage,
         "fun OnLandInit(c){} fun OnStage(c){ return true; }",
         {"\"OnStage\" is a fun; the game resumes it only as a fiber (\"fiber OnStage(ctx)\"), "
          "so it never runs"}},
        {kStage,
         "fun OnLandInit(c){} fiber OnStag(c){ yield false; } fun IsKiruneDeth(){}",
         {"\"OnStag\" is no callback; the game calls \"OnStage\" of a stage script, which this "
          "file does not define",
          "\"IsKiruneDeth\" is no callback; the game calls \"IsKiruneDeath\" of a stage script, "
          "which this file does not define"}},
        {kStage,
         "fun Setup(c){}",
         {"defines none of the callbacks the game calls on a stage script (OnLandInit, "
          "OnActionInit, OnStageInit, OnStage): the stage stays empty and never ends"}},
        {kStage, "fun OnActionInit(c){} fiber OnStage(c){ yield true; }", {}},
        {kTitle,
         "fun OnTitleInit(c){} fun OnTitleActoin(c){}",
         {"\"OnTitleActoin\" is no callback; the game calls \"OnTitleAction\" of the title "
          "script, which this file does not define"}},
        {kTitle,
         "fun OnTitleInit(c){}",
         {"defines none of the callbacks the game calls on the title script (OnTitleAction): no "
          "game can be started from the title"}},
        {kScenario,
         "fun getCurStageFilename(){ return \"s.xtal\"; }",
         {"\"getCurStageFilename\" is no callback; the game calls \"getCurStageFileName\" of "
          "the scenario script, which this file does not define"}},
        {kScenario, "fun getCurStageFileName(){ return \"s.xtal\"; }", {}},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        const std::string name = "s" + std::to_string(n++) + ".xtal";
        dir.Write(name, c.source);
        const std::string path = dir.Path(name);
        TestSupport::CLogCapture log;
        Load(c.kind, path);
        Load(c.kind, path);
        std::vector<std::string> expected;
        for (const std::string& m : c.messages) expected.push_back(path + ": " + m);
        EXPECT_EQ(log.Failures(), expected);
    }
}

} // namespace
