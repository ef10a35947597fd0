// The title scene's states with a recording script: building, the opening fade, the script
// asked every frame, the closing to the stage, the quit request, and the menu and option
// reports.
#include "game/title/TitleScene.h"

#include "framework/widgets/Menu.h"
#include "game/game/GameFrame.h"
#include "game/game/GameInput.h"
#include "game/game/SceneFactory.h"
#include "game/gui/OptionPanel.h"
#include "game/title/RankingView.h"
#include "support/SceneHarness.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using ArcBolt::Title::CTitleContext;
using ArcBolt::Title::CTitleScene;

namespace {

// One record that the script, scenario, factory and frame stubs all write into, so each test can
// check what the scene asked of them and in what order.
struct SLog {
    std::vector<std::string> calls;
    int actions = 0;
    int endOnAction = -1; // the action call that answers true
    int resets = 0;
    // Counts RequestClose calls made on the frame.
    int closes = 0;
    // Element ids and menu events reported to the script, one pair per Menu call.
    std::vector<int> menuIds;
    std::vector<int> menuEvents;
};

class CScript : public ArcBolt::Title::ITitleScript {
public:
    explicit CScript(SLog& log) : m_log(log) {}
    // Each named hook is checked to arrive with a context that knows its scene, then logged by
    // name.
    void Call(const char* name, CTitleContext& context) override {
        EXPECT_NE(context.GetScene(), nullptr);
        m_log.calls.push_back(name);
    }
    bool Action(CTitleContext&) override {
        m_log.calls.push_back("OnTitleAction");
        // The count starts at 1 on the first call, so with endOnAction at -1 no call answers true.
        // With 2, the second call answers true.
        return ++m_log.actions == m_log.endOnAction;
    }
    void Menu(int event, ArcBolt::GUI::CMenuElement* element, CTitleContext&) override {
        m_log.menuEvents.push_back(event);
        // A report without an element is logged with id -1.
        m_log.menuIds.push_back(element ? element->getID() : -1);
    }
    void Option(int value, CTitleContext&) override {
        m_log.calls.push_back("OnOptionHandler " + std::to_string(value));
    }

private:
    SLog& m_log;
};

// A stage scenario that has no stages. Only ResetStage leaves a trace, so the test can see when
// the title hands over to the stage.
class CScenario : public ArcBolt::Game::IStageScenario {
public:
    explicit CScenario(SLog& log) : m_log(log) {}
    std::string GetCurStageFileName() override { return ""; }
    bool IsStageEnd() override { return false; }
    int NextStage() override { return 0; }
    std::unique_ptr<ArcBolt::Game::IStageScript> LoadStageScript(const std::string&) override {
        return nullptr;
    }
    void ResetStage() override {
        ++m_log.resets;
        m_log.calls.push_back("resetStage");
    }

private:
    SLog& m_log;
};

// The game's scenes, with the title made around the test's script and scenario.
class CFactory : public ArcBolt::Game::CSceneFactory {
public:
    CFactory(SLog& log, CScenario& scenario) : m_log(log), m_scenario(scenario) {}
    // Every id but the title goes to the base factory, so the scene that follows the title is the
    // game's real one.
    Tamberlo::DTL::CRefPtr<Brim::Task::ITaskList> CreateScene(int id) override {
        if (id != Brim::Task::SCENE_ID_TITLE) return ArcBolt::Game::CSceneFactory::CreateScene(id);
        // The raw scene is handed at once to the reference-counted pointer that owns it.
        auto* title = new CTitleScene(&m_scenario);
        title->SetTitleScript(std::make_unique<CScript>(m_log));
        return Tamberlo::DTL::CRefPtr<Brim::Task::ITaskList>(title);
    }

private:
    SLog& m_log;
    CScenario& m_scenario;
};

class CQuitFrame : public ArcBolt::Game::CGameFrame {
public:
    explicit CQuitFrame(SLog& log) : m_log(log) {}
    // Counts the request and does not close, so the scene goes on after asking to quit.
    void RequestClose() override { ++m_log.closes; }

private:
    SLog& m_log;
};

class TitleScene : public ::testing::Test {
protected:
    void SetUp() override {
        // The harness runs the scene manager from the title scene with this factory and frame.
        // Each test therefore starts on a built title.
        m_run.Start(new CFactory(m_log, m_scenario), Brim::Task::SCENE_ID_TITLE, &m_frame);
        ASSERT_NE(Title(), nullptr);
    }
    CTitleScene* Title() { return m_run.Scene<CTitleScene>(); }
    void Frame(const char* key = nullptr) { m_run.Frame(key); }
    // Fades do not finish by running frames here. The test ends them directly through the scene's
    // fade callback.
    void FadeEnds() { Title()->OnFadeEnd(m_run.context); }
    int Actions() const { return m_log.actions; }

