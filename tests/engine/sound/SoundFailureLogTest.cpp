// Damaged and missing sound files, loaded as the game loads them: each is named once in the
// failure log (not only in the debug log), however often it is loaded; a sound file in order
// is not named.
#include "engine/sound/SoundFailureLog.h"

#include "engine/base/ObjectCreater.h"
#include "engine/sound/ACMStream.h"
#include "engine/sound/MIDIOutputDM.h"
#include "engine/sound/SoundCache.h"
#include "engine/sound/SoundFactory.h"
#include "engine/sound/WaveOutputOption.h"
#include "engine/sound/WaveStaticSound.h"
#include "engine/sound/WaveStreamFactory.h"
#include "engine/sound/WaveStreamSound.h"
#include "platform/DebugOutput.h"
#include "support/LogCapture.h"
#include "tests/engine/sound/SoundTestKit.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

using namespace Tamberlo;
using SoundTest::CLaunchDir;

namespace {

int Naming(const std::vector<std::string>& failures, const std::string& name) {
    int n = 0;
    for (const std::string& f : failures) n += f.find(name) != std::string::npos ? 1 : 0;
    return n;
}

// Files the programs write into a temporary launch directory, loaded as the game loads sounds:
// Ogg through its plug-in, the mixer in pull mode.
class SoundFailureLog : public ::testing::Test {
protected:
    void SetUp() override {
        if (!TestSupport::HasProgram("sox") || !TestSupport::HasProgram("ffmpeg") ||
            !TestSupport::HasProgram("lame") || !TestSupport::HasProgram("oggenc"))
            GTEST_SKIP() << "sox, ffmpeg, lame or oggenc is not installed";
        CObjectCreater::GetInstance().LoadPlugIn("ogg.dll");
        m_plugIn = true;
        Platform::CAudioMixer::SetPullMode(true);
    }
    void TearDown() override {
        if (m_plugIn) CObjectCreater::GetInstance().ReleasePlugIn("ogg.dll");
    }

    static void Run(const std::string& command) { ASSERT_TRUE(SoundTest::Run(command)) << command; }

    // The failure log's lines while a sound factory loads each file `loads` times.
    static std::vector<std::string> FailuresLoading(const std::vector<std::string>& names,
                                                    int loads) {
        TestSupport::CLogCapture log;
        {
            CSoundFactory sounds;
            sounds.GetOption()->GetStreamFactory()->GetClassMap()->Set("ogg", "CVorbisStream");
            for (const std::string& name : names)
                for (int load = 0; load < loads; ++load) sounds.CreateSound(name);
        }
        // As shown: the folder part of each name is marked to stay as it is.
        std::vector<std::string> shown;
        for (const std::string& f : log.Failures()) shown.push_back(ConvertCp932ToUtf8(f));
        return shown;
    }

    CLaunchDir dir;
    const std::string root = CFile::GetLaunchDir();

private:
    bool m_plugIn = false;
};

} // namespace

