/*
 * Tests how CSoundFactory picks a sound's kind from its file name, shares one CDirectSound device
 * and wave output among its wave sounds, sets each wave sound's stream mode, plays a loaded file
 * through the mixer, and behaves when no audio driver opens. The fixture turns on the mixer's pull
 * mode, so the test itself drives the output through Render. The device tests turn pull mode off
 * and point SDL_AUDIODRIVER at a driver that does not exist.
 */
#include "engine/sound/SoundFactory.h"

#include "engine/sound/DirectSound.h"
#include "engine/sound/WaveOutputDirectSound.h"
#include "engine/sound/WaveSound.h"
#include "platform/DebugOutput.h"
#include "support/LogCapture.h"
#include "tests/engine/sound/SoundTestKit.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

using namespace Tamberlo;
using SoundTest::CLaunchDir;

namespace {

class SoundFactory : public ::testing::Test {
protected:
    // This body runs after dir and factory are built, but the factory opens no device until its
    // first wave sound, so every device the fixture creates sees pull mode.
    SoundFactory() { Platform::CAudioMixer::SetPullMode(true); }
    CLaunchDir dir;
    CSoundFactory factory;
};

// Gives -1 for a null sound or a sound that is not a CWaveSound, so a failed creation fails the
// comparison instead of crashing.
int InnerType(const DTL::CRefPtr<ISound>& sound) {
    auto* wave = dynamic_cast<CWaveSound*>(sound.Get());
    return wave ? wave->GetInner()->GetType() : -1;
}

} // namespace

// Only ".MID" and ".mid" give type 0 and stay off the list; ".midi", no suffix and ".wav" give
// type 5.
TEST_F(SoundFactory, ChoosesBySuffixAndGivesNullSoundsForFailures) {
    struct Case {
        const char* name;
        int type;
        bool listed;
    } cases[] = {{"music.MID", 0, false},
                 {"music.mid", 0, false},
                 {"music.midi", 5, true},
                 {"noext", 5, true},
                 {"se.wav", 5, true}};
    for (const Case& c : cases) {
        // The sound is destroyed at the end of each pass, so the list holds at most the current
        // one: size 1 or 0.
        DTL::CRefPtr<ISound> sound = factory.CreateSound(c.name);
        ASSERT_TRUE(sound) << c.name;
        EXPECT_EQ(sound->GetType(), c.type) << c.name;
        EXPECT_EQ(factory.GetSoundList().size(), c.listed ? 1u : 0u) << c.name;
    }
    EXPECT_TRUE(factory.GetSoundList().empty());
    // Even after this call the MIDI sound has type 0 and stays off the list.
    factory.SetMIDIKind(6, -1);
    EXPECT_EQ(factory.CreateMIDISound()->GetType(), 0);
    EXPECT_TRUE(factory.GetSoundList().empty());
}

TEST_F(SoundFactory, DevicesComeWithTheFirstWaveSoundAndGoWithTheLast) {
    EXPECT_EQ(factory.GetDirectSound(), nullptr);
    DTL::CRefPtr<ISound> a = factory.CreateWaveSound();
    CDirectSound* device = factory.GetDirectSound();
    ASSERT_NE(device, nullptr);
    ASSERT_NE(factory.GetWaveOutput(), nullptr);
    DTL::CRefPtr<ISound> b = factory.CreateSound("x", true);
    EXPECT_EQ(factory.GetDirectSound(), device);
    // Both counts equal the number of live wave sounds, here 2.
    EXPECT_EQ(factory.GetWaveOutputUseCount(), 2);
    EXPECT_EQ(factory.GetDirectSoundUseCount(), 2);
    EXPECT_EQ(factory.GetSoundList().size(), 2u);
    // The copy keeps the first sound alive, so releasing a leaves it listed; only releasing copy
    // lowers the use count to 1.
    DTL::CRefPtr<ISound> copy = a;
    a.Release();
    EXPECT_EQ(factory.GetSoundList().size(), 2u);
    copy.Release();
    EXPECT_EQ(factory.GetWaveOutputUseCount(), 1);
    // Releasing the last wave sound frees the device and the output together.
    b.Release();
    EXPECT_EQ(factory.GetDirectSound(), nullptr);
    EXPECT_EQ(factory.GetWaveOutput(), nullptr);
    EXPECT_TRUE(factory.GetSoundList().empty());
}

TEST_F(SoundFactory, KindsSetTheWaveSoundsMode) {
    // A name with true gives inner type 4 and false gives 3. CreateWaveSound follows the default
    // stream mode, which gives 3 until it is set.
    EXPECT_EQ(InnerType(factory.CreateSound("x", true)), 4);
    EXPECT_EQ(InnerType(factory.CreateSound("x", false)), 3);
    EXPECT_EQ(InnerType(factory.CreateWaveSound()), 3);
    factory.SetDefaultStreamMode(true);
    EXPECT_TRUE(factory.GetDefaultStreamMode());
    EXPECT_EQ(InnerType(factory.CreateWaveSound()), 4);
}

