// The step budget of the game's calls into scripts: a script that never ends is stopped with
// XRE1014, reported with its file and callback, and the next call runs with a whole budget.
// Loops here are bounded, so a budget that fails to stop them fails the test, not hangs it.
#include "ScriptWorld.h"

#include "game/action/Action.h"
#include "game/title/TitleContext.h"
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

using ArcBolt::Script::CScriptHost;

// Small enough to run out at once; each call's own work takes more than half of it, so a
// budget that is not renewed per call runs out on the call after.
constexpr std::uint64_t kBudget = 20000;

// Counts and prints its calls, works 12,000 steps, and on the third call runs past any budget
// of this file (a bounded loop: a call that is not stopped still ends).
constexpr char kWork[] = "n: 0;\n"
                         "fun Work(){ n += 1; println(n); for(i: 0; i < 12000; ++i){ }\n"
                         "  if(n == 3){ for(i: 0; i < 100000; ++i){ } } }\n";

// A thrown object whose text takes five budgets to make: it is stopped with the call, so its
// own answer never shows.
constexpr char kThrower[] =
    "class U{ to_s(){ for(i: 0; i < 100000; ++i){ } return \"made its text\"; } }\n";

std::vector<std::string> Matching(const std::vector<std::string>& messages,
                                  const std::string& part) {
    std::vector<std::string> found;
    for (const auto& m : messages)
        if (m.find(part) != std::string::npos) found.push_back(m);
    return found;
}

struct ScriptBudget : ScriptWorld {
    // For the loaders of the cases below.
    using ScriptWorld::host;
    using ScriptWorld::world;

    CTempDir dir;
    ArcBolt::Script::CScriptActionLoader loader{host};
    ArcBolt::Title::CTitleContext tctx;
    ArcBolt::Action::CAction owner;

    ScriptBudget() { host.SetStepBudget(kBudget); }
};

// The default budget stops a game call after 10^8 steps: a loop of twice that many turns,
// each keeping its count, is stopped within a few turns of it.
TEST(ScriptBudgetDefault, StopsAGameCallAfterAHundredMillionSteps) {
    CScriptHost host;
    TestSupport::CLogCapture log;
    xtal::Value code = host.Env().compile(
        "n: 0; fun Count(){ for(i: 0; i < 200000000; ++i){ n = i; } }", "count.xtal");
    ASSERT_FALSE(code.isNull());
    ASSERT_TRUE(host.Run(code, "count.xtal"));
    host.Callback(code, "Count");
    EXPECT_TRUE(host.RanOut());
    const xtal::Value* n = host.Env().findMember(code, "n");
    ASSERT_NE(n, nullptr);
    ASSERT_TRUE(n->isInt());
    EXPECT_LE(n->asInt(), 100'000'000);
    EXPECT_GE(n->asInt(), 100'000'000 - 10);
    EXPECT_EQ(Matching(log.Messages(), "XRE1014").size(), 1u);
}

