/*
 * Plays real symbol definitions through the movie framework and checks what reaches a recording
 * plane and the sound controls. The fixture points the launch directory at the source tree's data
 * folder, so relative paths such as data1/symbol/kirune.xml resolve, and restores it afterwards.
 * Each test builds a CSymbolDB and creates a clip by name. It then points a CTaskContext at a
 * CRecordingPlane and drives every frame as an update pass (passFlag true) followed by a draw pass
 * (passFlag false).
 */
#include "engine/base/File.h"
#include "support/BuildPaths.h"
#include "framework/definition/DefinitionParser.h"
#include "framework/definition/DefinitionText.h"
#include "framework/movie/MovieClip.h"
#include "framework/movie/SoundControl.h"
#include "framework/movie/SymbolDB.h"
#include "framework/tasks/TaskContext.h"
#include "support/LogCapture.h"
#include "support/ScreenFixture.h"

#include "../widgets/RecordingPlane.h"

#include <memory>

namespace {

class DemoSymbolTest : public TestSupport::CScreenFixture {
protected:
    void SetUp() override {
        // Each test gets a fresh 64x48 XRGB8888 screen from the fixture base.
        MakeScreen(Tamberlo::SURFACE_XRGB8888, 64, 48);
        // The previous launch directory is kept so TearDown can put it back; otherwise later tests
        // would resolve relative files under this test's data folder.
        m_oldLaunch = Tamberlo::CFile::GetLaunchDir();
        Tamberlo::CFile::SetLaunchDir(TestSupport::SourceDir() + "/data/");
    }
    void TearDown() override {
        // Restored first, then the base class tears the screen down.
        Tamberlo::CFile::SetLaunchDir(m_oldLaunch);
        CScreenFixture::TearDown();
    }
    std::string m_oldLaunch;
};

TEST_F(DemoSymbolTest, TheHeroinesClipsLoadAndPlay) {
    TestSupport::CLogCapture log;
    Brim::Movie::CSymbolDB db;
    EXPECT_EQ(db.Load("data1/symbol/kirune.xml"), Brim::Movie::kLoadRead);
    // target stays a raw pointer so the recorded blits can still be read after holder is handed to
    // the context.
    auto* target = new WidgetTest::CRecordingPlane;
    ASSERT_EQ(target->CreateMemorySurface(200, 100, Tamberlo::SURFACE_XRGB8888), 0);
    Tamberlo::DTL::CRefPtr<Tamberlo::IPlane> holder(target);
    Brim::Task::CTaskContext context;
    context.drawTarget = &holder;
    // Per clip: how many frames to play with looping off, and whether the clip should report its
    // end by then; only kirune_attack is expected to have ended.
    struct {
        const char* name;
        int frames;
        bool ends;
    } clips[] = {
        {"kirune_stand", 59, false}, {"kirune_walk", 31, false}, {"kirune_attack", 16, true}};
    for (const auto& c : clips) {
        std::unique_ptr<Brim::Task::ITaskBase> made(db.CreateSymbolByName(c.name));
        auto* clip = dynamic_cast<Brim::Movie::CMovieClip*>(made.get());
        ASSERT_NE(clip, nullptr) << c.name;
        // Looping is turned off so IsEnd can become true; a looping clip starts again instead.
        clip->loop(false);
        // Draws at (100, 80) with alpha 255, unit scale 256 on both axes and no rotation.
        clip->setMotionParam(Brim::Movie::SMotionParam{100, 80, 255, 256, 256, 0});
        // Cleared per clip so the count and checks below cover only this clip's draws.
        target->blits.clear();
        for (int i = 0; i < c.frames; ++i) {
            context.passFlag = true;
            clip->Run(context);
            context.passFlag = false;
            clip->Run(context);
        }
        EXPECT_EQ(clip->IsEnd(), c.ends) << c.name;
        // Allows up to two frames without a draw, e.g. 59 frames of kirune_stand must give 57 or
        // more blits.
        EXPECT_GE(static_cast<int>(target->blits.size()), c.frames - 2) << c.name;
        for (const auto& b : target->blits) {
            EXPECT_EQ(b.kind, Tamberlo::BLT_COPY_KEY) << c.name;
            EXPECT_GT(b.src.right - b.src.left, 0) << c.name;
        }
    }
    // The streamed message is only built when the check fails, so front() is only reached on a
    // non-empty log.
    EXPECT_TRUE(log.Messages().empty()) << log.Messages().front();
}

} // namespace

