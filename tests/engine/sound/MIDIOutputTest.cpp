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
#include "tools/soundgen/MidiFile.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// How far the first `frames` frames of `part` are from those of `whole` from frame `at` on: the
// energy of the difference over that of `part`, at the best of the shifts by up to 64 frames
// (the synthesizer starts a note on its next block of 64 frames, so a note after other frames
// before it starts up to 63 frames apart).
double Mismatch(const std::vector<std::int16_t>& part, const std::vector<std::int16_t>& whole,
                std::size_t at, std::size_t frames) {
    const std::size_t n = std::min(part.size(), 2 * frames);
    double signal = 0;
    for (std::size_t i = 0; i < n; ++i) signal += double(part[i]) * part[i];
    double best = 1e300;
    for (int shift = -64; shift <= 64; ++shift) {
        double error = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const std::ptrdiff_t j = std::ptrdiff_t(2 * at + i) + 2 * shift;
            const double w = j >= 0 && std::size_t(j) < whole.size() ? whole[std::size_t(j)] : 0;
            error += (part[i] - w) * (part[i] - w);
        }
        best = std::min(best, error);
    }
    return signal > 0 ? best / signal : 1;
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
    EXPECT_EQ(SoundTest::PositionsNotReadBack(s), "");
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
    // Running status right after a system-exclusive event (which cancels it) is named so.
    const std::string track = std::string("\x00\x90\x3C\x40\x00\xF0\x02\x7E\xF7\x10\x3C\x00", 12);
    std::string file = "MThd";
    MidiFile::PutBig(file, 6, 4);
    MidiFile::PutBig(file, 0, 2);
    MidiFile::PutBig(file, 1, 2);
    MidiFile::PutBig(file, 480, 2);
    file += MidiFile::Track(track);
    EXPECT_EQ(s.OpenMemory(file.data(), file.size()), 2);
    const std::string why = s.GetFailure();
    EXPECT_NE(why.find("システムエクスクルーシブの後"), std::string::npos)
        << ConvertCp932ToUtf8(why);
    EXPECT_NE(why.find("ランニングステータス"), std::string::npos) << ConvertCp932ToUtf8(why);
}

// A format-2 file plays its sequences in turn, the second on a reset synthesizer: from where
// it starts, read through or after a seek, it sounds as the same sequence alone in a file
// (not with the first sequence's program, nor at once with the first).
TEST(MidiStream, Format2PlaysEachSequenceInTurnFromAResetSynthesizer) {
    if (SkipWithoutSynth()) GTEST_SKIP();
    auto header = [](int format, int tracks) {
        std::string h = "MThd";
        MidiFile::PutBig(h, 6, 4);
        MidiFile::PutBig(h, std::uint32_t(format), 2);
        MidiFile::PutBig(h, std::uint32_t(tracks), 2);
        MidiFile::PutBig(h, 480, 2);
        return h;
    };
    const std::string end = std::string("\x00\xFF\x2F\x00", 4);
    // 240 quarter notes a minute, a violin (program 40) and a held pedal, a note of 480 ticks:
    // 250 ms.
    const std::string first = std::string("\x00\xFF\x51\x03\x03\xD0\x90", 7) +
                              std::string("\x00\xC0\x28\x00\xB0\x40\x7F", 7) +
                              std::string("\x00\x90\x3C\x64\x83\x60\x80\x3C\x40", 9) + end;
    // Two notes on the default program at the default tempo: 1000 ms.
    const std::string second = std::string("\x00\x90\x40\x64\x83\x60\x80\x40\x40", 9) +
                               std::string("\x00\x90\x43\x64\x83\x60\x80\x43\x40", 9) + end;
    CMidiStream both, alone;
    const std::string file = header(2, 2) + MidiFile::Track(first) + MidiFile::Track(second);
    const std::string single = header(0, 1) + MidiFile::Track(second);
    ASSERT_EQ(both.OpenMemory(file.data(), file.size()), 0);
    ASSERT_EQ(alone.OpenMemory(single.data(), single.size()), 0);
    EXPECT_EQ(both.GetLength(), 1250);
    EXPECT_EQ(alone.GetLength(), 1000);
    const auto all = ReadFrames(both, 4000);
    const auto expected = ReadFrames(alone, 4000);
    ASSERT_EQ(all.size(), 55125u * 2u);
    ASSERT_EQ(expected.size(), 44100u * 2u);
    EXPECT_GT(Rms(all.data(), 11025 * 2), 300.0); // the first sequence sounds
    EXPECT_GT(Rms(expected.data(), expected.size()), 300.0);
    // From 100 ms in (the reset lets the first sequence's voices die away over some 70 ms) up
    // to the second note, which starts in another phase of the blocks.
    const std::vector<std::int16_t> firstNote(expected.begin() + 4410 * 2,
                                              expected.begin() + (22050 - 64) * 2);
    EXPECT_LT(Mismatch(firstNote, all, 11025 + 4410, firstNote.size() / 2), 0.01);
    // A seek into the second sequence, to its second note: as the sequence alone seeked there.
    ASSERT_EQ(both.SetCurrentPos(750), 0);
    ASSERT_EQ(alone.SetCurrentPos(500), 0);
    EXPECT_LT(Mismatch(ReadFrames(alone, 4000), ReadFrames(both, 4000), 0, 22050), 0.01);
}

