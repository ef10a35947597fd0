// The game's scene factory: the scene of each scene id.
#pragma once

#include "framework/scenes/SceneFactory.h"

namespace ArcBolt::Game {

class CSceneFactory : public Brim::Task::CSceneFactory {
public:
    // A new scene in an owning holder; an empty holder for an id without a scene.
    Tamberlo::DTL::CRefPtr<Brim::Task::ITaskList> CreateScene(int id) override;
};

} // namespace ArcBolt::Game
