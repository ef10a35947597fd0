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

struct SCase {
    EKind kind;
    const char* source;
    std::vector<std::string> messages; // after "<file>"
};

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

    // Each source as a file of its kind, loaded twice: its messages once each, in order.
    template <std::size_t N> void ExpectMessages(const SCase (&cases)[N], const char* prefix) {
        int n = 0;
        for (const SCase& c : cases) {
            SCOPED_TRACE(c.source);
            const std::string name = prefix + std::to_string(n++) + ".xtal";
            dir.Write(name, c.source);
            const std::string path = dir.Path(name);
            TestSupport::CLogCapture log;
            Load(c.kind, path);
            Load(c.kind, path);
            std::vector<std::string> expected;
            for (const std::string& m : c.messages) expected.push_back(path + m);
            EXPECT_EQ(log.Failures(), expected);
        }
    }
};

// A callback the game calls and the script does not define is named when a function's name is
// close to it (at that function's definition), or when the script defines none of those its
// kind needs (at the file); a fiber callback written as a plain function is named at its
// definition too, each in the order the game calls them. Each once, though the file is loaded
// again (one script for every actor of a kind); callbacks left out on purpose say nothing.
TEST_F(ScriptCallbacks, MisspeltAndMissingCallbacksAreNamedOnce) {
    const SCase cases[] = {
        {kActor,
         "fun OnInit(a, c){} fun OnActon(c){}",
         {":1:20: \"OnActon\" is no callback; the game calls \"OnAction\" of an actor script, "
          "which this file does not define"}},
        {kActor,
         "fun OnInit(a, c){}\nfun onaction(c){}\n  fun OnRest(c){}",
         {":3:3: \"OnRest\" is no callback; the game calls \"OnReset\" of an actor script, which "
          "this file does not define",
          ":2:1: \"onaction\" is no callback; the game calls \"OnAction\" of an actor script, "
          "which this file does not define"}},
        {kActor,
         "\n\nfun OnAciton(c){}",
         {":3:1: \"OnAciton\" is no callback; the game calls \"OnAction\" of an actor script, "
          "which this file does not define"}},
        {kActor,
         "fun Init(a, c){} fun Move(c){}",
         {": defines none of the callbacks the game calls on an actor script (OnInit, OnReset, "
          "OnAction): the actor does nothing"}},
        {kActor, "fun OnInit(a, c){} fun OnAction(c){} fun held(c, k){} fun swordOff(c){}", {}},
        {kActor, "fun OnInit(a, c){}", {}},
        {kActor, "OnActon: 3; fun OnInit(a, c){}", {}},
        {kStage,
         "fun OnLandInit(c){}\n\tfun OnStage(c){ return true; }",
         {":2:2: \"OnStage\" is a fun; the game resumes it only as a fiber (\"fiber "
          "OnStage(ctx)\"), so it never runs"}},
        {kStage,
         "fun OnLandInit(c){} fiber OnStag(c){ yield false; }\nfun IsKiruneDeth(){}",
         {":1:21: \"OnStag\" is no callback; the game calls \"OnStage\" of a stage script, which "
          "this file does not define",
          ":2:1: \"IsKiruneDeth\" is no callback; the game calls \"IsKiruneDeath\" of a stage "
          "script, which this file does not define"}},
        {kStage,
         "fun Setup(c){}",
         {": defines none of the callbacks the game calls on a stage script (OnLandInit, "
          "OnActionInit, OnStageInit, OnStage): the stage stays empty and never ends"}},
        {kStage, "fun OnActionInit(c){} fiber OnStage(c){ yield true; }", {}},
        {kTitle,
         "fun OnTitleInit(c){} fun OnTitleActoin(c){}",
         {":1:22: \"OnTitleActoin\" is no callback; the game calls \"OnTitleAction\" of the "
          "title script, which this file does not define"}},
        {kTitle,
         "fun OnTitleInit(c){}",
         {": defines none of the callbacks the game calls on the title script (OnTitleAction): "
          "no game can be started from the title"}},
        {kScenario,
         "fun getCurStageFilename(){ return \"s.xtal\"; }",
         {":1:1: \"getCurStageFilename\" is no callback; the game calls \"getCurStageFileName\" "
          "of the scenario script, which this file does not define"}},
        {kScenario, "fun getCurStageFileName(){ return \"s.xtal\"; }", {}},
    };
    ExpectMessages(cases, "s");
}

// A callback defined with more parameters than the game passes it is named once at its
// definition, with the parameters that never get a value; parameters with defaults, a `...`
// and fewer parameters than passed say nothing.
TEST_F(ScriptCallbacks, CallbacksNeedingMoreArgumentsThanTheGamePassesAreNamedAtTheirDefinition) {
    const SCase cases[] = {
        {kActor,
         "fun OnInit(a, ctx, extra){}\nfun OnAction(ctx){}",
         {":1:1: \"OnInit(a, ctx, extra)\": the game passes 2 arguments, so \"extra\" is always "
          "undefined"}},
        {kActor,
         "fun OnInit(a, c){}\n  fun OnAction(ctx, x, y){}",
         {":2:3: \"OnAction(ctx, x, y)\": the game passes 1 argument, so \"x\", \"y\" are always "
          "undefined"}},
        {kActor, "fun OnInit(a, c, d: 1){} fun OnAction(c, ...){} fun OnReset(){}", {}},
        {kActor, "fun OnInit(ctx){} fun OnAction(c){}", {}},
        {kStage,
         "fiber OnStage(ctx, n){ yield true; }\nfun IsKiruneDeath(dead){ return dead; }",
         {":1:1: \"OnStage(ctx, n)\": the game passes 1 argument, so \"n\" is always undefined",
          ":2:1: \"IsKiruneDeath(dead)\": the game passes no arguments, so \"dead\" is always "
          "undefined"}},
        {kTitle,
         "fun OnTitleAction(c){}\nfun OnMenuHandler(e, el, c, more){}",
         {":2:1: \"OnMenuHandler(e, el, c, more)\": the game passes 3 arguments, so \"more\" is "
          "always undefined"}},
        {kScenario,
         "fun getCurStageFileName(n){ return \"s.xtal\"; }",
         {":1:1: \"getCurStageFileName(n)\": the game passes no arguments, so \"n\" is always "
          "undefined"}},
    };
    ExpectMessages(cases, "p");
}

// A callback taken from a library is named where the library defines it.
TEST_F(ScriptCallbacks, ACallbackFromALibraryIsNamedInTheLibrary) {
    dir.Write("lib.xtal", "\nfun move(ctx, speed){}\n");
    dir.Write("actor.xtal", "lib: compileWithCFile(\"" + dir.Path("lib.xtal") +
                                "\", true);\nfun OnInit(a, c){}\nOnAction: lib::move;\n");
    TestSupport::CLogCapture log;
    Load(kActor, dir.Path("actor.xtal"));
    EXPECT_EQ(log.Failures(),
              std::vector<std::string>{dir.Path("lib.xtal") +
                                       ":2:1: \"OnAction(ctx, speed)\": the game passes 1 "
                                       "argument, so \"speed\" is always undefined"});
}

} // namespace
