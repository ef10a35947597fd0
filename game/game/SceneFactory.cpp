/*
 * Maps each scene id to a newly made scene, and the title and stage scenes get the shared scenario
 * pointer. The retrying factory clears the effect cache's unusable entries before each scene is
 * made, then delegates.
 */
#include "game/game/SceneFactory.h"

#include "engine/sound/SoundCache.h"
#include "framework/scenes/SceneManager.h"
#include "game/game/EndingScene.h"
#include "game/game/LogoScene.h"
#include "game/game/StageScene.h"
#include "game/title/TitleScene.h"

namespace ArcBolt::Game {

Tamberlo::DTL::CRefPtr<Brim::Task::ITaskList> CSceneFactory::CreateScene(int id) {
    using Tamberlo::DTL::CRefPtr;
    switch (id) {
    case Brim::Task::SCENE_ID_LOGO:
        return CRefPtr<Brim::Task::ITaskList>(new CLogoScene);
    case Brim::Task::SCENE_ID_TITLE:
        return CRefPtr<Brim::Task::ITaskList>(new Title::CTitleScene(m_scenario));
    case Brim::Task::SCENE_ID_STAGE:
        return CRefPtr<Brim::Task::ITaskList>(new CStageScene(m_scenario));
    case Brim::Task::SCENE_ID_ED:
        return CRefPtr<Brim::Task::ITaskList>(new CEndingScene);
    default:
        return {};
    }
}

Tamberlo::DTL::CRefPtr<Brim::Task::ITaskList> CEffectRetryingSceneFactory::CreateScene(int id) {
    // This runs before delegating, so the new scene's effect loads try those files again.
    if (m_effects) m_effects->ForgetUnusable();
    // Without an inner factory the result is an empty holder, the same as for an unknown id.
    if (m_scenes.IsNull()) return {};
    return m_scenes->CreateScene(id);
}

} // namespace ArcBolt::Game