// A callback that uses its budget up is reported once and not called again by its script
// object, which lives for the scene (an action's for the action): a runaway per-frame callback
// costs one budget, not one a frame. A script loaded anew (the next scene) calls it again.
TEST_F(ScriptBudget, AnEndlessCallbackIsStoppedReportedOnceAndNotCalledAgain) {
    struct SCase {
        const char* file;
        const char* callback;
        const char* source;
        // One frame's call; made once the file is loaded by load.
        std::function<std::function<void()>(ScriptBudget&, const std::string&)> load;
        const char* printed; // after five frames
        bool stopped;        // whether the runaway callback is left alone afterwards
    };
    const SCase cases[] = {
        {"stage.xtal", "OnStageInit", "fun OnStageInit(c){ Work(); }",
         [](ScriptBudget& t, const std::string& path) -> std::function<void()> {
             std::shared_ptr<ArcBolt::Script::CScriptStageScript> s =
                 ArcBolt::Script::CScriptStageScript::Load(t.host, path);
             return [s, &t] { s->Call("OnStageInit", t.world.ctx); };
         },
         "1\n2\n3\n", true},
        // A fiber stopped in its run has ended: later resumes answer nothing.
        {"fiber.xtal", "OnStage", "fiber OnStage(c){ while(true){ Work(); yield false; } }",
         [](ScriptBudget& t, const std::string& path) -> std::function<void()> {
             std::shared_ptr<ArcBolt::Script::CScriptStageScript> s =
                 ArcBolt::Script::CScriptStageScript::Load(t.host, path);
             return [s, &t] { EXPECT_FALSE(s->ResumeStage(t.world.ctx)); };
         },
         "1\n2\n3\n", true},
        {"title.xtal", "OnTitleAction", "fun OnTitleAction(c){ Work(); return false; }",
         [](ScriptBudget& t, const std::string& path) -> std::function<void()> {
             std::shared_ptr<ArcBolt::Script::CTitleScript> s =
                 ArcBolt::Script::CTitleScript::Load(t.host, path);
             return [s, &t] { EXPECT_FALSE(s->Action(t.tctx)); };
         },
         "1\n2\n3\n", true},
        {"action.xtal", "OnAction", "fun OnAction(c){ Work(); }",
         [](ScriptBudget& t, const std::string& path) -> std::function<void()> {
             std::shared_ptr<ArcBolt::Action::IActionScript> s = t.loader.Load(path, t.owner);
             return [s, &t] { s->OnAction(t.world.ctx); };
         },
         "1\n2\n3\n", true},
        // The scenario lives across scenes and is called only between them: never left alone.
        {"scenario.xtal", "IsStageEnd", "fun IsStageEnd(){ Work(); return false; }",
         [](ScriptBudget& t, const std::string& path) -> std::function<void()> {
             auto s = std::make_shared<ArcBolt::Script::CScriptScenario>(t.host, path);
             return [s] { EXPECT_FALSE(s->IsStageEnd()); };
         },
         "1\n2\n3\n4\n5\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        dir.Write(c.file, std::string(kWork) + c.source);
        TestSupport::CLogCapture log;
        {
            std::function<void()> frame = c.load(*this, dir.Path(c.file));
            out.clear();
            for (int i = 0; i < 5; ++i) frame();
        }
        EXPECT_EQ(out, c.printed);
        const auto stopped = Matching(log.Messages(), "XRE1014");
        ASSERT_EQ(stopped.size(), 1u) << (log.Messages().empty() ? "" : log.Messages()[0]);
        EXPECT_EQ(stopped[0].rfind(std::string(c.callback) + ": ", 0), 0u) << stopped[0];
        EXPECT_NE(stopped[0].find(dir.Path(c.file)), std::string::npos) << stopped[0];
        EXPECT_EQ(Matching(log.Messages(), "not called again").size(), c.stopped ? 1u : 0u);

        // The next scene's script calls it again.
        std::function<void()> frame = c.load(*this, dir.Path(c.file));
        out.clear();
        frame();
        EXPECT_EQ(out, "1\n");
    }
}

// The text of an error a game call leaves uncaught is made within that call's budget, at a
// file's load as in a callback: a to_s that runs on is stopped with the call and the game goes
// on.
TEST_F(ScriptBudget, TheTextOfAnUncaughtErrorIsMadeWithinTheCallsBudget) {
    dir.Write("thrower.xtal", std::string(kThrower) + "throw U();\n");
    struct SCase {
        const char* name;
        const char* source;
        // Loads the file, answers whether it then runs on.
        std::function<bool(ScriptBudget&, const std::string&)> load;
        bool atLoad; // reported by the load, with the file's name; else by the callback
    };
    const SCase cases[] = {
        {"title.xtal", "fun OnTitleAction(c){ return true; } throw U();",
         [](ScriptBudget& t, const std::string& path) {
             auto s = ArcBolt::Script::CTitleScript::Load(t.host, path);
             return s && s->Action(t.tctx);
         },
         true},
        {"stage.xtal", "fun IsKiruneDeath(){ return true; } throw U();",
         [](ScriptBudget& t, const std::string& path) {
             auto s = ArcBolt::Script::CScriptStageScript::Load(t.host, path);
             return s && s->IsKiruneDeath();
         },
         true},
        {"scenario.xtal", "fun IsStageEnd(){ return true; } throw U();",
         [](ScriptBudget& t, const std::string& path) {
             ArcBolt::Script::CScriptScenario s(t.host, path);
             return s.IsStageEnd();
         },
         true},
        {"callback.xtal", "fun OnStageInit(c){ throw U(); } fun IsKiruneDeath(){ return true; }",
         [](ScriptBudget& t, const std::string& path) {
             auto s = ArcBolt::Script::CScriptStageScript::Load(t.host, path);
             if (!s) return false;
             s->Call("OnStageInit", t.world.ctx);
             return s->IsKiruneDeath();
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.Write(c.name, std::string(kThrower) + c.source);
        TestSupport::CLogCapture log;
        EXPECT_TRUE(c.load(*this, path));
        const auto reported = Matching(log.Messages(), "instance of U");
        ASSERT_EQ(reported.size(), 1u) << (log.Messages().empty() ? "" : log.Messages()[0]);
        const std::string reporter =
            c.atLoad ? "compileWithCFile: " + path + ": " : std::string("OnStageInit: ");
        EXPECT_EQ(reported[0].rfind(reporter, 0), 0u) << reported[0];
        // The to_s stopped by the budget gives its code after the object's name.
        EXPECT_NE(reported[0].find("instance of U> (XRE1014"), std::string::npos) << reported[0];
        EXPECT_TRUE(Matching(log.Messages(), "made its text").empty()) << reported[0];
    }

    // A file a script runs through compileWithCFile shares its caller's budget, text included:
    // the caller is stopped right after.
    dir.Write("runs.xtal", "fun OnStageInit(c){ compileWithCFile(\"" + dir.Path("thrower.xtal") +
                               "\", true); for(i: 0; i < 10; ++i){ } println(\"went on\"); }\n");
    TestSupport::CLogCapture log;
    auto stage = ArcBolt::Script::CScriptStageScript::Load(host, dir.Path("runs.xtal"));
    ASSERT_NE(stage, nullptr);
    out.clear();
    stage->Call("OnStageInit", world.ctx);
    EXPECT_EQ(out, "");
    EXPECT_EQ(Matching(log.Messages(), "instance of U").size(), 1u);
    EXPECT_EQ(Matching(Matching(log.Messages(), "OnStageInit: "), "XRE1014").size(), 1u);
    EXPECT_TRUE(Matching(log.Messages(), "made its text").empty());
}

// A callback the game's call reaches through a running script (an action's changeActionState
// called from its OnReset) is stopped only for a budget it used up itself: not for what the
// game's previous call did, and the call it ran in is not stopped for it either.
TEST_F(ScriptBudget, ANestedCallbackIsStoppedOnlyForItsOwnRunaway) {
    const std::string path =
        dir.Write("act.xtal", "act: null; n: 0;\n"
                              "fun OnInit(a, c){ act = a; }\n"
                              "fun OnArcBolt(b, c){ for(i: 0; i < 100000; ++i){ } }\n"
                              "fun Tell(){ println(\"reset\"); }\n"
                              "fun OnReset(c){ act.changeActionState(1, 2); Tell(); }\n"
                              "fun changeActionState(a, b){ n += 1; println(a * 10 + b);\n"
                              "  if(n == 3){ for(i: 0; i < 100000; ++i){ } } }\n");
    world.ctx.SetScriptLoader(&loader);
    ArcBolt::Action::CAction* a = world.ctx.createAction(1, 0, "");
    a->OnInit(path, world.ctx);
    ASSERT_TRUE(a->HasScript());
    TestSupport::CLogCapture log;
    a->OnArcBolt(true, world.ctx); // runs away: stopped
    out.clear();
    // The third changeActionState runs away: it is stopped, and its OnReset, stopped at its
    // next call, goes on being called.
    for (int i = 0; i < 5; ++i) a->OnReset(world.ctx);
    EXPECT_EQ(out, "12\nreset\n12\nreset\n12\nreset\nreset\n");
    const auto stopped = Matching(log.Messages(), "not called again");
    ASSERT_EQ(stopped.size(), 2u);
    EXPECT_EQ(stopped[0].rfind("OnArcBolt: ", 0), 0u) << stopped[0];
    EXPECT_EQ(stopped[1].rfind("changeActionState: ", 0), 0u) << stopped[1];
    EXPECT_EQ(Matching(Matching(log.Messages(), "OnReset: "), "XRE1014").size(), 1u);
}

TEST_F(ScriptBudget, AnEndlessTopLevelIsStoppedAndTheFileStillLoads) {
    dir.Write("stage.xtal", "fun OnLandInit(c){} fun IsKiruneDeath(){ return true; } "
                            "for(i: 0; i < 100000; ++i){ }");
    dir.Write("title.xtal", "fun OnTitleAction(c){ return true; } for(i: 0; i < 100000; ++i){ }");
    TestSupport::CLogCapture log;
    auto stage = ArcBolt::Script::CScriptStageScript::Load(host, dir.Path("stage.xtal"));
    ASSERT_NE(stage, nullptr);
    EXPECT_TRUE(stage->IsKiruneDeath());
    auto title = ArcBolt::Script::CTitleScript::Load(host, dir.Path("title.xtal"));
    ASSERT_NE(title, nullptr);
    EXPECT_TRUE(title->Action(tctx));
    EXPECT_EQ(Matching(log.Messages(), "XRE1014").size(), 2u);
    EXPECT_EQ(Matching(log.Messages(), dir.Path("stage.xtal")).size(), 1u);
    EXPECT_EQ(Matching(log.Messages(), dir.Path("title.xtal")).size(), 1u);
}

// A script that catches the budget's error, its own or that of a file it runs, cannot go on:
// the call stays stopped until the game's next call.
// Every loop is bounded (three budgets a turn, five turns): were the budget renewed, the
// callbacks would end by themselves and print.
TEST_F(ScriptBudget, CatchingTheErrorDoesNotRenewTheBudget) {
    dir.Write("loop.xtal", "for(i: 0; i < 60000; ++i){ }");
    dir.Write("stage.xtal",
              "fun OnStageInit(c){\n"
              "  for(k: 0; k < 5; ++k){ try{ for(i: 0; i < 60000; ++i){ } } catch(e){ } }\n"
              "  println(\"init ended\"); }\n"
              "fun OnStageFin(c){\n"
              "  for(k: 0; k < 5; ++k){ try{ compileWithCFile(\"" +
                  dir.Path("loop.xtal") +
                  "\", true); } catch(e){ } }\n"
                  "  println(\"fin ended\"); }\n"
                  "fun IsKiruneDeath(){ return true; }\n");
    TestSupport::CLogCapture log;
    auto stage = ArcBolt::Script::CScriptStageScript::Load(host, dir.Path("stage.xtal"));
    ASSERT_NE(stage, nullptr);
    out.clear();
    stage->Call("OnStageInit", world.ctx);
    stage->Call("OnStageFin", world.ctx);
    EXPECT_EQ(out, "");
    EXPECT_TRUE(stage->IsKiruneDeath());
    EXPECT_EQ(Matching(Matching(log.Messages(), "OnStageInit: "), "XRE1014").size(), 1u);
    EXPECT_EQ(Matching(Matching(log.Messages(), "OnStageFin: "), "XRE1014").size(), 1u);
}

// A handler reached after the budget ran out gets XRE1014 and runs with no step left: it can
// read what it caught (code, message, file, line), compare it, set a local and return, and its
// value reaches the game; a text joined with `~` or a call costs steps, so the call ends right
// there, reported at the handler's line (a printed line pays too: ScriptHostOutput).
TEST_F(ScriptBudget, AHandlerAfterTheBudgetCanReadCompareAndReturnOnly) {
    xtal::Value code = Env().compile("fun reads(){ try { while(true){ } } catch(e){\n"
                                     "  m: e.message; f: e.file; l: e.line;\n"
                                     "  if(e.code == \"XRE1014\" && l > 0 && m != \"\"){ return "
                                     "e.code; } return \"other\"; } }\n"
                                     "fun joins(){ try { while(true){ } } catch(e){\n"
                                     "  println(\"caught \" ~ e.code); } }\n"
                                     "fun calls(){ try { while(true){ } } catch(e){\n"
                                     "  reads(); return 1; } }\n",
                                     "handler.xtal");
    ASSERT_FALSE(code.isNull());
    TestSupport::CLogCapture log;
    ASSERT_TRUE(host.Run(code, "handler.xtal"));
    out.clear();
    const xtal::Value read = host.Callback(code, "reads");
    EXPECT_TRUE(host.RanOut());
    EXPECT_EQ(xtal::Environment::bytes(read), "XRE1014");
    EXPECT_TRUE(Matching(log.Messages(), "reads: ").empty());
    const struct {
        const char* name;
        int line;
    } stopped[] = {{"joins", 5}, {"calls", 7}};
    for (const auto& c : stopped) {
        EXPECT_TRUE(host.Callback(code, c.name).isUndefined()) << c.name;
        const auto reported = Matching(log.Messages(), std::string(c.name) + ": ");
        ASSERT_EQ(reported.size(), 1u) << c.name;
        EXPECT_NE(reported[0].find("handler.xtal:" + std::to_string(c.line) + ": XRE1014"),
                  std::string::npos)
            << reported[0];
    }
    EXPECT_EQ(out, "");
}

// A String argument a native takes is paid for before the native copies or scans it, on every
// route: bound members of the game's context (through their argument conversion) and the host's
// compileWithCFile; a name missing from a list pays beside for the hint's two walks of it
// (cutting its end blanks, lowering its letters). A 1 MiB name each turn (a thousand turns:
// unpaid, a turn costs only what the rest of the call pays, such as a message's text a step
// per 64 bytes, and the budget still stops the loop).
TEST_F(ScriptBudget, StringArgumentsArePaidForTheirBytes) {
    constexpr std::uint64_t kMegabyteSteps = xtal::VM::scanSteps(std::size_t(1) << 20);
    const struct {
        const char* call;
        std::uint64_t leastSteps;
    } calls[] = {
        {"ctx.IsSePlay(mb)", 3 * kMegabyteSteps},
        {"ctx.addAdvSymbol(mb, 0)", kMegabyteSteps},
        {"compileWithCFile(mb, false)", kMegabyteSteps},
    };
    for (const auto& c : calls) {
        TestSupport::CLogCapture log;
        ExpectTurnsPaid(std::string("fun go(){ mb: \"n\"; for(i: 0; i < 20; ++i){ mb ~= mb; } "
                                    "for(i: 0; i < 1000; ++i){ ctx.seStopAll(); ") +
                            c.call + "; } }",
                        4'000'000, c.leastSteps);
    }
}

} // namespace
