// Static wave sounds and the wave sound wrapper on a pull-mode device.
#include "engine/sound/WaveSound.h"

#include "engine/base/ObjectCreater.h"
#include "engine/sound/DirectSoundBuffer.h"
#include "engine/sound/WaveStaticSound.h"
#include "engine/sound/WaveStreamSound.h"
#include "platform/DebugOutput.h"
#include "platform/MidiSynth.h"
#include "support/LogCapture.h"
#include "tests/engine/sound/SoundTestKit.h"
#include "tools/soundgen/Mp3File.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>

using namespace Tamberlo;
using SoundTest::CLaunchDir;
using SoundTest::CPullOutput;

namespace {

bool AllZero(const std::string& b) {
    return b.find_first_not_of('\0') == std::string::npos;
}

// The first bytes a sound's buffer holds (empty when it does not hold as many).
std::string BufferBytes(const CWaveStaticSound& sound, DWORD bytes) {
    DTL::CRefPtr<ISoundBuffer> buffer = sound.GetBuffer();
    void* p = nullptr;
    DWORD size = 0;
    if (buffer->Lock(0, bytes, &p, &size, nullptr, nullptr) != 0) return {};
    std::string held(static_cast<const char*>(p), size);
    buffer->Unlock(p, size, nullptr, 0);
    return held;
}

} // namespace

TEST(WaveStaticSound, PlaysItsWholeFileOnceFromOneBuffer) {
    CLaunchDir dir;
    CPullOutput out;
    const std::string pcm = SoundTest::Noise(176400 / 2); // half a second
    CWaveStaticSound sound(&out.output);
    ASSERT_EQ(sound.Load(dir.Loose("s.wav", WaveFile::Wave(44100, 16, 2, pcm))), 0);
    EXPECT_EQ(sound.GetType(), 3);
    EXPECT_EQ(sound.GetLength(), 500);
    EXPECT_EQ(sound.GetFileName(), dir.Loose("s.wav", WaveFile::Wave(44100, 16, 2, pcm)));
    ASSERT_EQ(sound.Play(), 0);
    EXPECT_TRUE(sound.IsPlay());
    EXPECT_TRUE(out.Render(11025) == pcm.substr(0, 44100));
    EXPECT_EQ(sound.GetCurrentPos(), 250);
    const std::string rest = out.Render(22050);
    EXPECT_TRUE(rest.substr(0, 44100) == pcm.substr(44100));
    EXPECT_TRUE(AllZero(rest.substr(44100)));
    EXPECT_FALSE(sound.IsPlay());

    // Loop play takes effect at the next Play.
    ASSERT_EQ(sound.Play(), 0);
    sound.SetLoopPlay(true);
    out.Render(22050);
    EXPECT_FALSE(sound.IsPlay());
    ASSERT_EQ(sound.Play(), 0);
    EXPECT_TRUE(out.Render(33075) == pcm + pcm.substr(0, 44100)); // no gap between laps
    EXPECT_TRUE(sound.IsPlay());
    EXPECT_EQ(sound.SetCurrentPos(100), 0);
    EXPECT_EQ(out.Render(10), pcm.substr(17640, 40));
    EXPECT_EQ(sound.Stop(), 0);
    EXPECT_EQ(sound.GetCurrentPos(), 0);
}

