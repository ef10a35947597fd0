// The streaming sound driven by hand: the mixer renders 10 ms at a time and the refill looks
// at the cursors after each piece, so the bytes played can be checked against the stream's.
#include "engine/sound/WaveStreamSound.h"

#include "platform/DebugOutput.h"
#include "support/LogCapture.h"
#include "tests/engine/sound/SoundTestKit.h"
#include "tools/soundgen/Mp3File.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

using namespace Tamberlo;
using SoundTest::CLaunchDir;
using SoundTest::CPullOutput;

namespace {

constexpr int kPiece = 441;             // frames rendered between two looks of the refill
constexpr int kPieceBytes = kPiece * 4; // as 16-bit stereo

// A streaming sound whose refill thread does nothing: the test takes its place.
class CManualSound : public CWaveStreamSound {
public:
    using CWaveStreamSound::CWaveStreamSound;
    // Joined before this class's part goes, as every subclass of a thread must.
    ~CManualSound() override { StopAndJoin(); }
    void ThreadProc() override {}
};

class Harness {
public:
    Harness() : sound(&out.output) {}

    // Loads PCM of the given depth and channels at 44100 Hz as a wave file.
    void Load(const std::string& pcm, int bits = 16, int channels = 2) {
        ASSERT_EQ(sound.Load(dir.Loose(
                      "s.wav", WaveFile::Wave(44100, unsigned(bits), unsigned(channels), pcm))),
                  0);
    }
    // Renders at least frames, looking after each piece; stops early when the sound stops.
    void Run(int frames, int piece = kPiece) {
        for (int done = 0; done < frames && sound.IsPlay(); done += piece) {
            played += out.Render(piece);
            while (sound.RefillStep() == CWaveStreamSound::REFILL_AGAIN) {
            }
        }
    }

    CLaunchDir dir;
    CPullOutput out;
    CManualSound sound;
    std::string played;
};

bool AllZero(const std::string& b) {
    return b.find_first_not_of('\0') == std::string::npos;
}

std::string Repeat(const std::string& b, std::size_t size) {
    std::string r;
    while (r.size() < size) r += b;
    return r.substr(0, size);
}

} // namespace

TEST(WaveStreamSound, PlaysTheStreamOnceThenStopsByItself) {
    // Empty, shorter than the prefill, about the prefill, and several refills long.
    for (int ms : {0, 300, 1300, 2620, 2630, 4100, 7000}) {
        SCOPED_TRACE(ms);
        Harness h;
        const std::string pcm = SoundTest::Noise(std::size_t(ms) * 176400 / 1000, ms);
        h.Load(pcm);
        EXPECT_EQ(h.sound.GetLength(), ms);
        ASSERT_EQ(h.sound.Play(), 0);
        h.Run(44100 * 12);
        EXPECT_FALSE(h.sound.IsPlay());
        ASSERT_GE(h.played.size(), pcm.size());
        EXPECT_TRUE(h.played.compare(0, pcm.size(), pcm) == 0);
        EXPECT_TRUE(AllZero(h.played.substr(pcm.size())));
        EXPECT_LE(h.played.size() - pcm.size(), std::size_t(2 * kPieceBytes));
        EXPECT_EQ(h.sound.GetCurrentPos(), 0);
    }
}

// The data ends 10 ms before the ring does, and the refill looks only every 0.3 s: the cursor
// runs past the end of the data and wraps before a look sees it there. It must stop then,
// not play the ring's old data again.
TEST(WaveStreamSound, EndIsFoundWhenTheCursorWrapsPastItUnseen) {
    Harness h;
    const std::string pcm = SoundTest::Noise(529200 * 2 - 1764, 7);
    h.Load(pcm);
    ASSERT_EQ(h.sound.Play(), 0);
    h.Run(44100 * 12, 13230);
    EXPECT_FALSE(h.sound.IsPlay());
    ASSERT_GE(h.played.size(), pcm.size());
    EXPECT_TRUE(h.played.compare(0, pcm.size(), pcm) == 0);
    EXPECT_TRUE(AllZero(h.played.substr(pcm.size())));
    EXPECT_LE(h.played.size() - pcm.size(), std::size_t(13230 * 4));
}

