/*
 * Exercises CMovieClip with hand-built layers of entries that each run for a duration, played side
 * by side with one update pass and one draw pass per frame. CRecorder objects log their names when
 * drawn, so each frame's output can be compared as a string. The tests cover entry durations,
 * layer and clip ends, looping, stop and end commands, borrowed objects, tween steps and
 * fast-forward. They also cover born composition of a child's motion into its parent's.
 */
#include "framework/movie/BornCompose.h"

#include "MovieFixture.h"

#include <gtest/gtest.h>

using namespace MovieTest;

namespace {

// Plays frames and answers what was drawn in each, "" for nothing.
std::vector<std::string> Play(CMovieClip& clip, std::vector<std::string>& log, int frames) {
    // A fresh player per call, so the context starts new each time; the log is cleared each frame,
    // so only that frame's draws are joined, e.g. "c+x" when c and then x drew.
    SPlayer player;
    std::vector<std::string> shown;
    for (int i = 0; i < frames; ++i) {
        log.clear();
        player.Frame(clip);
        std::string all;
        for (const auto& s : log) all += (all.empty() ? "" : "+") + s;
        shown.push_back(all);
    }
    return shown;
}

TEST(MovieClipTest, EntriesRunForTheirDurationsAndTheLayerEnds) {
    std::vector<std::string> log;
    CMovieClip clip;
    clip.loop(false);
    AddLayer(clip, {Entry(new CRecorder(log, "a"), 2), Entry(new CRecorder(log, "b"), 0),
                    Entry(new CRecorder(log, "c"), 3)});
    // a lasts 2, b 0 and c 3; once c's frames are over the layer has ended and nothing is drawn.
    EXPECT_EQ(Play(clip, log, 7), (std::vector<std::string>{"a", "b", "c", "c", "c", "", ""}));
    EXPECT_TRUE(clip.IsEnd());
    struct {
        int index, time;
    } times[] = {{0, 0}, {1, 2}, {2, 2}, {3, -1}, {-1, -1}};
    for (auto t : times) EXPECT_EQ(clip.getLayerKeyFrameTime(0, t.index), t.time) << t.index;
    // An unknown layer answers 0 for both the time and the current key frame; layer 0 is left at
    // index 2, its last entry.
    EXPECT_EQ(clip.getLayerKeyFrameTime(5, 0), 0) << "no such layer";
    EXPECT_EQ(clip.getLayerKeyFrame(0), 2);
    EXPECT_EQ(clip.getLayerKeyFrame(9), 0);
}

TEST(MovieClipTest, AClipEndsWhenItsLastLayerEndsAndLoopsInThatPass) {
    for (bool loop : {false, true}) {
        std::vector<std::string> log;
        CMovieClip clip;
        clip.loop(loop);
        AddLayer(clip, {Entry(new CRecorder(log, "a"), 4)});
        AddLayer(clip, {Entry(new CRecorder(log, "b"), 6)});
        SPlayer player;
        std::vector<std::string> frames;
        for (int i = 1; i <= 6; ++i) {
            log.clear();
            player.Update(clip);
            // IsEnd is checked between the update and draw passes, and only the sixth pass may end
            // the clip.
            if (i < 6) {
                EXPECT_FALSE(clip.IsEnd()) << "pass " << i;
            }
            player.Draw(clip);
            std::string all;
            for (const auto& s : log) all += s;
            frames.push_back(all);
        }
        if (loop) {
            EXPECT_FALSE(clip.IsEnd());
            // With looping the clip restarts in the same pass in which its longer layer ends, so
            // pass 6 draws both layers again; without looping pass 6 draws nothing.
            EXPECT_EQ(frames, (std::vector<std::string>{"ab", "ab", "ab", "b", "b", "ab"}));
        } else {
            EXPECT_TRUE(clip.IsEnd());
            EXPECT_EQ(frames, (std::vector<std::string>{"ab", "ab", "ab", "b", "b", ""}));
        }
    }
}

TEST(MovieClipTest, AClipWithoutLayersHasEnded) {
    CMovieClip clip;
    EXPECT_TRUE(clip.IsEnd());
    SPlayer player;
    player.Update(clip);
    // With no layers the clip is at its end; loop was not turned off here, so the update pass
    // resets it and it reports kRunning.
    EXPECT_EQ(clip.getState(), CMovieClip::kRunning) << "a looping clip is reset in every pass";
}

TEST(MovieClipTest, ANegativeDurationHoldsTheLayer) {
    std::vector<std::string> log;
    CMovieClip clip;
    clip.loop(false);
    AddLayer(clip, {Entry(new CRecorder(log, "a"), 1), Entry(new CRecorder(log, "h"), -1),
                    Entry(new CRecorder(log, "c"), 1)});
    // The held entry h never runs out, so c is never reached and the clip never ends.
    EXPECT_EQ(Play(clip, log, 5), (std::vector<std::string>{"h", "h", "h", "h", "h"}));
    EXPECT_FALSE(clip.IsEnd());
    EXPECT_EQ(clip.getLayerKeyFrameTime(0, 1), 1);
    // h starts at 1, but c's start is -1 because the held entry before it has no end.
    EXPECT_EQ(clip.getLayerKeyFrameTime(0, 2), -1);
}

TEST(MovieClipTest, AnEntryWithoutObjectShowsThePreviousOneUntilReset) {
    std::vector<std::string> log;
    CMovieClip clip;
    clip.loop(false);
    auto* a = new CRecorder(log, "a");
    // A null shown marks the entry as borrowing: it draws the previous entry's object with its own
    // motion, x 7.
    auto* second = Entry(nullptr, 2);
    second->setMotionParam(SMotionParam{7, 0, 255, 256, 256, 0});
    AddLayer(clip, {Entry(a, 1), second});
    SPlayer player;
    player.Frame(clip);
    EXPECT_EQ(log, (std::vector<std::string>{"a"}));
    EXPECT_EQ(a->last.x, 7) << "the borrowing entry places the object";
    player.context.passFlag = true;
    // OnReset with passFlag true rewinds to the first entry, which places a at x 0 again.
    clip.OnReset(player.context);
    log.clear();
    player.Draw(clip);
    EXPECT_EQ(a->last.x, 0) << "after a reset the first entry places it again";
}

TEST(MovieClipTest, EmptyLayersAndEntriesWithoutAnyObjectRunNothing) {
    std::vector<std::string> log;
    CMovieClip clip;
    clip.loop(false);
    AddLayer(clip, {});
    AddLayer(clip, {Entry(nullptr, 1), Entry(nullptr, 2)});
    // The longest layer lasts 1 + 2 = 3 frames, so the clip has ended by the fourth frame even
    // though nothing was drawn.
    EXPECT_EQ(Play(clip, log, 4), (std::vector<std::string>{"", "", "", ""}));
    EXPECT_TRUE(clip.IsEnd());
}

TEST(MovieClipTest, StopFreezesTheClipButKeepsDrawingIt) {
    std::vector<std::string> log;
    CMovieClip clip;
    AddLayer(clip, {Entry(new CRecorder(log, "a"), 1), Entry(new CStopCommand, 1),
                    Entry(new CRecorder(log, "c"), 1)});
    AddLayer(clip, {Entry(new CRecorder(log, "x"), 9)});
    // The stop runs in pass 2; its layer still moves on in that pass, then nothing moves.
    EXPECT_EQ(Play(clip, log, 4), (std::vector<std::string>{"x", "c+x", "c+x", "c+x"}));
    // Layer 1 never moves past key frame 0 once the clip is stopped.
    EXPECT_EQ(clip.getLayerKeyFrame(1), 0);
    EXPECT_EQ(clip.getState(), CMovieClip::kStopped);
    // A stopped clip is neither valid nor at its end, and keeps drawing its frozen frame.
    EXPECT_FALSE(clip.IsValid());
    EXPECT_FALSE(clip.IsEnd());
}

TEST(MovieClipTest, AnEndCommandEndsOrRestartsTheClip) {
    for (bool loop : {false, true}) {
        std::vector<std::string> log;
        CMovieClip clip;
        clip.loop(loop);
        auto* a = new CRecorder(log, "a");
        AddLayer(clip, {Entry(a, 1), Entry(new CEndCommand, 1), Entry(new CRecorder(log, "c"), 5)});
        const auto shown = Play(clip, log, 3);
        if (loop) {
            // Looping: the end command restarts the clip, resetting a once and drawing it; without
            // looping the clip reports its end, but the layers still move on to c.
            EXPECT_EQ(shown, (std::vector<std::string>{"", "a", ""}));
            EXPECT_EQ(a->resets, 1);
        } else {
            EXPECT_EQ(shown, (std::vector<std::string>{"", "c", "c"}))
                << "the layers keep advancing";
            EXPECT_TRUE(clip.IsEnd());
        }
    }
}

TEST(MovieClipTest, ATweenDrawsItsStartThenEachStepButNeverItsEnd) {
    std::vector<std::string> log;
    CMovieClip clip;
    clip.loop(false);
    auto* a = new CRecorder(log, "t");
    // Alpha moves from 0 to 255 in 3 steps of 85.
    auto* motion = new CMotion;
    SMotionParam start, end;
    start.alpha = 0;
    end.alpha = 255;
    motion->setStartParam(start);
    motion->setEndParam(end);
    motion->setStep(3);
    auto* tween = new CTween(motion);
    tween->setShown(a, false);
    // The tween lasts 3 frames and draws 0, 85 and 170; its end value 255 is never drawn because n
    // takes over on the next frame.
    tween->setState(3);
    AddLayer(clip,
             {Entry(new CRecorder(log, "first"), 1), tween, Entry(new CRecorder(log, "n"), 1)});
    SPlayer player;
    FastForwardTask(0, player.context, &clip);
    std::vector<int> alphas;
    for (int i = 0; i < 4; ++i) {
        log.clear();
        player.Frame(clip);
        // Only frames in which the tween's object drew first are sampled.
        if (!log.empty() && log[0] == "t") alphas.push_back(a->last.alpha);
    }
    EXPECT_EQ(alphas, (std::vector<int>{0, 85, 170}));
}

TEST(MovieClipTest, FastForwardPlaysAsManyFrames) {
    std::vector<std::string> log;
    auto make = [&log](CMovieClip& clip) {
        clip.loop(false);
        AddLayer(clip, {Entry(new CRecorder(log, "a"), 2), Entry(new CRecorder(log, "b"), 2),
                        Entry(new CRecorder(log, "c"), 4)});
    };
    CMovieClip played, skipped;
    make(played);
    make(skipped);
    Play(played, log, 5);
    SPlayer player;
    player.context.passFlag = true;
    // Fast-forwarding 5 frames in one call must leave skipped where 5 played frames left played.
    FastForwardTask(5, player.context, &skipped);
    // Both Play calls share log, which works because each Play clears it every frame before
    // reading.
    EXPECT_EQ(Play(skipped, log, 4), Play(played, log, 4));
}

TEST(MovieClipTest, BornCompositionTurnsAndScalesTheChildPosition) {
    // Parent at (100, 50) with alpha 128, scaleX 512, scaleY 256 (unit) and angle 128.
    SMotionParam parent{100, 50, 128, 512, 256, 128}; // a quarter turn
    SMotionParam own{10, 0, 255, 256, 256, 10};
    const SMotionParam r = ComposeMotionParamBorn(own, parent);
    // (10, 0) turned a quarter becomes (0, 10), unit scaleY keeps it at 10, and the parent's (100,
    // 50) is added to give (100, 60); alpha 255 under 128 gives 128, scaleX 256 under 512 gives
    // 512, and the angles add to 138.
    EXPECT_EQ(r.x, 100);
    EXPECT_EQ(r.y, 60) << "(10, 0) turned a quarter lands below, scaled by scaleY";
    EXPECT_EQ(r.alpha, 128);
    EXPECT_EQ(r.scaleX, 512);
    EXPECT_EQ(r.angle, 138);
    CMovieClip born(true);
    CSymbolInstance inst(true);
    born.setMotionParam(parent);
    // With born as its parent, inst's global motion is composed from the parent's, so it must
    // match r.
    inst.setParent(Tamberlo::DTL::CRefPtr<Brim::Task::ITaskList>(&born, false));
    inst.setMotionParam(own);
    SMotionParam g;
    inst.getMotionParam(g, true);
    EXPECT_EQ(g, r);
    // Angles wrap: a parent angle of 600 composed with 0 gives 89, which is 600 - 511.
    EXPECT_EQ(ComposeMotionParamBorn(SMotionParam{}, SMotionParam{0, 0, 255, 256, 256, 600}).angle,
              89);
}

} // namespace