TEST_F(SoundFailureLog, EachDamagedOrMissingSoundFileIsNamedOnce) {
    Run("sox -R -n -r 44100 -c 1 -b 16 " + root + "src.wav synth 1.5 sine 300-2000 vol 0.5");
    Run("ffmpeg -y -i " + root + "src.wav -c:a adpcm_ms " + root + "ms.wav");
    Run("lame --quiet -b 64 " + root + "src.wav " + root + "src.mp3");
    Run("oggenc -Q -s 1 -o " + root + "src.ogg " + root + "src.wav");
    const std::string pcm = SoundTest::Slurp(root + "src.wav");
    const std::string ms = SoundTest::Slurp(root + "ms.wav");
    const std::string mp3 = SoundTest::Slurp(root + "src.mp3");
    const std::string ogg = SoundTest::Slurp(root + "src.ogg");
    const std::string tune = SoundTest::Slurp(SoundTest::kFixtures + "tune.mid");
    ASSERT_FALSE(ms.empty() || mp3.empty() || ogg.empty() || tune.empty());

    std::string manyTracks = tune;
    manyTracks[10] = manyTracks[11] = char(0xFF);
    std::string tempo0 = tune;
    const std::size_t tempo = tempo0.find("\xFF\x51\x03");
    ASSERT_NE(tempo, std::string::npos);
    tempo0.replace(tempo + 3, 3, std::string(3, '\0'));
    std::string predictor = ms;
    const std::size_t data = predictor.find("data") + 8;
    predictor[data + 2 * 1024] = char(9); // the third block names a pair past the table
    std::string blockAlign = ms;
    blockAlign[20 + 12] = blockAlign[20 + 13] = char(0xFF);
    std::string riffLie = pcm;
    riffLie.replace(4, 4, std::string("\x64\x00\x00\x00", 4)); // ends inside the data
    const auto frames = CACMStream::Mp3FrameOffsets(
        reinterpret_cast<const std::uint8_t*>(mp3.data()), std::uint32_t(mp3.size()));
    ASSERT_GT(frames.size(), 10u);

    struct Case {
        const char* name;
        std::string file; // empty: no such file
        bool damaged;
    } cases[] = {
        {"good.wav", pcm, false},
        {"good.ogg", ogg, false},
        {"tagged.ogg", ogg + "TAG" + std::string(125, ' '), false}, // an ID3v1 tag after it
        {"cut.mid", tune.substr(0, tune.size() / 2), true},
        {"tracks.mid", manyTracks, true},
        {"tempo0.mid", tempo0, true},
        {"random.mp3", SoundTest::Noise(6000, 3), true},
        {"cut.mp3", mp3.substr(0, frames[frames.size() / 2] + 100), true},
        {"cut.ogg", ogg.substr(0, ogg.size() * 6 / 10), true},
        {"predictor.wav", predictor, true},
        {"blockalign.wav", blockAlign, true},
        {"riffsize.wav", riffLie, true},
        {"missing.wav", "", true},
        {"missing.mid", "", true},
    };
    std::vector<std::string> names;
    for (const Case& c : cases) {
        if (!c.file.empty()) dir.Loose(c.name, c.file);
        names.push_back(c.name);
    }
    const std::vector<std::string> failures = FailuresLoading(names, 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Naming(failures, CFile::MakeFullName(c.name)), c.damaged ? 1 : 0);
    }
}

// A sound file that cannot be used, or plays only in part, is named once however often it is
// played: the reason when it is loaded, and no line more at each Play (a static effect, a
// streaming sound, music cut short).
TEST_F(SoundFailureLog, ASoundIsNotNamedAgainAtEachPlay) {
    Run("sox -R -n -r 44100 -c 1 -b 16 " + root + "src.wav synth 1.5 sine 300-2000 vol 0.5");
    Run("lame --quiet -b 64 " + root + "src.wav " + root + "src.mp3");
    Run("oggenc -Q -s 2 -o " + root + "src.ogg " + root + "src.wav");
    const std::string mp3 = SoundTest::Slurp(root + "src.mp3");
    const std::string ogg = SoundTest::Slurp(root + "src.ogg");
    const std::string tune = SoundTest::Slurp(SoundTest::kFixtures + "tune.mid");
    ASSERT_FALSE(mp3.empty() || ogg.empty() || tune.empty());
    const auto frames = CACMStream::Mp3FrameOffsets(
        reinterpret_cast<const std::uint8_t*>(mp3.data()), std::uint32_t(mp3.size()));
    ASSERT_GT(frames.size(), 10u);
    enum EMode { kStatic, kStream, kByName };
    const struct {
        const char* name;
        std::string file; // empty: no such file
        EMode mode;
    } cases[] = {
        {"missing.wav", "", kStatic},
        {"missing_stream.wav", "", kStream},
        {"headers.ogg", ogg.substr(0, 3000), kStream},
        {"headers_static.ogg", ogg.substr(0, 3000), kStatic},
        {"cut.ogg", ogg.substr(0, ogg.size() * 6 / 10), kStream},
        {"cut.mp3", mp3.substr(0, frames[frames.size() / 2] + 100), kStream},
        {"cut.mid", tune.substr(0, tune.size() / 2), kByName},
        {"missing.mid", "", kByName},
    };
    TestSupport::CLogCapture log;
    {
        CSoundFactory sounds;
        sounds.GetOption()->GetStreamFactory()->GetClassMap()->Set("ogg", "CVorbisStream");
        for (const auto& c : cases) {
            if (!c.file.empty()) dir.Loose(c.name, c.file);
            DTL::CRefPtr<ISound> sound;
            if (c.mode == kByName) {
                sound = sounds.CreateSound(c.name);
            } else {
                sound = sounds.CreateSound(c.name, c.mode == kStream);
                sound->Load(c.name);
            }
            for (int play = 0; play < 5; ++play) {
                sound->Play();
                sound->Stop();
            }
        }
    }
    std::vector<std::string> failures;
    for (const std::string& f : log.Failures()) failures.push_back(ConvertCp932ToUtf8(f));
    for (const auto& c : cases)
        EXPECT_EQ(Naming(failures, CFile::MakeFullName(c.name)), 1) << c.name;
    EXPECT_EQ(failures.size(), std::size(cases)) << ::testing::PrintToString(failures);
}

