// The scene factory the game frame hands to the scene manager: each new scene starts with the
// effect cache's failed files forgotten, so an effect file put right on disk plays from the
// next scene on.
#include "game/game/SceneFactory.h"

#include "engine/base/File.h"
#include "engine/base/ResourceCache.h"
#include "engine/sound/SoundCache.h"
#include "engine/sound/SoundFactory.h"
#include "framework/tasks/TaskList.h"
#include "platform/AudioMixer.h"
#include "support/LogCapture.h"
#include "support/SceneHarness.h"
#include "support/TempDir.h"
#include "support/Xvfb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

using namespace Tamberlo;

TEST(EffectRetryingSceneFactory, AnEffectFilePutInPlacePlaysFromTheNextScene) {
    if (!TestSupport::HasProgram("sox")) GTEST_SKIP() << "sox is not installed";
    Platform::CAudioMixer::SetPullMode(true);
    CTempDir dir;
    const std::string previous = CFile::GetLaunchDir();
    CFile::SetLaunchDir(dir.Root() + "/");
    ASSERT_TRUE(TestSupport::RunShell("sox -R -n -r 22050 -c 1 -b 16 " + dir.Root() +
                                          "/good.wav synth 0.5 sine 440 vol 0.5",
                                      true));
    std::ifstream in(dir.Root() + "/good.wav", std::ios::binary);
    const std::string good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(good.size(), 1000u);
    // Missing, then cut inside its header: each plays nothing until a new scene.
    for (const bool cut : {false, true}) {
        SCOPED_TRACE(cut ? "cut" : "missing");
        const std::string name = cut ? "cut.wav" : "missing.wav";
        if (cut) dir.Write(name, good.substr(0, 30));
        CSoundFactory sounds;
        CSoundCache effects;
        effects.SetSoundFactory(DTL::CRefPtr<ISoundFactory>(&sounds, false));
        ResourceEntryPtr entry(new SResourceEntry);
        entry->fileName = name;
        effects.SetEntry(1, entry);
        effects.Load(1);
        EXPECT_TRUE(effects.Get(1)->GetFileName().empty());

        dir.Write(name, good); // put right
        // Within the scene the sound made stands.
        EXPECT_TRUE(effects.Get(1)->GetFileName().empty());
        ArcBolt::Game::CEffectRetryingSceneFactory scenes(
            DTL::CRefPtr<Brim::Task::CSceneFactory>(new ArcBolt::Game::CSceneFactory),
            &effects);
        EXPECT_TRUE(scenes.CreateScene(99).IsNull()); // an id without a scene
        const DTL::CRefPtr<ISound> sound = effects.Get(1);
        EXPECT_EQ(sound->GetFileName(), name);
        EXPECT_EQ(sound->GetLength(), 500);
    }
    CFile::SetLaunchDir(previous);
}

// Each scene that reads an interface file the config index names, under an index that names
// none (cut, missing, or saved as UTF-16 and named so already): one line names the id, and
// no file is named in its place (an empty name was the launch folder's).
TEST(SceneFactory, AnInterfaceIdWithoutAFileIsNamedByItsId) {
    const struct {
        int scene;
        const char* id;
    } cases[] = {{Brim::Task::SCENE_ID_LOGO, "LOGO"},
                 {Brim::Task::SCENE_ID_TITLE, "TITLE"},
                 {Brim::Task::SCENE_ID_STAGE, "STAGE_GUI"},
                 {Brim::Task::SCENE_ID_ED, "ED"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        TestSupport::CSceneHarness run;
        Brim::Movie::InitConfigTable();
        TestSupport::CLogCapture log;
        run.Start(new ArcBolt::Game::CSceneFactory, c.scene);
        const std::string line = std::string("CInterfaceDB::Load: config id \"") + c.id +
                                 "\" names no file 読み込み失敗！";
        const auto failures = log.Failures();
        EXPECT_EQ(std::count(failures.begin(), failures.end(), line), 1) << line;
        for (const auto& failure : failures)
            EXPECT_EQ(failure.find("could not be used"), std::string::npos) << failure;
    }
}