// A static sound takes as much of its file as the stream's length says: an MPEG file at a
// variable bitrate, with or without the encoder's information frame, plays every sample.
TEST(WaveStaticSound, Mp3AtAVariableBitratePlaysEverySample) {
    const auto tone = SoundTest::Sweep(44100, 2, 132300);
    for (bool info : {true, false}) {
        SCOPED_TRACE(info);
        Mp3File::SOptions o;
        o.vbrQuality = 9;
        o.infoFrame = info;
        CLaunchDir dir;
        CPullOutput out;
        const std::string path = dir.Loose("m.mp3", Mp3File::Encode(tone, 44100, 2, o));
        const std::string pcm = SoundTest::Mpg123Decode(path, 44100, 2);
        ASSERT_GT(pcm.size(), 529200u - 1u);
        CWaveStaticSound sound(&out.output);
        ASSERT_EQ(sound.Load(path), 0);
        EXPECT_EQ(sound.GetLength(), int(pcm.size() * 1000 / 176400));
        ASSERT_EQ(sound.Play(), 0);
        const std::string played = out.Render(int(pcm.size() / 4) + 441);
        EXPECT_TRUE(played.substr(0, pcm.size()) == pcm);
        EXPECT_TRUE(AllZero(played.substr(pcm.size())));
        EXPECT_FALSE(sound.IsPlay());
    }
}

TEST(WaveStaticSound, PauseIsCountedAndReplayGoesOnWhereItHalted) {
    CLaunchDir dir;
    CPullOutput out;
    const std::string pcm = SoundTest::Noise(176400 / 2);
    CWaveStaticSound sound(&out.output);
    ASSERT_EQ(sound.Load(dir.Loose("s.wav", WaveFile::Wave(44100, 16, 2, pcm))), 0);
    ASSERT_EQ(sound.Play(), 0);
    out.Render(1000);
    EXPECT_EQ(sound.Pause(), 0);
    EXPECT_EQ(sound.Pause(), 0);
    EXPECT_TRUE(AllZero(out.Render(1000)));
    EXPECT_EQ(sound.Replay(), 0);
    EXPECT_FALSE(sound.IsPlay());
    EXPECT_EQ(sound.Replay(), 0);
    EXPECT_TRUE(sound.IsPlay());
    EXPECT_EQ(out.Render(1000), pcm.substr(4000, 4000));
    EXPECT_EQ(sound.Replay(), 0); // no pause to undo
    EXPECT_EQ(sound.Pause(), 0);
    EXPECT_EQ(sound.Play(), 0); // Play clears the count and starts over
    EXPECT_EQ(out.Render(10), pcm.substr(0, 40));
}

TEST(WaveStaticSound, MissingFileLoadsNothingAndStaysSilent) {
    CLaunchDir dir;
    CPullOutput out;
    CWaveStaticSound sound(&out.output);
    TestSupport::CLogCapture log;
    EXPECT_EQ(sound.Load("missing.wav"), 0);
    EXPECT_EQ(sound.GetType(), 3);
    EXPECT_FALSE(sound.IsPlay());
    EXPECT_FALSE(sound.GetBuffer()->IsValid());
    EXPECT_EQ(sound.GetFileName(), "");
    EXPECT_EQ(sound.GetLength(), 0);
    EXPECT_EQ(sound.GetCurrentPos(), -1);
    EXPECT_EQ(sound.SetCurrentPos(10), -1);
    EXPECT_EQ(sound.Play(), 1);
    EXPECT_EQ(sound.GetVolume(), 0);
    EXPECT_EQ(log.Messages().back(), "CWaveStaticSound::GetVolumeに失敗");
    EXPECT_EQ(sound.Load(""), 0);
}

// An effect whose file gave no buffer fails at every press: the file is named once, when it is
// loaded, and each file on its own; the presses add no line.
TEST(WaveStaticSound, AnEffectThatCannotPlayNamesItsFileOnce) {
    CLaunchDir dir;
    CPullOutput out;
    TestSupport::CLogCapture log;
    CWaveStaticSound a(&out.output), b(&out.output);
    a.Load("gone-a.wav");
    b.Load("gone-b.wav");
    for (int press = 0; press < 3; ++press) {
        EXPECT_EQ(a.Play(), 1);
        EXPECT_EQ(b.Play(), 1);
    }
    const std::vector<std::string> failures = log.Failures();
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_EQ(ConvertCp932ToUtf8(failures[0]), ConvertCp932ToUtf8("サウンドファイル \"") +
                                                   CFile::MakeFullName("gone-a.wav") +
                                                   ConvertCp932ToUtf8("\": ファイルが読めない"));
    EXPECT_EQ(ConvertCp932ToUtf8(failures[1]), ConvertCp932ToUtf8("サウンドファイル \"") +
                                                   CFile::MakeFullName("gone-b.wav") +
                                                   ConvertCp932ToUtf8("\": ファイルが読めない"));
}

