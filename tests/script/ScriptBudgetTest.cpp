// The step budget of the game's calls into scripts: a script that never ends is stopped with
// XRE1014, reported with its file and callback, and the next call runs with a whole budget.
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

// Counts and prints its calls, works 12,000 steps, and never ends on the second call.
constexpr char kWork[] =
    "n: 0;\n"
    "fun Work(){ n += 1; println(n); for(i: 0; i < 12000; ++i){ } if(n == 2){ while(true){ } } }\n";

std::vector<std::string> Matching(const std::vector<std::string>& messages, const std::string& part) {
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

TEST(ScriptBudgetDefault, IsAHundredMillionSteps) {
    CScriptHost host;
    EXPECT_EQ(CScriptHost::kStepBudget, 100'000'000u);
    EXPECT_EQ(host.GetStepBudget(), CScriptHost::kStepBudget);
}

TEST_F(ScriptBudget, AnEndlessCallbackIsStoppedReportedAndTheNextFrameRuns) {
    struct SCase {
        const char* file;
        const char* callback;
        const char* source;
        // One frame's call; made once the file is loaded by load.
        std::function<std::function<void()>(ScriptBudget&, const std::string&)> load;
        const char* printed; // after three frames
    };
    const SCase cases[] = {
        {"stage.xtal", "OnStageInit", "fun OnStageInit(c){ Work(); }",
         [](ScriptBudget& t, const std::string& path) -> std::function<void()> {
             std::shared_ptr<ArcBolt::Script::CScriptStageScript> s =
                 ArcBolt::Script::CScriptStageScript::Load(t.host, path);
             return [s, &t] { s->Call("OnStageInit", t.world.ctx); };
         },
         "1\n2\n3\n"},
        // A fiber stopped in its run has ended: later resumes answer nothing.
        {"fiber.xtal", "OnStage", "fiber OnStage(c){ while(true){ Work(); yield false; } }",
         [](ScriptBudget& t, const std::string& path) -> std::function<void()> {
             std::shared_ptr<ArcBolt::Script::CScriptStageScript> s =
                 ArcBolt::Script::CScriptStageScript::Load(t.host, path);
             return [s, &t] { EXPECT_FALSE(s->ResumeStage(t.world.ctx)); };
         },
         "1\n2\n"},
        {"title.xtal", "OnTitleAction", "fun OnTitleAction(c){ Work(); return false; }",
         [](ScriptBudget& t, const std::string& path) -> std::function<void()> {
             std::shared_ptr<ArcBolt::Script::CTitleScript> s =
                 ArcBolt::Script::CTitleScript::Load(t.host, path);
             return [s, &t] { EXPECT_FALSE(s->Action(t.tctx)); };
         },
         "1\n2\n3\n"},
        {"action.xtal", "OnAction", "fun OnAction(c){ Work(); }",
         [](ScriptBudget& t, const std::string& path) -> std::function<void()> {
             std::shared_ptr<ArcBolt::Action::IActionScript> s = t.loader.Load(path, t.owner);
             return [s, &t] { s->OnAction(t.world.ctx); };
         },
         "1\n2\n3\n"},
        {"scenario.xtal", "IsStageEnd", "fun IsStageEnd(){ Work(); return false; }",
         [](ScriptBudget& t, const std::string& path) -> std::function<void()> {
             auto s = std::make_shared<ArcBolt::Script::CScriptScenario>(t.host, path);
             return [s] { EXPECT_FALSE(s->IsStageEnd()); };
         },
         "1\n2\n3\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        dir.Write(c.file, std::string(kWork) + c.source);
        TestSupport::CLogCapture log;
        std::function<void()> frame = c.load(*this, dir.Path(c.file));
        out.clear();
        for (int i = 0; i < 3; ++i) frame();
        EXPECT_EQ(out, c.printed);
        const auto stopped = Matching(log.Messages(), "XRE1014");
        ASSERT_EQ(stopped.size(), 1u) << (log.Messages().empty() ? "" : log.Messages()[0]);
        EXPECT_EQ(stopped[0].rfind(std::string(c.callback) + ": ", 0), 0u) << stopped[0];
        EXPECT_NE(stopped[0].find(dir.Path(c.file)), std::string::npos) << stopped[0];
    }
}

TEST_F(ScriptBudget, AnEndlessTopLevelIsStoppedAndTheFileStillLoads) {
    dir.Write("stage.xtal", "fun IsKiruneDeath(){ return true; } while(true){ }");
    dir.Write("title.xtal", "fun OnTitleAction(c){ return true; } while(true){ }");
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
TEST_F(ScriptBudget, CatchingTheErrorDoesNotRenewTheBudget) {
    dir.Write("loop.xtal", "while(true){ }");
    dir.Write("stage.xtal",
              "fun OnStageInit(c){ while(true){ try{ while(true){ } } catch(e){ } } }\n"
              "fun OnStageFin(c){ while(true){ try{ compileWithCFile(\"" + dir.Path("loop.xtal") +
                  "\"); } catch(e){ } } }\n"
              "fun IsKiruneDeath(){ return true; }\n");
    TestSupport::CLogCapture log;
    auto stage = ArcBolt::Script::CScriptStageScript::Load(host, dir.Path("stage.xtal"));
    ASSERT_NE(stage, nullptr);
    stage->Call("OnStageInit", world.ctx);
    stage->Call("OnStageFin", world.ctx);
    EXPECT_TRUE(stage->IsKiruneDeath());
    EXPECT_EQ(Matching(log.Messages(), "OnStageInit: ").size(), 1u);
    EXPECT_EQ(Matching(log.Messages(), "OnStageFin: ").size(), 1u);
}

} // namespace
