// The music player's states and fades, the level scale, name lists, effects by name, the
// scripts' requests and the keyframe sound commands.
#include "game/game/BgmPlayer.h"

#include "engine/sound/NullSound.h"
#include "engine/sound/SoundCache.h"
#include "framework/movie/Command.h"
#include "framework/tasks/TaskContext.h"
#include "game/game/BgmList.h"
#include "game/game/MusicControl.h"
#include "game/game/SoundControl.h"
#include "game/game/SoundEffectControl.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <vector>

using namespace ArcBolt::Game;
using Tamberlo::DTL::CRefPtr;

namespace {

// A sound that records what it is asked; it plays until stopped or paused.
class CRecordingSound : public Tamberlo::CNullSound {
public:
    int Play() override {
        ++plays;
        playing = true;
        return 0;
    }
    int Replay() override {
        ++replays;
        playing = true;
        return 0;
    }
    int Pause() override {
        ++pauses;
        playing = false;
        return 0;
    }
    int Stop() override {
        ++stops;
        playing = false;
        return 0;
    }
    bool IsPlay() override { return playing; }
    int SetVolume(int v) override {
        volumes.push_back(v);
        return 0;
    }
    int GetVolume() override { return volumes.empty() ? 0 : volumes.back(); }
    int GetType() override { return 99; }
    int plays = 0, replays = 0, pauses = 0, stops = 0;
    bool playing = false;
    std::vector<int> volumes;
};

class CRecordingFactory : public Tamberlo::ISoundFactory {
public:
    CRefPtr<Tamberlo::ISound> CreateSound(const std::string& name) override {
        // Each call makes a new recording sound, so two names never share one and a test can tell
        // tracks apart by pointer.
        auto* s = new CRecordingSound;
        made.push_back(name);
        return CRefPtr<Tamberlo::ISound>(s);
    }
    // Names in the order they were asked for; the list tests read its size to see how many sounds
    // were made and its last entry to see which file.
    std::vector<std::string> made;
};

class BgmPlayer : public ::testing::Test {
protected:
    void SetUp() override {
        m_factory = CRefPtr<CRecordingFactory>(new CRecordingFactory);
        m_list.SetSoundFactory(CRefPtr<Tamberlo::ISoundFactory>(m_factory));
        // The "// note" line is skipped, so b.ogg stays at index 1 and the name B found in the
        // next list opens it.
        ASSERT_EQ(
            m_list.LoadListFile(m_dir.Write("bgm.txt", "a.ogg\r\n// note\r\nb.ogg\r\n"), false), 0);
        ASSERT_TRUE(LoadNameList(m_dir.Write("bgm_id.txt", "A\r\nB\r\n"), m_list.GetNameMap()));
        // The music volume is shared by every player, so each test starts from -1000, the volume
        // the plays below expect when no fade is running.
        SetMusicVolume(-1000);
    }
    // Null when the player holds no sound or holds one the factory did not make, such as the null
    // sound.
    CRecordingSound* Sound() { return dynamic_cast<CRecordingSound*>(m_player.GetSound().Get()); }
    CRecordingSound* Track(int id) {
        return dynamic_cast<CRecordingSound*>(m_list.GetSound(id).Get());
    }
    void Frames(int n) {
        // One call is one frame: a fade of n frames takes n calls to finish.
        for (int i = 0; i < n; ++i) m_player.OnFrame();
    }

    CTempDir m_dir;
    CRefPtr<CRecordingFactory> m_factory;
    CBgmList m_list;
    // Members are built in declaration order, so the list exists before the player takes its
    // address.
    CBgmPlayer m_player{&m_list};
};

} // namespace

