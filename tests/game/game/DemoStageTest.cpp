// The demo tree's stages: the stage interface and the actors' symbol files load without a
// report and build what the stage scene asks for; every stage and action script compiles and
// runs its top level; stage 1 played headless in the stage scene with recorded keys moves the
// heroine, hurts an enemy and reports nothing.
#include "engine/base/File.h"
#include "framework/definition/ConfigTable.h"
#include "framework/interface/InterfaceDB.h"
#include "framework/movie/SymbolDB.h"
#include "game/game/GameInput.h"
#include "game/game/StageScene.h"
#include "game/game/StageScript.h"
#include "game/game/SymbolDBLibrary.h"
#include "platform/ScriptedKeyboard.h"
#include "script/ActionScriptLoader.h"
#include "script/ScriptHost.h"
#include "support/GameWorldFakes.h"
#include "support/LogCapture.h"
#include "support/ScreenFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using ArcBolt::Game::CGameContext;
using ArcBolt::Game::CStageScene;
using ArcBolt::Script::CScriptHost;
using ArcBolt::Script::ScriptValue;

namespace {

// A stage script on the script host: compiled, its top level run, its callbacks called by
// name.
class CHostStageScript : public ArcBolt::Game::IStageScript {
public:
    CHostStageScript(CScriptHost& host, ScriptValue code) : m_host(host), m_code(std::move(code)) {
        ScriptValue fiber = m_host.Env().member(m_code, "OnStage");
        if (xtal::Environment::isFiber(fiber)) m_fiber = fiber;
    }
    void Call(const char* name, CGameContext& context) override {
        ScriptValue arg = m_host.Ref(&context);
        m_host.Env().callback(m_host.Env().member(m_code, name), name, &arg, 1);
    }
    bool ResumeStage(CGameContext& context) override {
        if (m_fiber.isNull()) return false;
        ScriptValue arg = m_host.Ref(&context);
        return xtal::Environment::truth(m_host.Env().callback(m_fiber, "OnStage", &arg, 1));
    }
    bool IsKiruneDeath() override {
        ScriptValue fn = m_host.Env().member(m_code, "IsKiruneDeath");
        return xtal::Environment::truth(m_host.Env().callback(fn, "IsKiruneDeath"));
    }

private:
    CScriptHost& m_host;
    ScriptValue m_code;
    ScriptValue m_fiber;
};

class CHostScenario : public ArcBolt::Game::IStageScenario {
public:
    CHostScenario(CScriptHost& host, std::string file) : m_host(host), m_file(std::move(file)) {}
    std::string GetCurStageFileName() override { return m_file; }
    bool IsStageEnd() override { return false; }
    int NextStage() override { return ++nextStages; }
    std::unique_ptr<ArcBolt::Game::IStageScript> LoadStageScript(const std::string& path) override {
        ScriptValue code = m_host.CompileWithCFile(path, false);
        if (code.isNull() || !m_host.Env().run(code)) return nullptr;
        return std::make_unique<CHostStageScript>(m_host, code);
    }
    void CollectGarbage() override { m_host.Collect(); }

    int nextStages = 0;

private:
    CScriptHost& m_host;
    std::string m_file;
};

const char* const kStageScripts[] = {"data1/script/stage1.xtal", "data1/script/stage2.xtal"};
const char* const kActionScripts[] = {
    "data1/script/action_kirune.xtal", "data1/script/action_sword.xtal",
    "data1/script/action_gobu.xtal",   "data1/script/action_pyon.xtal",
    "data1/script/action_mado.xtal",   "data1/script/action_shot.xtal",
};

class DemoStages : public TestSupport::CScreenFixture {
protected:
    void SetUp() override {
        m_launchDir = Tamberlo::CFile::GetLaunchDir();
        Tamberlo::CFile::SetLaunchDir(std::string(ARCBOLT_SOURCE_DIR) + "/data/");
        MakeScreen(Tamberlo::SURFACE_XRGB8888, 800, 600);
        ASSERT_EQ(Brim::Movie::LoadConfig("data1/config.xml"), 0);
    }
    void TearDown() override {
        TestSupport::CScreenFixture::TearDown();
        Tamberlo::CFile::SetLaunchDir(m_launchDir);
    }

