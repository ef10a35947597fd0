// The game's scene factory: the scene of each scene id.
#pragma once

#include "framework/scenes/SceneFactory.h"

namespace Tamberlo {
class CSoundCache;
}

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

// Makes each scene with another factory once the effect cache has forgotten the files that
// gave it no sound, so that an effect file put right on disk is read again in the next scene,
// as the scene's pictures are.
class CEffectRetryingSceneFactory : public Brim::Task::CSceneFactory {
public:
    // The cache is not owned and outlives the factory.
    CEffectRetryingSceneFactory(const Tamberlo::DTL::CRefPtr<Brim::Task::CSceneFactory>& scenes,
                                Tamberlo::CSoundCache* effects)
        : m_scenes(scenes), m_effects(effects) {}

    Tamberlo::DTL::CRefPtr<Brim::Task::ITaskList> CreateScene(int id) override;

private:
    Tamberlo::DTL::CRefPtr<Brim::Task::CSceneFactory> m_scenes;
    Tamberlo::CSoundCache* m_effects;
};

} // namespace ArcBolt::Game