// Files other programs write that no stream plays are named with the part that is not played:
// PCM of a depth, channel count or rate the mixer does not take, float samples (with what
// plays), a format tag no decoder knows, MPEG-2 audio, an Ogg file cut inside its headers, a
// data chunk before the fmt chunk. A file whose MPEG frames end in an APEv2 tag (as ffmpeg
// writes one) plays whole and is not named.
// A picture named .ogg is named as not Ogg (not by the guess of the stream tried after the Ogg
// stream); a missing Ogg file is named as a missing WAVE file is.
TEST_F(SoundFailureLog, UnplayableFilesAreNamedWithThePartNotPlayed) {
    const std::string synth = " synth 0.5 sine 200-5000 vol 0.5";
    Run("sox -R -n -r 44100 -c 1 -b 24 " + root + "deep.wav" + synth);
    Run("sox -R -n -r 200001 -c 1 -b 16 " + root + "fast.wav" + synth);
    Run("sox -R -n -r 44100 -c 3 -b 16 " + root + "three.wav" + synth);
    Run("sox -R -n -r 44100 -c 1 -e floating-point -b 32 " + root + "float.wav" + synth);
    Run("sox -R -n -r 8000 -c 1 -e a-law " + root + "alaw.wav" + synth);
    // ffmpeg writes float samples in the extensible record, with the float sub-format.
    Run("sox -R -n -r 44100 -c 2 -e floating-point -b 64 " + root + "double.wav" + synth);
    Run("ffmpeg -v error -y -i " + root + "double.wav -c:a pcm_f32le -fflags +bitexact "
        "-flags:a +bitexact " + root + "float_ext.wav");
    Run("ffmpeg -v error -y -i " + root + "double.wav -c:a pcm_f64le -fflags +bitexact "
        "-flags:a +bitexact " + root + "double_ext.wav");
    Run("sox -R -n -r 44100 -c 1 -b 16 " + root + "src.wav synth 3 sine 200-5000");
    Run("lame --quiet -b 32 " + root + "src.wav " + root + "low.mp3");
    Run("lame --quiet -b 128 " + root + "src.wav " + root + "good.mp3");
    Run("oggenc -Q -s 3 -o " + root + "src.ogg " + root + "src.wav");
    Run("ffmpeg -y -i " + root + "src.wav -metadata REPLAYGAIN_TRACK_GAIN=-6.5 -f tta " + root +
        "tagged.tta");
    const std::string ogg = SoundTest::Slurp(root + "src.ogg");
    const std::string tta = SoundTest::Slurp(root + "tagged.tta");
    const std::size_t ape = tta.find("APETAGEX");
    ASSERT_NE(ape, std::string::npos);
    ASSERT_GT(ogg.size(), 1700u);
    dir.Loose("cut.ogg", ogg.substr(0, 1000));
    Run("ffmpeg -v error -y -f lavfi -i color=c=navy:s=40x30 -frames:v 1 -f image2 -c:v png " +
        root + "night.ogg");
    dir.Loose("ape.mp3", SoundTest::Slurp(root + "good.mp3") + tta.substr(ape));
    // sox's and ffmpeg's files with their data chunk moved before the fmt chunk.
    Run("ffmpeg -y -i " + root + "src.wav -c:a adpcm_ima_wav " + root + "ima.wav");
    auto dataFirst = [](const std::string& riff) {
        std::string data, rest;
        for (std::size_t at = 12; at + 8 <= riff.size();) {
            const auto* p = reinterpret_cast<const std::uint8_t*>(riff.data()) + at + 4;
            const std::size_t size = std::size_t(p[0] | p[1] << 8 | p[2] << 16) | std::size_t(p[3])
                                                                                      << 24;
            const std::string chunk = riff.substr(at, 8 + size + (size & 1));
            (riff.compare(at, 4, "data") == 0 ? data : rest) += chunk;
            at += chunk.size();
        }
        return riff.substr(0, 12) + data + rest;
    };
    dir.Loose("pcmfirst.wav", dataFirst(SoundTest::Slurp(root + "src.wav")));
    dir.Loose("imafirst.wav", dataFirst(SoundTest::Slurp(root + "ima.wav")));

    // Float samples are named as such, with what plays, not as an unknown compression.
    const std::string plays = "は鳴らせない(WAVEで鳴らせるのはPCM 8か16ビットの"
                              "モノラルかステレオ, IMAとMicrosoftのADPCM, MPEGオーディオだけ)";
    const std::string float32 = "浮動小数点のサンプル(32ビット)" + plays;
    const std::string float64 = "浮動小数点のサンプル(64ビット)" + plays;
    struct Case {
        const char* name;
        const char* reason; // null: not named
    } cases[] = {
        {"deep.wav", "鳴らせないPCM: 24ビット(8か16ビットだけ)"},
        {"fast.wav", "鳴らせないPCM: 200001Hz(100から200000Hzだけ)"},
        {"three.wav", "鳴らせないPCM: 3チャンネル(1か2チャンネルだけ)"},
        {"float.wav", float32.c_str()},
        {"double.wav", float64.c_str()},
        {"float_ext.wav", float32.c_str()},
        {"double_ext.wav", float64.c_str()},
        {"alaw.wav", "この圧縮形式(タグ0x6, 1チャンネル, 8ビット, ブロック1バイト)は再生できない"},
        {"low.mp3", "MPEG-2オーディオは鳴らせない(鳴らせるのはMPEG-1だけ)"},
        {"cut.ogg", "a damaged Ogg file (its Vorbis headers are cut or do not decode)"},
        {"night.ogg", "not an Ogg file"},
        {"missing.ogg", "ファイルが読めない"},
        {"missing.wav", "ファイルが読めない"},
        {"ape.mp3", nullptr},
        {"pcmfirst.wav", "dataチャンクがfmtチャンクより前にある"},
        {"imafirst.wav", "dataチャンクがfmtチャンクより前にある"},
    };
    std::vector<std::string> names;
    for (const Case& c : cases) names.push_back(c.name);
    const std::vector<std::string> failures = FailuresLoading(names, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string full = CFile::MakeFullName(c.name);
        ASSERT_EQ(Naming(failures, full), c.reason ? 1 : 0);
        if (!c.reason) continue;
        for (const std::string& f : failures) {
            if (f.find(full) != std::string::npos) {
                EXPECT_EQ(f, ConvertCp932ToUtf8("サウンドファイル \"" + full + "\": " + c.reason));
            }
        }
    }
}