TEST(SoundLevels, LevelsAndVolumesConvertBothWays) {
    // Each tenth level has its volume: 0 is silence at -10000, and from 10 up each level adds 50
    // units, so level 50 gives -5000 + 2500 = -2500.
    const int volumes[] = {-10000, -4500, -4000, -3500, -3000, -2500, -2000, -1500, -1000, -500, 0};
    for (int i = 0; i <= 10; ++i) {
        EXPECT_EQ(LevelToVolume(i * 10), volumes[i]) << i * 10;
        EXPECT_EQ(VolumeToLevel(volumes[i]), i * 10) << volumes[i];
    }
    struct Case {
        int level, volume;
    };
    // Below level 10 the volume climbs 450 units a level instead, so level 1 gives -8550 and level
    // 9 gives -4950, meeting -4500 at level 10; levels under 0 clamp to silence and levels over
    // 100 clamp to 0.
    for (const Case& c : {Case{9, -4950}, Case{1, -8550}, Case{-5, -10000}, Case{150, 0}})
        EXPECT_EQ(LevelToVolume(c.level), c.volume) << c.level;
    // Volumes at or below the steeper line's level 0, such as -9000 and -9500, read back as level
    // 0, not as negative levels.
    for (const Case& c : {Case{0, -9000}, Case{0, -9500}, Case{1, -8550}, Case{9, -4950}})
        EXPECT_EQ(VolumeToLevel(c.volume), c.level) << c.volume;
}

TEST_F(BgmPlayer, PlayWithoutFadeStartsAtTheMasterVolume) {
    // With 0 frames there is no fade: the name B finds track 1, which is opened, set looping and
    // started at the music volume.
    ScriptBgmPlay(m_player, "B", 0);
    ASSERT_NE(Sound(), nullptr);
    EXPECT_EQ(Sound(), Track(1));
    EXPECT_EQ(m_player.GetState(), CBgmPlayer::STATE_PLAY);
    EXPECT_EQ(m_player.GetTrack(), 1);
    EXPECT_TRUE(Sound()->IsLoopPlay());
    EXPECT_EQ(Sound()->plays, 1);
    EXPECT_EQ(Sound()->GetVolume(), -1000);
}

TEST_F(BgmPlayer, ThirtyFrameFadeInEndsOnTheThirtiethCall) {
    SetMusicVolume(-1234); // not a whole level: the fade ends at the level's volume
    ScriptBgmPlay(m_player, "A", 30);
    CRecordingSound* s = Sound();
    ASSERT_NE(s, nullptr);
    // A fade in sets silence and starts the sound at once, so the sound is already playing while
    // the volume climbs.
    EXPECT_EQ(s->volumes.back(), -10000);
    EXPECT_EQ(s->plays, 1);
    EXPECT_EQ(m_player.GetState(), CBgmPlayer::STATE_FADE_IN);
    Frames(1);
    // Each frame sets the target level times the frames done over 30, in integer arithmetic,
    // converted back to a volume.
    EXPECT_EQ(s->volumes.back(), LevelToVolume(VolumeToLevel(-1234) * 1 / 30));
    Frames(28);
    EXPECT_EQ(m_player.GetState(), CBgmPlayer::STATE_FADE_IN) << "29 calls";
    Frames(1);
    EXPECT_EQ(m_player.GetState(), CBgmPlayer::STATE_PLAY) << "30 calls";
    EXPECT_EQ(s->volumes.back(), LevelToVolume(VolumeToLevel(-1234)));
    // One volume came from opening the track, one from the fade's silent start and one from each
    // of the 30 frames.
    EXPECT_EQ(s->volumes.size(), 1u + 1u + 30u); // open, fade start, one a frame
    Frames(5);
    // Once the state is PLAY, further frames set no volume.
    EXPECT_EQ(s->volumes.size(), 32u);
}

TEST_F(BgmPlayer, FadeOutEndsStoppedKeepingTheSound) {
    m_player.Open(0);
    m_player.Play();
    CRecordingSound* s = Sound();
    m_player.FadeOut(30);
    // A fade out starts from the current volume, here the music volume, not from silence.
    EXPECT_EQ(s->volumes.back(), -1000);
    Frames(29);
    EXPECT_EQ(m_player.GetState(), CBgmPlayer::STATE_FADE_OUT);
    Frames(1);
    EXPECT_EQ(m_player.GetState(), CBgmPlayer::STATE_STOP);
    // When the fade ends, the track number is cleared even though the sound is kept.
    EXPECT_EQ(m_player.GetTrack(), -1);
    EXPECT_EQ(s->volumes.back(), -10000);
    EXPECT_EQ(s->stops, 1);
    // Playing again uses the kept sound and restores the music volume, so the fade's silence does
    // not carry over.
    m_player.Play();
    EXPECT_EQ(Sound(), s);
    EXPECT_EQ(s->plays, 2);
    EXPECT_EQ(s->volumes.back(), -1000);
}

