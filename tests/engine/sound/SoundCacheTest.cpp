/*
 * Tests for the sound cache, which maps ids read from list files to sounds made through a factory.
 * Play requests are queued and start on a later OnFrame step, with a guard that keeps repeated
 * requests for one id apart, and a stop-all request is handled in a step before any queued start.
 * Fake sounds and factories count loads, creations and plays so each test can check this
 * bookkeeping, and null sounds stand in for unknown ids and failed files. Further tests cover the
 * real factory, slash handling in list names, CNullSound, time conversion and ForgetUnusable with
 * a load counter.
 */
#include "engine/sound/SoundCache.h"

#include "engine/sound/NullSound.h"
#include "engine/sound/SoundFactory.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"
#include "tests/engine/sound/SoundTestKit.h"
#include "tools/soundgen/AdpcmEncoder.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace Tamberlo;

namespace {

// A sound that records what it is asked; it plays until stopped.
class CFakeSound : public CNullSound {
public:
    // A name containing "broken" fails with 3, and the name is stored either way. The cache then
    // treats the load as failed and hands out null sounds for that id.
    int Load(const std::string& name) override {
        file = name;
        return name.find("broken") != std::string::npos ? 3 : 0;
    }
    int Play() override {
        ++plays;
        playing = true;
        return 0;
    }
    int Stop() override {
        ++stops;
        playing = false;
        return 0;
    }
    bool IsPlay() override { return playing; }
    // Type 99 tells a made fake apart from the cache's null sounds, whose type is 0.
    int GetType() override { return 99; }
    std::string file;
    int plays = 0, stops = 0;
    bool playing = false;
};

class CFakeFactory : public ISoundFactory {
public:
    // Each creation is counted, so tests can check that an id gets one sound and that asking
    // IsPlay or Stop makes none. The fake is returned even when its Load failed.
    DTL::CRefPtr<ISound> CreateSound(const std::string& name) override {
        ++made;
        auto* sound = new CFakeSound;
        sound->Load(name);
        return DTL::CRefPtr<ISound>(sound);
    }
    int made = 0;
};

class SoundCache : public ::testing::Test {
protected:
    // Ids 1, 2 and 3 are only listed here; none is loaded until Get or a request reaches it.
    void SetUp() override {
        m_factory = DTL::CRefPtr<CFakeFactory>(new CFakeFactory);
        m_cache.SetSoundFactory(DTL::CRefPtr<ISoundFactory>(m_factory));
        for (int id : {1, 2, 3}) Add(id, "se" + std::to_string(id) + ".wav");
    }
    // Through a one-line numbered list file, as the game reads its sound list.
    void Add(int id, const std::string& name) {
        // The file is rewritten for each call, yet earlier ids stay, since tests use all three ids
        // after SetUp.
        std::string list = m_dir.Write("list.txt", name + ", " + std::to_string(id) + "\r\n");
        ASSERT_EQ(m_cache.LoadListFile(list, true), 0);
    }
    // Returns null when the cache hands back a null sound instead of a fake.
    CFakeSound* Sound(int id) { return dynamic_cast<CFakeSound*>(m_cache.Get(id).Get()); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) m_cache.OnFrame();
    }

    CTempDir m_dir;
    DTL::CRefPtr<CFakeFactory> m_factory;
    CSoundCache m_cache;
};

// The starts fall on step 1 and step 6, five steps apart. The second Play before step 1 adds no
// extra start.
TEST_F(SoundCache, RequestStartsOnTheNextFrameAndAtMostOnceEveryFiveSteps) {
    m_cache.Play(3);
    m_cache.Play(3);
    CFakeSound* sound = Sound(3);
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->plays, 0) << "not before the frame step";
    Frames(1);
    EXPECT_EQ(sound->plays, 1);
    m_cache.Play(3); // within the guard: ignored
    Frames(4);
    EXPECT_EQ(sound->plays, 1);
    m_cache.Play(3);
    Frames(1);
    EXPECT_EQ(sound->plays, 2);
    EXPECT_EQ(m_factory->made, 1) << "one sound per id";
    EXPECT_EQ(sound->file, "se3.wav");
}

