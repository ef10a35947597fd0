/*
 * Tests CScenario, which forwards stage queries to a scenario loaded through a script environment
 * and gives neutral answers when it holds none. The fakes write each forwarded call into a shared
 * SCalls and count live scenario objects. This lets a test check the call order and check that End
 * releases the scenario.
 */
#include "game/game/Scenario.h"

#include "framework/definition/ConfigTable.h"
#include "game/game/ScriptEnvironment.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ArcBolt::Game::CScenario;

// names keeps one entry per forwarded call, in order. alive rises in each CFakeScenario
// constructor and falls in its destructor, so 0 means no fake scenario is left.
struct SCalls {
    std::vector<std::string> names;
    int alive = 0;
};

class CFakeScenario : public ArcBolt::Game::IStageScenario {
public:
    explicit CFakeScenario(SCalls& calls) : m_calls(calls) { ++m_calls.alive; }
    ~CFakeScenario() override { --m_calls.alive; }
    std::string GetCurStageFileName() override { return "s.xtal"; }
    bool IsStageEnd() override { return true; }
    int NextStage() override { return 7; }
    void ResetStage() override { m_calls.names.push_back("reset"); }
    std::unique_ptr<ArcBolt::Game::IStageScript> LoadStageScript(const std::string& p) override {
        m_calls.names.push_back("load " + p);
        return nullptr;
    }
    void CollectGarbage() override { m_calls.names.push_back("collect"); }

private:
    SCalls& m_calls;
};

// LoadScenario logs "scenario " plus the path and returns a fresh fake that shares the same
// SCalls, so loads and later calls land in one ordered list.
class CFakeEnvironment : public ArcBolt::Game::IScriptEnvironment {
public:
    explicit CFakeEnvironment(SCalls& calls) : m_calls(calls) {}
    void Step() override {}
    std::unique_ptr<ArcBolt::Game::IStageScenario> LoadScenario(const std::string& p) override {
        m_calls.names.push_back("scenario " + p);
        return std::make_unique<CFakeScenario>(m_calls);
    }

private:
    SCalls& m_calls;
};

// Without a script, the answers are an empty name, false, 0 and nullptr; ResetStage and
// CollectGarbage must simply return.
void ExpectEmpty(CScenario& s) {
    EXPECT_FALSE(s.HasScript());
    EXPECT_EQ(s.GetCurStageFileName(), "");
    EXPECT_FALSE(s.IsStageEnd());
    EXPECT_EQ(s.NextStage(), 0);
    EXPECT_EQ(s.LoadStageScript("x"), nullptr);
    EXPECT_EQ(s.GetActionScriptLoader(), nullptr);
    s.ResetStage();
    s.CollectGarbage();
}

TEST(Scenario, WithoutAScriptAnswersNothing) {
    CScenario s;
    ExpectEmpty(s);
    // A null environment leaves the scenario empty.
    s.Init(nullptr, "scenario.xtal");
    ExpectEmpty(s);
}

TEST(Scenario, ForwardsToTheScriptUntilEnded) {
    SCalls calls;
    CFakeEnvironment env(calls);
    CScenario s;
    s.Init(&env, "data1/script/scenario.xtal");
    ASSERT_TRUE(s.HasScript());
    EXPECT_EQ(s.GetCurStageFileName(), "s.xtal");
    EXPECT_TRUE(s.IsStageEnd());
    EXPECT_EQ(s.NextStage(), 7);
    s.ResetStage();
    s.LoadStageScript("s.xtal");
    s.CollectGarbage();
    EXPECT_EQ(calls.names, (std::vector<std::string>{"scenario data1/script/scenario.xtal", "reset",
                                                     "load s.xtal", "collect"}));
    // After End, alive is back to 0 and every query answers as it did before Init.
    s.End();
    EXPECT_EQ(calls.alive, 0);
    ExpectEmpty(s);
}

// The config index without the scenario's id: the id is named, nothing is compiled.
TEST(Scenario, AConfigIdWithoutAFileIsReportedByItsId) {
    Brim::Movie::InitConfigTable();
    SCalls calls;
    CFakeEnvironment env(calls);
    CScenario s;
    TestSupport::CLogCapture log;
    // Without a path, Init looks up config id SCENARIO_STAGE. The freshly initialised table names
    // no file, so one failure is logged and LoadScenario is never reached.
    s.Init(&env);
    EXPECT_FALSE(s.HasScript());
    EXPECT_TRUE(calls.names.empty());
    EXPECT_EQ(log.Failures(), std::vector<std::string>{
                                  "compileWithCFile: config id \"SCENARIO_STAGE\" names no file "
                                  "読み込み失敗！"});
}

} // namespace
