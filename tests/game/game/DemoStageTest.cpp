// The demo tree's stages: the stage interface and the actors' symbol files load without a
// report and build what the stage scene asks for; every stage and action script compiles and
// runs its top level; the stages played headless in the stage scene with recorded keys: the
// heroine moves and hurts an enemy (her sword sounding), reaches the flag, or falls and plays the
// stage again, and nothing is reported.
#include "engine/base/File.h"
#include "support/BuildPaths.h"
#include "framework/definition/ConfigTable.h"
#include "framework/interface/InterfaceDB.h"
#include "framework/movie/SoundControl.h"
#include "framework/movie/SymbolDB.h"
#include "framework/widgets/Panel.h"
#include "framework/widgets/Text.h"
#include "game/game/GameInput.h"
#include "game/game/SoundControl.h"
#include "game/game/StageScene.h"
#include "game/gui/TextWindow.h"
#include "platform/ScriptedKeyboard.h"
#include "script/ActionScriptLoader.h"
#include "script/Scenario.h"
#include "script/ScriptHost.h"
#include "script/StageScript.h"
#include "support/GameWorldFakes.h"
#include "support/LogCapture.h"
#include "support/ScreenFixture.h"
#include "support/TempDir.h"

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

// The order of the demo stages for these runs: stage 1, then stage 2, then the end.
const char kScenario[] =
    "stage: 1;\n"
    "fun OnScenarioInit(){ stage = 1; }\n"
    "fun getCurStageFileName(){ return \"data1/script/stage\" ~ stage ~ \".xtal\"; }\n"
    "fun IsStageEnd(){ return stage > 2; }\n"
    "fun nextStage(){ stage += 1; return stage; }\n";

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
        Tamberlo::CFile::SetLaunchDir(TestSupport::SourceDir() + "/data/");
        MakeScreen(Tamberlo::SURFACE_XRGB8888, 800, 600);
        ASSERT_EQ(Brim::Movie::LoadConfig("data1/config.xml"), 0);
        // The music and effect names, as the game loads them before any scene.
        m_bgmNames = ArcBolt::Game::GetBgmNameMap();
        m_seNames = ArcBolt::Game::GetSeNameMap();
        ASSERT_TRUE(
            ArcBolt::Game::LoadNameList("data1/sound/bgm_id.txt", ArcBolt::Game::GetBgmNameMap()));
        ASSERT_TRUE(
            ArcBolt::Game::LoadNameList("data1/sound/se_id.txt", ArcBolt::Game::GetSeNameMap()));
    }
    void TearDown() override {
        ArcBolt::Game::GetBgmNameMap() = m_bgmNames;
        ArcBolt::Game::GetSeNameMap() = m_seNames;
        TestSupport::CScreenFixture::TearDown();
        Tamberlo::CFile::SetLaunchDir(m_launchDir);
    }

    std::string m_launchDir;
    Brim::Movie::CNameMap m_bgmNames, m_seNames;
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
    for (const char* name : {"kirune_walk_l", "kirune_jump_l", "gobu_walk", "pyon_jump_l",
                             "mado_cast", "shot", "land_ground", "land_platform", "land_goal",
                             "STAGE1_BACK", "STAGE2_BACK"})
        EXPECT_GE(actors.GetSymbolIndex(name), 0) << name;
    Brim::Movie::CSymbolDB heroine;
    ASSERT_EQ(heroine.Load("data1/symbol/kirune.xml"), 0);
    for (const char* name : {"kirune_stand", "kirune_walk", "kirune_attack", "kirune_jump"})
        EXPECT_GE(heroine.GetSymbolIndex(name), 0) << name;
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
    for (const char* file : kStageScripts)
        EXPECT_NE(ArcBolt::Script::CScriptStageScript::Load(host, file), nullptr) << file;
    EXPECT_EQ(log.Messages(), std::vector<std::string>{});
}

// The effects the clips ask for; every number a list names has a sound.
class CEffectLog : public Brim::Movie::ISoundEffectControl {
public:
    bool ApplySeVolume(int number) override { return number >= 0; }
    void Stop(int) override {}
    void Play(int number) override { played.push_back(number); }
    void PlayIfStopped(int number) override { played.push_back(number); }
    void PlayLoop(int number) override { played.push_back(number); }
    void PlayLoopIfStopped(int number) override { played.push_back(number); }
    bool IsPlay(int) override { return false; }
    std::vector<int> played;
};

