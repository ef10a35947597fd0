// Damaged and missing sound files, loaded as the game loads them: each is named once in the
// failure log (not only in the debug log), however often it is loaded; a sound file in order
// is not named.
#include "engine/sound/SoundFailureLog.h"

#include "engine/base/ObjectCreater.h"
#include "engine/sound/ACMStream.h"
#include "engine/sound/SoundFactory.h"
#include "engine/sound/WaveOutputOption.h"
#include "support/LogCapture.h"
#include "tests/engine/sound/SoundTestKit.h"

#include <gtest/gtest.h>

using namespace Tamberlo;
using SoundTest::CLaunchDir;

namespace {

int Naming(const std::vector<std::string>& failures, const std::string& name) {
    int n = 0;
    for (const std::string& f : failures) n += f.find(name) != std::string::npos ? 1 : 0;
    return n;
}

} // namespace

TEST(SoundFailureLog, EachDamagedOrMissingSoundFileIsNamedOnce) {
    if (!TestSupport::HasProgram("sox") || !TestSupport::HasProgram("ffmpeg") ||
        !TestSupport::HasProgram("lame") || !TestSupport::HasProgram("oggenc"))
        GTEST_SKIP() << "sox, ffmpeg, lame or oggenc is not installed";
    CObjectCreater::GetInstance().LoadPlugIn("ogg.dll");
    Platform::CAudioMixer::SetPullMode(true);
    CLaunchDir dir;
    const std::string root = CFile::GetLaunchDir();
    auto run = [](const std::string& command) { ASSERT_TRUE(SoundTest::Run(command)); };
    run("sox -n -r 44100 -c 1 -b 16 " + root + "src.wav synth 1.5 sine 300-2000 vol 0.5");
    run("ffmpeg -y -i " + root + "src.wav -c:a adpcm_ms " + root + "ms.wav");
    run("lame --quiet -b 64 " + root + "src.wav " + root + "src.mp3");
    run("oggenc -Q -o " + root + "src.ogg " + root + "src.wav");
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
    TestSupport::CLogCapture log;
    {
        CSoundFactory sounds;
        sounds.GetOption()->GetStreamFactory()->GetClassMap()->Set("ogg", "CVorbisStream");
        for (const Case& c : cases) {
            if (!c.file.empty()) dir.Loose(c.name, c.file);
            for (int load = 0; load < 2; ++load) sounds.CreateSound(c.name);
        }
    }
    const std::vector<std::string> failures = log.Failures();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Naming(failures, CFile::MakeFullName(c.name)), c.damaged ? 1 : 0);
    }
    CObjectCreater::GetInstance().ReleasePlugIn("ogg.dll");
}