// SMPTE files that csvmidi writes, a note at 3 s and the end at 6 s: every frame rate (-29
// meaning 29.97) and 255 ticks a frame render exactly their length, and the note starts on its
// frame read through and after a seek (within the synthesizer's next block of 64 frames and the
// few frames its attack takes to rise above the dither).
TEST(MidiStream, SmpteFilesOfCsvmidiLastTheirLengthAndSeekOnTheFrame) {
    if (SkipWithoutSynth()) GTEST_SKIP();
    if (!TestSupport::HasProgram("csvmidi")) GTEST_SKIP() << "csvmidi is not installed";
    CLaunchDir dir;
    const std::string root = CFile::GetLaunchDir();
    struct Case {
        int frames, ticksPerFrame;
        int noteTick, endTick;
        int lengthMs;
        std::uint64_t noteFrame, endFrame;
    } cases[] = {
        {24, 255, 18360, 36720, 6000, 132300, 264600},
        {25, 255, 19125, 38250, 6000, 132300, 264600},
        {29, 255, 22927, 45854, 5999, 132299, 264599},
        {30, 255, 22950, 45900, 6000, 132300, 264600},
    };
    // The first frame at or after `from` louder than the synthesizer's dither (±1).
    auto onset = [](const std::vector<std::int16_t>& pcm, std::size_t from) {
        for (std::size_t i = 2 * from; i < pcm.size(); ++i)
            if (std::abs(pcm[i]) > 8) return i / 2;
        return pcm.size() / 2;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.frames) + " frames");
        const int division = (256 - c.frames) << 8 | c.ticksPerFrame;
        const std::string csv = "0, 0, Header, 0, 1, " + std::to_string(division) +
                                "\n1, 0, Start_track\n1, 0, Program_c, 0, 80\n1, " +
                                std::to_string(c.noteTick) + ", Note_on_c, 0, 72, 110\n1, " +
                                std::to_string(c.noteTick + 2 * c.ticksPerFrame) +
                                ", Note_off_c, 0, 72, 0\n1, " + std::to_string(c.endTick) +
                                ", End_track\n0, 0, End_of_file\n";
        dir.Loose("t.csv", csv);
        ASSERT_TRUE(SoundTest::Run("csvmidi " + root + "t.csv " + root + "t.mid"));
        CMidiStream s;
        ASSERT_EQ(s.Open((root + "t.mid").c_str()), 0);
        EXPECT_EQ(s.GetLength(), c.lengthMs);
        const auto all = ReadFrames(s, 1 << 16);
        EXPECT_EQ(all.size() / 2, c.endFrame);
        const std::size_t heard = onset(all, 0);
        EXPECT_GE(heard, c.noteFrame);
        EXPECT_LT(heard, c.noteFrame + 64 + 16);
        ASSERT_EQ(s.SetCurrentPos(2900), 0);
        EXPECT_EQ(s.GetCurrentPos(), 2900);
        const auto after = ReadFrames(s, 1 << 16);
        EXPECT_EQ(after.size() / 2, c.endFrame - 127890);
        const std::size_t heardAfter = onset(after, 0) + 127890;
        EXPECT_GE(heardAfter, c.noteFrame);
        EXPECT_LT(heardAfter, c.noteFrame + 64 + 16);
    }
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
              ConvertCp932ToUtf8("サウンドファイル \"" + CFile::MakeFullName("missing.mid") +
                                 "\": ファイルが読めない"));
}