    // Members are built in declaration order, so the log exists before the scenario and frame bind
    // to it. The harness is declared last and so is destroyed first, taking the scene down before
    // the objects it refers to.
    SLog m_log;
    CScenario m_scenario{m_log};
    CQuitFrame m_frame{m_log};
    TestSupport::CSceneHarness m_run;
};

TEST_F(TitleScene, BuildsTheScreenAndWaitsForTheOpeningFade) {
    CTitleScene* t = Title();
    // Building the scene calls only the init hook. Start waits for the opening fade.
    EXPECT_EQ(m_log.calls, std::vector<std::string>{"OnTitleInit"});
    EXPECT_EQ(t->getState(), CTitleScene::kOpening);
    ASSERT_NE(t->GetTitleBack(), nullptr);
    EXPECT_NE(t->GetBack(), nullptr);
    EXPECT_NE(t->GetKirune(), nullptr);
    EXPECT_NE(t->GetLogo(), nullptr);
    EXPECT_NE(t->GetTitleIntro(), nullptr);
    EXPECT_NE(t->GetTitleEnd(), nullptr);
    ASSERT_NE(t->GetBaseMenu(), nullptr);
    ASSERT_NE(t->GetNanidoMenu(), nullptr);
    ASSERT_NE(t->GetOptionPanel(), nullptr);
    EXPECT_NE(t->GetOptionPanel()->GetMenu()->findElement(ArcBolt::GUI::COptionPanel::kItemExit),
              nullptr);
    const struct {
        Brim::Task::ITaskBase* task;
        int priority;
    } children[] = {{t->GetTitleBack(), 0},   {t->GetBaseMenu(), 1},   {t->GetNanidoMenu(), 2},
                    {t->GetOptionPanel(), 3}, {t->GetTitleIntro(), 5}, {t->GetTitleEnd(), 6}};
    // Each part is a child of the scene and runs at the priority listed.
    for (const auto& c : children) {
        EXPECT_EQ(c.task->getTaskPriority(), c.priority);
        EXPECT_EQ(c.task->getParent().GetPointer(), t);
    }
    // The context hands out the scene's parts; the ranking view stays empty.
    CTitleContext& ctx = t->getContext();
    EXPECT_EQ(ctx.getBaseMenu(), t->GetBaseMenu());
    EXPECT_EQ(ctx.getOptionMenu(), t->GetOptionPanel());
    EXPECT_EQ(ctx.getBackWhite(), t->GetBack());
    EXPECT_EQ(ctx.getRankingView(), nullptr);
    EXPECT_EQ(ctx.input, m_run.input.get());

    // While the opening fade runs, the script's Action is never asked.
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_EQ(Actions(), 0);
    FadeEnds();
    EXPECT_EQ(t->getState(), CTitleScene::kRunning);
    EXPECT_EQ(m_log.calls.back(), "OnTitleStart");
    Frame();
    Frame();
    // Once running, each frame asks Action once: two frames give two calls.
    EXPECT_EQ(Actions(), 2);
}

TEST_F(TitleScene, ATrueActionClosesAndTheStageFollows) {
    // The second Action call answers true, which starts the closing.
    m_log.endOnAction = 2;
    FadeEnds();
    Frame();
    EXPECT_EQ(Title()->getState(), CTitleScene::kRunning);
    Frame();
    EXPECT_EQ(Title()->getState(), CTitleScene::kClosing);
    // Closing sets the input guard, so keys are held back during the closing fade.
    EXPECT_TRUE(m_run.input->guard);
    Frame();
    EXPECT_EQ(Actions(), 2); // not asked while closing
    FadeEnds();
    EXPECT_EQ(Title()->getState(), CTitleScene::kEnding);
    // The first frame in the ending state calls OnTitleEnd and then resets the stage, once.
    Frame();
    EXPECT_EQ(m_log.resets, 1);
    const std::vector<std::string> tail(m_log.calls.end() - 2, m_log.calls.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"OnTitleEnd", "resetStage"}));
    Frame();
    // The frame after that, the manager has switched to the stage scene.
    EXPECT_EQ(m_run.manager->getCurrentSceneId(), Brim::Task::SCENE_ID_STAGE);
}

