// The title script on the script host: the title names and members from scripts, the
// callbacks' results, and the demo's own title script driven through every menu item.
#include "ScriptWorld.h"

#include "framework/definition/ConfigTable.h"
#include "framework/widgets/Menu.h"
#include "framework/widgets/Panel.h"
#include "framework/widgets/Text.h"
#include "game/game/BgmList.h"
#include "game/game/BgmPlayer.h"
#include "game/game/GameFrame.h"
#include "game/game/GameInput.h"
#include "game/game/SoundControl.h"
#include "game/gui/OptionPanel.h"
#include "game/title/RankingView.h"
#include "game/title/TitleScene.h"
#include "script/TitleScript.h"
#include "support/SceneHarness.h"
#include "support/TempDir.h"

#include <memory>
#include <string>
#include <vector>

using ArcBolt::Script::CTitleScript;
using ArcBolt::Title::CTitleContext;
using ArcBolt::Title::CTitleScene;

namespace {

TEST_F(ScriptWorld, TitleContextMembersReachItsScene) {
    CTitleScene scene;
    CTitleContext& tctx = scene.getContext();
    // SetScene links the context back to the scene that setSceneState writes to. A script-made
    // context has no scene, which the last check relies on.
    tctx.SetScene(&scene);
    ArcBolt::Game::CGameFrame frame;
    // The context needs a frame so that setNanido can reach its save data; the frame itself lives
    // on this test's stack.
    tctx.gameFrame = Tamberlo::DTL::CRefPtr<ArcBolt::Game::CGameFrame>(&frame, false);
    auto define = [&](const xtal::Value& code) {
        Env().defineMember(code, "tctx", host.Ref(&tctx));
    };
    // Run answers "" when the snippet ran to its end. println joins its arguments without a
    // separator, so "61" is the scene state followed by SCENE_NORMAL, and "truefalse" is
    // IsKeyGuard followed by IsKeyPush.
    EXPECT_EQ(Run("tctx.setSceneState(SCENE_END_GAME); tctx.setNanido(2);"
                  " println(tctx.getSceneState(), SCENE_NORMAL); tctx.keyGuard(true);"
                  " println(tctx.IsKeyGuard(), tctx.IsKeyPush(INPUT_ATK));",
                  define),
              "");
    EXPECT_EQ(out, "61\ntruefalse\n");
    EXPECT_EQ(scene.getState(), CTitleScene::kEndGame);
    EXPECT_EQ(frame.GetSaveData().difficulty, 2);
    // The ranking view field stays empty: null, which has no members.
    EXPECT_EQ(Run("tctx.getRankingView().getWindow();", define), "XRE1004");
    // getLogo answers null here too, so a member call on it fails with XRE1004.
    EXPECT_EQ(Run("tctx.getLogo().valid(true);", define), "XRE1004");
    // Wrong arguments are refused before the member runs.
    EXPECT_EQ(Run("tctx.setNanido(\"x\");", define), "XRE1001");
    // An extra argument to a getter gives XRE1007, the same on a script-made context.
    EXPECT_EQ(Run("tctx.getLogo(1);", define), "XRE1007");
    EXPECT_EQ(Run("CTitleContext().getSceneState(1, 2);", define), "XRE1007");
    // A script-made context reaches no scene.
    EXPECT_EQ(Print("c: CTitleContext(); c.setSceneState(6); println(c.getSceneState());"), "0\n");
}

TEST_F(ScriptWorld, ScriptMadeRankingViewsHaveNoWidgets) {
    // valid(false) is kept and printed, so a script-made view holds its own flags even though it
    // has no widgets.
    EXPECT_EQ(
        Print("v: CRankingView(); v.valid(false); println(v.IsValid(), v.getTaskPriority());"),
        "false0\n");
    // Every widget getter answers null on a script-made view, for table numbers inside and outside
    // 0..2 alike, so each call on the result gives XRE1004.
    for (const char* src :
         {"CRankingView().getWindow().IsValid();", "CRankingView().getTable(0).IsValid();",
          "CRankingView().getTable(7).IsValid();", "CRankingView().getTable(-1).IsValid();",
          "CRankingView().getKantan().IsValid();", "CRankingView().getLeftArrow().IsValid();"})
        EXPECT_EQ(Run(src), "XRE1004") << src;
    // A string table number is a type error, refused before the getter runs.
    EXPECT_EQ(Run("CRankingView().getTable(\"0\");"), "XRE1001");
}

TEST_F(ScriptWorld, TitleActionResultsCountAsTheLanguageSays) {
    CTempDir dir;
    const struct {
        const char* body;
        bool ends;
    } cases[] = {
        {"return 0;", true},     {"return 1;", true},      {"return \"\";", true},
        {"return null;", false}, {"return false;", false}, {"", false},
    };
    CTitleContext tctx;
    for (const auto& c : cases) {
        // The same file is rewritten for each case, and Load reads it again each time, so each
        // script stands alone.
        dir.Write("t.xtal", std::string("fun OnTitleAction(ctx){ ") + c.body + " }");
        auto script = CTitleScript::Load(host, dir.Path("t.xtal"));
        ASSERT_NE(script, nullptr);
        EXPECT_EQ(script->Action(tctx), c.ends) << c.body;
    }
    dir.Write("none.xtal", "x: 1;");
    // A script that defines no OnTitleAction still loads, and its Action answers false.
    EXPECT_FALSE(CTitleScript::Load(host, dir.Path("none.xtal"))->Action(tctx));
    dir.Write("bad.xtal", "fun (;");
    // A script that does not compile and a file that is not there both make Load answer null.
    EXPECT_EQ(CTitleScript::Load(host, dir.Path("bad.xtal")), nullptr);
    EXPECT_EQ(CTitleScript::Load(host, dir.Path("missing.xtal")), nullptr);
}

TEST_F(ScriptWorld, MenuAndOptionCallbacksGetTheirArguments) {
    CTempDir dir;
    dir.Write("t.xtal",
              "fun OnMenuHandler(e, el, ctx){ println(e, el.getID(), ctx.getSceneState()); }"
              "fun OnOptionHandler(v, ctx){ println(v); }"
              "fun OnTitleInit(ctx){ println(\"init\"); }");
    auto script = CTitleScript::Load(host, dir.Path("t.xtal"));
    ASSERT_NE(script, nullptr);
    CTitleContext tctx;
    ArcBolt::GUI::CMenuElement element;
    element.setID(3);
    // Menu hands the script the event, the element and the context; Option hands it the value and
    // the context; Call hands it only the context.
    script->Menu(ArcBolt::GUI::MENU_OK, &element, tctx);
    script->Option(0, tctx);
    script->Call("OnTitleInit", tctx);
    script->Call("OnTitleEnd", tctx); // not defined: skipped
    // "030" is MENU_OK, the element's id 3, and the scene state 0 of a context without a scene,
    // printed with no separators. OnTitleEnd printed nothing.
    EXPECT_EQ(out, "030\n0\ninit\n");
}

// The demo tree's title with its own script, headless: every item of the main menu.
class CQuitFrame : public ArcBolt::Game::CGameFrame {
public:
    // Counts close requests instead of closing, so the quit item can be checked while the title
    // keeps running.
    void RequestClose() override { ++closes; }
    int closes = 0;
};

class CDemoFactory : public Brim::Task::CSceneFactory {
public:
    explicit CDemoFactory(ArcBolt::Script::CScriptHost& host) : m_host(host) {}
    // Only the title id gets a real scene, loaded with the script the TITLE_XTAL setting names.
    // Any other id gets an empty context scene, so the move to the stage can be observed without
    // building a stage.
    Tamberlo::DTL::CRefPtr<Brim::Task::ITaskList> CreateScene(int id) override {
        if (id != Brim::Task::SCENE_ID_TITLE)
            return Tamberlo::DTL::CRefPtr<Brim::Task::ITaskList>(new Brim::Task::CContextScene);
        auto* title = new CTitleScene;
        title->SetTitleScript(CTitleScript::Load(m_host, Brim::Movie::GetConfigSrc("TITLE_XTAL")));
        return Tamberlo::DTL::CRefPtr<Brim::Task::ITaskList>(title);
    }

private:
    ArcBolt::Script::CScriptHost& m_host;
};

class DemoTitle : public ScriptWorld {
protected:
    void SetUp() override { Open(); }
    // A new title, faded in, its main menu awake.
    void Open() {
        m_run.Start(new CDemoFactory(host), Brim::Task::SCENE_ID_TITLE, &m_frame);
        ASSERT_NE(Title(), nullptr);
        ASSERT_EQ(Title()->getState(), CTitleScene::kOpening);
        // Three frames run before the fade end is signalled by hand. OnFadeEnd moves the title to
        // kRunning, and one more frame wakes the main menu.
        for (int i = 0; i < 3; ++i) Frame();
        Title()->OnFadeEnd(m_run.context);
        ASSERT_EQ(Title()->getState(), CTitleScene::kRunning);
        Frame();
        ASSERT_TRUE(Title()->GetBaseMenu()->IsValid());
    }
    CTitleScene* Title() { return m_run.Scene<CTitleScene>(); }
    void Frame(const char* key = nullptr) { m_run.Frame(key); }
    // A key pressed for one update, then two updates with it up.
    void Press(const char* key) {
        // The key is down for one update and up for two, so each press counts once.
        Frame(key);
        Frame();
        Frame();
    }
    void Choose(int item) {
        // Counts down from the first item, so it relies on the cursor standing there when a menu
        // wakes, which TheMainMenuComesBackWithItsCursorNotItsChoice checks.
        for (int i = 0; i < item; ++i) Press("DOWN");
        Press("Z");
    }