// The loop flag is set when the request is made, before any frame step.
TEST_F(SoundCache, LoopFlagFollowsTheRequest) {
    m_cache.PlayLoop(1);
    EXPECT_TRUE(Sound(1)->IsLoopPlay());
    m_cache.Play(1);
    EXPECT_FALSE(Sound(1)->IsLoopPlay());
}

// A sound that is still playing is not restarted, because plays stays 1 over five more steps. Only
// its loop flag changes. sound->Stop() goes around the cache, and the cache still sees it as
// stopped.
TEST_F(SoundCache, PlayIfStoppedSkipsAPlayingSoundButClearsItsLoop) {
    m_cache.PlayLoop(2);
    Frames(5);
    CFakeSound* sound = Sound(2);
    ASSERT_TRUE(sound->playing);
    ASSERT_TRUE(sound->IsLoopPlay());
    m_cache.PlayIfStopped(2);
    EXPECT_FALSE(sound->IsLoopPlay());
    Frames(5);
    EXPECT_EQ(sound->plays, 1);
    sound->Stop();
    m_cache.PlayLoopIfStopped(2);
    EXPECT_TRUE(sound->IsLoopPlay());
    Frames(1);
    EXPECT_EQ(sound->plays, 2);
}

TEST_F(SoundCache, StopAllStopsEverythingAndStartsNothingThatStep) {
    m_cache.Play(1);
    m_cache.Play(2);
    Frames(1);
    ASSERT_TRUE(Sound(1)->playing);
    ASSERT_TRUE(Sound(2)->playing);
    Frames(4);
    m_cache.Play(3);
    // The stop-all comes after Play(3) in the same step. Step 6 stops 1 and 2, starts nothing and
    // clears the flag, and step 7 starts 3.
    m_cache.RequestStopAll();
    Frames(1);
    EXPECT_FALSE(Sound(1)->playing);
    EXPECT_FALSE(Sound(2)->playing);
    EXPECT_EQ(Sound(3)->plays, 0);
    EXPECT_FALSE(m_cache.IsStopAllRequested());
    Frames(1);
    EXPECT_EQ(Sound(3)->plays, 1) << "the request waits for the next step";
}

// Requests among many idle entries still start once and count down; an entry erased while its
// counter runs is let go; a sound the game started itself is stopped by a stop-all too.
TEST_F(SoundCache, FrameStepsKeepTheirBookkeepingAmongIdleEntries) {
    // This registers 2000 ids, 10 to 2009. Every 97th of them, 21 in all, is then loaded without
    // any request.
    std::string list;
    for (int id = 10; id < 2010; ++id)
        list += "idle" + std::to_string(id) + ".wav, " + std::to_string(id) + "\r\n";
    ASSERT_EQ(m_cache.LoadListFile(m_dir.Write("idle.txt", list), true), 0);
    for (int id = 10; id < 2010; id += 97) m_cache.Get(id); // loaded, never requested
    m_cache.Play(1);
    m_cache.Play(2);
    Frames(1);
    EXPECT_EQ(Sound(1)->plays, 1);
    EXPECT_EQ(Sound(2)->plays, 1);
    // This request falls inside the guard set by step 1. With the requests before step 5, it still
    // gives no start by step 5, and the next start comes at step 7.
    m_cache.Play(2); // inside the guard
    Frames(3);
    m_cache.Play(1);
    m_cache.Play(2);
    Frames(1);
    EXPECT_EQ(Sound(1)->plays, 1);
    EXPECT_EQ(Sound(2)->plays, 1);
    Frames(1);
    m_cache.Play(1);
    m_cache.Play(2);
    Frames(1);
    EXPECT_EQ(Sound(1)->plays, 2);
    EXPECT_EQ(Sound(2)->plays, 2);
    for (int id = 10; id < 2010; id += 97) EXPECT_EQ(Sound(id)->plays, 0) << id;

    m_cache.Play(3);
    // The entry is erased while its request is pending. The new entry added for id 3 gets a new
    // fake, which starts only once, on its own request.
    ASSERT_EQ(m_cache.Erase(3), 0);
    Frames(5);
    Add(3, "se3.wav");
    m_cache.Play(3);
    Frames(1);
    EXPECT_EQ(Sound(3)->plays, 1) << "the new entry starts on its own request";

    // Id 1500 is not among the 21 preloaded ids, so this Get makes it.
    CFakeSound* own = Sound(1500);
    own->Play(); // started by the game, not through a request
    m_cache.RequestStopAll();
    Frames(1);
    EXPECT_FALSE(own->playing);
    EXPECT_FALSE(Sound(1)->playing);
}

