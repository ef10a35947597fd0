#include "game/game/SceneFactory.h"

#include "framework/tasks/TaskList.h"

namespace ArcBolt::Game {

Tamberlo::DTL::CRefPtr<Brim::Task::ITaskList> CSceneFactory::CreateScene(int id) {
    // The logo, title, stage and ending scenes (ids 1, 2, 4 and 5) are not built yet; until
    // they are, every id gives no scene.
    (void)id;
    return {};
}

} // namespace ArcBolt::Game
