// The compressed-WAVE and MPEG audio stream: ADPCM decoded sample for sample as libsndfile
// decodes it, MPEG files as mpg123 decodes them, the MPEG frame-header table, seeks and
// damaged files.
#include "engine/sound/ACMStream.h"
#include "engine/sound/WaveStaticSound.h"
#include "engine/sound/WaveStreamFactory.h"
#include "platform/DebugOutput.h"
#include "support/LogCapture.h"
#include "tests/engine/sound/SoundTestKit.h"
#include "tools/soundgen/AdpcmEncoder.h"
#include "tools/soundgen/Mp3File.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

using namespace Tamberlo;
using SoundTest::CLaunchDir;

namespace {

// Every frame libsndfile decodes from the file.
std::vector<std::int16_t> Reference(const std::string& path, int& channels) {
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f) return {};
    channels = info.channels;
    std::vector<std::int16_t> out(std::size_t(info.frames) * std::size_t(info.channels));
    const sf_count_t got = sf_readf_short(f, out.data(), info.frames);
    out.resize(std::size_t(got) * std::size_t(info.channels));
    sf_close(f);
    return out;
}

std::vector<std::int16_t> ReadAll(IWaveStream& s, DWORD chunk) {
    std::vector<std::int16_t> out;
    std::vector<std::uint8_t> buffer(chunk);
    for (int guard = 0; guard < 100000; ++guard) {
        const DWORD n = s.Read(buffer.data(), chunk);
        if (n == 0 || n > chunk) break;
        const std::size_t at = out.size();
        out.resize(at + n / 2);
        std::memcpy(out.data() + at, buffer.data(), n / 2 * 2);
    }
    return out;
}

std::vector<std::int16_t> Samples(const std::string& pcm) {
    std::vector<std::int16_t> out(pcm.size() / 2);
    std::memcpy(out.data(), pcm.data(), out.size() * 2);
    return out;
}

double Rms(const std::vector<std::int16_t>& s) {
    double sum = 0;
    for (std::int16_t v : s) sum += double(v) * v;
    return s.empty() ? 0 : std::sqrt(sum / double(s.size()));
}

// A frame header followed by filler up to size bytes.
std::string Mp3Bytes(std::uint8_t h1, std::uint8_t h2, std::uint8_t h3, std::size_t size) {
    std::string b = {char(0xFF), char(h1), char(h2), char(h3)};
    b.resize(size, '\x55');
    return b;
}

// The whole frames of a stream of MPEG-1 frames from its start.
std::size_t Mp3FrameCount(const std::string& frames) {
    return CACMStream::Mp3FrameOffsets(reinterpret_cast<const std::uint8_t*>(frames.data()),
                                       std::uint32_t(frames.size()))
        .size();
}

// After a seek the stream gives exactly the samples from frame `from` on, as the reference
// decode has them.
void ExpectTailFrom(IWaveStream& s, const std::vector<std::int16_t>& expected, std::size_t from,
                    int channels) {
    const std::size_t at = from * std::size_t(channels);
    ASSERT_LE(at, expected.size());
    const std::vector<std::int16_t> got = ReadAll(s, 4096);
    ASSERT_EQ(got.size(), expected.size() - at) << "samples after the seek";
    EXPECT_TRUE(std::equal(got.begin(), got.end(), expected.begin() + std::ptrdiff_t(at)));
}

// As ExpectTailFrom, for MPEG decoding that starts some frames before the position: libmpg123
// rounds some samples of a frame 1 apart depending on how many frames it decoded before it
// (its synthesis filter's slot), so the samples may differ by 1; a sample early or late
// differs by thousands in these sweeps.
void ExpectMp3TailFrom(IWaveStream& s, const std::vector<std::int16_t>& expected, std::size_t from,
                       int channels) {
    const std::size_t at = from * std::size_t(channels);
    ASSERT_LE(at, expected.size());
    const std::vector<std::int16_t> got = ReadAll(s, 4096);
    ASSERT_EQ(got.size(), expected.size() - at) << "samples after the seek";
    int worst = 0;
    for (std::size_t i = 0; i < got.size(); ++i)
        worst = std::max(worst, std::abs(int(got[i]) - int(expected[at + i])));
    EXPECT_LE(worst, 1);
}

// How the samples after a seek are compared with the reference decode.
enum class ETail {
    Exact,
    Mp3, // within 1, as ExpectMp3TailFrom
};

// The open stream is `length` ms long, a whole read in reads of `chunk` bytes gives every
// expected sample, and a seek to each position (ms) gives the samples from there on.
void ExpectPlays(IWaveStream& s, const std::vector<std::int16_t>& expected, int rate, int channels,
                 int length, const std::vector<int>& seeks, ETail tail, DWORD chunk = 4096) {
    EXPECT_EQ(s.GetLength(), length);
    const std::vector<std::int16_t> got = ReadAll(s, chunk);
    EXPECT_EQ(got.size(), expected.size());
    EXPECT_TRUE(got == expected);
    for (const int to : seeks) {
        SCOPED_TRACE("seek to " + std::to_string(to) + " ms");
        ASSERT_EQ(s.SetCurrentPos(to), 0);
        const std::size_t from = std::size_t(rate) * std::size_t(to) / 1000;
        if (tail == ETail::Mp3)
            ExpectMp3TailFrom(s, expected, from, channels);
        else
            ExpectTailFrom(s, expected, from, channels);
    }
}

// A static sound loaded from the file is as long as the stream, within 1 ms.
void ExpectStaticSoundAsLong(const std::string& path, int length) {
    SoundTest::CPullOutput pull;
    CWaveStaticSound sound(&pull.output);
    ASSERT_EQ(sound.Load(path), 0);
    EXPECT_NEAR(sound.GetLength(), double(length), 1);
}

// Has sox write a sine sweep at half volume as 16-bit PCM; false when it fails.
bool SoxSweep(const std::string& path, int rate, int channels, const std::string& seconds,
              const char* sweep = "300-3000") {
    return SoundTest::Run("sox -R -n -r " + std::to_string(rate) + " -c " +
                          std::to_string(channels) + " -b 16 " + path + " synth " + seconds +
                          " sine " + sweep + " vol 0.5");
}

std::string Id3v2(int version, int flags, const std::uint8_t size[4]) {
    std::string t = "ID3";
    t += char(version);
    t += '\0';
    t += char(flags);
    for (int i = 0; i < 4; ++i) t += char(size[i]);
    return t;
}

} // namespace

TEST(ACMStream, AdpcmDecodesAsTheReferenceDecoderDoes) {
    const char* files[] = {"tone_ima_mono.wav", "tone_ima_stereo.wav", "tone_ms_mono.wav",
                           "tone_ms_stereo.wav"};
    for (const char* file : files) {
        SCOPED_TRACE(file);
        const std::string path = SoundTest::kFixtures + file;
        int channels = 0;
        const std::vector<std::int16_t> expected = Reference(path, channels);
        ASSERT_FALSE(expected.empty());
        ASSERT_GT(Rms(expected), 5000.0); // the tone, not silence
        for (DWORD chunk : {DWORD(4096), DWORD(1 << 20)}) {
            CACMStream s;
            ASSERT_EQ(s.Open(path.c_str()), 0);
            const WAVEFORMATEX* f = s.GetFormat();
            ASSERT_NE(f, nullptr);
            EXPECT_EQ(f->wFormatTag, 1);
            EXPECT_EQ(f->nChannels, channels);
            EXPECT_EQ(f->nSamplesPerSec, 22050u);
            EXPECT_EQ(f->wBitsPerSample, 16);
            EXPECT_EQ(f->nAvgBytesPerSec, 22050u * 2u * unsigned(channels));
            const Platform::SCodecFormat& src = s.GetSourceFormat();
            const int framesPerBlock = src.extra[0] | src.extra[1] << 8; // wSamplesPerBlock
            EXPECT_EQ(s.GetDestinationBlockSize(), framesPerBlock * 2 * channels);
            EXPECT_EQ(s.GetLength(),
                      int(std::int64_t(s.GetSourceSize()) * 1000 / s.GetSourceFormat().avgBytes));
            const std::vector<std::int16_t> got = ReadAll(s, chunk);
            ASSERT_EQ(got.size(), expected.size());
            EXPECT_EQ(got, expected);
            EXPECT_EQ(s.Read(nullptr, 16), 0u);
            EXPECT_EQ(s.GetCurrentPos(), int(got.size() / channels * 1000 / 22050));
        }
    }
}

TEST(ACMStream, TheFactoryOpensCompressedFilesLooseOrArchived) {
    CLaunchDir dir;
    const std::string bytes = SoundTest::Slurp(SoundTest::kFixtures + "tone_ima_mono.wav");
    int channels = 0;
    const auto expected = Reference(SoundTest::kFixtures + "tone_ima_mono.wav", channels);
    CWaveStreamFactory factory;
    for (const std::string& name :
         {dir.Loose("shot.wav", bytes), dir.Member("se", "shot.wav", bytes)}) {
        SCOPED_TRACE(name);
        auto s = factory.Create(name);
        ASSERT_NE(s->GetFormat(), nullptr);
        EXPECT_EQ(ReadAll(*s, 8192), expected);
    }
}