    CQuitFrame m_frame;
    TestSupport::CSceneHarness m_run;
};

TEST_F(DemoTitle, EachDifficultyStartsTheStage) {
    for (int difficulty = 0; difficulty < 3; ++difficulty) {
        // SetUp opened the first title; each later difficulty needs a fresh one because the
        // previous run was stopped at the end of its turn.
        if (difficulty > 0) Open();
        Choose(0);
        ASSERT_TRUE(Title()->GetNanidoMenu()->IsValid()) << difficulty;
        EXPECT_FALSE(Title()->GetBaseMenu()->IsValid());
        Choose(difficulty);
        EXPECT_EQ(m_frame.GetSaveData().difficulty, difficulty);
        // At most 30 frames are spent waiting for the title to leave kRunning, so a title that
        // never closes fails the next assertion instead of looping.
        for (int i = 0; i < 30 && Title()->getState() == CTitleScene::kRunning; ++i) Frame();
        ASSERT_EQ(Title()->getState(), CTitleScene::kClosing);
        // While the title closes, input is guarded, so no key reaches the menus during the fade
        // out.
        EXPECT_TRUE(m_run.input->guard);
        Title()->OnFadeEnd(m_run.context);
        Frame();
        // The harness's manager has moved to the stage scene, which the factory builds as an empty
        // context scene.
        EXPECT_EQ(m_run.manager->getCurrentSceneId(), Brim::Task::SCENE_ID_STAGE) << difficulty;
        m_run.Stop();
    }
}

TEST_F(DemoTitle, TheTitlePlaysItsMusicAsItFadesIn) {
    ArcBolt::Game::CBgmList list;
    ASSERT_TRUE(ArcBolt::Game::LoadNameList("data1/sound/bgm_id.txt", list.GetNameMap()));
    ASSERT_GE(list.GetNameMap().Find("TITLE"), 0);
    ArcBolt::Game::CBgmPlayer player(&list);
    // SetUp already opened a title with no player, so that one is stopped and a title is reopened
    // with the player on the context for its fade-in to find.
    m_run.Stop();
    m_run.context.musicPlayer = &player;
    Open();
    EXPECT_EQ(player.GetTrack(), list.GetNameMap().Find("TITLE"));
    EXPECT_NE(player.GetState(), ArcBolt::Game::CBgmPlayer::STATE_STOP);
    // The run is stopped and the pointer cleared before player, a local, is destroyed.
    m_run.Stop();
    m_run.context.musicPlayer = nullptr;
}

TEST_F(DemoTitle, CancelInTheDifficultyMenuGoesBack) {
    Choose(0);
    Press("X");
    // The extra frame lets the main menu wake after the cancel.
    Frame();
    EXPECT_TRUE(Title()->GetBaseMenu()->IsValid());
    EXPECT_FALSE(Title()->GetNanidoMenu()->IsVisible());
}

TEST_F(DemoTitle, OptionsOpenTheirPanelAndItsExitComesBack) {
    ArcBolt::GUI::COptionPanel* panel = Title()->GetOptionPanel();
    EXPECT_FALSE(panel->IsVisible());
    Choose(1);
    ASSERT_TRUE(panel->IsValid());
    EXPECT_TRUE(panel->IsVisible());
    // The panel opens on its attack item; three DOWNs then reach the music item, where LEFT lowers
    // the music level.
    EXPECT_EQ(panel->GetItem(), ArcBolt::GUI::COptionPanel::kItemAttack);
    Press("DOWN");
    Press("DOWN");
    Press("DOWN");
    Press("LEFT"); // music one step down
    EXPECT_EQ(m_frame.GetSaveData().musicLevel, 70);
    // Choose(2) presses DOWN twice and then Z, so the exit lies five DOWNs below the attack item,
    // as the options way in the main menu test also presses.
    Choose(2); // down to the exit and OK
    EXPECT_FALSE(panel->IsVisible());
    EXPECT_TRUE(Title()->GetBaseMenu()->IsValid());
    EXPECT_EQ(Title()->getState(), CTitleScene::kRunning);
}

// X does nothing in the option panel: its exit item is the way back.
TEST_F(DemoTitle, CancelInTheOptionPanelStaysThere) {
    ArcBolt::GUI::COptionPanel* panel = Title()->GetOptionPanel();
    Choose(1);
    ASSERT_TRUE(panel->IsValid());
    Press("X");
    // After X the panel stays valid and visible, and the main menu stays asleep.
    EXPECT_TRUE(panel->IsValid());
    EXPECT_TRUE(panel->IsVisible());
    EXPECT_FALSE(Title()->GetBaseMenu()->IsValid());
}

// The shown page: the one table whose rows are up, and its label.
int RankingPage(const ArcBolt::Title::CRankingView& view) {
    // The page number is -1 when no table is shown, -2 when two tables are shown at once, and -3
    // when a label's visibility does not match: only the shown page's label may be visible, and
    // none is visible when no page is shown.
    int page = -1;
    for (int n = 0; n < 3; ++n) {
        auto* table = dynamic_cast<ArcBolt::GUI::CPanel*>(view.getTable(n));
        if (!table || !table->IsListVisible()) continue;
        if (page >= 0) return -2; // two at once
        page = n;
    }
    Brim::Task::ITaskBase* labels[] = {view.getKantan(), view.getFutsu(), view.getMuzui()};
    for (int n = 0; n < 3; ++n)
        if (!labels[n] || labels[n]->IsVisible() != (n == page)) return -3;
    return page;
}

std::string FirstRow(const ArcBolt::Title::CRankingView& view, int n) {
    // Answers the text of the table's "R0" child, or "" when the table or row is missing, so the
    // comparison fails instead of crashing.
    auto* table = dynamic_cast<ArcBolt::GUI::CPanel*>(view.getTable(n));
    auto* row = table ? dynamic_cast<ArcBolt::GUI::CText*>(table->findChild("R0")) : nullptr;
    return row ? row->getGdiText()->GetText() : "";
}

TEST_F(DemoTitle, RankingShowsTheSavedEntriesTurnsPagesAndAnyKeyReturns) {
    m_run.Stop();
    // The entry must be in the save data before the title opens, so the title is stopped and
    // reopened. It appears as the first row of table 1, where 6250 reads as 1:02.50 and 29, 2,
    // 2024 as 2024/02/29.
    m_frame.GetSaveData().ranking.Insert(1, 6250, 29, 2, 2024);
    Open();
    ArcBolt::Title::CRankingView* view = Title()->GetShownRankingView();
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(view->IsVisible());
    Choose(2);
    EXPECT_FALSE(Title()->GetBaseMenu()->IsValid());
    EXPECT_TRUE(view->IsVisible());
    EXPECT_TRUE(view->getWindow()->IsVisible());
    EXPECT_EQ(RankingPage(*view), 0);
    EXPECT_EQ(FirstRow(*view, 0), " 1.  59:59.99  2010/04/29");
    EXPECT_EQ(FirstRow(*view, 1), " 1.   1:02.50  2024/02/29");
    const struct {
        const char* key;
        int page;
    } turns[] = {{"RIGHT", 1}, {"RIGHT", 2}, {"RIGHT", 0}, {"LEFT", 2}, {"LEFT", 1}};
    for (const auto& t : turns) {
        Press(t.key);
        EXPECT_EQ(RankingPage(*view), t.page) << t.key;
    }
    Press("X");
    EXPECT_TRUE(Title()->GetBaseMenu()->IsValid());
    EXPECT_FALSE(view->IsVisible());
}

// The states of the main menu's items: 0 normal, 1 under the cursor, 2 chosen.
std::vector<int> ItemStates(ArcBolt::GUI::CMenu& menu) {
    std::vector<int> states;
    // Reads elements by id from 0 until findElement answers null, so there is one state per item,
    // in id order.
    for (int id = 0; ArcBolt::GUI::CMenuElement* e = menu.findElement(id); ++id)
        states.push_back(e->getState());
    return states;
}

// Coming back to the main menu by every way there is: the item chosen before no longer shows
// as chosen; the cursor stands on the first item, as in the other menus when they wake.
TEST_F(DemoTitle, TheMainMenuComesBackWithItsCursorNotItsChoice) {
    // Four items: the cursor is on the first one and nothing is chosen.
    const std::vector<int> cursorOnFirst = {1, 0, 0, 0};
    ASSERT_EQ(ItemStates(*Title()->GetBaseMenu()), cursorOnFirst);
    struct SWay {
        const char* name;
        int item;
        std::vector<const char*> back; // keys pressed after the choice
    } ways[] = {
        {"difficulty, cancelled", 0, {"X"}},
        {"options, exit item", 1, {"DOWN", "DOWN", "DOWN", "DOWN", "DOWN", "Z"}},
        {"ranking, cancelled", 2, {"X"}},
        {"quit, declined", 3, {}},
    };
    // Each way chooses its item, presses its keys back, and gives the menu one frame to wake. DOWN
    // then UP shows the cursor moving and puts it back on the first item, so the next way's Choose
    // counts from item 0.
    for (const auto& w : ways) {
        SCOPED_TRACE(w.name);
        Choose(w.item);
        for (const char* key : w.back) Press(key);
        Frame();
        ASSERT_TRUE(Title()->GetBaseMenu()->IsValid());
        EXPECT_EQ(ItemStates(*Title()->GetBaseMenu()), cursorOnFirst);
        // The cursor moves on from there.
        Press("DOWN");
        EXPECT_EQ(ItemStates(*Title()->GetBaseMenu()), (std::vector<int>{0, 1, 0, 0}));
        Press("UP");
    }
}

TEST_F(DemoTitle, QuitAsksTheQuestionAndTheTitleGoesOn) {
    Choose(3);
    // Choosing quit asks the frame to close once; CQuitFrame does not close, so the title stays in
    // kRunning, and a later key asks nothing more.
    EXPECT_EQ(m_frame.closes, 1);
    EXPECT_EQ(Title()->getState(), CTitleScene::kRunning);
    Press("UP");
    EXPECT_EQ(m_frame.closes, 1);
}

} // namespace