    std::string m_launchDir;
};

TEST_F(DemoStages, InterfaceAndSymbolsLoadWithoutReport) {
    TestSupport::CLogCapture log;
    ArcBolt::GUI::CInterfaceDB gui;
    ASSERT_EQ(gui.Load(Brim::Movie::GetConfigSrc("STAGE_GUI")), 0);
    for (const char* name : {"HP_GAGE_L", "HP_GAGE_R", "TEXT_WINDOW", "PAUSE_MENU"}) {
        std::unique_ptr<Brim::Task::ITaskBase> widget(gui.Create(name));
        EXPECT_NE(widget, nullptr) << name;
    }
    for (const char* name :
         {"READY_FIGHT", "BACK_MAKU_CLOSE", "BACK_MAKU_OPEN", "PAUSE_WINDOW", "BACK_B"}) {
        std::unique_ptr<Brim::Task::ITaskBase> clip(gui.GetSymbolDB().CreateSymbolByName(name));
        EXPECT_NE(clip, nullptr) << name;
    }
    Brim::Movie::CSymbolDB actors;
    ASSERT_EQ(actors.Load("data1/symbol/stage.xml"), 0);
    for (const char* name : {"kirune_walk_l", "kirune_jump", "gobu_walk", "pyon_jump_l",
                             "mado_cast", "shot", "land_ground", "land_platform", "land_goal"})
        EXPECT_GE(actors.GetSymbolIndex(name), 0) << name;
    EXPECT_EQ(log.Messages(), std::vector<std::string>{});
}

TEST_F(DemoStages, ScriptsCompileAndRunTheirTopLevel) {
    TestSupport::CLogCapture log;
    CScriptHost host;
    for (const char* file : kActionScripts) {
        ScriptValue code = host.CompileWithCFile(file, false);
        ASSERT_FALSE(code.isNull()) << file;
        host.GameBind(code, false);
        EXPECT_TRUE(host.Env().run(code)) << file << ": " << host.Env().exceptionText();
    }
    CHostScenario scenario(host, "");
    for (const char* file : kStageScripts) {
        auto script = scenario.LoadStageScript(file);
        EXPECT_NE(script, nullptr) << file << ": " << host.Env().exceptionText();
    }
    EXPECT_EQ(log.Messages(), std::vector<std::string>{});
}

// Stage 1 in the stage scene: past the curtain and the dialogue (the attack key moves it on),
// then right held with a jump and an attack now and then.
class DemoStageRun : public DemoStages {
protected:
    void SetUp() override {
        DemoStages::SetUp();
        m_keyboard.Install();
        m_input = std::make_unique<ArcBolt::Game::CGameInput>();
        m_context.input = m_input.get();
    }
    void TearDown() override {
        m_scene.reset();
        Platform::CScriptedKeyboard::Uninstall();
        DemoStages::TearDown();
    }
    void Start(const std::string& file) {
        m_scenario = std::make_unique<CHostScenario>(m_host, file);
        m_scene = std::make_unique<CStageScene>(m_scenario.get());
        CGameContext& ctx = m_scene->getContext();
        ctx.SetSymbolLibraries(std::make_unique<ArcBolt::Game::CSymbolDBLibrary>(),
                               std::make_unique<ArcBolt::Game::CSymbolDBLibrary>());
        ctx.SetScriptLoader(&m_loader);
        ctx.SetServices(&m_services);
        m_scene->OnInit(m_context);
        m_scene->OnFadeEnd(m_context); // no screen fade here: the opening fade ends at once
    }
    void Frame(std::initializer_list<const char*> keys = {}) {
        for (const char* key : keys)
            m_keyboard.PressNext(Platform::CScriptedKeyboard::ScanCodeOf(key));
        m_context.passFlag = true;
        m_input->Run(m_context);
        m_scene->Run(m_context);
        m_context.passFlag = false;
        m_scene->Run(m_context);
    }
    CGameContext& Ctx() { return m_scene->getContext(); }