// The failure line shows the launch folder as it stands on disk (a folder "ゲーム" in UTF-8)
// and the name the game wrote (Shift-JIS "効果.wav") converted.
TEST(SoundFailureLogPath, TheFolderIsShownAsItIs) {
    CTempDir dir;
    const std::string folder = dir.Root() + "/\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0";
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    const std::string previous = CFile::GetLaunchDir();
    CFile::SetLaunchDir(folder + "/");
    TestSupport::CLogCapture log;
    {
        // The stream's failure line; the play failure that follows names the file no more.
        SoundTest::CPullOutput out;
        CWaveStaticSound sound(&out.output);
        sound.Load("\x8C\xF8\x89\xCA.wav");
        EXPECT_EQ(sound.Play(), 1);
    }
    CFile::SetLaunchDir(previous);
    const std::string shown = folder + "/\xE5\x8A\xB9\xE6\x9E\x9C.wav"; // 効果.wav
    const std::vector<std::string> failures = log.Failures();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(ConvertCp932ToUtf8(failures[0])
                  .find(ConvertCp932ToUtf8("サウンドファイル \"") + shown + "\": "),
              0u)
        << ConvertCp932ToUtf8(failures[0]);
}

// A name holding control bytes, or blanks at its end, stands in quotes with each control byte
// written "\xNN", as a list's names are shown: a NUL byte cuts nothing, a tab can be seen. So
// for an effect, a stream, a MIDI file and the effects of a list, whose names end at a NUL
// byte (the list reader reads zero-terminated lines: the quotes show where the name ends).
TEST(SoundFailureLogPath, ANameHoldingControlBytesIsShownWhole) {
    CLaunchDir dir;
    const std::string root = CFile::GetLaunchDir();
    SoundTest::CPullOutput out;
    DTL::CRefPtr<CSoundFactory> factory(new CSoundFactory);
    TestSupport::CLogCapture log;
    {
        CWaveStaticSound effect(&out.output);
        effect.Load(std::string("ro\0ll.wav", 9));
        CWaveStreamSound music(&out.output);
        music.Load("ro\x01ll.wav");
        CMIDIOutputDM midi(nullptr, nullptr);
        EXPECT_EQ(midi.Load("roll.mid  \t"), 1);
        CSoundCache effects;
        effects.SetSoundFactory(DTL::CRefPtr<ISoundFactory>(factory));
        ASSERT_EQ(
            effects.LoadListFile(dir.Loose("se.txt", "se\\ro\x01ll.wav  \t\r\n" +
                                                         std::string("se\\ro\0ll.wav\r\n", 14)),
                                 false),
            0);
        effects.Load(0);
        effects.Load(1);
    }
    std::vector<std::string> shown;
    for (const std::string& f : log.Failures()) shown.push_back(ConvertCp932ToUtf8(f));
    const std::string reason = ConvertCp932ToUtf8("\": ファイルが読めない");
    const std::string file = ConvertCp932ToUtf8("サウンドファイル \"") + root;
    EXPECT_EQ(shown, (std::vector<std::string>{
                         file + "ro\\x00ll.wav" + reason, file + "ro\\x01ll.wav" + reason,
                         file + "roll.mid  \\x09" + reason,
                         file + "se/ro\\x01ll.wav  \\x09" + reason, file + "se/ro" + reason}));
}