TEST_F(SoundFactory, LoadedSoundPlaysWithTheFactorysOption) {
    const std::string pcm = SoundTest::Noise(4000);
    // 4000 bytes of 16-bit stereo make 1000 frames, about 22.7 ms at 44100 Hz, which GetLength
    // reports as 22.
    dir.Loose("se/ok.wav", WaveFile::Wave(44100, 16, 2, pcm));
    factory.GetOption()->SetGlobalFocus(true);
    DTL::CRefPtr<ISound> sound = factory.CreateSound("se/ok.wav");
    ASSERT_EQ(sound->GetType(), 5);
    EXPECT_EQ(sound->GetLength(), 22);
    // With wParam 0 the output is told the app lost focus; global focus lets the sound play
    // anyway.
    factory.GetWaveOutput()->OnMessage(nullptr, WM_ACTIVATEAPP, 0, 0);
    ASSERT_EQ(sound->Play(), 0);
    std::vector<std::int16_t> out(2000);
    // 1000 stereo frames fill the 2000 samples, so the whole file must come out.
    factory.GetDirectSound()->GetMixer()->Render(out.data(), 1000);
    EXPECT_TRUE(WaveFile::Pcm16(out) == pcm); // to the last frame
}

// Every sound asks whether there is a device; without one the player hears once why, in
// SDL's words, by every route (wave sounds, MIDI sounds, a MIDI file by name): one line for the
// one cause, whether or not there is a SoundFont. Checked in a process of its own: the answer is
// kept for the process.
TEST(SoundFactoryDevice, NoDeviceIsToldOnceWithSdlsReason) {
    // The threadsafe style starts the child process afresh, so its environment changes stay in the
    // child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    CLaunchDir dir;
    const std::string midi =
        dir.Loose("tune.mid", SoundTest::Slurp(SoundTest::kFixtures + "tune.mid"));
    for (const bool soundFont : {true, false}) {
        SCOPED_TRACE(soundFont ? "with the SoundFont" : "without the SoundFont");
        // _Exit returns the verdict as the exit code without running destructors; the logged lines
        // go to stderr so a failure shows them.
        EXPECT_EXIT(
            {
                setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
                if (!soundFont) setenv("ARCBOLT_SOUNDFONT", "/no/such.sf2", 1);
                Platform::CAudioMixer::SetPullMode(false);
                TestSupport::CLogCapture log;
                const bool first = IsDirectSoundAvailable();
                const bool second = IsDirectSoundAvailable();
                bool ok = true;
                {
                    CSoundFactory factory;
                    ok = factory.CreateMIDISound()->GetType() == 0 &&
                         factory.CreateSound(midi)->GetType() == 0 &&
                         factory.CreateWaveSound()->GetType() == 0;
                }
                const auto messages = log.Messages();
                ok = ok && !first && !second && messages.size() == 1;
                for (const std::string& m : messages)
                    std::fprintf(stderr, "%s\n", ConvertCp932ToUtf8(m).c_str());
                ok = ok &&
                     ConvertCp932ToUtf8(messages[0]).find("no-such-driver") != std::string::npos;
                std::_Exit(ok ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

TEST(SoundFactoryDevice, WithoutASoundDeviceEveryBufferIsNull) {
    Platform::CAudioMixer::SetPullMode(false);
    // The test runs in this process, so the old driver setting is saved and put back at the end.
    const char* before = std::getenv("SDL_AUDIODRIVER");
    const std::string saved = before ? before : "";
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    {
        TestSupport::CLogCapture log;
        CDirectSound device;
        // Status 1 marks a device whose creation failed; the later calls return 1, an invalid
        // buffer and 3 rather than touching the device.
        EXPECT_EQ(device.GetStatus(), 1);
        ASSERT_GE(log.Messages().size(), 1u);
        EXPECT_EQ(log.Messages()[0], "CDirectSound::CDirectSound() objectの作成に失敗");
        EXPECT_EQ(device.SetCooperativeLevel(2), 1);
        EXPECT_EQ(log.Messages().back(),
                  "CDirectSound::SetCooperativeLevel(2) DirectSoundの初期化に失敗している");
        CWaveOutputDirectSound output(&device);
        EXPECT_FALSE(output.CreateDirectSoundBuffer()->IsValid());
        EXPECT_EQ(output.SetPrimaryFormat(1, 1, true), 3);
    }
    if (before)
        setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
    else
        unsetenv("SDL_AUDIODRIVER");
}