TEST_F(BgmPlayer, FadeFromSilenceEndsOnTheFirstCall) {
    // -9500 converts to level 0, so a fade out has no levels to step down and stops after one
    // frame.
    SetMusicVolume(-9500);
    m_player.Open(0);
    m_player.Play();
    m_player.FadeOut(30);
    Frames(1);
    EXPECT_EQ(m_player.GetState(), CBgmPlayer::STATE_STOP);
}

TEST_F(BgmPlayer, OpenDuringFadeOutCutsTheOldTrack) {
    m_player.Open(0);
    m_player.Play();
    CRecordingSound* old = Sound();
    m_player.FadeOut(30);
    Frames(10);
    // Opening stops the fading sound at once and leaves the new track opened but stopped.
    m_player.Open(1);
    EXPECT_EQ(old->stops, 1);
    EXPECT_FALSE(old->IsPlay());
    EXPECT_EQ(m_player.GetState(), CBgmPlayer::STATE_STOP);
    EXPECT_EQ(m_player.GetTrack(), 1);
    EXPECT_EQ(Sound(), Track(1));
    EXPECT_EQ(Sound()->plays, 0) << "opened, not started";
    const std::size_t volumes = old->volumes.size();
    Frames(30);
    // The old sound gets no more volumes, so the fade is dropped, not carried on against the old
    // sound.
    EXPECT_EQ(old->volumes.size(), volumes) << "the old fade does not go on";
}