// Neither IsPlay nor Stop creates a sound for an id that has not been loaded.
TEST_F(SoundCache, StopAndIsPlayOnlyForLoadedIds) {
    EXPECT_FALSE(m_cache.IsPlay(1));
    EXPECT_EQ(m_factory->made, 0) << "asking did not load the sound";
    m_cache.Stop(1);
    EXPECT_EQ(m_factory->made, 0);
    m_cache.Play(1);
    Frames(1);
    EXPECT_TRUE(m_cache.IsPlay(1));
    m_cache.Stop(1);
    EXPECT_FALSE(m_cache.IsPlay(1));
}

// Requests made while suspended do not carry over to the steps after it is resumed.
TEST_F(SoundCache, SuspendedCacheIgnoresRequestsAndFrames) {
    m_cache.SetSuspended(true);
    m_cache.Play(1);
    Frames(2);
    m_cache.SetSuspended(false);
    Frames(2);
    EXPECT_EQ(Sound(1)->plays, 0);
}

TEST_F(SoundCache, UnknownIdsAndFailuresGiveNullSounds) {
    DTL::CRefPtr<ISound> unknown = m_cache.Get(42);
    EXPECT_EQ(unknown->GetType(), 0);
    // A new null sound is made for each Get of an unknown id, so nothing is cached for it.
    EXPECT_NE(m_cache.Get(42).Get(), unknown.Get()) << "a fresh null sound each time";
    m_cache.Play(42);
    m_cache.Stop(42);
    Frames(1);

    Add(7, "broken.wav");
    EXPECT_NE(m_cache.Load(7), 0);
    EXPECT_EQ(m_cache.Get(7)->GetType(), 0);

    CSoundCache bare;
    // The entry is set directly, without a list file. With no factory, Load returns -1.
    ResourceEntryPtr entry(new SResourceEntry{{}, "a.wav"});
    bare.SetEntry(1, entry);
    EXPECT_EQ(bare.Load(1), -1) << "no factory";
    EXPECT_EQ(bare.Get(1)->GetType(), 0);
}

// A sound that tells which file it holds, as the factory's sounds do, and counts its loads.
class CHoldingSound : public CFakeSound {
public:
    // held is filled only on success, so GetFileName stays empty for a failed file. The cache can
    // therefore see which file the factory has already loaded (loads stays 1).
    int Load(const std::string& name) override {
        ++loads;
        const int r = CFakeSound::Load(name);
        held = r == 0 ? name : std::string();
        return r;
    }
    std::string GetFileName() override { return held; }
    std::string held;
    int loads = 0;
};

class CHoldingFactory : public ISoundFactory {
public:
    DTL::CRefPtr<ISound> CreateSound(const std::string& name) override {
        auto* sound = new CHoldingSound;
        // On a failed load the factory returns a CNullSound. The cache's Load then reports 0, and
        // Get gives type 0.
        if (sound->Load(name) != 0) {
            delete sound;
            return DTL::CRefPtr<ISound>(new CNullSound);
        }
        return DTL::CRefPtr<ISound>(sound);
    }
};