TEST(WaveStaticSound, WaveOutputKeepsStaticSoundsAndMutesThemWithoutFocus) {
    CLaunchDir dir;
    CPullOutput out;
    const std::string file =
        dir.Loose("s.wav", WaveFile::Wave(44100, 16, 1, SoundTest::Noise(4000)));
    {
        CWaveStaticSound local(&out.output);
        EXPECT_EQ(out.output.GetSoundList().size(), 1u);
        CWaveStreamSound stream(&out.output);
        EXPECT_EQ(out.output.GetSoundList().size(), 1u); // streaming sounds are refused
        EXPECT_EQ(out.output.AddSound(&stream), 1);

        ASSERT_EQ(local.Load(file), 0);
        local.SetLoopPlay(true);
        local.Play();
        out.output.OnMessage(nullptr, WM_ACTIVATEAPP, 0, 0);
        EXPECT_TRUE(AllZero(out.Render(100)));
        EXPECT_TRUE(local.IsPlay());
        out.output.OnMessage(nullptr, WM_ACTIVATEAPP, 1, 0);
        EXPECT_FALSE(AllZero(out.Render(100)));

        // A buffer made with global focus sounds anyway.
        out.output.GetOption()->SetGlobalFocus(true);
        CWaveStaticSound global(&out.output);
        ASSERT_EQ(global.Load(file), 0);
        local.Stop();
        global.SetLoopPlay(true);
        global.Play();
        out.output.OnMessage(nullptr, WM_ACTIVATEAPP, 0, 0);
        EXPECT_FALSE(AllZero(out.Render(100)));
        out.output.OnMessage(nullptr, WM_ACTIVATEAPP, 1, 0);
    }
    EXPECT_EQ(out.output.GetSoundList().size(), 0u);
}

TEST(WaveOutput, PrimaryFormatAndDevice) {
    CPullOutput out;
    EXPECT_EQ(out.output.GetPrimaryFormatCode(), -1);
    ASSERT_EQ(out.output.SetPrimaryFormat(3, 1, true), 0);
    WAVEFORMATEX f{};
    ASSERT_EQ(out.output.GetPrimaryBuffer()->GetFormat(f), 0);
    EXPECT_EQ(+f.nSamplesPerSec, 44100u);
    EXPECT_EQ(+f.wBitsPerSample, 16);
    EXPECT_EQ(+f.nChannels, 2);
    EXPECT_EQ(+f.nBlockAlign, 4);
    EXPECT_EQ(+f.nAvgBytesPerSec, 176400u);
    EXPECT_EQ(out.output.GetPrimaryFormatCode(), 15);
    EXPECT_EQ(out.device.GetCooperativeLevel(), 2);
    ASSERT_EQ(out.output.SetPrimaryFormat(0, 0, false), 0);
    ASSERT_EQ(out.output.GetPrimaryBuffer()->GetFormat(f), 0);
    EXPECT_EQ(+f.nSamplesPerSec, 11025u);
    EXPECT_EQ(+f.wBitsPerSample, 8);
    EXPECT_EQ(+f.nChannels, 1);
    EXPECT_EQ(+f.nBlockAlign, 1);
    EXPECT_EQ(+f.nAvgBytesPerSec, 11025u);
    EXPECT_FALSE(out.output.GetPrimaryBuffer()->Duplicate());

    EXPECT_THROW(CWaveOutputDirectSound(nullptr), DTL::CRuntimeException);
}