TEST_F(BgmPlayer, ScriptStopTable) {
    struct Case {
        const char* name;
        void (*enter)(CBgmPlayer&);
        int frames;
        int state;
    };
    // With a positive frame count, only a playing track starts a fade out; a fading-in track keeps
    // fading in and a paused one stays paused. 0 stops every state here, and -1 stops a paused
    // track.
    const Case cases[] = {
        {"fading in, stop 30", [](CBgmPlayer& p) { p.FadeIn(30); }, 30, CBgmPlayer::STATE_FADE_IN},
        {"fading in, stop 0", [](CBgmPlayer& p) { p.FadeIn(30); }, 0, CBgmPlayer::STATE_STOP},
        {"playing, stop 30", [](CBgmPlayer& p) { p.Play(); }, 30, CBgmPlayer::STATE_FADE_OUT},
        {"playing, stop 0", [](CBgmPlayer& p) { p.Play(); }, 0, CBgmPlayer::STATE_STOP},
        {"paused, stop 30", [](CBgmPlayer& p) { p.Pause(); }, 30, CBgmPlayer::STATE_PAUSE},
        {"paused, stop -1", [](CBgmPlayer& p) { p.Pause(); }, -1, CBgmPlayer::STATE_STOP},
        {"fading out, stop 0", [](CBgmPlayer& p) { p.FadeOut(30); }, 0, CBgmPlayer::STATE_STOP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case opens track 0 again, so the state left by the previous case is cut before the
        // next one enters its own.
        m_player.Open(0);
        c.enter(m_player);
        ScriptBgmStop(m_player, c.frames);
        EXPECT_EQ(m_player.GetState(), c.state);
    }
}

TEST_F(BgmPlayer, SetVolumeStoppedOnlyStoresAndDuringAFadeIsOverriddenNextStep) {
    m_player.Open(0);
    CRecordingSound* s = Sound();
    // Opening has already set a volume; only the calls after this count are compared.
    const std::size_t before = s->volumes.size();
    m_player.SetVolume(-2000);
    // While stopped, the new volume is only stored as the music volume; the sound does not hear it
    // until Play.
    EXPECT_EQ(s->volumes.size(), before);
    EXPECT_EQ(GetMusicVolume(), -2000);
    m_player.Play();
    EXPECT_EQ(s->volumes.back(), -2000);
    m_player.FadeOut(10);
    m_player.SetVolume(-500);
    // During a fade the new volume reaches the sound at once, but the next step takes its level
    // from the fade again.
    EXPECT_EQ(s->volumes.back(), -500);
    Frames(1);
    // The fade keeps the start level it took at FadeOut, -2000's level, so one step of 10 gives
    // nine tenths of that level.
    EXPECT_EQ(s->volumes.back(), LevelToVolume(VolumeToLevel(-2000) * 9 / 10));
    EXPECT_EQ(m_player.GetFader().GetStart(), VolumeToLevel(-2000));
}

TEST(BgmPlayerAlone, OperationsBeforeAnyOpenChangeOnlyTheState) {
    // With no list the player never gets a sound, so each call below changes only the state.
    CBgmPlayer player(nullptr);
    player.Pause();
    EXPECT_EQ(player.GetState(), CBgmPlayer::STATE_PAUSE);
    player.Replay();
    EXPECT_EQ(player.GetState(), CBgmPlayer::STATE_PLAY);
    player.SetVolume(-700);
    player.FadeOut(3);
    player.OnFrame();
    player.OnFrame();
    player.OnFrame();
    // Three frames end a three-frame fade out even with no sound to set.
    EXPECT_EQ(player.GetState(), CBgmPlayer::STATE_STOP);
    player.FadeIn(2);
    player.Stop();
    EXPECT_EQ(player.GetState(), CBgmPlayer::STATE_STOP);
    EXPECT_EQ(player.GetTrack(), -1);
    // Without a list there is no null sound either, unlike an unknown name opened with a list.
    EXPECT_TRUE(player.GetSound().IsNull());
    player.OpenByName("nothing");
    player.Play();
    // An unknown name with no list leaves the track unset, and Play does not change that.
    EXPECT_EQ(player.GetTrack(), -1);
}

TEST_F(BgmPlayer, UnknownNamesAndIdsOpenTheNullSound) {
    m_player.OpenByName("C");
    EXPECT_EQ(m_player.GetTrack(), -1);
    // An unknown name with a list opens a null-type sound instead of leaving none, and Play
    // accepts it.
    ASSERT_FALSE(m_player.GetSound().IsNull());
    EXPECT_EQ(m_player.GetSound()->GetType(), Tamberlo::SOUND_TYPE_NULL);
    m_player.Play();
    EXPECT_EQ(m_player.GetState(), CBgmPlayer::STATE_PLAY);
}

TEST(NameList, LineIndexesWithEmptyLinesAndTheFirstOfTwins) {
    CTempDir dir;
    Brim::Movie::CNameMap map;
    // Empty lines still take an index, a repeated name keeps its first line, and a last line with
    // no line end still counts.
    ASSERT_TRUE(LoadNameList(dir.Write("n.txt", "OK\r\n\r\nSHOT\r\nOK\r\nJUMP"), map));
    EXPECT_EQ(map.Find("OK"), 0);
    EXPECT_EQ(map.Find("SHOT"), 2);
    EXPECT_EQ(map.Find("JUMP"), 4);
    // Lookup is case-sensitive: "ok" does not find "OK".
    EXPECT_EQ(map.Find("ok"), -1);
    Brim::Movie::CNameMap none;
    // A missing file reports false and adds no names.
    EXPECT_FALSE(LoadNameList(dir.Root() + "/missing.txt", none));
    EXPECT_EQ(none.GetCount(), 0);
}

namespace {

class SoundEffects : public ::testing::Test {
protected:
    void SetUp() override {
        m_factory = CRefPtr<CRecordingFactory>(new CRecordingFactory);
        m_cache.SetSoundFactory(CRefPtr<Tamberlo::ISoundFactory>(m_factory));
        // The effect names live in one shared map, so it is emptied before the list fills it and
        // again in TearDown, keeping other tests from seeing these names.
        GetSeNameMap().Clear();
        LoadSeList(m_cache, m_dir.Write("se.txt", "ok.wav\r\nshot.wav\r\n"),
                   m_dir.Write("se_id.txt", "OK\r\nSHOT\r\n"));
        SetSeVolume(-800);
    }
    void TearDown() override { GetSeNameMap().Clear(); }
    CRecordingSound* Effect(int id) {
        // Fetching the effect through the cache makes its sound through the recording factory, so
        // the cast finds a recording sound.
        return dynamic_cast<CRecordingSound*>(m_cache.Get(id).Get());
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) m_cache.OnFrame();
    }

    CTempDir m_dir;
    CRefPtr<CRecordingFactory> m_factory;
    Tamberlo::CSoundCache m_cache;
};

} // namespace