TEST(SoundCacheLoad, ASoundTheFactoryLoadedIsNotLoadedAgain) {
    CTempDir dir;
    CSoundCache cache;
    cache.SetSoundFactory(DTL::CRefPtr<ISoundFactory>(new CHoldingFactory));
    ASSERT_EQ(cache.LoadListFile(dir.Write("list.txt", "se.wav, 1\r\nbroken.wav, 2\r\n"), true), 0);
    ASSERT_EQ(cache.Load(1), 0);
    auto* sound = dynamic_cast<CHoldingSound*>(cache.Get(1).Get());
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->loads, 1);
    EXPECT_EQ(sound->held, "se.wav");
    EXPECT_EQ(cache.Load(2), 0) << "a failed file is the factory's null sound";
    EXPECT_EQ(cache.Get(2)->GetType(), 0);
}

// Through the real factory: a compressed effect is decoded once when the cache makes it.
TEST(SoundCacheLoad, TheRealFactoryDecodesEachEffectOnce) {
    // Pull mode is switched on for the real factory here and switched back off at the end.
    Platform::CAudioMixer::SetPullMode(true);
    SoundTest::CLaunchDir dir;
    dir.Loose("se.wav", AdpcmEncoder::ImaWave(WaveFile::Tone(22050, 1, 2034), 22050, 1, 512));
    DTL::CRefPtr<CSoundFactory> factory(new CSoundFactory);
    {
        CSoundCache cache;
        cache.SetSoundFactory(DTL::CRefPtr<ISoundFactory>(factory));
        ASSERT_EQ(cache.LoadListFile(dir.Loose("list.txt", "se.wav, 1\r\n"), true), 0);
        // Capture starts after the list is read, so only messages from Load and Get are counted.
        // Each "CWaveStream::Initialize" message is counted as one decode.
        TestSupport::CLogCapture log;
        ASSERT_EQ(cache.Load(1), 0);
        EXPECT_EQ(cache.Get(1)->GetType(), SOUND_TYPE_WAVE);
        EXPECT_FALSE(cache.Get(1)->GetFileName().empty());
        int decodes = 0;
        for (const std::string& m : log.Messages())
            if (m.find("CWaveStream::Initialize") != std::string::npos) ++decodes;
        EXPECT_EQ(decodes, 1);
    }
    Platform::CAudioMixer::SetPullMode(false);
}

// "/" ends a list field: a file named with it names only its first folder. The list's line is
// named once, however often the list is read; "\", comments and a bare "/" pass unreported.
// A line longer than the reader's buffer is read as two entries but counts as one line.
TEST(SoundCacheLoad, ANameCutAtASlashIsNamedWithItsListLine) {
    CTempDir dir;
    const std::string list = dir.Write(
        "se.txt", std::string(300, 'y') + "\r\nok.wav\r\n// data1/sound/old.wav\r\n"
                                          "data1\\sound\\a.wav\r\nb.wav // data1/b\r\n"
                                          "c.wav/\r\n data1/sound/shot.wav\r\njump.wav\r\n");
    TestSupport::CLogCapture log;
    for (int i = 0; i < 2; ++i) {
        CSoundCache cache;
        cache.SetSoundFactory(DTL::CRefPtr<ISoundFactory>(new CHoldingFactory));
        ASSERT_EQ(cache.LoadListFile(list, false), 0);
        ASSERT_EQ(cache.Load(6), 0); // the entry stays, named as read
        EXPECT_EQ(dynamic_cast<CHoldingSound*>(cache.Get(6).Get())->held, "data1");
    }
    // The list is read twice, yet only one failure is logged for it.
    EXPECT_EQ(log.Failures(),
              std::vector<std::string>{list + ":7: \"/\" ends the name, so the line names "
                                              "\"data1\": write \"\\\" between folders"});
}