TEST(ACMStream, PcmAndUnreadableFilesAreRefusedWithTheirMessages) {
    CLaunchDir dir;
    const std::string pcm = dir.Loose("p.wav", SoundTest::Slurp(SoundTest::kFixtures + "tone.wav"));
    TestSupport::CLogCapture log;
    CACMStream s;
    EXPECT_EQ(s.Open(pcm.c_str()), 2);
    ASSERT_EQ(log.Messages().size(), 2u);
    EXPECT_EQ(log.Messages()[0], "CACMStream::InitializeNormal ACMを使うまでもない");
    EXPECT_EQ(log.Messages()[1], "CACMStream::Open オープンに失敗(ret=4) - " + pcm);
    EXPECT_EQ(s.GetFormat(), nullptr);
    EXPECT_EQ(s.Read(nullptr, 4), DWORD(-1));

    const std::string missing = CFile::MakeFullName("none.wav");
    EXPECT_EQ(s.Open(missing.c_str()), 1);
    EXPECT_NE(log.Messages().back().find("CACMStream::Open ファイル読み込みに失敗(ret="),
              std::string::npos);
}

TEST(ACMStream, DamagedCompressedFilesStayInsideTheirMemory) {
    CLaunchDir dir;
    const auto tone = WaveFile::Tone(22050, 1, 1017 * 2);
    const std::string good = AdpcmEncoder::ImaWave(tone, 22050, 1, 512);
    struct Case {
        const char* name;
        std::string file;
        int open;
    };
    std::string zeroRate = good;
    zeroRate.replace(20 + 8, 4, std::string(4, '\0')); // nAvgBytesPerSec
    std::string zeroBlock = good;
    zeroBlock.replace(20 + 12, 2, std::string(2, '\0')); // nBlockAlign
    std::string longData = good;
    const std::size_t data = longData.find("data");
    longData.replace(data + 4, 4, std::string("\xF0\xFF\xFF\x7F", 4));
    std::string cut = good.substr(0, good.size() - 300);
    std::string badPredictor = AdpcmEncoder::MsWave(tone, 22050, 1, 512);
    badPredictor[badPredictor.find("data") + 8] = char(7); // a pair past the table
    const Case cases[] = {
        {"byte rate 0 (the length comes from the blocks)", zeroRate, 0},
        {"block align 0", zeroBlock, 2},
        {"data longer than the file", longData, 0},
        {"cut in a block", cut, 0},
        {"fmt chunk of 10 bytes",
         WaveFile::Riff(WaveFile::Chunk("fmt ", std::string(10, '\x11')) +
                        WaveFile::Chunk("data", "abcd")),
         2},
        {"no data chunk", good.substr(0, good.find("fact")), 2},
        {"predictor past the table", badPredictor, 0},
        {"unknown format tag",
         [&] {
             std::string f = good;
             f[20] = char(0x99);
             return f;
         }(),
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::CLogCapture log;
        const std::string path = dir.Loose("d.wav", c.file);
        CACMStream s;
        ASSERT_EQ(s.Open(path.c_str()), c.open);
        if (c.open != 0) continue;
        const auto got = ReadAll(s, 4096);
        EXPECT_LE(got.size(), tone.size());
        EXPECT_GE(s.GetLength(), 0);
    }
}

TEST(ACMStream, SeeksLandOnTheSampleInsideABlock) {
    const std::string path = SoundTest::kFixtures + "tone_ima_mono.wav";
    int channels = 0;
    const auto expected = Reference(path, channels);
    CACMStream s;
    ASSERT_EQ(s.Open(path.c_str()), 0);
    EXPECT_EQ(s.SetCurrentPos(s.GetLength()), 2);
    EXPECT_EQ(s.SetCurrentPos(-1), 1);
    ASSERT_EQ(s.SetCurrentPos(250), 0);
    EXPECT_EQ(s.GetCurrentPos(), 250);
    const std::size_t frame = std::size_t(22050 * 250 / 1000);
    ASSERT_NE(frame % 1017, 0u) << "the position is not inside a block";
    ExpectTailFrom(s, expected, frame, 1);
    ASSERT_EQ(s.SetCurrentPos(0), 0);
    EXPECT_EQ(ReadAll(s, 100000), expected);
}

TEST(ACMStream, Mp3FrameHeaderTable) {
    struct Case {
        const char* name;
        std::string file;
        int result;
        int layer, bitrate, rate, channels, blockSize, tagSize, available;
        const char* message;
    };
    const std::uint8_t id3_256[4] = {0, 0, 2, 0};
    const std::uint8_t id3_huge[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    std::string withV1 = Mp3Bytes(0xFB, 0x90, 0x00, 1000);
    withV1.replace(1000 - 128, 3, "TAG");
    const Case cases[] = {
        {"128 kbit/s 44100 Hz stereo", Mp3Bytes(0xFB, 0x90, 0x00, 1000), 0, 3, 128, 44100, 2, 417,
         0, 1000, nullptr},
        {"single channel 32 kbit/s 32000 Hz", Mp3Bytes(0xFB, 0x18, 0xC0, 1000), 0, 3, 32, 32000, 1,
         144, 0, 1000, nullptr},
        {"layer 2 384 kbit/s 48000 Hz", Mp3Bytes(0xFD, 0xE4, 0x40, 1000), 0, 2, 384, 48000, 2, 1152,
         0, 1000, nullptr},
        {"layer 1 448 kbit/s", Mp3Bytes(0xFF, 0xE0, 0x00, 1000), 0, 1, 448, 44100, 2, 1462, 0, 1000,
         nullptr},
        {"ID3v2.3 of 256 bytes",
         Id3v2(3, 0x10, id3_256) + std::string(256, '\0') + Mp3Bytes(0xFB, 0x90, 0x00, 1000), 0, 3,
         128, 44100, 2, 417, 266, 1000, nullptr},
        {"ID3v2.4 with a footer",
         Id3v2(4, 0x10, id3_256) + std::string(266, '\0') + Mp3Bytes(0xFB, 0x90, 0x00, 1000), 0, 3,
         128, 44100, 2, 417, 276, 1000, nullptr},
        {"ID3v1 at the end", withV1, 0, 3, 128, 44100, 2, 417, 0, 872, nullptr},
        // Shorter than a header. (A file of 128 bytes or less is otherwise read: one whole frame
        // of 96 bytes is a sound.)
        {"3 bytes", Mp3Bytes(0xFB, 0x90, 0x00, 3), 1, 0, 0, 0, 0, 0, 0, 0,
         "CACMStream::InitializeMP3 ファイルサイズが異常(dwFileSize=3)"},
        {"ID3v2 and 3 bytes", Id3v2(3, 0, id3_256) + std::string(256, '\0') + "\xFF\xFB\x90", 1, 0,
         0, 0, 0, 0, 0, 0,
         "CACMStream::InitializeMP3 ID3ヘッダ長が異常(availSize=269, dwID3Size=266)"},
        {"ID3 larger than the file", Id3v2(3, 0, id3_huge) + std::string(300, '\0'), 1, 0, 0, 0, 0,
         0, 0, 0,
         "CACMStream::InitializeMP3 ID3ヘッダ長が異常(availSize=310, dwID3Size=538984585)"},
        {"no frame sync", std::string(200, 'x'), 1, 0, 0, 0, 0, 0, 0, 0,
         "CACMStream::InitializeMP3 MP3チェックphase1に失敗(src[0]=0x78)"},
        {"MPEG-2", Mp3Bytes(0xF3, 0x90, 0x00, 200), 1, 0, 0, 0, 0, 0, 0, 0,
         "CACMStream::InitializeMP3 MPEG-1でない(MPEG-2, src[1]=0xF3)"},
        {"MPEG-2.5", Mp3Bytes(0xE3, 0x90, 0x00, 200), 1, 0, 0, 0, 0, 0, 0, 0,
         "CACMStream::InitializeMP3 MPEG-1でない(MPEG-2.5, src[1]=0xE3)"},
        {"reserved version", Mp3Bytes(0xEB, 0x90, 0x00, 200), 1, 0, 0, 0, 0, 0, 0, 0,
         "CACMStream::InitializeMP3 MP3チェックphase2に失敗(src[1]=0xEB)"},
        {"no layer", Mp3Bytes(0xF9, 0x90, 0x00, 200), 1, 0, 0, 0, 0, 0, 0, 0,
         "CACMStream::InitializeMP3 MP3が無効なレイヤ"},
        {"free bitrate", Mp3Bytes(0xFB, 0x00, 0x00, 200), 1, 0, 0, 0, 0, 0, 0, 0,
         "CACMStream::InitializeMP3 MP3のビットレートかサンプリングレートが無効(src[2]=0x0)"},
        {"bad bitrate", Mp3Bytes(0xFB, 0xF0, 0x00, 200), 1, 0, 0, 0, 0, 0, 0, 0,
         "CACMStream::InitializeMP3 MP3のビットレートかサンプリングレートが無効(src[2]=0xF0)"},
        {"reserved rate", Mp3Bytes(0xFB, 0x9C, 0x00, 200), 1, 0, 0, 0, 0, 0, 0, 0,
         "CACMStream::InitializeMP3 MP3のビットレートかサンプリングレートが無効(src[2]=0x9C)"},
        {"only tags",
         [] {
             std::string f = Mp3Bytes(0xFB, 0x90, 0x00, 130);
             f.replace(2, 3, "TAG");
             f[2] = char(0x90);
             f.replace(130 - 128, 3, "TAG");
             return f;
         }(),
         1, 0, 0, 0, 0, 0, 0, 0, "CACMStream::InitializeMP3 データが無い(availSize=2)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::CLogCapture log;
        SMp3Header h;
        const int r = CACMStream::ParseMp3Header(
            reinterpret_cast<const std::uint8_t*>(c.file.data()), std::uint32_t(c.file.size()), h);
        ASSERT_EQ(r, c.result);
        if (r == 0) {
            EXPECT_EQ(h.layer, c.layer);
            EXPECT_EQ(h.bitrate, c.bitrate);
            EXPECT_EQ(h.sampleRate, c.rate);
            EXPECT_EQ(h.channels, c.channels);
            EXPECT_EQ(h.blockSize, c.blockSize);
            EXPECT_EQ(h.tagSize, c.tagSize);
            EXPECT_EQ(h.availableSize, c.available);
            EXPECT_TRUE(log.Messages().empty());
        } else {
            ASSERT_EQ(log.Messages().size(), 1u);
            EXPECT_EQ(log.Messages()[0], c.message);
        }
    }
    const int layer3[] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(CACMStream::Mp3Bitrate(3, i), layer3[i]) << i;
    EXPECT_EQ(CACMStream::Mp3SampleRate(3), 0);
}

TEST(ACMStream, Mp3FileOpensWithItsFormatRecordAndDecodesTheTone) {
    CLaunchDir dir;
    const std::string mp3 = SoundTest::Slurp(SoundTest::kFixtures + "tone.mp3");
    const std::uint8_t id3_256[4] = {0, 0, 2, 0};
    const std::string tagged = Id3v2(3, 0, id3_256) + std::string(256, '\0') + mp3;
    const std::string expected = SoundTest::Mpg123Decode(dir.Loose("plain.mp3", mp3), 32000, 1);
    ASSERT_FALSE(expected.empty());
    for (const std::string& file : {mp3, tagged}) {
        const std::string path = dir.Loose("m.mp3", file);
        CACMStream s;
        ASSERT_EQ(s.Open(path.c_str()), 0);
        const Platform::SCodecFormat& f = s.GetSourceFormat();
        EXPECT_EQ(f.tag, 0x55);
        EXPECT_EQ(f.avgBytes, 4000u);
        EXPECT_EQ(f.blockAlign, 1);
        ASSERT_EQ(f.extra.size(), 12u);
        EXPECT_EQ(f.extra[6] | f.extra[7] << 8, 144); // nBlockSize
        EXPECT_EQ(f.extra[10] | f.extra[11] << 8, 1393);
        // The data starts with the first frame, not inside it.
        EXPECT_EQ(s.GetSourceOffset(), int(file.size() - mp3.size()));
        EXPECT_EQ(s.GetSourceSize(), int(mp3.size()));
        EXPECT_EQ(s.GetLength(), int(mp3.size() / 144 * 1152 * 1000 / 32000));
        EXPECT_EQ(s.GetFormat()->nSamplesPerSec, 32000u);
        EXPECT_EQ(s.GetFormat()->nChannels, 1);
        const auto got = ReadAll(s, 3000);
        EXPECT_TRUE(got == Samples(expected)) << got.size() << " samples";
        EXPECT_GT(Rms(got), 4000.0);
        ASSERT_EQ(s.SetCurrentPos(500), 0);
        const auto rest = ReadAll(s, 65536);
        EXPECT_GE(rest.size(), 16000u - 3 * 1152u);
        EXPECT_LE(rest.size(), 16000u + 3 * 1152u);
    }
}

// MPEG files as an encoder writes them, with and without its information frame, at a constant
// and a variable bitrate: every sample mpg123 decodes from the file comes out, from the start
// again after a rewind, and the length is that of those samples (3 s of sound).
TEST(ACMStream, Mp3FilesGiveEverySampleAndTheirLength) {
    const auto mono = SoundTest::Sweep(32000, 1, 96000);
    const auto stereo = SoundTest::Sweep(44100, 2, 132300);
    Mp3File::SOptions vbr;
    vbr.vbrQuality = 9;
    Mp3File::SOptions vbrInfo = vbr;
    vbrInfo.infoFrame = true;
    Mp3File::SOptions cbrInfo;
    cbrInfo.kbps = 64;
    cbrInfo.infoFrame = true;
    const std::string vbrPlain = Mp3File::Encode(stereo, 44100, 2, vbr);
    // A VBRI frame (as other encoders write) before the frames: the decoder plays it as a
    // silent frame, and every frame, however many its count (which leaves it out) gives: the
    // length is that of what plays; `less` frames fewer make a count the frames do not bear out.
    auto withVbri = [](const std::string& frames, std::uint32_t less) {
        std::string v(417, '\0');
        v[0] = char(0xFF), v[1] = char(0xFB), v[2] = char(0x90);
        v.replace(36, 4, "VBRI");
        std::uint32_t count = 0;
        for (std::size_t at = 0; at + 4 <= frames.size(); ++count) {
            const auto* h = reinterpret_cast<const std::uint8_t*>(frames.data()) + at;
            at += std::size_t(144000 * CACMStream::Mp3Bitrate(3, h[2] >> 4) / 44100 +
                              ((h[2] >> 1) & 1));
        }
        count -= less;
        for (int i = 0; i < 4; ++i) v[std::size_t(36 + 14 + i)] = char(count >> (24 - 8 * i));
        return v + frames;
    };
    struct Case {
        const char* name;
        std::string file;
        long rate;
        int channels;
        bool exactLength; // the information frame gives the length without the encoder's delay
    } cases[] = {
        {"constant bitrate without an information frame", Mp3File::EncodeCbr(mono, 32000, 1, 32),
         32000, 1, false},
        {"constant bitrate with an Info frame", Mp3File::Encode(mono, 32000, 1, cbrInfo), 32000, 1,
         true},
        {"variable bitrate with a Xing frame", Mp3File::Encode(stereo, 44100, 2, vbrInfo), 44100, 2,
         true},
        {"variable bitrate without an information frame", vbrPlain, 44100, 2, false},
        {"variable bitrate after a VBRI frame", withVbri(vbrPlain, 0), 44100, 2, false},
        {"variable bitrate after a VBRI frame that counts 5 frames fewer", withVbri(vbrPlain, 5),
         44100, 2, false},
        {"variable bitrate with tags",
         [&] {
             const std::uint8_t id3[4] = {0, 0, 1, 0};
             std::string v1 = "TAG";
             v1.resize(128, ' ');
             return Id3v2(3, 0, id3) + std::string(128, '\0') +
                    Mp3File::Encode(stereo, 44100, 2, vbrInfo) + v1;
         }(),
         44100, 2, true},
    };
    CLaunchDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_GT(c.file.size(), 1000u);
        const std::string path = dir.Loose("v.mp3", c.file);
        const auto expected = Samples(SoundTest::Mpg123Decode(path, c.rate, c.channels));
        ASSERT_GT(expected.size(), std::size_t(c.rate * c.channels * 29 / 10));
        const int lengthOfSamples =
            int(expected.size() / std::size_t(c.channels) * 1000 / std::size_t(c.rate));
        CACMStream s;
        ASSERT_EQ(s.Open(path.c_str()), 0);
        EXPECT_EQ(s.GetLength(), lengthOfSamples);
        if (c.exactLength) {
            EXPECT_EQ(s.GetLength(), 3000);
        }
        for (int lap = 0; lap < 2; ++lap) {
            const auto got = ReadAll(s, 4096);
            EXPECT_EQ(got.size(), expected.size()) << "lap " << lap;
            EXPECT_TRUE(got == expected) << "lap " << lap;
            std::uint8_t more[64];
            EXPECT_EQ(s.Read(more, sizeof more), 0u);
            ASSERT_EQ(s.SetCurrentPos(0), 0); // as a looping sound rewinds
        }
        EXPECT_EQ(s.SetCurrentPos(s.GetLength()), 2);
        // A seek lands on the sample of the position, whatever the frames' bitrates.
        const int to = s.GetLength() - 100;
        ASSERT_EQ(s.SetCurrentPos(to), 0);
        ExpectTailFrom(s, expected, std::size_t(std::int64_t(c.rate) * to / 1000), c.channels);
    }
}

// Compressed WAVE files as ffmpeg and sox write them (ffmpeg's header byte rate is 16000 at
// every rate): the length follows from the blocks and the fact chunk, reads smaller than one
// block's output still give every frame sox decodes, and a static sound keeps them all.
TEST(ACMStream, ToolWrittenAdpcmGivesEveryFrameAndItsLength) {
    if (!TestSupport::HasProgram("ffmpeg") || !TestSupport::HasProgram("sox"))
        GTEST_SKIP() << "ffmpeg or sox is not installed";
    CLaunchDir dir;
    const std::string root = CFile::GetLaunchDir();
    struct Case {
        const char* name;
        int rate, channels;
        const char* encode; // %s in, %s out
    } cases[] = {
        {"ffmpeg IMA 22050 Hz mono", 22050, 1, "ffmpeg -y -i %s -c:a adpcm_ima_wav %s"},
        {"ffmpeg Microsoft 8000 Hz mono", 8000, 1, "ffmpeg -y -i %s -c:a adpcm_ms %s"},
        {"ffmpeg IMA 44100 Hz stereo", 44100, 2, "ffmpeg -y -i %s -c:a adpcm_ima_wav %s"},
        {"ffmpeg IMA 44100 Hz stereo, 8192-byte blocks", 44100, 2,
         "ffmpeg -y -i %s -c:a adpcm_ima_wav -block_size 8192 %s"},
        {"sox -R Microsoft 44100 Hz stereo", 44100, 2, "sox -R %s -e ms-adpcm %s"},
        {"sox -R IMA 22050 Hz mono", 22050, 1, "sox -R %s -e ima-adpcm %s"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string tag = std::to_string(n++);
        const std::string src = root + "src" + tag + ".wav";
        const std::string out = root + "adpcm" + tag + ".wav";
        const std::string raw = root + "ref" + tag + ".raw";
        ASSERT_TRUE(SoxSweep(src, c.rate, c.channels, "2.31", "300-2000"));
        char command[512];
        std::snprintf(command, sizeof command, c.encode, src.c_str(), out.c_str());
        ASSERT_TRUE(SoundTest::Run(command));
        auto expected =
            Samples(SoundTest::RawDecode("sox -R " + out + " -t raw -e signed -b 16 " + raw, raw));
        const std::size_t frames = expected.size() / std::size_t(c.channels);
        ASSERT_GT(frames, std::size_t(c.rate) * 2);
        // The sound is as long as the fact chunk says where it says less than the blocks hold
        // (sox counts the frames it was given, ffmpeg the whole blocks), and plays that long:
        // the rest of the last block (which sox decodes) is its filling.
        const std::string bytes = SoundTest::Slurp(out);
        const std::size_t fact = bytes.find("fact");
        ASSERT_NE(fact, std::string::npos);
        const auto* f = reinterpret_cast<const std::uint8_t*>(bytes.data()) + fact + 8;
        const std::size_t factFrames = std::size_t(f[0] | f[1] << 8 | f[2] << 16 | f[3] << 24);
        const int length = int(std::min(frames, factFrames) * 1000 / std::size_t(c.rate));
        expected.resize(std::min(frames, factFrames) * std::size_t(c.channels));
        EXPECT_GE(length, 2309); // 2.31 s given to the encoder
        CACMStream s;
        ASSERT_EQ(s.Open(out.c_str()), 0);
        EXPECT_GT(s.GetDestinationBlockSize(), 1000);
        // Reads smaller than a block; seeks land on the sample, inside a block as at its start.
        ExpectPlays(s, expected, c.rate, c.channels, length, {length / 3 + 7, length - 200, 1},
                    ETail::Exact, 1000);
        ExpectStaticSoundAsLong(out, length);
    }
}

// lame's files with bytes the tags do not count before the first frame (zero padding after an
// ID3v2 tag, junk, two tags in a row), junk and a tag inside the stream, and an Info frame
// without its frame count: each gives every sample mpg123 decodes from it, its length, and a
// seek past the junk lands on the sample. The decoder is fed the frames only, so the frames
// after junk or a tag inside the stream keep their bit reservoir: they play as mpg123 decodes
// the file without what was put between them (mpg123 fed it loses that reservoir).
TEST(ACMStream, ToolWrittenMp3WithBytesAroundTheFrames) {
    if (!TestSupport::HasProgram("lame") || !TestSupport::HasProgram("sox"))
        GTEST_SKIP() << "lame or sox is not installed";
    CLaunchDir dir;
    const std::string root = CFile::GetLaunchDir();
    ASSERT_TRUE(SoxSweep(root + "src.wav", 44100, 2, "3"));
    ASSERT_TRUE(SoundTest::Run("lame --quiet -V 4 " + root + "src.wav " + root + "lame.mp3"));
    const std::string mp3 = SoundTest::Slurp(root + "lame.mp3");
    ASSERT_GT(mp3.size(), 10000u);
    ASSERT_EQ(std::uint8_t(mp3[0]), 0xFF) << "lame wrote no tag before the frames";
    const std::uint8_t id3_64[4] = {0, 0, 0, 64};
    const std::string tag = Id3v2(3, 0, id3_64) + std::string(64, 'T');
    // Cut between whole frames somewhere in the middle.
    const auto offsets = CACMStream::Mp3FrameOffsets(
        reinterpret_cast<const std::uint8_t*>(mp3.data()), std::uint32_t(mp3.size()));
    ASSERT_GT(offsets.size(), 40u);
    const std::size_t middle = offsets[offsets.size() / 2];
    std::string noCount = mp3;
    const std::size_t xing = std::min(noCount.find("Xing"), noCount.find("Info"));
    ASSERT_LT(xing, 200u);
    noCount[xing + 7] = char(noCount[xing + 7] & ~1); // the frame-count flag
    // Seeks whose decoding starts on the frame right before the junk (the first audio frame
    // after lame's Info frame is 1, and lame's delay with the decoder's is about 1105 samples):
    // every 5 ms from two frames before that window to two after it.
    std::vector<int> nearJunk;
    const std::uint64_t window =
        (offsets.size() / 2 - 2 + CACMStream::kMp3Preroll) * std::uint64_t(1152);
    for (std::uint64_t ms = (window - 2 * 1152 - 1105) * 1000 / 44100;
         ms < (window + 2 * 1152 - 1105) * 1000 / 44100; ms += 5)
        nearJunk.push_back(int(ms));
    struct Case {
        const char* name;
        std::string file;
        std::vector<int> seeks; // besides one 300 ms before the end
        bool inside = false;    // plays as lame's file
    } cases[] = {
        {"zero padding after the tag", tag + std::string(700, '\0') + mp3, {}},
        {"junk before the first frame", SoundTest::Noise(500, 7) + mp3, {}},
        {"two tags in a row", tag + tag + mp3, {}},
        {"junk and a tag inside the stream",
         mp3.substr(0, middle) + SoundTest::Noise(300, 9) + tag + mp3.substr(middle), nearJunk,
         true},
        {"a tag inside the stream", mp3.substr(0, middle) + tag + mp3.substr(middle), nearJunk,
         true},
        {"an Info frame without its frame count", noCount, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.Loose("c.mp3", c.file);
        const auto expected =
            Samples(SoundTest::Mpg123Decode(c.inside ? root + "lame.mp3" : path, 44100, 2));
        ASSERT_GT(expected.size(), 44100u * 2 * 29 / 10);
        const int length = int(expected.size() / 2 * 1000 / 44100);
        CACMStream s;
        ASSERT_EQ(s.Open(path.c_str()), 0);
        std::vector<int> seeks = c.seeks;
        seeks.push_back(length - 300);
        ExpectPlays(s, expected, 44100, 2, length, seeks, ETail::Exact);
    }
}

namespace {

// The MPEG version of a frame header: 1, 2 or 25 (2.5).
int VersionOf(const std::string& frames) {
    const int bits = (std::uint8_t(frames[1]) >> 3) & 3;
    return bits == 3 ? 1 : bits == 2 ? 2 : 25;
}

// The bytes of the chunk with the id in a RIFF file (the first one), empty without one.
std::string ChunkOf(const std::string& riff, const char* id) {
    for (std::size_t at = 12; at + 8 <= riff.size();) {
        const auto* p = reinterpret_cast<const std::uint8_t*>(riff.data()) + at + 4;
        const std::size_t size =
            std::size_t(p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24);
        if (riff.compare(at, 4, id) == 0) return riff.substr(at + 8, size);
        at += 8 + size + (size & 1);
    }
    return {};
}

} // namespace

// lame writes MPEG-2 and 2.5 frames at low bitrates and rates; the audio data of these holds
// two MPEG-1 layer-1 headers a frame apart by chance. lame's free-format files (frames of bitrate
// index 0, their size told only by the distance to the next header) are not played either. Each
// file is refused as what its first frame is, also after an ID3v2 tag or junk, and the failure
// log names it so (the version, or free format).
TEST(ACMStream, ToolWrittenMpeg2AndFreeFormatAreRefusedAsWhatTheyAre) {
    if (!TestSupport::HasProgram("lame") || !TestSupport::HasProgram("sox"))
        GTEST_SKIP() << "lame or sox is not installed";
    CLaunchDir dir;
    const std::string root = CFile::GetLaunchDir();
    const std::string mpeg2 = "MPEG-2オーディオは鳴らせない(鳴らせるのはMPEG-1だけ)";
    const std::string mpeg25 = "MPEG-2.5オーディオは鳴らせない(鳴らせるのはMPEG-1だけ)";
    const std::string free =
        "フリーフォーマット(ビットレートをヘッダに書かない)のMPEGオーディオは鳴らせない";
    struct Case {
        const char* name;
        const char* source; // sox's format and effect
        const char* lame;
        int version;
        const std::string& why;
    } cases[] = {
        {"44100 Hz mono at 32 kbit/s resampled to 24000 Hz",
         "-r 44100 -c 1 -b 16 %s synth 3 sine 200-5000", "-b 32 --resample 24", 2, mpeg2},
        {"44100 Hz mono at 32 kbit/s", "-r 44100 -c 1 -b 16 %s synth 3 sine 200-5000", "-b 32", 2,
         mpeg2},
        {"44100 Hz mono at the lowest VBR quality", "-r 44100 -c 1 -b 16 %s synth 3 sine 200-5000",
         "-V 9", 2, mpeg2},
        {"32000 Hz stereo at 48 kbit/s resampled to 12000 Hz",
         "-r 32000 -c 2 -b 16 %s synth 3 sine 300-3000 vol 0.5", "-b 48 --resample 12", 25, mpeg25},
        {"32000 Hz stereo at 32 kbit/s resampled to 24000 Hz",
         "-r 32000 -c 2 -b 16 %s synth 3 sine 300-3000 vol 0.5", "-b 32 --resample 24", 2, mpeg2},
        {"free format, 44100 Hz stereo at 320 kbit/s",
         "-r 44100 -c 2 -b 16 %s synth 2 sine 300-3000 vol 0.5", "--freeformat -b 320", 1, free},
        {"free format, 32000 Hz mono at 96 kbit/s with an ID3v2 tag",
         "-r 32000 -c 1 -b 16 %s synth 2 pinknoise vol 0.5",
         "--freeformat -b 96 --add-id3v2 --tt Title", 1, free},
        {"free format, 48000 Hz stereo at 640 kbit/s",
         "-r 48000 -c 2 -b 16 %s synth 2 square 440 vol 0.5", "--freeformat -b 640", 1, free},
        {"free format, 22050 Hz stereo at 160 kbit/s (MPEG-2)",
         "-r 22050 -c 2 -b 16 %s synth 2 sine 300-3000 vol 0.5", "--freeformat -b 160", 2, free},
    };
    CWaveStreamFactory factory;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string tag = std::to_string(n++);
        const std::string src = root + "src" + tag + ".wav";
        char command[512];
        std::snprintf(command, sizeof command, c.source, src.c_str());
        ASSERT_TRUE(SoundTest::Run(std::string("sox -R -n ") + command));
        ASSERT_TRUE(SoundTest::Run(std::string("lame --quiet ") + c.lame + " " + src + " " + root +
                                   "low" + tag + ".mp3"));
        const std::string mp3 = SoundTest::Slurp(root + "low" + tag + ".mp3");
        ASSERT_GT(mp3.size(), 3000u);
        const auto* b = reinterpret_cast<const std::uint8_t*>(mp3.data());
        const std::size_t first = mp3.compare(0, 3, "ID3") == 0
                                      ? 10 + (((b[6] * 128u + b[7]) * 128u + b[8]) * 128u + b[9])
                                      : 0;
        ASSERT_LT(first + 4, mp3.size());
        ASSERT_EQ(VersionOf(mp3.substr(first)), c.version);
        ASSERT_EQ(b[first + 2] >> 4 == 0, &c.why == &free) << "free format or not";
        for (const std::string& file : {mp3, SoundTest::Noise(700, 5) + mp3}) {
            const std::string path =
                dir.Loose("low" + tag + (file.size() == mp3.size() ? "" : "j") + ".mp3", file);
            CACMStream s;
            EXPECT_EQ(s.Open(path.c_str()), 2);
            EXPECT_EQ(s.GetFormat(), nullptr);
            EXPECT_EQ(std::string(s.GetFailure()), c.why);
            TestSupport::CLogCapture log;
            auto stream = factory.Create(path);
            EXPECT_EQ(stream->GetFormat(), nullptr);
            ASSERT_EQ(log.Failures().size(), 1u);
            EXPECT_NE(ConvertCp932ToUtf8(log.Failures()[0])
                          .find(ConvertCp932ToUtf8(path + "\": " + c.why)),
                      std::string::npos)
                << log.Failures()[0];
        }
    }
}

// A position set in milliseconds reads back as set: MP3 of lame at the MPEG-1 rates, IMA and
// Microsoft ADPCM of sox at the usual rates.
TEST(ACMStream, APositionSetInMillisecondsReadsBackAsSet) {
    if (!TestSupport::HasProgram("lame") || !TestSupport::HasProgram("sox"))
        GTEST_SKIP() << "lame or sox is not installed";
    CLaunchDir dir;
    const std::string root = CFile::GetLaunchDir();
    struct Case {
        int rate;
        const char* encode; // %s in, %s out
    } cases[] = {
        {44100, "lame --quiet -b 128 %s %s.mp3"}, {48000, "lame --quiet -V 4 %s %s.mp3"},
        {32000, "lame --quiet -b 128 %s %s.mp3"}, {11025, "sox -R %s -e ima-adpcm %s.wav"},
        {22050, "sox -R %s -e ms-adpcm %s.wav"},  {44100, "sox -R %s -e ima-adpcm %s.wav"},
        {48000, "sox -R %s -e ms-adpcm %s.wav"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rate) + " Hz: " + c.encode);
        const std::string src = root + "p" + std::to_string(n) + "-src.wav";
        const std::string out = root + "p" + std::to_string(n++);
        ASSERT_TRUE(SoundTest::Run("sox -R -n -r " + std::to_string(c.rate) + " -c 2 -b 16 " + src +
                                   " synth 1.3 sine 300-3000 vol 0.4"));
        char command[512];
        std::snprintf(command, sizeof command, c.encode, src.c_str(), out.c_str());
        ASSERT_TRUE(SoundTest::Run(command));
        const std::string path = out + (std::strstr(c.encode, "lame") ? ".mp3" : ".wav");
        CACMStream s;
        ASSERT_EQ(s.Open(path.c_str()), 0);
        EXPECT_EQ(SoundTest::PositionsNotReadBack(s), "");
    }
}

// MPEG audio in WAVE as ffmpeg writes it (its fmt record's block size and the fact chunk do
// not give the length): every sample mpg123 decodes from the data chunk, its length, seeks on
// the sample, and a static sound as long as the stream.
TEST(ACMStream, ToolWrittenMp3InWaveGivesEverySampleAndItsLength) {
    if (!TestSupport::HasProgram("ffmpeg") || !TestSupport::HasProgram("sox"))
        GTEST_SKIP() << "ffmpeg or sox is not installed";
    CLaunchDir dir;
    const std::string root = CFile::GetLaunchDir();
    struct Case {
        const char* name;
        int rate, channels;
        const char* bitrate;
    } cases[] = {
        {"44100 Hz stereo", 44100, 2, "128k"},
        {"32000 Hz mono", 32000, 1, "48k"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string tag = std::to_string(n++);
        const std::string src = root + "src" + tag + ".wav";
        const std::string out = root + "mp3in" + tag + ".wav";
        ASSERT_TRUE(SoxSweep(src, c.rate, c.channels, "1.749"));
        ASSERT_TRUE(SoundTest::Run("ffmpeg -y -i " + src + " -f wav -c:a libmp3lame -b:a " +
                                   c.bitrate + " " + out));
        const std::string wave = SoundTest::Slurp(out);
        const std::string fmt = ChunkOf(wave, "fmt ");
        ASSERT_GE(fmt.size(), 2u);
        ASSERT_EQ(std::uint8_t(fmt[0]), 0x55);
        const std::string data = ChunkOf(wave, "data");
        ASSERT_GT(data.size(), 10000u);
        ASSERT_EQ(VersionOf(data), 1);
        const auto expected =
            Samples(SoundTest::Mpg123Decode(dir.Loose("frames" + tag + ".mp3", data), c.rate,
                                            c.channels));
        const std::size_t frames = expected.size() / std::size_t(c.channels);
        ASSERT_GT(frames, std::size_t(c.rate) * 17 / 10);
        const int length = int(frames * 1000 / std::size_t(c.rate));

        CACMStream s;
        ASSERT_EQ(s.Open(out.c_str()), 0);
        EXPECT_STREQ(s.GetFailure(), "");
        ExpectPlays(s, expected, c.rate, c.channels, length, {length / 2 + 3}, ETail::Mp3);
        ExpectStaticSoundAsLong(out, length);
    }
}

// lame's files with a CRC in every frame (-p): the information frame is found where lame puts
// it, so the length is that of mpg123's samples and seeks land on the sample.
TEST(ACMStream, ToolWrittenMp3WithCrcGivesItsLengthAndExactSeeks) {
    if (!TestSupport::HasProgram("lame") || !TestSupport::HasProgram("sox"))
        GTEST_SKIP() << "lame or sox is not installed";
    CLaunchDir dir;
    const std::string root = CFile::GetLaunchDir();
    struct Case {
        const char* name;
        int rate, channels;
        const char* lame;
        int length; // 0: lame writes no Info frame, all the frames' samples play
    } cases[] = {
        {"44100 Hz stereo at 128 kbit/s", 44100, 2, "-p -b 128", 1700},
        {"32000 Hz mono at 48 kbit/s", 32000, 1, "-p -b 48", 1700},
        {"48000 Hz stereo, variable bitrate", 48000, 2, "-p -V 4", 1700},
        // The smallest frames, whose bit reservoir spans the most frames.
        {"32000 Hz mono at 32 kbit/s", 32000, 1, "-p -b 32 -m m --resample 32", 0},
        {"44100 Hz mono at 32 kbit/s", 44100, 1, "-p -b 32 -m m --resample 44.1", 0},
        {"48000 Hz mono at 32 kbit/s", 48000, 1, "-p -b 32 -m m --resample 48", 0},
        {"48000 Hz stereo at 32 kbit/s", 48000, 2, "-p -b 32 --resample 48", 0},
        {"44100 Hz mono, variable bitrate", 44100, 1, "-p -V 6 -m m --resample 44.1", 1700},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string tag = std::to_string(n++);
        const std::string src = root + "src" + tag + ".wav";
        const std::string out = root + "crc" + tag + ".mp3";
        ASSERT_TRUE(SoxSweep(src, c.rate, c.channels, "1.7"));
        ASSERT_TRUE(SoundTest::Run(std::string("lame --quiet ") + c.lame + " " + src + " " + out));
        const std::string mp3 = SoundTest::Slurp(out);
        ASSERT_GT(mp3.size(), 4u);
        ASSERT_EQ(std::uint8_t(mp3[1]) & 1, 0) << "the frames carry no CRC";
        const auto expected = Samples(SoundTest::Mpg123Decode(out, c.rate, c.channels));
        const int length =
            c.length > 0
                ? c.length
                : int(expected.size() / std::size_t(c.channels) * 1000 / std::size_t(c.rate));
        if (c.length > 0) {
            ASSERT_EQ(expected.size(),
                      std::size_t(c.rate) * std::size_t(c.length) / 1000 * std::size_t(c.channels));
        }
        CACMStream s;
        ASSERT_EQ(s.Open(out.c_str()), 0);
        // Seeks all over: each cut leaves the reservoir of different frames behind.
        std::vector<int> seeks;
        for (int ms = 37; ms < length; ms += 73) seeks.push_back(ms);
        ExpectPlays(s, expected, c.rate, c.channels, length, seeks, ETail::Mp3);
    }
}

// Tags after the frames are no damage: an APEv2 tag (as ffmpeg writes one into a TTA file, and
// mp3gain onto MP3 files), an ID3v1 tag (ffmpeg), both, a Lyrics3 v2 block before an ID3v1
// tag, and an appended ID3v2.4 tag with its footer. Each file plays every sample mpg123 decodes
// from the frames alone, with their length, and the stream reports nothing.
TEST(ACMStream, ToolWrittenMp3WithTagsAtTheEndPlaysWhole) {
    if (!TestSupport::HasProgram("lame") || !TestSupport::HasProgram("sox") ||
        !TestSupport::HasProgram("ffmpeg"))
        GTEST_SKIP() << "lame, sox or ffmpeg is not installed";
    CLaunchDir dir;
    const std::string root = CFile::GetLaunchDir();
    ASSERT_TRUE(SoxSweep(root + "src.wav", 44100, 2, "2"));
    ASSERT_TRUE(SoundTest::Run("lame --quiet -V 4 " + root + "src.wav " + root + "plain.mp3"));
    ASSERT_TRUE(SoundTest::Run("ffmpeg -y -i " + root +
                               "src.wav -metadata REPLAYGAIN_TRACK_GAIN=-6.5 -f tta " + root +
                               "tagged.tta"));
    ASSERT_TRUE(SoundTest::Run("ffmpeg -y -i " + root + "src.wav -metadata title=Tone -c:a " +
                               "libmp3lame -write_id3v1 1 " + root + "v1.mp3"));
    const std::string mp3 = SoundTest::Slurp(root + "plain.mp3");
    const std::string tta = SoundTest::Slurp(root + "tagged.tta");
    const std::string v1File = SoundTest::Slurp(root + "v1.mp3");
    ASSERT_GT(v1File.size(), 128u);
    const std::string v1 = v1File.substr(v1File.size() - 128);
    ASSERT_EQ(v1.compare(0, 3, "TAG"), 0);
    ASSERT_NE(tta.find("APETAGEX"), std::string::npos);
    const std::string ape = tta.substr(tta.find("APETAGEX"));
    ASSERT_GE(ape.size(), 64u);
    const std::string lyrics = "LYRICSBEGININD0000210LYR00005hello";
    char size[8];
    std::snprintf(size, sizeof size, "%06zu", lyrics.size());
    const std::string lyrics3 = lyrics + size + "LYRICS200";
    // ffmpeg's ID3v2.4 tag (before its frames), appended with its footer as the tag's format
    // allows.
    ASSERT_EQ(v1File.compare(0, 4, "ID3\x04"), 0);
    const std::uint8_t* size4 = reinterpret_cast<const std::uint8_t*>(v1File.data()) + 6;
    std::string v24 = v1File.substr(
        0, 10 + std::size_t(((size4[0] * 128 + size4[1]) * 128 + size4[2]) * 128 + size4[3]));
    v24[5] = char(v24[5] | 0x10);
    v24 += "3DI" + v24.substr(3, 7);
    const auto expected = Samples(SoundTest::Mpg123Decode(root + "plain.mp3", 44100, 2));
    ASSERT_GT(expected.size(), 44100u * 2 * 19 / 10);
    struct Case {
        const char* name;
        std::string file;
    } cases[] = {
        {"an APEv2 tag", mp3 + ape},
        {"an ID3v1 tag", mp3 + v1},
        {"an APEv2 tag before an ID3v1 tag", mp3 + ape + v1},
        {"a Lyrics3 v2 block before an ID3v1 tag", mp3 + lyrics3 + v1},
        {"an ID3v2.4 tag with its footer", mp3 + v24},
        {"an ID3v2.4 tag with its footer before an ID3v1 tag", mp3 + v24 + v1},
    };
    CWaveStreamFactory factory;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.Loose("t" + std::to_string(n++) + ".mp3", c.file);
        CACMStream s;
        ASSERT_EQ(s.Open(path.c_str()), 0);
        EXPECT_STREQ(s.GetFailure(), "");
        EXPECT_EQ(s.GetSourceSize(), int(mp3.size()));
        ExpectPlays(s, expected, 44100, 2, int(expected.size() / 2 * 1000 / 44100), {},
                    ETail::Exact);
        TestSupport::CLogCapture log;
        factory.Create(path);
        EXPECT_TRUE(log.Failures().empty()) << log.Failures()[0];
    }
}

// Two MPEG-1 headers a frame apart inside junk are not taken for the first frame: the frames
// of lame's file after the junk are.
TEST(ACMStream, TwoAgreeingHeadersInJunkAreNoSync) {
    if (!TestSupport::HasProgram("lame") || !TestSupport::HasProgram("sox"))
        GTEST_SKIP() << "lame or sox is not installed";
    CLaunchDir dir;
    const std::string root = CFile::GetLaunchDir();
    ASSERT_TRUE(SoxSweep(root + "src.wav", 44100, 2, "1"));
    ASSERT_TRUE(SoundTest::Run("lame --quiet -b 128 " + root + "src.wav " + root + "lame.mp3"));
    const std::string mp3 = SoundTest::Slurp(root + "lame.mp3");
    std::string junk = SoundTest::Noise(1200, 11);
    for (std::size_t at : {std::size_t(100), std::size_t(100 + 417)}) // 128 kbit/s, 44100 Hz
        junk.replace(at, 4, std::string("\xFF\xFB\x90\x00", 4));
    const std::string file = junk + mp3;
    SMp3Header h;
    ASSERT_EQ(CACMStream::ParseMp3Header(reinterpret_cast<const std::uint8_t*>(file.data()),
                                         std::uint32_t(file.size()), h),
              0);
    EXPECT_EQ(h.tagSize, int(junk.size()));
}

// A file of a single frame of 128 bytes or less (ffmpeg's encoders on 10 ms of sound: 96 bytes
// at 32 kbit/s and 48000 Hz), alone or after an ID3v2 tag, plays every sample mpg123 decodes
// from it and is named nowhere.
TEST(ACMStream, ToolWrittenSingleShortFramePlays) {
    if (!TestSupport::HasProgram("ffmpeg") || !TestSupport::HasProgram("sox"))
        GTEST_SKIP() << "ffmpeg or sox is not installed";
    CLaunchDir dir;
    const std::string root = CFile::GetLaunchDir();
    ASSERT_TRUE(SoxSweep(root + "src.wav", 48000, 1, "0.01"));
    struct Case {
        const char* name;
        const char* ffmpeg; // the output options
        std::size_t tag;    // bytes before the frame
    } cases[] = {
        {"layer 3 alone", "-c:a libshine -b:a 32k -f mp3 -write_xing 0 -id3v2_version 0", 0},
        {"layer 3 after an ID3v2 tag",
         "-c:a libshine -b:a 32k -f mp3 -write_xing 0 -id3v2_version 4 -metadata title=Tone", 1},
        {"layer 2 alone", "-c:a mp2 -b:a 32k -f mp2", 0},
    };
    CWaveStreamFactory factory;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = root + "one" + std::to_string(n++) + ".mp3";
        if (!SoundTest::Run("ffmpeg -y -i " + root + "src.wav " + c.ffmpeg + " " + path)) {
            ADD_FAILURE() << "ffmpeg wrote no file (libshine missing?)";
            continue;
        }
        const std::string file = SoundTest::Slurp(path);
        ASSERT_LE(file.size(), c.tag ? 1000u : 128u);
        ASSERT_EQ(file.compare(0, 3, "ID3") == 0, c.tag != 0);
        ASSERT_EQ(Mp3FrameCount(file.substr(file.size() - 96)), 1u);
        // mpg123 plays a lone frame only when it does not ask a header after it to confirm it.
        const auto expected = Samples(SoundTest::Mpg123Decode(path, 48000, 1, MPG123_NO_READAHEAD));
        ASSERT_EQ(expected.size(), 1152u);
        CACMStream s;
        ASSERT_EQ(s.Open(path.c_str()), 0);
        EXPECT_STREQ(s.GetFailure(), "");
        ExpectPlays(s, expected, 48000, 1, 24, {}, ETail::Exact);
        TestSupport::CLogCapture log;
        factory.Create(path);
        EXPECT_TRUE(log.Failures().empty()) << log.Failures()[0];
    }
}

// ffmpeg's libshine writes an Info frame with an encoder delay and padding of 0: libmpg123
// drops its own delay of 529 samples at the start and has no padding to take them back from
// at the end, so the length is 529 samples short of the frames'.
TEST(ACMStream, ToolWrittenMp3WithoutPaddingHasTheLengthThatPlays) {
    if (!TestSupport::HasProgram("ffmpeg") || !TestSupport::HasProgram("sox"))
        GTEST_SKIP() << "ffmpeg or sox is not installed";
    CLaunchDir dir;
    const std::string root = CFile::GetLaunchDir();
    ASSERT_TRUE(SoxSweep(root + "src.wav", 44100, 2, "2"));
    const std::string path = root + "shine.mp3";
    ASSERT_TRUE(SoundTest::Run("ffmpeg -y -i " + root + "src.wav -c:a libshine -b:a 128k " + path))
        << "libshine missing?";
    const std::string mp3 = SoundTest::Slurp(path);
    const std::size_t info = mp3.find("Info");
    ASSERT_LT(info, 400u);
    ASSERT_NE(mp3.find("Lavc", info), std::string::npos) << "no encoder extension";
    const auto expected = Samples(SoundTest::Mpg123Decode(path, 44100, 2));
    ASSERT_GT(expected.size(), 44100u * 2 * 19 / 10);
    CACMStream s;
    ASSERT_EQ(s.Open(path.c_str()), 0);
    const int length = int(expected.size() / 2 * 1000 / 44100);
    ExpectPlays(s, expected, 44100, 2, length, {length / 2, length - 50}, ETail::Mp3);
    ExpectStaticSoundAsLong(path, length);
}

namespace {

// Junk without a sync byte, so that it holds no frame header.
std::string JunkWithoutSync(std::size_t bytes, std::uint32_t seed) {
    std::string j = SoundTest::Noise(bytes, seed);
    std::replace(j.begin(), j.end(), '\xFF', '\x7F');
    return j;
}

// How a file is changed after its encoder wrote it.
enum class ECraft {
    kAsWritten,
    kChanceHeader, // audio that holds a header where a copy in junk ends its frame
    kStereoSwitch, // frames that switch between stereo and joint stereo
};

// An encoder's command line (%s in, %s out) and the rate and channels of what it writes.
struct SEncoder {
    const char* name;
    const char* command;
    int rate, channels;
    ECraft craft = ECraft::kAsWritten;
};

bool Encode(const SEncoder& e, const std::string& in, const std::string& out) {
    char command[512];
    std::snprintf(command, sizeof command, e.command, in.c_str(), out.c_str());
    return SoundTest::Run(command);
}

// Seeks every `step` ms from 3 frames before frame `first` to well after frame `first + gap`
// (decoding starts kMp3Preroll frames before the position), and one 100 ms before the end.
std::vector<int> SeeksAroundJunk(std::size_t first, std::size_t gap, int rate, int length,
                                 int step) {
    std::vector<int> seeks;
    const int from = int((first - 3) * 1152 * 1000 / std::size_t(rate));
    const int to =
        int((first + gap + CACMStream::kMp3Preroll + 6) * 1152 * 1000 / std::size_t(rate));
    for (int ms = from; ms < to && ms < length; ms += step) seeks.push_back(ms);
    seeks.push_back(length - 100);
    return seeks;
}

} // namespace

// Two runs of junk a few frames apart inside the files of several encoders: the frames between
// them play, with their bit reservoir, as mpg123 decodes the file without the junk (the decoder
// is fed the frames only); the length is theirs, and seeks before, between and after the runs
// land on the sample.
TEST(ACMStream, ToolWrittenMp3WithTwoJunkRunsFramesApartSeeksOnTheSample) {
    if (!TestSupport::HasProgram("lame") || !TestSupport::HasProgram("sox") ||
        !TestSupport::HasProgram("ffmpeg"))
        GTEST_SKIP() << "lame, sox or ffmpeg is not installed";
    CLaunchDir dir;
    const std::string root = CFile::GetLaunchDir();
    ASSERT_TRUE(SoxSweep(root + "src.wav", 44100, 2, "2"));
    const SEncoder encoders[] = {
        {"lame, constant bitrate", "lame --quiet -b 128 %s %s", 44100, 2},
        {"lame, variable bitrate", "lame --quiet -V 4 %s %s", 44100, 2},
        {"ffmpeg's libmp3lame", "ffmpeg -y -i %s -c:a libmp3lame -b:a 96k %s", 44100, 2},
        {"ffmpeg's libshine", "ffmpeg -y -i %s -c:a libshine -b:a 128k %s", 44100, 2},
        {"ffmpeg's libshine, 32000 Hz mono",
         "ffmpeg -y -i %s -ar 32000 -ac 1 -c:a libshine -b:a 64k %s", 32000, 1},
    };
    int n = 0;
    for (const SEncoder& e : encoders) {
        SCOPED_TRACE(e.name);
        const std::string out = root + "enc" + std::to_string(n++) + ".mp3";
        ASSERT_TRUE(Encode(e, root + "src.wav", out)) << "libshine missing?";
        const std::string mp3 = SoundTest::Slurp(out);
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(mp3.data());
        SMp3Header h; // ffmpeg writes an ID3v2 tag first
        ASSERT_EQ(CACMStream::ParseMp3Header(bytes, std::uint32_t(mp3.size()), h), 0);
        const auto offsets = CACMStream::Mp3FrameOffsets(bytes + h.tagSize,
                                                         std::uint32_t(mp3.size()) - h.tagSize);
        ASSERT_GT(offsets.size(), 50u);
        const std::size_t first = offsets.size() / 3;
        for (const std::size_t gap : {1, 2, 3, 4, 6}) {
            SCOPED_TRACE("junk runs " + std::to_string(gap) + " frames apart");
            const std::size_t a = h.tagSize + offsets[first], b = h.tagSize + offsets[first + gap];
            const std::string file = mp3.substr(0, a) + JunkWithoutSync(300, 5) +
                                     mp3.substr(a, b - a) + JunkWithoutSync(200, 6) + mp3.substr(b);
            const std::string path = dir.Loose("j.mp3", file);
            const auto expected = Samples(SoundTest::Mpg123Decode(out, e.rate, e.channels));
            const std::size_t frames = expected.size() / std::size_t(e.channels);
            ASSERT_GT(frames, std::size_t(e.rate) * 19 / 10);
            const int length = int(frames * 1000 / std::size_t(e.rate));
            CACMStream s;
            ASSERT_EQ(s.Open(path.c_str()), 0);
            ExpectPlays(s, expected, e.rate, e.channels, length,
                        SeeksAroundJunk(first, gap, e.rate, length, 7), ETail::Mp3);
        }
    }
}

// Junk of 400 bytes holding a copy of the stream's own frame header, once or twice some frames
// apart, inside the files of lame and ffmpeg at every rate, mono and stereo, with and without a
// CRC, at constant and variable bitrates. The length is what plays from the start, and a seek
// anywhere near the junk gives what that decode plays there. A copy whose frame would run into
// the frames after the junk is no frame: the file plays as it did without the junk, also where
// the audio it runs into holds a header of the same version, layer and rate by chance (but not
// of the stream: mono, with a reserved emphasis), and in a file whose frames switch between
// stereo and joint stereo. A copy whose frame ends inside the junk, or runs into a single frame
// between two runs of junk, cannot be told from such a frame, and plays.
TEST(ACMStream, ToolWrittenMp3WithHeaderCopiesInJunkSeeksAsItPlays) {
    if (!TestSupport::HasProgram("lame") || !TestSupport::HasProgram("sox") ||
        !TestSupport::HasProgram("ffmpeg"))
        GTEST_SKIP() << "lame, sox or ffmpeg is not installed";
    CLaunchDir dir;
    const std::string root = CFile::GetLaunchDir();
    const SEncoder encoders[] = {
        {"lame, 44100 Hz stereo at 128 kbit/s", "lame --quiet -b 128 %s %s", 44100, 2},
        {"lame, 48000 Hz stereo, variable bitrate, CRC", "lame --quiet -p -V 4 %s %s", 48000, 2},
        {"lame, 32000 Hz mono at 48 kbit/s, CRC", "lame --quiet -p -b 48 %s %s", 32000, 1},
        {"lame, 44100 Hz mono, variable bitrate", "lame --quiet -V 6 --resample 44.1 %s %s", 44100,
         1},
        {"lame, 48000 Hz mono at 32 kbit/s", "lame --quiet -b 32 --resample 48 %s %s", 48000, 1},
        {"ffmpeg, 44100 Hz stereo at 96 kbit/s", "ffmpeg -y -i %s -c:a libmp3lame -b:a 96k %s",
         44100, 2},
        {"ffmpeg, 32000 Hz stereo, variable bitrate", "ffmpeg -y -i %s -c:a libmp3lame -q:a 5 %s",
         32000, 2},
        {"ffmpeg's libshine, 48000 Hz stereo at 64 kbit/s",
         "ffmpeg -y -i %s -c:a libshine -b:a 64k %s", 48000, 2},
        {"ffmpeg, 44100 Hz stereo at 96 kbit/s, a header of another stream in the audio",
         "ffmpeg -y -i %s -c:a libmp3lame -b:a 96k %s", 44100, 2, ECraft::kChanceHeader},
        {"lame, 44100 Hz at 128 kbit/s, frames of stereo and joint stereo",
         "lame --quiet -m s -b 128 %s %s", 44100, 2, ECraft::kStereoSwitch},
    };
    // Where the copies stand in the junk of 400 bytes: right after the frame before it at 0.
    constexpr std::size_t kJunk = 400;
    const std::size_t copy1[3] = {310, 20, 150}, copy2[4] = {200, 396, 0, 396};
    int n = 0;
    for (const SEncoder& e : encoders) {
        SCOPED_TRACE(e.name);
        const std::string tag = std::to_string(n++);
        const std::string src = root + "src" + tag + ".wav", out = root + "enc" + tag + ".mp3";
        ASSERT_TRUE(SoxSweep(src, e.rate, e.channels, "2"));
        ASSERT_TRUE(Encode(e, src, out)) << "libshine missing?";
        std::string mp3 = SoundTest::Slurp(out);
        auto* bytes = reinterpret_cast<std::uint8_t*>(mp3.data());
        SMp3Header h; // ffmpeg writes an ID3v2 tag first
        ASSERT_EQ(CACMStream::ParseMp3Header(bytes, std::uint32_t(mp3.size()), h), 0);
        ASSERT_EQ(h.sampleRate, e.rate);
        ASSERT_EQ(h.channels, e.channels);
        const auto offsets =
            CACMStream::Mp3FrameOffsets(bytes + h.tagSize, std::uint32_t(mp3.size()) - h.tagSize);
        ASSERT_GT(offsets.size(), 50u);
        const std::size_t first = offsets.size() / 3;
        if (e.craft == ECraft::kChanceHeader) {
            // Where the copy of the first run's frame ends, inside frame `first`'s audio: a
            // header of the same version, layer and rate, mono with a reserved emphasis.
            const std::size_t in = copy1[0] + (offsets[first + 1] - offsets[first]) - kJunk;
            ASSERT_GT(in, 4u + 32u);
            ASSERT_LE(in + 4, offsets[first + 1] - offsets[first]);
            ASSERT_EQ(bytes[h.tagSize + offsets[first] + 3] >> 6, 1) << "joint stereo";
            mp3.replace(h.tagSize + offsets[first] + in, 4, "\xFF\xFB\xB3\xD2");
        } else if (e.craft == ECraft::kStereoSwitch) {
            // Every other stereo frame, away from the junk, made joint stereo without
            // middle-side or intensity coding (mode extension 0): the same sound either way.
            int switched = 0;
            for (std::size_t i = 1; i < offsets.size(); i += 2) {
                std::uint8_t& mode = bytes[h.tagSize + offsets[i] + 3];
                if ((i + 3 < first || i > first + 8 + CACMStream::kMp3Preroll) &&
                    (mode & 0xF0) == 0x00) {
                    mode |= 0x40;
                    ++switched;
                }
            }
            ASSERT_GT(switched, 10);
        }
        if (e.craft != ECraft::kAsWritten) {
            dir.Loose("enc" + tag + ".mp3", mp3);
            ASSERT_EQ(CACMStream::Mp3FrameOffsets(bytes + h.tagSize,
                                                  std::uint32_t(mp3.size()) - h.tagSize),
                      offsets);
        }
        const auto clean = Samples(SoundTest::Mpg123Decode(out, e.rate, e.channels));
        // Junk holding a copy of the header of the frame it goes before, at `copy`: whether the
        // copy's frame runs past the junk.
        auto junk = [&](std::size_t frame, std::size_t copy, std::uint32_t seed, bool& past) {
            std::string j = JunkWithoutSync(kJunk, seed);
            const std::size_t at = h.tagSize + offsets[frame];
            j.replace(copy, 4, mp3.substr(at, 4));
            past = copy + (offsets[frame + 1] - offsets[frame]) > j.size();
            return j;
        };
        for (std::size_t gap = 0; gap <= 8; ++gap) {
            SCOPED_TRACE(gap ? "junk runs " + std::to_string(gap) + " frames apart"
                             : "one junk run");
            const std::size_t a = h.tagSize + offsets[first], b = h.tagSize + offsets[first + gap];
            bool past1 = false, past2 = true;
            std::string file = mp3.substr(0, a) + junk(first, copy1[gap % 3], 5, past1);
            if (gap == 0)
                file += mp3.substr(a);
            else
                file += mp3.substr(a, b - a) + junk(first + gap, copy2[gap % 4], 6, past2) +
                        mp3.substr(b);
            const std::string path =
                dir.Loose("j" + tag + "_" + std::to_string(gap) + ".mp3", file);
            CACMStream s;
            ASSERT_EQ(s.Open(path.c_str()), 0);
            const auto plays = ReadAll(s, 4096);
            if (past1 && past2 && gap != 1) {
                EXPECT_TRUE(plays == clean) << plays.size() << " samples, not " << clean.size();
            }
            const std::size_t frames = plays.size() / std::size_t(e.channels);
            ASSERT_GT(frames, std::size_t(e.rate) * 19 / 10);
            const int length = int(frames * 1000 / std::size_t(e.rate));
            ASSERT_EQ(s.SetCurrentPos(0), 0);
            ExpectPlays(s, plays, e.rate, e.channels, length,
                        SeeksAroundJunk(first, gap, e.rate, length, 11), ETail::Mp3);
        }
    }
}

// The length told is what plays, when the Xing/Info frame's count of frames is not what the
// file holds: a count of 10 times the frames, one more, one fewer, half, 2^32 - 1 or 0 neither
// sets the length nor ends the decoding (libmpg123 ends at a count it is given): every audio
// frame plays, as in a file without the frame. The count as written keeps the gapless length.
TEST(ACMStream, AnInformationFrameCountTheFramesDoNotBearOutIsNotBelieved) {
    if (!TestSupport::HasProgram("lame") || !TestSupport::HasProgram("ffmpeg") ||
        !TestSupport::HasProgram("sox"))
        GTEST_SKIP() << "lame, ffmpeg or sox is not installed";
    CLaunchDir dir;
    const std::string root = CFile::GetLaunchDir();
    ASSERT_TRUE(SoxSweep(root + "src.wav", 44100, 2, "3.005"));
    ASSERT_TRUE(SoundTest::Run("lame --quiet -V 4 " + root + "src.wav " + root + "lame.mp3"));
    ASSERT_TRUE(SoundTest::Run("ffmpeg -v error -y -i " + root +
                               "src.wav -c:a libmp3lame -b:a 96k " + root + "ffmpeg.mp3"));
    for (const char* encoder : {"lame", "ffmpeg"}) {
        SCOPED_TRACE(encoder);
        const std::string mp3 = SoundTest::Slurp(root + encoder + ".mp3");
        const std::size_t start =
            mp3.compare(0, 3, "ID3") == 0
                ? 10 +
                      ((std::size_t(mp3[6]) * 128 + std::size_t(mp3[7])) * 128 +
                       std::size_t(mp3[8])) *
                          128 +
                      std::size_t(mp3[9])
                : 0;
        const std::size_t xing = std::min(mp3.find("Xing", start), mp3.find("Info", start));
        ASSERT_LT(xing, start + 200);
        ASSERT_TRUE(std::uint8_t(mp3[xing + 7]) & 1) << "no frame count";
        const auto* count = reinterpret_cast<const std::uint8_t*>(mp3.data()) + xing + 8;
        const std::uint32_t frames = std::uint32_t(count[0]) << 24 | std::uint32_t(count[1]) << 16 |
                                     std::uint32_t(count[2]) << 8 | count[3];
        ASSERT_GT(frames, 100u);
        // Every audio frame, as libmpg123 decodes a file whose information frame says nothing.
        const int whole = int(std::uint64_t(frames) * 1152 * 1000 / 44100);
        struct Case {
            std::string name;
            std::uint32_t count;
            int length; // 0: the count as written, gapless: what libmpg123 plays of the file
        };
        const Case cases[] = {{"as written", frames, 0},
                              {"10 times", frames * 10, whole},
                              {"one more", frames + 1, whole},
                              {"one fewer", frames - 1, whole},
                              {"half", frames / 2, whole},
                              {"2^32 - 1", 0xFFFFFFFFu, whole},
                              {"0", 0, whole}};
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            std::string file = mp3;
            for (int i = 0; i < 4; ++i) file[xing + 8 + i] = char(c.count >> (24 - 8 * i) & 255);
            const std::string path = dir.Loose("c.mp3", file);
            const int length =
                c.length ? c.length
                         : int(SoundTest::Mpg123Decode(path, 44100, 2).size() / 4 * 1000 / 44100);
            ASSERT_GT(length, 2900);
            CACMStream s;
            ASSERT_EQ(s.Open(path.c_str()), 0);
            EXPECT_EQ(s.GetLength(), length);
            const std::vector<std::int16_t> plays = ReadAll(s, 8192);
            EXPECT_EQ(int(plays.size() / 2 * 1000 / 44100), length);
            // A seek near the end lands inside what plays.
            ASSERT_EQ(s.SetCurrentPos(length - 100), 0);
            EXPECT_EQ(ReadAll(s, 8192).size() / 2 * 1000 / 44100, 100u);
        }
    }
}