TEST_F(SoundEffects, ScriptPlayModesChooseLoopAndRestart) {
    struct Case {
        bool loop, evenIfPlaying, playingBefore;
        int plays; // after the request's frame step
        bool loopAfter;
    };
    // The loop flag sets loop mode whatever the other flags are. When the effect is already
    // playing, the next frame calls Play only if evenIfPlaying is set; otherwise plays stays 0.
    const Case cases[] = {
        {false, true, false, 1, false}, {false, false, false, 1, false},
        {true, true, false, 1, true},   {true, false, false, 1, true},
        {false, true, true, 1, false},  {false, false, true, 0, false},
        {true, true, true, 1, true},    {true, false, true, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.loop << c.evenIfPlaying << c.playingBefore);
        // Ten frames between cases pass the replay delay, so an earlier case's play does not hold
        // back this one.
        Frames(10);
        CRecordingSound* s = Effect(1);
        ASSERT_NE(s, nullptr);
        // Forcing the flag makes the effect look as if it were already sounding; the play count
        // restarts for each case.
        s->playing = c.playingBefore;
        s->plays = 0;
        ScriptSePlay(m_cache, "SHOT", c.loop, c.evenIfPlaying);
        // The effect volume is applied at the request, before any frame.
        EXPECT_EQ(s->volumes.back(), -800);
        EXPECT_EQ(s->IsLoopPlay(), c.loopAfter);
        // Play itself is called in the cache's frame step, not in the request.
        Frames(1);
        EXPECT_EQ(s->plays, c.plays);
    }
    // The last case left the effect marked as playing, so the name reports it until StopSeByName.
    EXPECT_TRUE(IsSePlayByName("SHOT", m_cache));
    StopSeByName("SHOT", m_cache);
    EXPECT_FALSE(IsSePlayByName("SHOT", m_cache));
    // An unknown name plays nothing and reports not playing.
    ScriptSePlay(m_cache, "NONE", false, true);
    EXPECT_FALSE(IsSePlayByName("NONE", m_cache));
}

