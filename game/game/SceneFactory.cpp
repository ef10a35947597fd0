#include "game/game/SceneFactory.h"

#include "framework/scenes/SceneManager.h"
#include "game/game/LogoScene.h"
#include "game/game/StageScene.h"

namespace ArcBolt::Game {

Tamberlo::DTL::CRefPtr<Brim::Task::ITaskList> CSceneFactory::CreateScene(int id) {
    using Tamberlo::DTL::CRefPtr;
    switch (id) {
    case Brim::Task::SCENE_ID_LOGO:
        return CRefPtr<Brim::Task::ITaskList>(new CLogoScene);
    case Brim::Task::SCENE_ID_STAGE:
        return CRefPtr<Brim::Task::ITaskList>(new CStageScene(m_scenario));
    default:
        // The title and ending scenes (ids 2 and 5) are not built yet.
        return {};
    }
}

} // namespace ArcBolt::Game
