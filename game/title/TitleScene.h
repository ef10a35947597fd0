// The title: the screen built from the interface definitions of "TITLE", every decision left
// to the title script's callbacks, ending with the scenario reset and the jump to the stage,
// or with the quit question.
// States: 0 waiting for a fade's end, 2 fading in, 1 running, 3 fading out, 5 ending,
// 6 asking to quit.
#pragma once

#include "framework/scenes/SceneBase.h"
#include "game/game/StageScript.h"
#include "game/title/TitleContext.h"
#include "game/title/TitleScript.h"

#include <memory>

namespace ArcBolt::GUI {
class CMenu;
class CMenuElement;
class COptionPanel;
} // namespace ArcBolt::GUI

namespace ArcBolt::Title {

class CRankingView;

class CTitleScene : public Brim::Task::CSceneBase {
public:
    enum EState {
        kWaiting = 0,
        kRunning = 1, // SCENE_NORMAL
        kOpening = 2,
        kClosing = 3,
        kEnding = 5,
        kEndGame = 6, // SCENE_END_GAME
    };
    static constexpr int kFadeInFrames = 30;
    static constexpr int kMusicFadeFrames = 30;

    // The scenario is not owned and may be null.
    explicit CTitleScene(Game::IStageScenario* scenario = nullptr);
    ~CTitleScene() override;

    // Builds the title: widgets, symbols, menus, the option panel, the script (unless one was
    // set), "OnTitleInit", then the opening fade.
    void OnInit(Brim::Task::CTaskContext& context) override;
    void OnMove(Brim::Task::CTaskContext& context) override;
    void OnFadeEnd(Brim::Task::CTaskContext& context);
    void OnMenu(int event, GUI::CMenuElement* element);
    void OnOptionExit(int value);

    // Update pass: OnMove with the outer context, then the children with the title context;
    // draw pass: the children with the title context. The shown ranking view last.
    void Run(Brim::Task::CTaskContext& context) override;
    void moveTasks(Brim::Task::CTaskContext& context) override;
    void attachContext(Brim::Task::CTaskContext& context);

    // A script to use instead of the one of "TITLE_XTAL"; set before OnInit.
    void SetTitleScript(std::unique_ptr<ITitleScript> script) { m_script = std::move(script); }

    CTitleContext& getContext() { return m_context; }
    Brim::Task::ITaskBase* GetTitleIntro() const { return m_titleIntro; }
    Brim::Task::ITaskBase* GetTitleEnd() const { return m_titleEnd; }
    Brim::Task::ITaskBase* GetTitleBack() const { return m_titleBack; }
    Brim::Task::ITaskBase* GetBack() const { return m_back; }
    Brim::Task::ITaskBase* GetKirune() const { return m_kirune; }
    Brim::Task::ITaskBase* GetLogo() const { return m_logo; }
    GUI::CMenu* GetBaseMenu() const { return m_baseMenu; }
    GUI::CMenu* GetNanidoMenu() const { return m_nanidoMenu; }
    GUI::COptionPanel* GetOptionPanel() const { return m_optionPanel; }
    CRankingView* GetRankingView() const { return m_rankingView; }

    // A view a script built from the title: run after the scene's children in both passes
    // until it goes or another takes its place. Not owned; the scene and the view each tell
    // the other when they go.
    void AttachRankingView(CRankingView* view);
    void DetachRankingView(CRankingView* view);
    CRankingView* GetShownRankingView() const { return m_shownRanking; }

private:
    static void MenuCallback(void* target, int event, GUI::CMenuElement* element);
    GUI::CMenu* AddMenu(const char* name, int priority);
    void Collect();

    Game::IStageScenario* m_scenario;
    Brim::Task::ITaskBase* m_titleIntro = nullptr;
    Brim::Task::ITaskBase* m_titleEnd = nullptr;
    Brim::Task::ITaskBase* m_titleBack = nullptr;
    Brim::Task::ITaskBase* m_back = nullptr;
    Brim::Task::ITaskBase* m_kirune = nullptr;
    Brim::Task::ITaskBase* m_logo = nullptr;
    GUI::CMenu* m_baseMenu = nullptr;
    GUI::CMenu* m_nanidoMenu = nullptr;
    GUI::COptionPanel* m_optionPanel = nullptr;
    CRankingView* m_rankingView = nullptr;
    CRankingView* m_shownRanking = nullptr;
    std::unique_ptr<ITitleScript> m_script;
    CTitleContext m_context;
};

} // namespace ArcBolt::Title