// The keyframe commands as the movie clips run them, wired to the game's effect and music
// controls: operands are popped whatever the control, effects play at the effect volume and
// fades take their frame counts.
TEST_F(SoundEffects, KeyframeCommandsPopTheirOperands) {
    namespace Movie = Brim::Movie;
    CSoundEffectControl effects(m_cache);
    Brim::Task::CTaskContext context;
    context.passFlag = true;
    context.soundEffects = &effects;
    auto se = [&context](int ctrl) {
        Movie::CSeCommand command(ctrl);
        command.Run(context);
    };
    // An effect command with a control that does nothing still takes its id.
    context.PushValue(1);
    se(Movie::kSoundPause);
    EXPECT_EQ(context.ValueCount(), 0u);
    context.PushValue(0);
    // The id 0 is popped and played at the next frame at the effect volume.
    se(Movie::kSoundPlayNow);
    Frames(1);
    EXPECT_EQ(Effect(0)->plays, 1);
    EXPECT_EQ(Effect(0)->volumes.back(), -800);

    // Music commands reach a player and control through the context, so a separate list and player
    // are wired in here.
    CRefPtr<CRecordingFactory> factory(new CRecordingFactory);
    CBgmList list;
    list.SetSoundFactory(CRefPtr<Tamberlo::ISoundFactory>(factory));
    ASSERT_EQ(list.LoadListFile(m_dir.Write("bgm.txt", "a.ogg\r\nb.ogg\r\n"), false), 0);
    CBgmPlayer player(&list);
    CMusicControl music(player);
    context.musicPlayer = &player;
    context.musicControl = &music;
    auto bgm = [&context](int ctrl) {
        Movie::CBgmCommand command(ctrl);
        command.Run(context);
    };
    context.PushValue(1);  // track
    context.PushValue(30); // frames
    // Fade in takes two operands, a track and a frame count, and leaves the stack empty; the fader
    // takes the 30 frames as its step count.
    bgm(Movie::kSoundFadeIn);
    EXPECT_EQ(context.ValueCount(), 0u);
    EXPECT_EQ(player.GetTrack(), 1);
    EXPECT_EQ(player.GetState(), CBgmPlayer::STATE_FADE_IN);
    EXPECT_EQ(player.GetFader().GetSteps(), 30);
    context.PushValue(12);
    // Fade out takes only its frame count and keeps the track already open.
    bgm(Movie::kSoundFadeOut);
    EXPECT_EQ(player.GetState(), CBgmPlayer::STATE_FADE_OUT);
    EXPECT_EQ(player.GetFader().GetSteps(), 12);
    context.PushValue(0);
    bgm(Movie::kSoundPlay);
    EXPECT_EQ(player.GetTrack(), 0);
    EXPECT_EQ(player.GetState(), CBgmPlayer::STATE_PLAY);
    // Pause, replay, wait and stop take no operands; the stack stays empty without any pushes.
    bgm(Movie::kSoundPause);
    EXPECT_EQ(player.GetState(), CBgmPlayer::STATE_PAUSE);
    bgm(Movie::kSoundReplay);
    EXPECT_EQ(player.GetState(), CBgmPlayer::STATE_PLAY);
    bgm(Movie::kSoundWait);
    // Wait leaves the player's state as it was.
    EXPECT_EQ(player.GetState(), CBgmPlayer::STATE_PLAY);
    bgm(Movie::kSoundStop);
    EXPECT_EQ(player.GetState(), CBgmPlayer::STATE_STOP);
    EXPECT_EQ(context.ValueCount(), 0u);
}

TEST_F(BgmPlayer, MusicControlDrivesThePlayer) {
    CMusicControl control(m_player);
    Brim::Movie::IMusicControl& music = control;
    music.Open(1);
    EXPECT_EQ(m_player.GetTrack(), 1);
    ASSERT_EQ(Sound(), Track(1));
    struct Step {
        void (*act)(Brim::Movie::IMusicControl&);
        int state;
        bool playing;
    };
    // A fade out keeps the sound playing until its steps run out, while Stop ends it at once and
    // FadeIn starts it again.
    const Step steps[] = {
        {[](Brim::Movie::IMusicControl& m) { m.Play(); }, CBgmPlayer::STATE_PLAY, true},
        {[](Brim::Movie::IMusicControl& m) { m.Pause(); }, CBgmPlayer::STATE_PAUSE, false},
        {[](Brim::Movie::IMusicControl& m) { m.Replay(); }, CBgmPlayer::STATE_PLAY, true},
        {[](Brim::Movie::IMusicControl& m) { m.FadeOut(4); }, CBgmPlayer::STATE_FADE_OUT, true},
        {[](Brim::Movie::IMusicControl& m) { m.Stop(); }, CBgmPlayer::STATE_STOP, false},
        {[](Brim::Movie::IMusicControl& m) { m.FadeIn(4); }, CBgmPlayer::STATE_FADE_IN, true},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        // The steps run in order on one player, each starting from the state the step before left.
        steps[i].act(music);
        EXPECT_EQ(m_player.GetState(), steps[i].state) << "step " << i;
        EXPECT_EQ(Sound()->playing, steps[i].playing) << "step " << i;
    }
}

TEST_F(SoundEffects, EffectControlActsByNumberAtTheEffectVolume) {
    CSoundEffectControl control(m_cache);
    Brim::Movie::ISoundEffectControl& effects = control;
    // Applying the volume fetches effect 1 and sets the effect volume on it, so the sound exists
    // before any play.
    ASSERT_TRUE(effects.ApplySeVolume(1));
    CRecordingSound* s = Effect(1);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->volumes.back(), -800);
    effects.PlayLoop(1);
    // A loop play starts at the cache's frame step, like the script plays.
    Frames(1);
    EXPECT_TRUE(effects.IsPlay(1));
    EXPECT_TRUE(s->IsLoopPlay());
    effects.Stop(1);
    // Stop takes effect at once, without a frame.
    EXPECT_FALSE(effects.IsPlay(1));
    Frames(10); // past the replay delay
    effects.Play(1);
    Frames(1);
    EXPECT_TRUE(effects.IsPlay(1));
    // A number past the end of the list reports not playing.
    EXPECT_FALSE(effects.IsPlay(7));
}

