// The scene a stage is played in: the world (action layer, draw list, hit check), the GUI
// layer over it and the pause window over that, the stage script's fiber, and the choice of
// the next scene when the closing fade ends.
// States: 0 fading in, 1 running, 2 paused, 3 finishing, 4 returning to the title, 5 done.
#pragma once

#include "framework/tasks/TaskList.h"
#include "game/game/GameInputKeys.h"
#include "game/game/GameSceneBase.h"
#include "game/game/StageLayers.h"
#include "game/game/StageScript.h"

#include <memory>

namespace ArcBolt::GUI {
class CHpGage;
class CTextWindow;
class CPauseWindow;
} // namespace ArcBolt::GUI
namespace ArcBolt::Hit {
class CHitCheckTask;
}

namespace ArcBolt::Game {

class CStageScene : public CGameSceneBase, public IStageHooks {
public:
    enum EState {
        kFadingIn = 0,
        kRunning = 1,
        kPaused = 2,
        kFinishing = 3,
        kToTitle = 4,
        kDone = 5
    };
    static constexpr int kReadyFightPriority = 3;
    static constexpr int kCurtainPriority = 4;

    // The scenario is not owned and may be null (the stage then has no script).
    explicit CStageScene(IStageScenario* scenario = nullptr);
    ~CStageScene() override;

    void OnInit(Brim::Task::CTaskContext& context) override;
    void Run(Brim::Task::CTaskContext& context) override;
    void OnMove(Brim::Task::CTaskContext& context) override;
    void OnFadeEnd(Brim::Task::CTaskContext& context);
    // The pause menu's return to the title.
    void ReturnToTitle();

    // IStageHooks.
    void AddToActionLayer(Brim::Task::ITaskBase* task, int layer) override;
    void ReleaseFromActionLayer(Brim::Task::ITaskBase* task) override;
    void AddToDrawList(Brim::Task::ITaskBase* task, int priority, bool owned) override;
    void ReleaseFromDrawList(Brim::Task::ITaskBase* task) override;
    void RemoveOwnedFromDrawList(int priority, bool destroy) override;
    void SetWorldValid(bool flag) override;
    void SetActionToHpGage(Action::CAction* action, int n, bool left) override;
    void ValidHpGage(bool flag, bool left) override;
    void VisibleHpGage(bool flag, bool left) override;
    Brim::Task::ITaskBase* GetTextWindow() override;
    void ShowReadyFight(Brim::Task::CTaskContext& context) override;
    void HideReadyFight() override;
    Brim::Task::ITaskBase* GetReadyFight() override { return m_readyFight; }
    // Curtains other than 0 and 1 are refused.
    void ShowCurtain(int n, Brim::Task::CTaskContext& context) override;
    void HideCurtain() override;
    Brim::Task::ITaskBase* GetCurtain(int n) override;

    // Set-up parts, for scenes built without interface definitions. Each takes ownership.
    void SetGui(GUI::CHpGage* left, GUI::CHpGage* right, GUI::CTextWindow* text);
    void SetPauseWindow(GUI::CPauseWindow* pause);
    void SetClips(Brim::Task::ITaskBase* readyFight, Brim::Task::ITaskBase* closing,
                  Brim::Task::ITaskBase* opening);
    void SetStageScript(std::unique_ptr<IStageScript> script);

    GUI::CHpGage* GetHpGage(bool left) const { return left ? m_leftGage : m_rightGage; }
    GUI::CPauseWindow* GetPauseWindow() const { return m_pause.get(); }
    Brim::Task::CTaskList& GetGuiLayer() { return m_guiLayer; }
    CStageLayers& GetLayers() { return m_layers; }

private:
    // Takes the GUI layer's member of that priority out when it is this very task.
    void HideGuiMember(Brim::Task::ITaskBase* task, int priority);
    void BuildGui();
    // The world's services from the game frame, the actions' script loader from the scenario
    // and, unless set already, symbol libraries over the symbol store.
    void ConnectWorld(Brim::Task::CTaskContext& context);
    void CollectGarbage();
    void JumpTo(int sceneId);
    void StartFadeOut(int frames);
    // The end of the last stage: a cleared game enters its play time into the ranking, a lost
    // one stops the clock.
    void RecordGameEnd(bool cleared);

    IStageScenario* m_scenario;
    GUI::CHpGage* m_leftGage = nullptr;
    GUI::CHpGage* m_rightGage = nullptr;
    GUI::CTextWindow* m_textWindow = nullptr;
    std::unique_ptr<GUI::CPauseWindow> m_pause;
    Brim::Task::ITaskBase* m_readyFight = nullptr;
    Brim::Task::ITaskBase* m_curtains[2] = {nullptr, nullptr};
    std::unique_ptr<IStageScript> m_script;
    std::unique_ptr<Hit::CHitCheckTask> m_hitCheck;
    CStageLayers m_layers;
    Brim::Task::CTaskList m_guiLayer;
    CGameInputKeys m_keys;
};

} // namespace ArcBolt::Game
