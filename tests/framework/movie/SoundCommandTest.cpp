/*
 * Tests how command lists in keyframes drive the music and sound-effect controls of a player.
 * SSoundPlayer plugs recorders into the player's context, so each case can compare the call
 * strings they keep. A case builds a list with a Build helper and hands it to a CKeyFrame, alone
 * or inside a clip layer. It then runs Update or Frame and checks both the recorded calls and that
 * the context's value stack ends as it began. The wait tests add CRecorder entries that write into
 * a shared log, which shows which layer entries ran in each pass.
 */
#include "MovieFixture.h"

#include <gtest/gtest.h>

using namespace MovieTest;

namespace {

struct SSoundPlayer : SPlayer {
    CMusicRecorder music;
    CEffectRecorder effects;
    SSoundPlayer() {
        // The recorders are members of the player itself, so these context pointers stay valid for
        // as long as the player does.
        context.musicControl = &music;
        context.soundEffects = &effects;
    }
};

// Play and fade-in open music 3 before acting on it, fade-out and fade-in carry 30, and loop and
// wait reach the music control not at all.
TEST(SoundCommandTest, MusicCommandsActByTheirControl) {
    struct {
        int control;
        std::vector<std::string> calls;
    } cases[] = {
        {kSoundStop, {"Stop"}},
        {kSoundPlay, {"Open 3", "Play"}},
        {kSoundPause, {"Pause"}},
        {kSoundReplay, {"Replay"}},
        {kSoundFadeOut, {"FadeOut 30"}},
        {kSoundFadeIn, {"Open 3", "FadeIn 30"}},
        {kSoundPlayLoop, {}},
        {kSoundWait, {}},
    };
    for (const auto& c : cases) {
        SSoundPlayer player;
        // A sentinel is pushed under whatever the commands push: popping back 99 with nothing left
        // shows the commands took off exactly what they put on.
        player.context.PushValue(99);
        CKeyFrame frame;
        auto* owned = new CCommandList;
        BuildBgmCommands(c.control, 3, *owned);
        frame.setCommandList(owned);
        player.Update(frame);
        EXPECT_EQ(player.music.calls, c.calls) << "control " << c.control;
        int top = 0;
        ASSERT_TRUE(player.context.PopValue(top));
        EXPECT_EQ(top, 99) << "the value stack is balanced";
        EXPECT_EQ(player.context.ValueCount(), 0u);
    }
}

// Effect 4 is the only known number, so the case with -1 must play nothing; pause and fade-in have
// no effect call at all, yet the stack must still end empty.
TEST(SoundCommandTest, EffectCommandsPlayOnlyKnownEffectsAndAlwaysPop) {
    struct {
        int control, number;
        std::vector<std::string> calls;
    } cases[] = {
        {kSoundPlay, 4, {"PlayIfStopped 4"}},
        {kSoundPlayNow, 4, {"Play 4"}},
        {kSoundPlayLoop, 4, {"PlayLoopIfStopped 4"}},
        {kSoundPlayLoopNow, 4, {"PlayLoop 4"}},
        {kSoundStop, 4, {"Stop 4"}},
        {kSoundPause, 4, {}},
        {kSoundPlay, -1, {}},
        {kSoundFadeIn, 4, {}},
    };
    for (const auto& c : cases) {
        SSoundPlayer player;
        player.effects.known = {4};
        CKeyFrame frame;
        auto* list = new CCommandList;
        BuildSeCommands(c.control, c.number, *list);
        frame.setCommandList(list);
        player.Update(frame);
        EXPECT_EQ(player.effects.calls, c.calls) << "control " << c.control;
        EXPECT_EQ(player.context.ValueCount(), 0u);
    }
}

// The keyframe lasts 3 frames and the entry after it 1, so one pass of the looping clip is 4
// frames.
TEST(SoundCommandTest, AKeyFrameLongerThanOneFrameDoesNotStepPastItsList) {
    SSoundPlayer player;
    player.effects.known = {2};
    CMovieClip clip;
    clip.loop(true);
    auto* frame = new CKeyFrame;
    auto* list = new CCommandList;
    BuildSeCommands(kSoundPlay, 2, *list);
    frame->setCommandList(list);
    AddLayer(clip, {Entry(frame, 3), Entry(new ITaskBase, 1)});
    // Eight frames are two passes of 3 + 1. Two calls, not six, show the command runs when its
    // keyframe is entered, not on every frame the keyframe lasts.
    for (int i = 0; i < 8; ++i) player.Frame(clip);
    EXPECT_EQ(player.effects.calls,
              (std::vector<std::string>{"PlayIfStopped 2", "PlayIfStopped 2"}))
        << "once per pass of the looping clip";
    EXPECT_EQ(player.context.ValueCount(), 0u);
}

TEST(SoundCommandTest, WaitHoldsTheLayerUntilTheEffectStops) {
    SSoundPlayer player;
    player.effects.known = {5};
    // Effect 5 is known and still playing, so the wait in the first layer cannot be released.
    player.effects.playing = {5};
    std::vector<std::string> log;
    CMovieClip clip;
    clip.loop(false);
    auto* wait = new CKeyFrame;
    auto* list = new CCommandList;
    BuildSeWaitCommands(*list, 5);
    wait->setCommandList(list);
    AddLayer(clip, {Entry(wait, 1), Entry(new CRecorder(log, "after"), 1)});
    AddLayer(clip, {Entry(new CRecorder(log, "other"), 1), Entry(new CRecorder(log, "other2"), 9)});
    // After four frames the second layer has left "other" (1 frame) and is inside the 9-frame
    // "other2", while the held layer never reached "after".
    for (int i = 0; i < 4; ++i) player.Frame(clip);
    EXPECT_EQ(log.back(), "other2") << "the other layer keeps running";
    EXPECT_EQ(std::count(log.begin(), log.end(), "after"), 0);
    // Emptying playing stops effect 5, and the log is cleared so the next frame's entries can be
    // compared alone.
    player.effects.playing.clear();
    log.clear();
    player.Frame(clip);
    EXPECT_EQ(log, (std::vector<std::string>{"after", "other2"}))
        << "the layer moves on in the pass the effect stopped";
}

TEST(SoundCommandTest, WaitingForAnEffectWithoutSoundReleasesTheLayer) {
    // A null control and a recorder that knows no effect; delete is applied to both, and deleting
    // the null pointer does nothing.
    for (ISoundEffectControl* effects : {static_cast<ISoundEffectControl*>(nullptr),
                                         static_cast<ISoundEffectControl*>(new CEffectRecorder)}) {
        SPlayer player;
        player.context.soundEffects = effects;
        std::vector<std::string> log;
        CMovieClip clip;
        clip.loop(false);
        auto* wait = new CKeyFrame;
        auto* list = new CCommandList;
        BuildSeWaitCommands(*list, -1);
        wait->setCommandList(list);
        AddLayer(clip, {Entry(wait, 1), Entry(new CRecorder(log, "after"), 5)});
        // The wait is released at once, so the one-frame wait entry takes the first frame and
        // "after" logs in each of the next two.
        for (int i = 0; i < 3; ++i) player.Frame(clip);
        EXPECT_EQ(log, (std::vector<std::string>{"after", "after"}));
        delete effects;
    }
}

} // namespace