    CScriptHost m_host;
    ArcBolt::Script::CScriptActionLoader m_loader{m_host};
    GameWorldFakes::CFakeServices m_services;
    Platform::CScriptedKeyboard m_keyboard;
    std::unique_ptr<ArcBolt::Game::CGameInput> m_input;
    Brim::Task::CTaskContext m_context;
    std::unique_ptr<CHostScenario> m_scenario;
    std::unique_ptr<CStageScene> m_scene;
};

TEST_F(DemoStageRun, HeroineWalksJumpsAndHurtsAnEnemy) {
    TestSupport::CLogCapture log;
    Start("data1/script/stage1.xtal");
    ASSERT_EQ(m_scene->getState(), CStageScene::kRunning);
    auto* kirune = Ctx().getAction(1);
    ASSERT_NE(kirune, nullptr);
    const int startX = kirune->getCurX();
    const int floorY = kirune->getCurY();
    // The curtain opens on a stage that stands still.
    for (int f = 0; f < 20; ++f) Frame({"RIGHT"});
    EXPECT_EQ(kirune->getCurX(), startX);
    // Then the dialogue (the attack key moves it on) and "ready / fight", with the keys
    // guarded; then right held, a jump, and an attack now and then.
    int highest = floorY;
    bool enemyHurt = false;
    bool movedWhileGuarded = false;
    int fighting = 0;
    for (int f = 0; f < 900 && !(enemyHurt && fighting > 60); ++f) {
        if (fighting < 40 && f % 20 == 0)
            Frame({"RIGHT", "Z"});
        else if (fighting == 60)
            Frame({"RIGHT", "X"});
        else if (fighting > 90 && fighting % 12 == 0)
            Frame({"RIGHT", "Z"});
        else
            Frame({"RIGHT"});
        if (m_input->guard)
            movedWhileGuarded = movedWhileGuarded || kirune->getCurX() != startX;
        else
            ++fighting;
        highest = std::min(highest, kirune->getCurY());
        for (int id : {10, 11, 12}) enemyHurt = enemyHurt || Ctx().getAction(id)->getDamage() > 0;
    }
    EXPECT_FALSE(movedWhileGuarded);
    EXPECT_GT(kirune->getCurX(), startX + 100);
    EXPECT_LT(highest, floorY - 40);
    EXPECT_TRUE(enemyHurt);
    EXPECT_EQ(m_scene->getState(), CStageScene::kRunning);
    EXPECT_EQ(log.Messages(), std::vector<std::string>{});
}

// Stage 2 with the heroine one hit from falling: she walks into the enemies, falls, the stage
// ends, and the heroine's death repeats the stage instead of moving the scenario on.
TEST_F(DemoStageRun, HeroineFallsAndTheStageIsRepeated) {
    TestSupport::CLogCapture log;
    Start("data1/script/stage2.xtal");
    auto* kirune = Ctx().getAction(1);
    ASSERT_NE(kirune, nullptr);
    kirune->setDamage(kirune->getHP() - 1);
    for (int f = 0; f < 1500 && m_scene->getState() == CStageScene::kRunning; ++f) Frame({"RIGHT"});
    EXPECT_LE(kirune->getCurHP(), 0);
    ASSERT_EQ(m_scene->getState(), CStageScene::kFinishing);
    m_scene->OnFadeEnd(m_context);
    EXPECT_EQ(m_scene->getState(), CStageScene::kDone);
    EXPECT_EQ(m_scenario->nextStages, 0);
    EXPECT_EQ(log.Messages(), std::vector<std::string>{});
}

// Stage 1 walked through to the flag, fighting on the way: the stage ends cleared and the
// scenario moves on.
TEST_F(DemoStageRun, ReachingTheFlagClearsTheStage) {
    TestSupport::CLogCapture log;
    Start("data1/script/stage1.xtal");
    auto* kirune = Ctx().getAction(1);
    ASSERT_NE(kirune, nullptr);
    for (int f = 0; f < 3000 && m_scene->getState() == CStageScene::kRunning; ++f) {
        kirune->setDamage(0); // nothing stops her here
        if (f % 10 == 0)
            Frame({"RIGHT", "Z"});
        else if (f % 50 == 25)
            Frame({"RIGHT", "X"});
        else
            Frame({"RIGHT"});
    }
    ASSERT_EQ(m_scene->getState(), CStageScene::kFinishing);
    EXPECT_GT(kirune->getCurHP(), 0);
    m_scene->OnFadeEnd(m_context);
    EXPECT_EQ(m_scenario->nextStages, 1);
    EXPECT_EQ(log.Messages(), std::vector<std::string>{});
}

} // namespace