// The demo stages in a stage scene, their order kept by a scenario script, keys recorded.
class DemoStageRun : public DemoStages {
protected:
    void SetUp() override {
        DemoStages::SetUp();
        m_keyboard.Install();
        m_input = std::make_unique<ArcBolt::Game::CGameInput>();
        m_context.input = m_input.get();
        m_context.soundEffects = &m_effects;
        m_dir.Write("scenario.xtal", kScenario);
        m_scenario =
            std::make_unique<ArcBolt::Script::CScriptScenario>(m_host, m_dir.Path("scenario.xtal"),
                                                               &m_actionLoader);
    }
    void TearDown() override {
        m_scene.reset();
        Platform::CScriptedKeyboard::Uninstall();
        DemoStages::TearDown();
    }
    // The scenario's current stage in a new stage scene.
    void Start() {
        m_scene = std::make_unique<CStageScene>(m_scenario.get());
        m_scene->getContext().SetServices(&m_services);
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
    ArcBolt::Script::CScriptActionLoader m_actionLoader{m_host};
    CTempDir m_dir;
    GameWorldFakes::CFakeServices m_services;
    Platform::CScriptedKeyboard m_keyboard;
    std::unique_ptr<ArcBolt::Game::CGameInput> m_input;
    CEffectLog m_effects;
    Brim::Task::CTaskContext m_context;
    std::unique_ptr<ArcBolt::Script::CScriptScenario> m_scenario;
    std::unique_ptr<CStageScene> m_scene;
};

// Stage 1: past the curtain and the dialogue (the attack key moves it on), then right held with
// a jump and an attack now and then.
TEST_F(DemoStageRun, HeroineWalksJumpsAndHurtsAnEnemy) {
    TestSupport::CLogCapture log;
    Start();
    ASSERT_EQ(m_scene->getState(), CStageScene::kRunning);
    auto* kirune = Ctx().getAction(1);
    ASSERT_NE(kirune, nullptr);
    const int startX = kirune->getCurX();
    const int floorY = kirune->getCurY();
    // The curtain opens on a stage that stands still.
    for (int f = 0; f < 20; ++f) Frame({"RIGHT"});
    EXPECT_EQ(kirune->getCurX(), startX);
    // Then the dialogue in the text window (the attack key moves it on) and "ready / fight",
    // with everyone standing still; then right held, a jump, and an attack now and then.
    int highest = floorY;
    bool enemyHurt = false;
    bool movedBeforeTheFight = false;
    bool sawDialogue = false;
    int fighting = 0;
    for (int f = 0; f < 1500 && !(enemyHurt && fighting > 60); ++f) {
        if (fighting == 0 && f % 20 == 0)
            Frame({"RIGHT", "Z"});
        else if (fighting == 20)
            Frame({"RIGHT", "X"});
        else if (fighting > 50 && fighting % 12 == 0)
            Frame({"RIGHT", "Z"});
        else
            Frame({"RIGHT"});
        sawDialogue = sawDialogue || m_scene->GetTextWindow()->IsVisible();
        if (m_input->guard || !kirune->IsValid())
            movedBeforeTheFight = movedBeforeTheFight || kirune->getCurX() != startX;
        else
            ++fighting;
        if (fighting > 20 && fighting < 50) highest = std::min(highest, kirune->getCurY());
        for (int id : {10, 11, 12}) enemyHurt = enemyHurt || Ctx().getAction(id)->getDamage() > 0;
    }
    EXPECT_TRUE(sawDialogue);
    EXPECT_FALSE(movedBeforeTheFight);
    EXPECT_GT(kirune->getCurX(), startX + 100);
    EXPECT_LT(highest, floorY - 40);
    EXPECT_TRUE(enemyHurt);
    EXPECT_EQ(m_scene->getState(), CStageScene::kRunning);
    // An attack swings the sword with its sound, a few frames in.
    m_effects.played.clear();
    Frame({"Z"});
    for (int f = 0; f < 20; ++f) Frame();
    const int swing = ArcBolt::Game::GetSeNameMap().Find("SWING");
    EXPECT_GE(swing, 0);
    EXPECT_NE(std::find(m_effects.played.begin(), m_effects.played.end(), swing),
              m_effects.played.end());
    EXPECT_EQ(log.Messages(), std::vector<std::string>{});
}

// The demo's pattern with a wrong music name: stage 1 with lib.Stage("DUSKK"), whose Stage
// keeps the name in a field and plays it when the stage starts. It is named once, at the stage
// script's line that wrote it, with the library's line beside it.
TEST_F(DemoStageRun, AWrongMusicNameIsNamedAtTheStageScriptsLine) {
    Tamberlo::CFile original;
    ASSERT_EQ(original.ReadWithSearchPath("data1/script/stage1.xtal"), 0);
    std::string source(reinterpret_cast<const char*>(original.GetMemory()), original.GetSize());
    const std::string written = "stage: lib.Stage(\"STAGE\");";
    const std::size_t at = source.find(written);
    ASSERT_NE(at, std::string::npos);
    const int line = static_cast<int>(std::count(source.begin(), source.begin() + at, '\n')) + 1;
    source.replace(at, written.size(), "stage: lib.Stage(\"DUSKK\");");
    const std::string stage = m_dir.Write("stage_duskk.xtal", source);
    m_dir.Write("duskk.xtal", "fun getCurStageFileName(){ return \"" + stage + "\"; }\n");
    m_scenario = std::make_unique<ArcBolt::Script::CScriptScenario>(
        m_host, m_dir.Path("duskk.xtal"), &m_actionLoader);
    TestSupport::CLogCapture log;
    Start();
    ASSERT_EQ(m_scene->getState(), CStageScene::kRunning);
    for (int f = 0; f < 60; ++f) Frame({"RIGHT"});
    EXPECT_EQ(log.Messages(),
              std::vector<std::string>{stage + ":" + std::to_string(line) +
                                       ": bgmPlay (at data1/script/stage_lib.xtal:90): no music "
                                       "is named \"DUSKK\" in the music name list (BGM_ID)"});
}

// The demo's pattern with a missing actor script: stage 1 with stage.enemy(ctx, 10,
// "action_rollr.xtal", ...), which the library hands on to OnInit as "data1/script/" ~ file.
// It is named at the stage script's line that wrote the name, with the library's line
// beside it; a stage file the scenario names, at the scenario's line that wrote it.
TEST_F(DemoStageRun, AMissingScriptIsNamedAtTheLineThatWroteItsName) {
    Tamberlo::CFile original;
    ASSERT_EQ(original.ReadWithSearchPath("data1/script/stage1.xtal"), 0);
    std::string source(reinterpret_cast<const char*>(original.GetMemory()), original.GetSize());
    const std::string written = "stage.enemy(ctx, 10, \"action_gobu.xtal\"";
    const std::size_t at = source.find(written);
    ASSERT_NE(at, std::string::npos);
    const int line = static_cast<int>(std::count(source.begin(), source.begin() + at, '\n')) + 1;
    source.replace(at, written.size(), "stage.enemy(ctx, 10, \"action_rollr.xtal\"");
    const std::string stage = m_dir.Write("stage3.xtal", source);
    const std::string missing = m_dir.Path("stage4.xtal");
    m_dir.Write("rollr.xtal", "stages: [\"" + stage + "\",\n"
                              "    \"" + missing + "\"];\n"
                              "cur: 0;\n"
                              "fun getCurStageFileName(){ return stages[cur]; }\n"
                              "fun nextStage(){ cur += 1; return cur; }\n");
    m_scenario = std::make_unique<ArcBolt::Script::CScriptScenario>(
        m_host, m_dir.Path("rollr.xtal"), &m_actionLoader);
    TestSupport::CLogCapture log;
    Start();
    ASSERT_EQ(m_scene->getState(), CStageScene::kRunning);
    for (int f = 0; f < 10; ++f) Frame({"RIGHT"});
    m_scenario->NextStage();
    EXPECT_EQ(m_scenario->LoadStageScript(m_scenario->GetCurStageFileName()), nullptr);
    EXPECT_EQ(log.Messages(),
              (std::vector<std::string>{
                  stage + ":" + std::to_string(line) +
                      ": compileWithCFile (at data1/script/stage_lib.xtal:68): "
                      "data1/script/action_rollr.xtal 読み込み失敗！ (not found)",
                  m_dir.Path("rollr.xtal") + ":2: compileWithCFile: " + missing +
                      " 読み込み失敗！ (not found)"}));
}

// Stage 2 with the heroine one hit from falling: she walks into the enemies, falls, the stage
// ends, and the heroine's death repeats the stage instead of moving the scenario on.
TEST_F(DemoStageRun, HeroineFallsAndTheStageIsRepeated) {
    TestSupport::CLogCapture log;
    m_scenario->NextStage();
    Start();
    auto* kirune = Ctx().getAction(1);
    ASSERT_NE(kirune, nullptr);
    kirune->setDamage(kirune->getHP() - 1);
    for (int f = 0; f < 1500 && m_scene->getState() == CStageScene::kRunning; ++f) Frame({"RIGHT"});
    EXPECT_LE(kirune->getCurHP(), 0);
    ASSERT_EQ(m_scene->getState(), CStageScene::kFinishing);
    m_scene->OnFadeEnd(m_context);
    EXPECT_EQ(m_scene->getState(), CStageScene::kDone);
    EXPECT_EQ(m_scenario->GetCurStageFileName(), "data1/script/stage2.xtal");
    EXPECT_EQ(log.Messages(), std::vector<std::string>{});
}

// Stage 1 walked through to the flag, fighting on the way: the stage ends cleared and the
// scenario moves on.
TEST_F(DemoStageRun, ReachingTheFlagClearsTheStage) {
    TestSupport::CLogCapture log;
    Start();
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
    EXPECT_EQ(m_scenario->GetCurStageFileName(), "data1/script/stage2.xtal");
    EXPECT_EQ(log.Messages(), std::vector<std::string>{});
}

} // namespace