TEST(WaveOutput, BuffersAnswerOneUntilMadeAndNullBuffersMinusOne) {
    CPullOutput out;
    DTL::CRefPtr<ISoundBuffer> made = out.output.CreateBuffer();
    DWORD a = 0, b = 0;
    LONG v = 0;
    void* p = nullptr;
    EXPECT_TRUE(made->IsValid());
    EXPECT_EQ(made->GetStatus(), 0);
    EXPECT_EQ(made->Play(false), 1);
    EXPECT_EQ(made->GetCurrentPosition(a, b), 1);
    EXPECT_EQ(made->Lock(0, 4, &p, &a, nullptr, nullptr), 1);
    EXPECT_EQ(made->SetVolume(0), 1);
    CNullSoundBuffer null;
    EXPECT_FALSE(null.IsValid());
    EXPECT_EQ(null.GetStatus(), -1);
    EXPECT_EQ(null.Play(true), -1);
    EXPECT_EQ(null.GetVolume(v), -1);
    EXPECT_EQ(null.Lock(0, 4, &p, &a, nullptr, nullptr), -1);
    EXPECT_FALSE(null.Duplicate()->IsValid());

    // A duplicate has its own cursor over a copy of the data.
    WAVEFORMATEX f{1, 1, 44100, 88200, 2, 16, 0};
    ASSERT_EQ(made->Create(f, 8, true, nullptr), 0);
    DWORD s1 = 0;
    ASSERT_EQ(made->Lock(0, 8, &p, &s1, nullptr, nullptr), 0);
    std::memcpy(p, "\x01\x00\x02\x00\x03\x00\x04\x00", 8);
    made->Unlock(p, s1, nullptr, 0);
    DTL::CRefPtr<ISoundBuffer> copy = made->Duplicate();
    ASSERT_TRUE(copy->IsValid());
    copy->Play(false);
    EXPECT_EQ(out.Render(4),
              std::string("\x01\x00\x01\x00\x02\x00\x02\x00\x03\x00\x03\x00\x04\x00\x04\x00", 16));
    // Pan and frequency need the option's flags.
    EXPECT_EQ(made->SetPan(100), 2);
    EXPECT_EQ(made->SetFrequency(22050), 2);
}

// Duplicate reads its source under the source's lock and lets it go: the source is locked,
// written and played again afterwards (a refill's next Lock would fail on a source left locked,
// and nothing written would reach the mixer), and the copy keeps what it was made from.
TEST(WaveOutput, ADuplicatesSourceIsWrittenAndPlayedAgainAfterwards) {
    CPullOutput out;
    DTL::CRefPtr<ISoundBuffer> source = out.output.CreateBuffer();
    WAVEFORMATEX f{1, 1, 44100, 88200, 2, 16, 0};
    ASSERT_EQ(source->Create(f, 8, true, nullptr), 0);
    void* p = nullptr;
    DWORD size = 0;
    ASSERT_EQ(source->Lock(0, 8, &p, &size, nullptr, nullptr), 0);
    std::memcpy(p, "\x01\x00\x02\x00\x03\x00\x04\x00", 8);
    ASSERT_EQ(source->Unlock(p, size, nullptr, 0), 0);
    DTL::CRefPtr<ISoundBuffer> copy = source->Duplicate();
    ASSERT_TRUE(copy->IsValid());

    ASSERT_EQ(source->Lock(0, 8, &p, &size, nullptr, nullptr), 0) << "the source stayed locked";
    std::memcpy(p, "\x05\x00\x06\x00\x07\x00\x08\x00", 8);
    ASSERT_EQ(source->Unlock(p, size, nullptr, 0), 0);
    ASSERT_EQ(source->Play(false), 0);
    EXPECT_EQ(out.Render(4),
              std::string("\x05\x00\x05\x00\x06\x00\x06\x00\x07\x00\x07\x00\x08\x00\x08\x00", 16));
    ASSERT_EQ(copy->Play(false), 0);
    EXPECT_EQ(out.Render(4),
              std::string("\x01\x00\x01\x00\x02\x00\x02\x00\x03\x00\x03\x00\x04\x00\x04\x00", 16));
}

