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
#include "support/TempDir.h"
#include "support/Xvfb.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

using namespace Tamberlo;

TEST(EffectRetryingSceneFactory, AnEffectFilePutInPlacePlaysFromTheNextScene) {
    if (!TestSupport::HasProgram("sox")) GTEST_SKIP() << "sox is not installed";
    Platform::CAudioMixer::SetPullMode(true);
    CTempDir dir;
    const std::string previous = CFile::GetLaunchDir();
    CFile::SetLaunchDir(dir.Root() + "/");
    ASSERT_TRUE(TestSupport::RunShell("sox -n -r 22050 -c 1 -b 16 " + dir.Root() +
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