namespace {

// Every line of both stages' dialogue, rendered in the text window, stays inside the window's
// text area: as far from the right edge as the text stands from the left one, and above the
// bottom edge.
TEST_F(DemoStageRun, EveryDialogueLineFitsTheTextWindow) {
    const std::size_t sayings[] = {3, 1}; // the lines of stage 1 and stage 2
    for (int stage = 1; stage <= 2; ++stage) {
        SCOPED_TRACE(stage);
        if (stage == 2) m_scenario->NextStage();
        Start();
        auto* window = dynamic_cast<ArcBolt::GUI::CTextWindow*>(m_scene->GetTextWindow());
        ASSERT_NE(window, nullptr);
        auto* panel = dynamic_cast<ArcBolt::GUI::CPanelBase*>(window->GetWidget());
        ASSERT_NE(panel, nullptr);
        Brim::Task::ITaskBase* back = panel->findChild("BACK");
        ArcBolt::GUI::CText* text = window->GetText();
        ASSERT_TRUE(back && text);
        int backWidth = 0, backHeight = 0;
        back->getSize(backWidth, backHeight);
        ASSERT_GT(backWidth, 0);
        Brim::Movie::SMotionParam at;
        text->getMotionParam(at, false);
        std::vector<std::string> lines;
        auto* kirune = Ctx().getAction(1);
        ASSERT_NE(kirune, nullptr);
        // Until the fight: the dialogue and "ready / fight" hold the heroine or the keys.
        for (int f = 0; f < 1200 && (lines.empty() || m_input->guard || !kirune->IsValid());
             ++f) {
            if (f % 20 == 19)
                Frame({"Z"});
            else
                Frame();
            const std::string shown = text->getGdiText()->GetText();
            if (!window->IsVisible() || shown.empty() || (!lines.empty() && shown == lines.back()))
                continue;
            lines.push_back(shown);
            int width = 0, height = 0;
            text->getTextSize(width, height);
            EXPECT_LE(at.x + width, backWidth - at.x) << "line " << lines.size();
            EXPECT_LE(at.y + height, backHeight) << "line " << lines.size();
        }
        EXPECT_EQ(lines.size(), sayings[stage - 1]);
        m_scene.reset();
    }
}

} // namespace