TEST(WaveSound, StopKeepsTheVolumeAndStreamModeSwitchesKeepTheSettings) {
    CLaunchDir dir;
    CPullOutput out;
    const std::string pcm = SoundTest::Noise(176400 / 2);
    const std::string file = dir.Loose("w.wav", WaveFile::Wave(44100, 16, 2, pcm));
    CWaveSound sound(&out.output);
    EXPECT_EQ(sound.GetType(), 5);
    EXPECT_EQ(sound.GetInner()->GetType(), 3);
    ASSERT_EQ(sound.Load(file), 0);
    sound.SetVolume(-700);
    sound.SetLoopPlay(true);
    ASSERT_EQ(sound.Play(), 0);
    out.Render(4410);
    EXPECT_EQ(sound.Stop(), 0);
    EXPECT_EQ(sound.GetVolume(), -700);
    ASSERT_EQ(sound.Play(), 0);
    out.Render(4410);

    sound.SetStreamMode(true);
    EXPECT_TRUE(sound.GetStreamMode());
    DTL::CRefPtr<IWaveSound> inner = sound.GetInner();
    EXPECT_EQ(inner->GetType(), 4);
    EXPECT_TRUE(sound.IsPlay());
    EXPECT_TRUE(sound.IsLoopPlay());
    EXPECT_EQ(sound.GetVolume(), -700);
    EXPECT_EQ(sound.GetFileName(), file);
    EXPECT_EQ(sound.GetCurrentPos(), 0); // from the beginning
    sound.SetStreamMode(true);
    EXPECT_EQ(sound.GetInner().Get(), inner.Get());
    sound.SetStreamMode(false);
    EXPECT_EQ(sound.GetInner()->GetType(), 3);
    EXPECT_TRUE(sound.IsPlay());
    EXPECT_EQ(sound.GetVolume(), -700);
    EXPECT_EQ(sound.Restore(), 0);
}