TEST_F(TitleScene, EndGameAsksToQuitAndGoesOnWhenDeclined) {
    FadeEnds();
    Title()->getContext().setSceneState(CTitleScene::kEndGame);
    EXPECT_EQ(Title()->getContext().getSceneState(), CTitleScene::kEndGame);
    // kEndGame makes the scene ask the frame to close. This frame never closes, so the scene falls
    // back to running.
    Frame();
    EXPECT_EQ(m_log.closes, 1);
    EXPECT_EQ(Title()->getState(), CTitleScene::kRunning);
    const int before = Actions();
    Frame();
    EXPECT_EQ(m_log.closes, 1);
    // No second close request follows, and Action is asked again.
    EXPECT_EQ(Actions(), before + 1);
}

TEST_F(TitleScene, BothMenusAndTheOptionExitReachTheScript) {
    FadeEnds();
    CTitleScene* t = Title();
    // The other two menus are switched off so that only the base menu takes the scripted keys.
    t->GetNanidoMenu()->valid(false);
    t->GetOptionPanel()->valid(false);
    t->GetBaseMenu()->OnReset(t->getContext());
    Frame("DOWN");
    Frame();
    // DOWN moves to element 1 and Z confirms it, so the last report is MENU_OK with id 1.
    Frame("Z");
    ASSERT_GE(m_log.menuIds.size(), 2u);
    EXPECT_EQ(m_log.menuEvents.back(), ArcBolt::GUI::MENU_OK);
    EXPECT_EQ(m_log.menuIds.back(), 1);
    t->GetBaseMenu()->valid(false);
    t->GetNanidoMenu()->valid(true);
    t->GetNanidoMenu()->OnReset(t->getContext());
    // X on the difficulty menu cancels at its first element, id 0.
    Frame("X");
    EXPECT_EQ(m_log.menuEvents.back(), ArcBolt::GUI::MENU_CANCEL);
    EXPECT_EQ(m_log.menuIds.back(), 0);
    // Confirming the option panel's exit item reaches the script's Option with value 0.
    t->GetOptionPanel()->OnMenu(ArcBolt::GUI::MENU_OK, t->GetOptionPanel()->GetMenu()->findElement(
                                                           ArcBolt::GUI::COptionPanel::kItemExit));
    EXPECT_EQ(m_log.calls.back(), "OnOptionHandler 0");
}

TEST_F(TitleScene, TheContextSetsTheDifficultyAndTheKeys) {
    CTitleContext& ctx = Title()->getContext();
    ctx.setNanido(2);
    // The difficulty goes straight into the frame's save data.
    EXPECT_EQ(m_frame.GetSaveData().difficulty, 2);
    ctx.keyGuard(true);
    EXPECT_TRUE(ctx.IsKeyGuard());
    Frame("Z");
    // Under the guard, the pressed Z does not count as a push.
    EXPECT_FALSE(ctx.IsKeyPush(ArcBolt::Game::VKEY_ATTACK));
    ctx.keyGuard(false);
    // Held for two frames: the first reads as a push and the second as a press.
    m_run.Hold("Z", 2);
    Frame();
    EXPECT_TRUE(ctx.IsKeyPush(ArcBolt::Game::VKEY_ATTACK));
    Frame();
    EXPECT_TRUE(ctx.IsKeyPress(ArcBolt::Game::VKEY_ATTACK));
    // A context without a scene or input answers nothing.
    CTitleContext bare;
    bare.setSceneState(6);
    EXPECT_EQ(bare.getSceneState(), 0);
    EXPECT_EQ(bare.getLogo(), nullptr);
    EXPECT_TRUE(bare.IsKeyGuard());
    bare.sePlay("OK", false, true);
    EXPECT_FALSE(bare.IsSePlay("OK"));
}