TEST(WaveStreamSound, LoopPlaysEndAndStartWithoutAGap) {
    for (int ms : {300, 1300, 4100}) {
        SCOPED_TRACE(ms);
        Harness h;
        const std::string pcm = SoundTest::Noise(std::size_t(ms) * 176400 / 1000, ms);
        h.Load(pcm);
        h.sound.SetLoopPlay(true);
        ASSERT_EQ(h.sound.Play(), 0);
        h.Run(44100 * 9);
        EXPECT_TRUE(h.sound.IsPlay());
        ASSERT_EQ(h.played.size(), std::size_t(44100 * 9 * 4));
        EXPECT_TRUE(h.played == Repeat(pcm, h.played.size()));
        // The position wraps at the stream's length.
        EXPECT_EQ(h.sound.GetCurrentPos(), int((h.played.size() % pcm.size()) * 1000 / 176400));
        EXPECT_EQ(h.sound.Stop(), 0);
        EXPECT_FALSE(h.sound.IsPlay());
    }
}

// Music in MPEG files, with and without the encoder's information frame, at a variable
// bitrate: played once it gives every sample mpg123 decodes from the file and then silence;
// looped, every lap gives them all, and the position wraps at the end of the samples.
TEST(WaveStreamSound, Mp3MusicPlaysEverySampleOnceAndInLoops) {
    const auto tone = SoundTest::Sweep(44100, 2, 132300);
    for (bool info : {true, false}) {
        Mp3File::SOptions o;
        o.vbrQuality = 9;
        o.infoFrame = info;
        const std::string file = Mp3File::Encode(tone, 44100, 2, o);
        for (bool loop : {false, true}) {
            SCOPED_TRACE(testing::Message() << "info frame " << info << ", loop " << loop);
            Harness h;
            const std::string path = h.dir.Loose("m.mp3", file);
            const std::string pcm = SoundTest::Mpg123Decode(path, 44100, 2);
            ASSERT_GT(pcm.size(), 529200u - 1u);
            ASSERT_EQ(h.sound.Load(path), 0);
            EXPECT_EQ(h.sound.GetLength(), int(pcm.size() * 1000 / 176400));
            h.sound.SetLoopPlay(loop);
            ASSERT_EQ(h.sound.Play(), 0);
            h.Run(44100 * 8);
            if (loop) {
                EXPECT_TRUE(h.sound.IsPlay());
                ASSERT_EQ(h.played.size(), std::size_t(44100 * 8 * 4));
                EXPECT_TRUE(h.played == Repeat(pcm, h.played.size()));
                EXPECT_NEAR(h.sound.GetCurrentPos(),
                            int((h.played.size() % pcm.size()) * 1000 / 176400), 2);
            } else {
                EXPECT_FALSE(h.sound.IsPlay());
                ASSERT_GE(h.played.size(), pcm.size());
                EXPECT_TRUE(h.played.compare(0, pcm.size(), pcm) == 0);
                EXPECT_TRUE(AllZero(h.played.substr(pcm.size())));
            }
        }
    }
}

TEST(WaveStreamSound, EightBitAndMonoStreamsEndInTrueSilence) {
    struct Case {
        int bits, channels;
        bool loop;
    } cases[] = {{8, 1, false}, {8, 2, false}, {16, 1, false}, {8, 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits * 10 + c.channels);
        Harness h;
        const std::string pcm =
            SoundTest::Noise(std::size_t(44100 * c.bits / 8 * c.channels) * 7 / 10);
        h.Load(pcm, c.bits, c.channels);
        h.sound.SetLoopPlay(c.loop);
        ASSERT_EQ(h.sound.Play(), 0);
        h.Run(44100 * 4);
        const std::string mixed = SoundTest::MixOf(pcm, c.bits, c.channels);
        if (c.loop) {
            EXPECT_TRUE(h.played == Repeat(mixed, h.played.size()));
        } else {
            EXPECT_FALSE(h.sound.IsPlay());
            EXPECT_TRUE(h.played.compare(0, mixed.size(), mixed) == 0);
            EXPECT_TRUE(AllZero(h.played.substr(mixed.size())));
        }
    }
}

TEST(WaveStreamSound, FirstRefillWaitsForHalfASecond) {
    Harness h;
    h.Load(SoundTest::Noise(176400 * 5));
    ASSERT_EQ(h.sound.Play(), 0);
    DWORD play = 0, write = 0;
    ASSERT_EQ(h.sound.GetBuffer()->GetCurrentPosition(play, write), 0);
    EXPECT_EQ(h.sound.GetFillOffset(), 463048u); // 2.625 s of the 529200-byte ring
    h.out.Render(22049);
    EXPECT_EQ(h.sound.RefillStep(), CWaveStreamSound::REFILL_WAIT);
    EXPECT_EQ(h.sound.GetFillOffset(), 463048u);
    h.out.Render(1); // 88200 bytes played
    EXPECT_EQ(h.sound.RefillStep(), CWaveStreamSound::REFILL_AGAIN);
    EXPECT_EQ(h.sound.GetFillOffset(), (463048u + 88200u) % 529200u);
}