namespace {

// Records what keyframe sound commands ask for, frame by frame.
class CSoundLog : public Brim::Movie::IMusicControl, public Brim::Movie::ISoundEffectControl {
public:
    // Stop() with no argument is the music overload and Stop(int) the sound-effect one, so calls
    // through both interfaces land in the same string.
    void Stop() override { Add("bgm stop"); }
    void Open(int t) override { Add("bgm open " + std::to_string(t)); }
    void Play() override { Add("bgm play"); }
    void Pause() override { Add("bgm pause"); }
    void Replay() override { Add("bgm replay"); }
    void FadeOut(int f) override { Add("bgm fadeout " + std::to_string(f)); }
    void FadeIn(int f) override { Add("bgm fadein " + std::to_string(f)); }
    // Reports success for any id of 0 or more.
    bool ApplySeVolume(int n) override { return n >= 0; }
    void Stop(int n) override { Add("se stop " + std::to_string(n)); }
    void Play(int n) override { Add("se play " + std::to_string(n)); }
    // The IfStopped variants log exactly like Play and PlayLoop, so the expectations cannot tell
    // them apart; IsPlay always answers false.
    void PlayIfStopped(int n) override { Add("se play " + std::to_string(n)); }
    void PlayLoop(int n) override { Add("se loop " + std::to_string(n)); }
    void PlayLoopIfStopped(int n) override { Add("se loop " + std::to_string(n)); }
    bool IsPlay(int) override { return false; }
    // Calls made during the current frame; the test clears it before each frame.
    std::string frame;

private:
    // Example: Add("bgm open 0") then Add("bgm fadein 30") gives "bgm open 0, bgm fadein 30".
    void Add(const std::string& s) { frame += (frame.empty() ? "" : ", ") + s; }
};

TEST_F(DemoSymbolTest, AClipFromAFilePlaysItsPicturesAndSounds) {
    // The name maps are shared across tests: they are cleared first so ids come from the
    // registration order here (step 0, hit 1, theme 0), and cleared again at the end.
    Brim::Movie::GetSeNameMap().Clear();
    Brim::Movie::GetSeNameMap().Register("step");
    Brim::Movie::GetSeNameMap().Register("hit");
    Brim::Movie::GetBgmNameMap().Clear();
    Brim::Movie::GetBgmNameMap().Register("theme");
    Brim::Movie::CDefinitionText text;
    // The P_ prefix passed to ReadSymbolDefText is put in front of the graphic and clip names,
    // hence P_w0, P_w1 and P_hero; the first layer draws, the second only issues sound commands.
    text.Assign("hero.xml",
                "<symbol><spritedef src=\"data1/sprite/sprites.xml\"/>"
                "<graphic name=\"w0\"><sprite name=\"P_kirune_walk0\"/></graphic>"
                "<graphic name=\"w1\"><sprite name=\"P_kirune_walk1\"/></graphic>"
                "<movieclip name=\"hero\"><layer>"
                "<keyframe><symbol name=\"P_w0\"/><change value=\"2\"/><draw x=\"10\"/></keyframe>"
                "<tween><symbol name=\"P_w1\"/><change value=\"2\"/><draw/><draw x=\"20\"/></tween>"
                "</layer><layer>"
                "<keyframe><se id=\"hit\"/></keyframe>"
                "<keyframe><no/><change value=\"1\"/></keyframe>"
                "<keyframe><bgm ctrl=\"FADE_IN\" id=\"theme\"/></keyframe>"
                "<keyframe><se ctrl=\"STOP\" id=\"hit\"/></keyframe>"
                "</layer></movieclip></symbol>");
    Brim::Movie::CSymbolDB db;
    EXPECT_EQ(db.ReadSymbolDefText(text, "P_"), Brim::Movie::kLoadRead);
    std::unique_ptr<Brim::Task::ITaskBase> clip(db.CreateSymbolByName("P_hero"));
    ASSERT_NE(clip, nullptr);
    clip->setMotionParam(Brim::Movie::SMotionParam{100, 80, 255, 256, 256, 0});
    auto* target = new WidgetTest::CRecordingPlane;
    ASSERT_EQ(target->CreateMemorySurface(200, 100, Tamberlo::SURFACE_XRGB8888), 0);
    Tamberlo::DTL::CRefPtr<Tamberlo::IPlane> holder(target);
    CSoundLog sound;
    Brim::Task::CTaskContext context;
    context.drawTarget = &holder;
    context.musicControl = &sound;
    context.soundEffects = &sound;
    // The left edge drawn (the sprite's offset is 16): w0 at 10, then the tween from 0 half
    // way to 20; both layers end in pass 4, where the looping clip starts again.
    struct {
        // 94 = 100 + 10 - 16 for w0, and 84 = 100 + 0 - 16 for the tween's first step; the sounds
        // follow the second layer's keyframes, with hit as effect 1 and theme as track 0.
        int x;
        const char* sounds;
    } frames[] = {
        {94, "se play 1"}, {84, ""},          {94, "bgm open 0, bgm fadein 30"},
        {94, "se stop 1"}, {94, "se play 1"}, {84, ""},
    };
    for (const auto& f : frames) {
        sound.frame.clear();
        target->blits.clear();
        context.passFlag = true;
        clip->Run(context);
        context.passFlag = false;
        clip->Run(context);
        // Exactly one blit per frame, since only the first layer draws.
        ASSERT_EQ(target->blits.size(), 1u);
        EXPECT_EQ(target->blits[0].pos.x, f.x) << f.sounds;
        EXPECT_EQ(sound.frame, f.sounds);
    }
    // No values may be left on the context once the frames have run.
    EXPECT_EQ(context.ValueCount(), 0u);
    // Cleared again so these registrations do not leak into other tests.
    Brim::Movie::GetSeNameMap().Clear();
    Brim::Movie::GetBgmNameMap().Clear();
}

} // namespace