// A static sound's data grows with what its stream gives, to the end or to a bound of its own:
// the length a stream tells only sizes the first room. A stream that goes on past the bound is
// cut there and its file named once; the length told is what the buffer plays, and the buffer
// holds what was read. The most the heap holds while the stream is read stays within the bound
// (and one read); over the whole load, the data read and one read, then the sound buffer as
// much again: never a copy more of the data (a block grown beside the old one, the whole buffer
// locked at once).
TEST(WaveStaticSound, TheDataFollowsWhatIsReadUpToItsBound) {
    const std::uint64_t bound = CWaveStaticSound::kMaxBytes;
    const int boundMs = int(bound * 1000 / 176400);
    struct Case {
        const char* name;
        int claimed;
        std::uint64_t holds;
        DWORD step;
        int length;
        bool cut;
    } cases[] = {
        {"claims 1000 s and goes on without end", 1000000, ~std::uint64_t(0), 0, boundMs, true},
        {"claims 24 days and holds 1 s", 0x7FFFFFFF, 176400, 0, 1000, false},
        {"claims 1 s and holds 3 s", 1000, 3 * 176400, 0, 3000, false},
        {"claims 1 s and holds 3 s, 1000 bytes a read", 1000, 3 * 176400, 1000, 3000, false},
        {"claims no length and holds 2 s", -1, 2 * 176400, 0, 2000, false},
        {"claims 10 min and holds 5 min", 600000, 300 * 176400, 0, 300000, false},
        {"holds the bound exactly", 1000000, bound, 0, boundMs, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CLaunchDir dir;
        CPullOutput out;
        SoundTest::CEndlessStream::Register(*out.output.GetOption()->GetStreamFactory());
        const std::string name = dir.Loose("s.endless", "x");
        TestSupport::CLogCapture log;
        SoundTest::CEndlessStream::Set(c.claimed, c.holds, c.step);
        CWaveStaticSound sound(&out.output);
        SoundTest::CHeapPeak::Start();
        ASSERT_EQ(sound.Load(name), 0);
        const std::uint64_t data = std::min(c.holds, bound);
        EXPECT_LE(SoundTest::CEndlessStream::mostHeld, bound + CWaveStaticSound::kReadBytes);
        EXPECT_LE(SoundTest::CHeapPeak::Most(), 2 * (data + CWaveStaticSound::kReadBytes));
        EXPECT_EQ(sound.GetLength(), c.length);
        std::string read(data, '\0');
        for (std::uint64_t i = 0; i < data; ++i) read[i] = char(i * 7 + 1);
        EXPECT_TRUE(BufferBytes(sound, DWORD(data)) == read);
        const std::vector<std::string> failures = log.Failures();
        ASSERT_EQ(failures.size(), c.cut ? 1u : 0u);
        if (c.cut) {
            EXPECT_NE(failures[0].find("一部だけ鳴らす: 静的サウンドに入るのは64MiB"),
                      std::string::npos)
                << ConvertCp932ToUtf8(failures[0]);
        }
        // Loaded again, the file is not named again.
        ASSERT_EQ(sound.Load(name), 0);
        EXPECT_EQ(log.Failures().size(), failures.size());
    }
}

// Long WAVE files of sox loaded as static sounds, 5 minutes and 7 (cut at the bound): the
// most the heap holds over the load is the data read and one read, then the sound buffer as
// much again, and the buffer holds the file's data as it stands.
TEST(WaveStaticSound, ALongWaveIsHeldOnceAsReadAndOnceInItsBuffer) {
    if (!TestSupport::HasProgram("sox")) GTEST_SKIP() << "sox is not installed";
    for (int minutes : {5, 7}) {
        SCOPED_TRACE(minutes);
        CLaunchDir dir;
        CPullOutput out;
        const std::string path = CFile::GetLaunchDir() + "long.wav";
        ASSERT_TRUE(SoundTest::Run("sox -R -n -r 44100 -c 2 -b 16 " + path + " synth " +
                                   std::to_string(minutes * 60) + " sine 300-3000 vol 0.4"));
        const std::uint64_t whole = std::uint64_t(minutes) * 60 * 176400;
        const std::uint64_t data = std::min<std::uint64_t>(whole, CWaveStaticSound::kMaxBytes);
        TestSupport::CLogCapture log;
        CWaveStaticSound sound(&out.output);
        SoundTest::CHeapPeak::Start();
        ASSERT_EQ(sound.Load(path), 0);
        EXPECT_LE(SoundTest::CHeapPeak::Most(), 2 * (data + CWaveStaticSound::kReadBytes));
        EXPECT_EQ(sound.GetLength(), int(data * 1000 / 176400));
        EXPECT_EQ(log.Failures().size(), whole > data ? 1u : 0u);
        const std::string file = SoundTest::Slurp(path);
        const std::size_t at = file.find("data");
        ASSERT_LT(at, 200u);
        EXPECT_TRUE(BufferBytes(sound, DWORD(data)) == file.substr(at + 8, data));
    }
}

namespace {

// Bytes the process holds in memory now, and the most it has held.
std::uint64_t ResidentBytes() {
    std::uint64_t pages = 0, resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%" SCNu64 " %" SCNu64, &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * std::uint64_t(sysconf(_SC_PAGESIZE));
}

std::uint64_t PeakResidentBytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return std::uint64_t(usage.ru_maxrss) * 1024;
}

} // namespace