// A view built from the title is run by it; whichever of the two goes first, the other
// forgets it.
TEST_F(TitleScene, ABuiltRankingViewRunsWithTheTitleAndEitherMayGoFirst) {
    CTitleContext& ctx = Title()->getContext();
    auto view = std::make_unique<ArcBolt::Title::CRankingView>();
    // Building from the context registers the view with the scene as its shown view. The context's
    // own ranking view stays null.
    view->Build(ctx);
    ASSERT_NE(view->getTable(0), nullptr);
    EXPECT_EQ(Title()->GetShownRankingView(), view.get());
    EXPECT_EQ(ctx.getRankingView(), nullptr); // the scene's own field stays empty
    // A second view takes the place of the first.
    ArcBolt::Title::CRankingView second;
    second.Build(ctx);
    EXPECT_EQ(Title()->GetShownRankingView(), &second);
    // The replaced view's host is cleared, so it no longer points at the scene.
    EXPECT_EQ(view->GetHost(), nullptr);
    // Building again makes the first view the shown one once more. Destroying it then clears the
    // scene's pointer.
    view->Build(ctx);
    Frame();
    view.reset();
    EXPECT_EQ(Title()->GetShownRankingView(), nullptr);
    second.Build(ctx);
    Frame();
    // Stopping the harness destroys the scene, which clears the host of the view it was running.
    m_run.Stop(); // the scene goes first
    EXPECT_EQ(second.GetHost(), nullptr);
    // A context without a scene builds nothing.
    ArcBolt::Title::CRankingView alone;
    CTitleContext bare;
    alone.Build(bare);
    EXPECT_EQ(alone.getWindow(), nullptr);
}

TEST(TitleSceneFactory, MakesTheTitleAndTheEnding) {
    ArcBolt::Game::CSceneFactory factory;
    // The base factory, without the test's override, makes a real title scene, and something for
    // the ending id.
    EXPECT_TRUE(dynamic_cast<CTitleScene*>(factory.CreateScene(Brim::Task::SCENE_ID_TITLE).Get()));
    EXPECT_FALSE(factory.CreateScene(Brim::Task::SCENE_ID_ED).IsNull());
}

TEST(RankingView, AFreshViewHasNoWidgetsAndDeletesOnlyWhatWasSet) {
    // Counts its own destruction through the shared integer and counts the times it is moved, so
    // the test can tell what the view owns and runs.
    struct CCounted : Brim::Task::ITaskBase {
        explicit CCounted(int& n) : n(n) {}
        ~CCounted() override { ++n; }
        void OnMove(Brim::Task::CTaskContext&) override { ++runs; }
        int& n;
        int runs = 0;
    };
    Brim::Task::CTaskContext context;
    context.passFlag = true;
    int deleted = 0;
    {
        ArcBolt::Title::CRankingView view;
        EXPECT_EQ(view.getWindow(), nullptr);
        // Indices out of range, -1 and 3, read as null just like unset ones.
        for (int n : {-1, 0, 1, 2, 3}) EXPECT_EQ(view.getTable(n), nullptr) << n;
        EXPECT_EQ(view.getKantan(), nullptr);
        view.Run(context);
        auto* window = new CCounted(deleted);
        auto* table = new CCounted(deleted);
        view.SetWindow(window);
        view.SetTable(1, table);
        // Index 5 is refused, and the view deletes the task immediately, which gives the count of
        // 1.
        view.SetTable(5, new CCounted(deleted)); // refused: deleted at once
        EXPECT_EQ(deleted, 1);
        EXPECT_EQ(view.getLeftArrow(), nullptr); // the window is no panel
        // Run moves the window and the set table once each.
        view.Run(context);
        EXPECT_EQ(window->runs, 1);
        EXPECT_EQ(table->runs, 1);
        view.valid(false);
        // An invalid view passes Run to none of its children.
        view.Run(context);
        EXPECT_EQ(window->runs, 1);
    }
    // The view deletes the window and table it holds when it goes out of scope, which makes three
    // with the refused one.
    EXPECT_EQ(deleted, 3);
}

} // namespace
