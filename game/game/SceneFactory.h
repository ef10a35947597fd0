// The game's scene factory: the scene of each scene id.
#pragma once

#include "framework/scenes/SceneFactory.h"

namespace ArcBolt::Title {
class ITitleScenario;
}

namespace ArcBolt::Game {

class IStageScenario;

class CSceneFactory : public Brim::Task::CSceneFactory {
public:
    // Stage scenes are made with the scenario and the title with its title side; neither is
    // owned, both outlive the factory's scenes.
    explicit CSceneFactory(IStageScenario* scenario = nullptr,
                           Title::ITitleScenario* titleScenario = nullptr)
        : m_scenario(scenario), m_titleScenario(titleScenario) {}

    // A new scene in an owning holder; an empty holder for an id without a scene.
    Tamberlo::DTL::CRefPtr<Brim::Task::ITaskList> CreateScene(int id) override;

private:
    IStageScenario* m_scenario;
    Title::ITitleScenario* m_titleScenario;
};

} // namespace ArcBolt::Game