// Files that claim hours they do not hold, or last for hours, loaded as static sounds: an MP3
// of lame whose Xing frame counts 2^32 - 1 frames, an Ogg file of oggenc whose last granule
// position is 2^33, a MIDI file of 29 bytes that lasts 77 hours. The most the process holds
// while each loads grows by less than 300 MB, and each tells the length its stream plays (the
// MIDI file is cut at the bound and named once).
TEST(WaveStaticSound, FilesThatClaimOrLastHoursStayWithinTheBound) {
    for (const char* program : {"lame", "oggenc", "sox"})
        if (!TestSupport::HasProgram(program)) GTEST_SKIP() << program << " is not installed";
    CLaunchDir dir;
    const std::string root = CFile::GetLaunchDir();
    ASSERT_TRUE(SoundTest::Run("sox -R -n -r 44100 -c 2 -b 16 " + root +
                               "a.wav synth 3 sine 300-3000 vol 0.4"));
    ASSERT_TRUE(SoundTest::Run("lame --quiet -V 4 " + root + "a.wav " + root + "a.mp3"));
    ASSERT_TRUE(SoundTest::Run("oggenc -Q -s 11 -o " + root + "a.ogg " + root + "a.wav"));
    std::string mp3 = SoundTest::Slurp(root + "a.mp3");
    const std::size_t xing = std::min(mp3.find("Xing"), mp3.find("Info"));
    ASSERT_LT(xing, 200u);
    ASSERT_TRUE(std::uint8_t(mp3[xing + 7]) & 1);
    mp3.replace(xing + 8, 4, "\xFF\xFF\xFF\xFF");
    std::string ogg = SoundTest::Slurp(root + "a.ogg");
    {
        // The last page's granule position, and its checksum made anew.
        const std::size_t at = ogg.rfind("OggS");
        ogg.replace(at + 6, 8, std::string("\0\0\0\0\2\0\0\0", 8));
        ogg.replace(at + 22, 4, std::string(4, '\0'));
        std::uint32_t crc = 0;
        for (std::size_t i = at; i < ogg.size(); ++i) {
            crc ^= std::uint32_t(std::uint8_t(ogg[i])) << 24;
            for (int k = 0; k < 8; ++k) crc = crc & 0x80000000u ? crc << 1 ^ 0x04C11DB7u : crc << 1;
        }
        for (int i = 0; i < 4; ++i) ogg[at + 22 + std::size_t(i)] = char(crc >> (8 * i) & 255);
    }
    // One track: 53,222,400 ticks at 96 a quarter note and 120 a minute (77 hours), its end.
    const std::string mid("MThd\0\0\0\6\0\0\0\1\0\x60"
                          "MTrk\0\0\0\7\x99\xB0\xB8\0\xFF\x2F\0",
                          29);
    struct Case {
        const char* name;
        std::string file;
        bool cut;
    } cases[] = {{"m.mp3", mp3, false}, {"o.ogg", ogg, false}, {"l.mid", mid, true}};
    CObjectCreater::GetInstance().LoadPlugIn("ogg.dll");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.cut && !Platform::CMidiSynth::IsAvailable(nullptr)) continue;
        CPullOutput out;
        out.output.GetOption()->GetStreamFactory()->GetClassMap()->Set("ogg", "CVorbisStream");
        const std::string name = dir.Loose(c.name, c.file);
        int told = 0;
        {
            DTL::CRefPtr<IWaveStream> s = out.output.GetOption()->GetStreamFactory()->Create(name);
            ASSERT_NE(s->GetFormat(), nullptr);
            told = s->GetLength();
        }
        TestSupport::CLogCapture log;
        const std::uint64_t before = ResidentBytes();
        const std::uint64_t peakBefore = PeakResidentBytes();
        {
            CWaveStaticSound sound(&out.output);
            ASSERT_EQ(sound.Load(name), 0);
            EXPECT_LE(PeakResidentBytes(), std::max(peakBefore, before + (300u << 20)));
            if (c.cut)
                EXPECT_EQ(sound.GetLength(),
                          int(std::uint64_t(CWaveStaticSound::kMaxBytes) * 1000 / 176400));
            else
                EXPECT_EQ(sound.GetLength(), told);
            EXPECT_GE(sound.GetLength(), 2900);
        }
        EXPECT_EQ(log.Failures().size(), c.cut ? 1u : 0u);
    }
    CObjectCreater::GetInstance().ReleasePlugIn("ogg.dll");
}