TEST_F(SoundEffects, KeyframeNamesAreTheGamesNames) {
    // The symbol reader looks effect names up where the effect list put them.
    EXPECT_EQ(Brim::Movie::GetSeNameMap().Find("SHOT"), 1);
    // Both names refer to one music name map, not to two copies.
    EXPECT_EQ(&GetBgmNameMap(), &Brim::Movie::GetBgmNameMap());
}

// Lists saved with a UTF-8 byte-order mark (as Windows editors write them) keep their first
// name and file: "OK", the menus' decision sound, is the first effect.
TEST(SoundLists, ListsWithAByteOrderMarkKeepTheirFirstEntry) {
    CTempDir dir;
    const std::string bom = "\xEF\xBB\xBF";
    auto factory = CRefPtr<CRecordingFactory>(new CRecordingFactory);
    Tamberlo::CSoundCache effects;
    effects.SetSoundFactory(CRefPtr<Tamberlo::ISoundFactory>(factory));
    GetSeNameMap().Clear();
    LoadSeList(effects, dir.Write("se.txt", bom + "ok.wav\r\nshot.wav\r\n"),
               dir.Write("se_id.txt", bom + "OK\r\nSHOT\r\n"));
    // The names are cleared before the assertions, because this test has no TearDown and a failed
    // ASSERT would otherwise leave them for later tests.
    const int ok = GetSeNameMap().Find("OK");
    GetSeNameMap().Clear();
    ASSERT_EQ(ok, 0);
    EXPECT_FALSE(effects.Get(ok).IsNull());
    // Only the fetched effect made a sound, and its file name kept no mark bytes.
    ASSERT_EQ(factory->made.size(), 1u);
    EXPECT_EQ(factory->made.back(), "ok.wav");
}

// Lists saved by a Linux editor end their lines with LF alone: every name and file is found.
TEST(SoundLists, ListsWithLfLineEndsFindTheirFiles) {
    CTempDir dir;
    auto factory = CRefPtr<CRecordingFactory>(new CRecordingFactory);
    CBgmList music;
    music.SetSoundFactory(CRefPtr<Tamberlo::ISoundFactory>(factory));
    ASSERT_EQ(music.LoadListFile(dir.Write("bgm.txt", "a.ogg\n// note\nb.ogg\n"), false), 0);
    ASSERT_TRUE(LoadNameList(dir.Write("bgm_id.txt", "A\nB\n"), music.GetNameMap()));
    CBgmPlayer player{&music};
    // Opening a track makes its sound, so b.ogg is the only file asked for.
    player.OpenByName("B");
    EXPECT_EQ(player.GetTrack(), 1);
    ASSERT_EQ(factory->made.size(), 1u);
    EXPECT_EQ(factory->made.back(), "b.ogg");

    Tamberlo::CSoundCache effects;
    effects.SetSoundFactory(CRefPtr<Tamberlo::ISoundFactory>(factory));
    GetSeNameMap().Clear();
    LoadSeList(effects, dir.Write("se.txt", "ok.wav\nshot.wav\n"),
               dir.Write("se_id.txt", "OK\nSHOT\n"));
    const int shot = GetSeNameMap().Find("SHOT");
    // Cleared before checking, for the same reason as in the test above: the shared map must not
    // outlive this test.
    GetSeNameMap().Clear();
    EXPECT_EQ(shot, 1);
    EXPECT_FALSE(effects.Get(shot).IsNull());
    // The factory is shared, so its count holds the music track and the effect together.
    ASSERT_EQ(factory->made.size(), 2u);
    EXPECT_EQ(factory->made.back(), "shot.wav");
}