// The loop flag is stored and read back even though nothing plays.
TEST(NullSound, AcceptsEverythingAndPlaysNothing) {
    CNullSound sound;
    EXPECT_EQ(sound.Load("x.wav"), 0);
    EXPECT_EQ(sound.Play(), 0);
    EXPECT_FALSE(sound.IsPlay());
    EXPECT_FALSE(sound.IsLoopPlay());
    EXPECT_EQ(sound.SetLoopPlay(true), 0);
    EXPECT_TRUE(sound.IsLoopPlay());
    EXPECT_EQ(sound.SetCurrentPos(10), -1);
    EXPECT_EQ(sound.GetCurrentPos(), -1);
    EXPECT_EQ(sound.GetLength(), -1);
    EXPECT_EQ(sound.SetVolume(0), -1);
    EXPECT_EQ(sound.GetVolume(), -10000);
    EXPECT_EQ(sound.GetType(), 0);
    EXPECT_EQ(sound.GetFileName(), "");
}

TEST(SoundTime, ConversionsBothWays) {
    CNullSound sound;
    int h = -1, m = -1, s = -1, ms = -1;
    // 3723004 = 1×3600000 + 2×60000 + 3×1000 + 4.
    EXPECT_EQ(sound.ConvertFromMSec(3723004, h, m, s, ms), 0);
    EXPECT_EQ(h, 1);
    EXPECT_EQ(m, 2);
    EXPECT_EQ(s, 3);
    EXPECT_EQ(ms, 4);
    EXPECT_EQ(sound.ConvertFromMSec(-1, h, m, s, ms), -1);
    int total = 5;
    EXPECT_EQ(sound.ConvertToMSec(total, 1, 2, 3, 4), 0);
    EXPECT_EQ(total, 3723004);
    total = 5;
    // A failed conversion leaves total at its old value, 5. 1000 hours is 3,600,000,000 ms, which
    // is above the int maximum of 2,147,483,647.
    EXPECT_EQ(sound.ConvertToMSec(total, 0, -1, 0, 0), -1);
    EXPECT_EQ(total, 5);
    EXPECT_EQ(sound.ConvertToMSec(total, 1000, 0, 0, 0), -1) << "beyond an int";
    EXPECT_EQ(total, 5);
}

} // namespace

// An effect whose file gave no sound is made again after ForgetUnusable, and counts once
// towards the load limit; one that plays is kept.
TEST(SoundCacheLoad, ForgetUnusableMakesOnlyTheSilentEffectsAgain) {
    CTempDir dir;
    CSoundCache cache;
    cache.SetSoundFactory(DTL::CRefPtr<ISoundFactory>(new CHoldingFactory));
    DTL::CRefPtr<CResourceCounter> counter(new CResourceCounter);
    cache.SetLoadCounter(counter);
    ASSERT_EQ(cache.LoadListFile(dir.Write("list.txt", "se.wav, 1\r\nbroken.wav, 2\r\n"), true), 0);
    cache.Load(1);
    cache.Load(2);
    // The failed file counts too: one load for each id.
    ASSERT_EQ(counter->GetCount(), 2);
    const DTL::CRefPtr<ISound> kept = cache.Get(1);
    const DTL::CRefPtr<ISound> silent = cache.Get(2);
    // Only id 2, the null sound, is forgotten, and the counter drops to 1. The later Get(2) makes
    // it again and brings the counter back to 2, while id 1 keeps the same object.
    cache.ForgetUnusable();
    EXPECT_EQ(counter->GetCount(), 1);
    EXPECT_FALSE(cache.IsLoaded(2));
    EXPECT_TRUE(cache.IsLoaded(1));
    EXPECT_EQ(cache.Get(1).Get(), kept.Get());
    EXPECT_NE(cache.Get(2).Get(), silent.Get()) << "made again";
    EXPECT_EQ(counter->GetCount(), 2);
}
