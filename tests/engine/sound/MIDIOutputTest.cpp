// MIDI through the synthesizer: the stream's exact lengths and seeks, and the factory's MIDI
// sound in pull mode: position, pause and resume, loop, the shared master volume.
#include "engine/sound/DirectMusic.h"
#include "engine/sound/MIDIOutputDM.h"
#include "engine/sound/MidiStream.h"
#include "engine/sound/SoundFactory.h"
#include "platform/DebugOutput.h"
#include "platform/MidiSynth.h"
#include "support/LogCapture.h"
#include "support/Xvfb.h"
#include "tests/engine/sound/SoundTestKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace Tamberlo;
using SoundTest::CLaunchDir;

namespace {

bool SkipWithoutSynth() {
    std::string why;
    if (Platform::CMidiSynth::IsAvailable(&why)) return false;
    std::printf("no synthesizer: %s\n", why.c_str());
    return true;
}

std::vector<std::int16_t> ReadFrames(IWaveStream& s, DWORD chunk) {
    std::vector<std::int16_t> out;
    std::vector<std::int16_t> buffer(chunk / 2);
    for (;;) {
        const DWORD n = s.Read(buffer.data(), chunk);
        if (n == 0 || n > chunk) break;
        out.insert(out.end(), buffer.begin(), buffer.begin() + n / 2);
    }
    return out;
}

double Rms(const std::int16_t* s, std::size_t n) {
    double sum = 0;
    for (std::size_t i = 0; i < n; ++i) sum += double(s[i]) * s[i];
    return n ? std::sqrt(sum / double(n)) : 0;
}

class MIDIOutputThread : public ::testing::Test {
protected:
    MIDIOutputThread() { Platform::CAudioMixer::SetPullMode(true); }
    // Renders ms milliseconds of the mix (whole frames).
    std::vector<std::int16_t> Render(int ms) {
        std::vector<std::int16_t> out(std::size_t(44100 * ms / 1000) * 2);
        factory.GetDirectSound()->GetMixer()->Render(out.data(), int(out.size() / 2));
        return out;
    }
    CLaunchDir dir;
    CSoundFactory factory;
};

} // namespace

TEST(MidiStream, RendersExactlyTheSequenceLengthAndSeeks) {
    if (SkipWithoutSynth()) GTEST_SKIP();
    const std::string path = SoundTest::kFixtures + "tune.mid";
    CMidiStream s;
    ASSERT_EQ(s.Open(path.c_str()), 0);
    ASSERT_NE(s.GetFormat(), nullptr);
    EXPECT_EQ(s.GetFormat()->nSamplesPerSec, 44100u);
    EXPECT_EQ(s.GetFormat()->nChannels, 2);
    EXPECT_EQ(s.GetLength(), 1500);
    const auto all = ReadFrames(s, 4000);
    EXPECT_EQ(all.size(), 66150u * 2u);
    EXPECT_GT(Rms(all.data(), all.size()), 300.0);
    EXPECT_EQ(s.GetCurrentPos(), 1500);
    EXPECT_EQ(s.Read(nullptr, 4), 0u);

    EXPECT_EQ(s.SetCurrentPos(1500), 2);
    EXPECT_EQ(s.SetCurrentPos(-5), 1);
    ASSERT_EQ(s.SetCurrentPos(1000), 0);
    EXPECT_EQ(s.GetCurrentPos(), 1000);
    EXPECT_EQ(ReadFrames(s, 1 << 20).size(), 22050u * 2u);
    // A seek to the start plays the whole piece again.
    ASSERT_EQ(s.SetCurrentPos(0), 0);
    const auto again = ReadFrames(s, 8192);
    ASSERT_EQ(again.size(), all.size());
    EXPECT_GT(Rms(again.data(), again.size()), 300.0);
}

TEST(MidiStream, DamagedAndMissingFilesAreRefused) {
    CLaunchDir dir;
    std::string cut = SoundTest::Slurp(SoundTest::kFixtures + "tune.mid");
    cut.resize(cut.size() - 10);
    const std::string bad = dir.Loose("bad.mid", cut);
    TestSupport::CLogCapture log;
    CMidiStream s;
    EXPECT_EQ(s.Open(bad.c_str()), 2);
    EXPECT_EQ(s.GetFormat(), nullptr);
    EXPECT_EQ(s.Read(nullptr, 4), DWORD(-1));
    const std::string missing = CFile::MakeFullName("none.mid");
    EXPECT_EQ(s.Open(missing.c_str()), 1);
    ASSERT_EQ(log.Messages().size(), 2u);
    EXPECT_EQ(log.Messages()[0], "CMidiStream::Open MIDIファイルでない " + bad);
    EXPECT_EQ(log.Messages()[1], "CMidiStream::Open 読み込むファイルが無い " + missing);
}