TEST(WaveStreamSound, PauseIsCountedAndPlayAfterPauseStartsOver) {
    Harness h;
    const std::string pcm = SoundTest::Noise(176400 * 4);
    h.Load(pcm);
    ASSERT_EQ(h.sound.Play(), 0);
    h.Run(44100);
    ASSERT_TRUE(h.played == pcm.substr(0, 176400));

    EXPECT_EQ(h.sound.Pause(), 0);
    EXPECT_EQ(h.sound.Pause(), 0);
    EXPECT_FALSE(h.sound.IsPlay());
    EXPECT_TRUE(AllZero(h.out.Render(22050)));
    EXPECT_EQ(h.sound.RefillStep(), CWaveStreamSound::REFILL_WAIT);
    EXPECT_EQ(h.sound.Stop(), 0); // a paused sound stays paused
    EXPECT_EQ(h.sound.Replay(), 0);
    EXPECT_FALSE(h.sound.IsPlay());
    EXPECT_EQ(h.sound.Replay(), 0);
    EXPECT_TRUE(h.sound.IsPlay());
    h.played.clear();
    h.Run(44100);
    EXPECT_TRUE(h.played == pcm.substr(176400, 176400)); // on from where it halted

    EXPECT_EQ(h.sound.Pause(), 0);
    ASSERT_EQ(h.sound.Play(), 0);
    h.played.clear();
    h.Run(44100);
    EXPECT_TRUE(h.played == pcm.substr(0, 176400)); // from the beginning
}

TEST(WaveStreamSound, SetCurrentPosRestartsAPlayingSoundAndMovesAStoppedOne) {
    Harness h;
    const std::string pcm = SoundTest::Noise(176400 * 5);
    h.Load(pcm);
    ASSERT_EQ(h.sound.Play(), 0);
    h.Run(4410);
    ASSERT_EQ(h.sound.SetCurrentPos(2000), 0);
    EXPECT_TRUE(h.sound.IsPlay());
    EXPECT_EQ(h.sound.GetCurrentPos(), 2000);
    h.played.clear();
    h.Run(44100 * 2);
    EXPECT_TRUE(h.played == pcm.substr(352800, 352800));
    EXPECT_EQ(h.sound.GetCurrentPos(), 4000);

    ASSERT_EQ(h.sound.Stop(), 0);
    ASSERT_EQ(h.sound.SetCurrentPos(1500), 0);
    EXPECT_FALSE(h.sound.IsPlay());
    EXPECT_EQ(h.sound.GetCurrentPos(), 1500);
    EXPECT_EQ(h.sound.SetCurrentPos(5000), 2); // at the end: refused, nothing moves
    EXPECT_EQ(h.sound.GetCurrentPos(), 1500);
}

