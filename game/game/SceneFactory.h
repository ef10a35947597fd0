// The game's scene factory: the scene of each scene id.
#pragma once

#include "framework/scenes/SceneFactory.h"

namespace ArcBolt::Game {

class IStageScenario;

class CSceneFactory : public Brim::Task::CSceneFactory {
public:
    // Stage scenes are made with the scenario, which is not owned and outlives the factory.
    explicit CSceneFactory(IStageScenario* scenario = nullptr) : m_scenario(scenario) {}

    // A new scene in an owning holder; an empty holder for an id without a scene.
    Tamberlo::DTL::CRefPtr<Brim::Task::ITaskList> CreateScene(int id) override;

private:
    IStageScenario* m_scenario;
};

} // namespace ArcBolt::Game