TEST_F(MIDIOutputThread, PositionPauseResumeAndLoopInExactMilliseconds) {
    if (SkipWithoutSynth()) GTEST_SKIP();
    const std::string name =
        dir.Member("bgm", "tune.mid", SoundTest::Slurp(SoundTest::kFixtures + "tune.mid"));
    DTL::CRefPtr<ISound> sound = factory.CreateSound(name);
    ASSERT_EQ(sound->GetType(), SOUND_TYPE_MIDI_DM);
    ASSERT_NE(factory.GetDirectMusic(), nullptr);
    EXPECT_EQ(sound->GetLength(), 1500);
    EXPECT_EQ(sound->GetCurrentPos(), -2) << "not playing";
    // The refill thread takes the played position from the cursors as it looks at them.
    auto at = [&](int ms) {
        return TestSupport::WaitUntil([&] { return sound->GetCurrentPos() == ms; });
    };
    ASSERT_EQ(sound->Play(), 0);
    EXPECT_TRUE(sound->IsPlay());
    const auto first = Render(400);
    EXPECT_TRUE(at(400)) << sound->GetCurrentPos();
    EXPECT_GT(Rms(first.data(), first.size()), 100.0);

    ASSERT_EQ(sound->Pause(), 0);
    EXPECT_FALSE(sound->IsPlay());
    EXPECT_EQ(sound->GetCurrentPos(), -2);
    const auto paused = Render(100);
    EXPECT_EQ(Rms(paused.data(), paused.size()), 0.0);
    ASSERT_EQ(sound->Stop(), 0); // a second halt counts: one Replay is not enough
    EXPECT_EQ(sound->Replay(), 0);
    EXPECT_FALSE(sound->IsPlay());
    ASSERT_EQ(sound->Replay(), 0);
    EXPECT_TRUE(sound->IsPlay());
    EXPECT_EQ(sound->GetCurrentPos(), 400);
    Render(300);
    EXPECT_TRUE(at(700)) << sound->GetCurrentPos();

    // Without loop play it stops at its end.
    Render(900);
    EXPECT_TRUE(TestSupport::WaitUntil([&] { return !sound->IsPlay(); }));

    // With it, the piece starts again from the beginning.
    sound->SetLoopPlay(true);
    ASSERT_EQ(sound->Play(), 0);
    Render(1000);
    EXPECT_TRUE(at(1000)) << sound->GetCurrentPos();
    Render(700);
    EXPECT_TRUE(at(200)) << sound->GetCurrentPos();
    EXPECT_TRUE(sound->IsPlay());
    ASSERT_EQ(sound->SetCurrentPos(1000), 0);
    EXPECT_EQ(sound->GetCurrentPos(), 1000);
    Render(100);
    EXPECT_TRUE(at(1100)) << sound->GetCurrentPos();
}

TEST_F(MIDIOutputThread, MasterVolumeIsSharedAndTheHolderGoesWithTheLastSound) {
    if (SkipWithoutSynth()) GTEST_SKIP();
    const std::string bytes = SoundTest::Slurp(SoundTest::kFixtures + "tune.mid");
    DTL::CRefPtr<ISound> a = factory.CreateSound(dir.Loose("a.mid", bytes));
    DTL::CRefPtr<ISound> b = factory.CreateSound(dir.Loose("b.mid", bytes));
    ASSERT_EQ(a->GetType(), SOUND_TYPE_MIDI_DM);
    EXPECT_EQ(a->SetVolume(-1200), 0);
    EXPECT_EQ(b->GetVolume(), -1200);
    EXPECT_NE(factory.GetDirectMusic(), nullptr);
    a.Release();
    EXPECT_NE(factory.GetDirectMusic(), nullptr);
    b.Release();
    EXPECT_EQ(factory.GetDirectMusic(), nullptr);
    EXPECT_TRUE(factory.GetSoundList().empty());
}

TEST(MIDIOutputAlone, WithoutAHolderNothingLoadsAndNothingBreaks) {
    CLaunchDir dir;
    TestSupport::CLogCapture log;
    CMIDIOutputDM sound(nullptr, nullptr);
    const std::string name =
        dir.Loose("t.mid", SoundTest::Slurp(SoundTest::kFixtures + "tune.mid"));
    EXPECT_EQ(sound.Load(name), 2);
    EXPECT_EQ(sound.Play(), -2);
    EXPECT_EQ(sound.Replay(), -2);
    EXPECT_EQ(sound.Stop(), 0);
    EXPECT_EQ(sound.SetCurrentPos(10), -1);
    EXPECT_EQ(sound.GetLength(), -2);
    EXPECT_EQ(sound.SetVolume(-100), -1);
    EXPECT_EQ(sound.GetVolume(), -10000);
    EXPECT_EQ(sound.Load("missing.mid"), 1);
    ASSERT_EQ(log.Failures().size(), 1u);
    EXPECT_EQ(ConvertCp932ToUtf8(log.Failures()[0]),
              ConvertCp932ToUtf8("サウンドファイル " + CFile::MakeFullName("missing.mid") +
                                 ": ファイルが読めない"));
}