// The Play without a file is checked in a process of its own: its line is said once a process.
TEST(WaveStreamSound, CallsBeforeAnyTrackAreSafe) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    CLaunchDir dir;
    CPullOutput out;
    CManualSound sound(&out.output);
    EXPECT_EQ(sound.GetType(), 4);
    EXPECT_EQ(sound.GetLength(), -1);
    EXPECT_EQ(sound.GetCurrentPos(), -1);
    EXPECT_EQ(sound.SetCurrentPos(100), 1);
    EXPECT_EQ(sound.Pause(), 0);
    EXPECT_EQ(sound.Replay(), 0);
    EXPECT_EQ(sound.Stop(), -1); // no ring to stop
    EXPECT_FALSE(sound.IsPlay());
    EXPECT_EQ(sound.SetVolume(-500), -1);
    EXPECT_EQ(sound.GetVolume(), -500);
    EXPECT_EQ(sound.RefillStep(), CWaveStreamSound::REFILL_WAIT);
    EXPECT_EQ(sound.Restore(), 0);
    EXPECT_EQ(out.output.GetSoundList().size(), 0u); // streaming sounds are not kept

    EXPECT_EXIT(
        {
            TestSupport::CLogCapture log;
            const int played = sound.Play();
            std::fprintf(stderr, "Play %d\n", played);
            for (const std::string& m : log.Messages()) std::fprintf(stderr, "%s\n", m.c_str());
            const std::vector<std::string> messages = log.Messages();
            const bool ok =
                played == 1 && messages.size() == 1 &&
                messages[0] ==
                    "CWaveStreamSound::InitBuffer ファイルが読み込めてない (ファイルなし)";
            std::_Exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(sound.Play(), 1);

    // A file no stream opens loads (0), named with its reason, and fails at Play, which names
    // it no more.
    TestSupport::CLogCapture log;
    EXPECT_EQ(sound.Load("missing.wav"), 0);
    EXPECT_EQ(sound.GetFileName(), "missing.wav");
    EXPECT_EQ(sound.Play(), 1);
    EXPECT_EQ(sound.Play(), 1);
    EXPECT_FALSE(sound.IsPlay());
    const std::vector<std::string> failures = log.Failures();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(ConvertCp932ToUtf8(failures[0]), ConvertCp932ToUtf8("サウンドファイル \"") +
                                                   CFile::MakeFullName("missing.wav") +
                                                   ConvertCp932ToUtf8("\": ファイルが読めない"));
}

TEST(WaveStreamSound, VolumeIsKeptAndGivenToEachNewRing) {
    Harness h;
    h.Load(SoundTest::Noise(176400));
    EXPECT_EQ(h.sound.SetVolume(-1200), -1); // no ring yet
    ASSERT_EQ(h.sound.Play(), 0);
    LONG volume = 0;
    ASSERT_EQ(h.sound.GetBuffer()->GetVolume(volume), 0);
    EXPECT_EQ(volume, -1200);
    EXPECT_EQ(h.sound.SetVolume(-300), 0);
    ASSERT_EQ(h.sound.GetBuffer()->GetVolume(volume), 0);
    EXPECT_EQ(volume, -300);
    EXPECT_EQ(h.sound.GetVolume(), -300);
}

// MPEG audio in WAVE as ffmpeg writes it loops as music with every sample mpg123 decodes from
// its data chunk, and no gap.
TEST(WaveStreamSound, Mp3InWaveMusicLoopsWithoutAGap) {
    if (!TestSupport::HasProgram("ffmpeg") || !TestSupport::HasProgram("sox"))
        GTEST_SKIP() << "ffmpeg or sox is not installed";
    Harness h;
    const std::string root = Tamberlo::CFile::GetLaunchDir();
    ASSERT_TRUE(SoundTest::Run("sox -R -n -r 44100 -c 2 -b 16 " + root +
                               "src.wav synth 1.749 sine 300-3000 vol 0.5"));
    ASSERT_TRUE(SoundTest::Run("ffmpeg -y -i " + root + "src.wav -f wav -c:a libmp3lame " + root +
                               "music.wav"));
    const std::string wave = SoundTest::Slurp(root + "music.wav");
    const std::size_t data = wave.find("data");
    ASSERT_NE(data, std::string::npos);
    const std::string pcm =
        SoundTest::Mpg123Decode(h.dir.Loose("frames.mp3", wave.substr(data + 8)), 44100, 2);
    ASSERT_GT(pcm.size(), std::size_t(176400) * 17 / 10);
    ASSERT_EQ(h.sound.Load(root + "music.wav"), 0);
    EXPECT_EQ(h.sound.GetLength(), int(pcm.size() * 1000 / 176400));
    h.sound.SetLoopPlay(true);
    ASSERT_EQ(h.sound.Play(), 0);
    h.Run(44100 * 5);
    ASSERT_EQ(h.played.size(), std::size_t(44100 * 5 * 4));
    EXPECT_TRUE(h.played == Repeat(pcm, h.played.size()));
}

// A stream longer than 2^32 bytes (24 days told): positions past that, set on a stopped sound,
// read back as set, and a playing sound goes on from there and counts what it plays.
TEST(WaveStreamSound, PositionsPast4GiBOfPcmReadBackAsSet) {
    Harness h;
    SoundTest::CEndlessStream::Register(*h.out.output.GetOption()->GetStreamFactory());
    SoundTest::CEndlessStream::Set(0x7FFFFFFF, ~std::uint64_t(0));
    ASSERT_EQ(h.sound.Load(h.dir.Loose("long.endless", "x")), 0);
    const std::int64_t fourGiB = (std::int64_t(1) << 32) * 1000 / 176400; // 24,348,110 ms
    for (const int ms :
         {int(fourGiB - 1), int(fourGiB), int(fourGiB + 1), 279620264, 0x7FFFFFFF - 1000}) {
        SCOPED_TRACE(ms);
        ASSERT_EQ(h.sound.SetCurrentPos(ms), 0);
        EXPECT_EQ(h.sound.GetCurrentPos(), ms);
    }
    ASSERT_EQ(h.sound.SetCurrentPos(279620264), 0);
    ASSERT_EQ(h.sound.Play(), 0);
    h.Run(44100);
    EXPECT_EQ(h.sound.GetCurrentPos(), 279620264 + 1000);
}
