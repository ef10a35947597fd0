// The demo tree's music played through the music player on the real sound classes in pull
// mode: each track has its expected length and a second of it is not silence.
#include "engine/base/File.h"
#include "support/BuildPaths.h"
#include "engine/base/ObjectCreater.h"
#include "engine/sound/DirectSound.h"
#include "engine/sound/SoundFactory.h"
#include "engine/sound/WaveOutputOption.h"
#include "game/game/BgmList.h"
#include "game/game/BgmPlayer.h"
#include "game/game/SoundControl.h"
#include "platform/AudioMixer.h"
#include "platform/MidiSynth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

using namespace ArcBolt::Game;
using Tamberlo::DTL::CRefPtr;

namespace {

// The Ogg plug-in is loaded once for the suite and released after it, so each test can create
// CVorbisStream by name.
class BgmDemoThread : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Tamberlo::CObjectCreater::GetInstance().LoadPlugIn("ogg.dll"); }
    static void TearDownTestSuite() {
        Tamberlo::CObjectCreater::GetInstance().ReleasePlugIn("ogg.dll");
    }
    BgmDemoThread() : m_previous(Tamberlo::CFile::GetLaunchDir()) {
        // The mixer is put in pull mode, and the test drives it itself with Render below; the
        // launch directory saved in the initializer is restored by the destructor.
        Platform::CAudioMixer::SetPullMode(true);
        Tamberlo::CFile::SetLaunchDir(TestSupport::SourceDir() + "/data/");
        m_factory = CRefPtr<Tamberlo::CSoundFactory>(new Tamberlo::CSoundFactory);
        // Files with the ogg extension are opened through CVorbisStream.
        m_factory->GetOption()->GetStreamFactory()->GetClassMap()->Set("ogg", "CVorbisStream");
        m_list.SetSoundFactory(CRefPtr<Tamberlo::ISoundFactory>(m_factory));
    }
    ~BgmDemoThread() override {
        // Teardown runs in reverse: stop, release the list's sounds, drop its factory, then
        // restore the launch directory.
        m_player.Stop();
        m_list.ReleaseAll();
        m_list.SetSoundFactory(CRefPtr<Tamberlo::ISoundFactory>());
        Tamberlo::CFile::SetLaunchDir(m_previous);
    }
    std::string m_previous;
    CRefPtr<Tamberlo::CSoundFactory> m_factory;
    CBgmList m_list;
    // Declared after m_list, so the list is built before the player receives its address and is
    // destroyed after the player.
    CBgmPlayer m_player{&m_list};
};

double Rms(const std::vector<std::int16_t>& s) {
    double sum = 0;
    for (std::int16_t v : s) sum += double(v) * v;
    // An empty buffer gives 0 rather than a division by zero.
    return s.empty() ? 0 : std::sqrt(sum / double(s.size()));
}

} // namespace

TEST_F(BgmDemoThread, EveryTrackPlaysASecondOfSoundAtItsLength) {
    ASSERT_EQ(m_list.LoadListFile("data1/sound/bgm.txt", false), 0);
    ASSERT_TRUE(LoadNameList("data1/sound/bgm_id.txt", m_list.GetNameMap()));
    SetMusicVolume(0);
    struct Case {
        const char* name;
        int type;
        int length, slack; // milliseconds
    };
    const Case cases[] = {
        {"TITLE", Tamberlo::SOUND_TYPE_MIDI_DM, 4400, 0}, // 16 × 240 ticks at 0.55 s a quarter
        {"STAGE", Tamberlo::SOUND_TYPE_WAVE, 3249, 0},    // 13 beats of 5512 or 11025 frames
        {"BOSS", Tamberlo::SOUND_TYPE_WAVE, 1600, 120},   // 8 beats of 0.2 s, frame padding
        {"CLEAR", Tamberlo::SOUND_TYPE_WAVE, 1200, 0},    // 6 beats of 0.2 s
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.type == Tamberlo::SOUND_TYPE_MIDI_DM && !Platform::CMidiSynth::IsAvailable()) {
            std::printf("no synthesizer: the MIDI track is skipped\n");
            continue;
        }
        m_player.OpenByName(c.name);
        CRefPtr<Tamberlo::ISound> sound = m_player.GetSound();
        // The type shows whether MIDI or wave was chosen for the name, and a failure prints the
        // file and track.
        ASSERT_EQ(sound->GetType(), c.type) << sound->GetFileName() << " " << m_player.GetTrack();
        EXPECT_NEAR(sound->GetLength(), c.length, c.slack);
        m_player.Play();
        ASSERT_TRUE(sound->IsPlay());
        // 44100 frames of two interleaved samples each, the one second of stereo that Render is
        // asked for.
        std::vector<std::int16_t> second(44100 * 2);
        m_factory->GetDirectSound()->GetMixer()->Render(second.data(), 44100);
        // An RMS above 500 on a 16-bit scale marks sound rather than silence.
        EXPECT_GT(Rms(second), 500.0);
        m_player.Stop();
        std::vector<std::int16_t> after(4410 * 2);
        // After Stop, a tenth as many frames must be exact silence: an RMS of 0 means every sample
        // is 0.
        m_factory->GetDirectSound()->GetMixer()->Render(after.data(), 4410);
        EXPECT_EQ(Rms(after), 0.0);
    }
}