// Without the Ogg plug-in the game says once that the extension's class is missing, and names
// each good Ogg file (oggenc's) once with that reason, not as a file of no known kind. Checked in
// a process of its own: the plug-in line is said once a process.
TEST(SoundFailureLogPlugIn, AMissingPlugInIsToldOnceAndEachFileWithIt) {
    if (!TestSupport::HasProgram("sox") || !TestSupport::HasProgram("oggenc"))
        GTEST_SKIP() << "sox or oggenc is not installed";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    CLaunchDir dir;
    const std::string root = CFile::GetLaunchDir();
    ASSERT_TRUE(
        SoundTest::Run("sox -R -n -r 44100 -c 1 -b 16 " + root + "src.wav synth 0.5 sine 440"));
    ASSERT_TRUE(SoundTest::Run("oggenc -Q -s 4 -o " + root + "a.ogg " + root + "src.wav"));
    dir.Loose("b.ogg", SoundTest::Slurp(root + "a.ogg"));
    EXPECT_EXIT(
        {
            TestSupport::CLogCapture log;
            {
                CWaveStreamFactory factory;
                factory.GetClassMap()->Set("ogg", "CVorbisStream");
                for (int round = 0; round < 2; ++round)
                    for (const char* name : {"a.ogg", "b.ogg"}) factory.Create(name)->GetFormat();
            }
            std::vector<std::string> shown;
            for (const std::string& f : log.Failures()) {
                shown.push_back(ConvertCp932ToUtf8(f));
                std::fprintf(stderr, "%s\n", shown.back().c_str());
            }
            const std::string reason =
                ConvertCp932ToUtf8(": 拡張子oggのプラグインが読み込まれていないので鳴らせない");
            const bool ok =
                shown.size() == 3 &&
                shown[0] == ConvertCp932ToUtf8("CWaveStreamFactory 拡張子oggのクラスCVorbisStream"
                                               "が無い(プラグインが読み込まれていない)") &&
                shown[1] == ConvertCp932ToUtf8("サウンドファイル \"") + root + "a.ogg\"" + reason &&
                shown[2] == ConvertCp932ToUtf8("サウンドファイル \"") + root + "b.ogg\"" + reason;
            std::_Exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// A sound that holds no file has no name to be known by: each of its failures is said once for
// its text, and one does not silence another (a static effect's Play, a stream's ring). Checked
// in a process of its own: the lines are said once a process.
TEST(SoundFailureLogNoFile, EachFailureOfASoundWithoutAFileIsSaidOnce) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            TestSupport::CLogCapture log;
            {
                SoundTest::CPullOutput out;
                CWaveStaticSound effect(&out.output);
                CWaveStreamSound music(&out.output);
                for (int play = 0; play < 3; ++play) {
                    effect.Play();
                    music.Play();
                }
            }
            std::vector<std::string> shown;
            for (const std::string& f : log.Failures()) {
                shown.push_back(ConvertCp932ToUtf8(f));
                std::fprintf(stderr, "%s\n", shown.back().c_str());
            }
            const bool ok =
                shown.size() == 2 &&
                shown[0] ==
                    ConvertCp932ToUtf8(
                        "CWaveStaticSound::Play GetBuffer()->Play()に失敗！ (ファイルなし)") &&
                shown[1] ==
                    ConvertCp932ToUtf8("CWaveStreamSound::InitBuffer ファイルが読み込めてない "
                                       "(ファイルなし)");
            std::_Exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
