// The Ogg Vorbis plug-in ("ogg.dll" → ogg.so beside this program): its stream class is made
// by name through the class registry and reads through the engine's file layer.
#include "engine/base/ObjectCreater.h"
#include "engine/sound/NullWaveStream.h"
#include "engine/sound/SoundFactory.h"
#include "engine/sound/WaveOutputOption.h"
#include "engine/sound/WaveStreamFactory.h"
#include "platform/DebugOutput.h"
#include "support/LogCapture.h"
#include "tests/engine/sound/SoundTestKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

using namespace Tamberlo;
using SoundTest::CLaunchDir;

namespace {

// ffmpeg's output options for an Ogg file of the same bytes on every run: the serial number
// that follows is the first stream's (without them, a random one).
const std::string kExact = "-fflags +bitexact -serial_offset ";

// The size of the page that starts at `at`: its header, segment table and body.
std::size_t PageSize(const std::string& ogg, std::size_t at) {
    const std::size_t segments = std::uint8_t(ogg[at + 26]);
    std::size_t size = 27 + segments;
    for (std::size_t i = 0; i < segments && at + 27 + i < ogg.size(); ++i)
        size += std::uint8_t(ogg[at + 27 + i]);
    return size;
}

// Where each page of the file starts.
std::vector<std::size_t> PageStarts(const std::string& ogg) {
    std::vector<std::size_t> out;
    for (std::size_t at = 0; at + 27 <= ogg.size(); at += PageSize(ogg, at)) out.push_back(at);
    return out;
}

std::uint32_t OggCrc(const std::string& page) {
    std::uint32_t crc = 0;
    for (const char c : page) {
        crc ^= std::uint32_t(std::uint8_t(c)) << 24;
        for (int k = 0; k < 8; ++k) crc = crc & 0x80000000u ? crc << 1 ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

// The page that starts at `at` given its checksum anew.
void MakeChecksumGood(std::string& ogg, std::size_t at) {
    for (std::size_t i = 0; i < 4; ++i) ogg[at + 22 + i] = 0;
    const std::uint32_t crc = OggCrc(ogg.substr(at, PageSize(ogg, at)));
    for (std::size_t i = 0; i < 4; ++i) ogg[at + 22 + i] = char(crc >> (8 * i) & 255);
}

class VorbisPlugIn : public ::testing::Test {
protected:
    static void SetUpTestSuite() { CObjectCreater::GetInstance().LoadPlugIn("ogg.dll"); }
    static void TearDownTestSuite() { CObjectCreater::GetInstance().ReleasePlugIn("ogg.dll"); }

    VorbisPlugIn() { factory.GetClassMap()->Set("ogg", "CVorbisStream"); }

    std::string Decode(const std::string& name) {
        DTL::CRefPtr<IWaveStream> s = factory.Create(name);
        std::string all;
        std::string piece(4093, '\0');
        for (DWORD n; (n = s->Read(piece.data(), DWORD(piece.size()))) != 0 && n <= piece.size();)
            all.append(piece, 0, n);
        return all;
    }

    // Up to `bytes` bytes read on from the stream's place.
    static std::string ReadOn(IWaveStream& s, std::size_t bytes) {
        std::string got, piece(bytes, '\0');
        for (DWORD n; got.size() < bytes &&
                      (n = s.Read(piece.data(), DWORD(bytes - got.size()))) != 0 && n <= bytes;)
            got.append(piece, 0, n);
        return got;
    }

    // The seeks every 37 ms of the stream that answer other than 0, and those whose Read does
    // not give the frames of `plays` (what Reads from the start give) from the frame sought,
    // as " ms ms ...".
    static std::pair<std::string, std::string> SeeksOffWhatPlays(IWaveStream& s,
                                                                 const std::string& plays) {
        const std::size_t bytes = s.GetFormat()->nBlockAlign;
        const std::size_t rate = s.GetFormat()->nSamplesPerSec;
        std::string failed, wrong;
        for (int ms = 0; ms < s.GetLength(); ms += 37) {
            if (s.SetCurrentPos(ms) != 0) {
                failed += " " + std::to_string(ms);
                continue;
            }
            const std::string want = plays.substr(std::size_t(ms) * rate / 1000 * bytes, 4096);
            if (s.GetCurrentPos() != ms || ReadOn(s, want.size()) != want)
                wrong += " " + std::to_string(ms);
        }
        return {failed, wrong};
    }

    CLaunchDir dir;
    CWaveStreamFactory factory;
    const std::string ogg = SoundTest::Slurp(SoundTest::kFixtures + "tone.ogg");
};

} // namespace

TEST_F(VorbisPlugIn, DecodesTheToneFromALooseFile) {
    ASSERT_FALSE(ogg.empty());
    delete static_cast<IWaveStream*>(CObjectCreater::GetInstance().CreateObject("CVorbisStream"));
    DTL::CRefPtr<IWaveStream> s = factory.Create(dir.Loose("tone.ogg", ogg));
    ASSERT_EQ(dynamic_cast<CNullWaveStream*>(s.Get()), nullptr);
    const WAVEFORMATEX* f = s->GetFormat();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(+f->wFormatTag, WAVE_FORMAT_PCM);
    EXPECT_EQ(+f->nChannels, 2);
    EXPECT_EQ(+f->nSamplesPerSec, 22050u);
    EXPECT_EQ(+f->wBitsPerSample, 16);
    EXPECT_EQ(+f->nBlockAlign, 4);
    EXPECT_EQ(+f->nAvgBytesPerSec, 88200u);
    EXPECT_EQ(s->GetLength(), 1000);

    // Lossy, but close to the tone it was made from.
    const std::string pcm = Decode("tone.ogg");
    const std::vector<std::int16_t> tone = WaveFile::Tone(22050, 2, 22050);
    ASSERT_EQ(pcm.size(), tone.size() * 2);
    double error = 0, signal = 0;
    for (std::size_t i = 0; i < tone.size(); ++i) {
        const auto* p = reinterpret_cast<const std::uint8_t*>(pcm.data()) + 2 * i;
        const double v = std::int16_t(std::uint16_t(p[0] | p[1] << 8));
        error += (v - tone[i]) * (v - tone[i]);
        signal += double(tone[i]) * tone[i];
    }
    EXPECT_LT(error, signal * 0.01); // better than 20 dB
}

TEST_F(VorbisPlugIn, ArchiveMemberDecodesToTheSameBytes) {
    const std::string loose = Decode(dir.Loose("tone.ogg", ogg));
    const std::string member = Decode(dir.Member("bgm", "tone.ogg", ogg));
    ASSERT_FALSE(member.empty());
    EXPECT_TRUE(member == loose);
}

// A loose file is read a window of 64 KiB at a time: an oggenc file of many windows decodes as
// the same file read whole from an archive, and seeks back and forth across the windows land
// on the same samples.
TEST_F(VorbisPlugIn, ALooseFileOfManyReadWindowsDecodesAndSeeksAsTheArchivedOne) {
    if (!TestSupport::HasProgram("oggenc") || !TestSupport::HasProgram("sox"))
        GTEST_SKIP() << "oggenc or sox is not installed";
    const std::string root = CFile::GetLaunchDir();
    ASSERT_TRUE(SoundTest::Run("sox -R -n -r 44100 -c 2 -b 16 " + root +
                               "n.wav synth 30 pinknoise vol 0.3"));
    ASSERT_TRUE(SoundTest::Run("oggenc -Q -q 4 -s 71 -o " + root + "n.ogg " + root + "n.wav"));
    const std::string bytes = SoundTest::Slurp(root + "n.ogg");
    ASSERT_GT(bytes.size(), 4u * 65536u);
    const std::string member = Decode(dir.Member("bgm", "n.ogg", bytes));
    ASSERT_EQ(member.size(), 44100u * 30u * 4u);
    EXPECT_TRUE(Decode(root + "n.ogg") == member);
    DTL::CRefPtr<IWaveStream> s = factory.Create(root + "n.ogg");
    std::string piece(8192, '\0');
    for (int ms : {29000, 100, 15000, 7000, 22000, 0, 29500}) {
        SCOPED_TRACE(ms);
        ASSERT_EQ(s->SetCurrentPos(ms), 0);
        ASSERT_EQ(s->Read(piece.data(), DWORD(piece.size())), piece.size());
        EXPECT_TRUE(piece == member.substr(std::size_t(ms) * 441u / 10u * 4u, piece.size()));
    }
}

TEST_F(VorbisPlugIn, SeeksToTheSampleAndAnswersPositions) {
    const std::string all = Decode(dir.Loose("tone.ogg", ogg));
    DTL::CRefPtr<IWaveStream> s = factory.Create("tone.ogg");
    EXPECT_EQ(s->SetCurrentPos(500), 0);
    EXPECT_EQ(s->GetCurrentPos(), 500);
    std::string piece(4000, '\0');
    ASSERT_EQ(s->Read(piece.data(), 4000), 4000u);
    EXPECT_TRUE(piece == all.substr(11025 * 4, 4000));
    EXPECT_EQ(s->SetCurrentPos(1000), 2);
    EXPECT_EQ(s->SetCurrentPos(-1), 1);
    EXPECT_EQ(s->Read(piece.data(), 3), 0u); // less than a frame
}

// A position set in milliseconds reads back as set, at oggenc's files of every usual rate.
TEST_F(VorbisPlugIn, APositionSetInMillisecondsReadsBackAsSet) {
    if (!TestSupport::HasProgram("oggenc") || !TestSupport::HasProgram("sox"))
        GTEST_SKIP() << "oggenc or sox is not installed";
    const std::string root = CFile::GetLaunchDir();
    for (int rate : {11025, 22050, 44100, 48000})
        for (int channels : {1, 2}) {
            SCOPED_TRACE(std::to_string(rate) + " Hz, " + std::to_string(channels) + " channels");
            ASSERT_TRUE(SoundTest::Run("sox -R -n -r " + std::to_string(rate) + " -c " +
                                       std::to_string(channels) + " -b 16 " + root +
                                       "p.wav synth 1.3 sine 300-3000 vol 0.4"));
            ASSERT_TRUE(SoundTest::Run("oggenc -Q -s 72 -o " + root + "p.ogg " + root + "p.wav"));
            DTL::CRefPtr<IWaveStream> s = factory.Create(root + "p.ogg");
            ASSERT_NE(s->GetFormat(), nullptr);
            EXPECT_EQ(SoundTest::PositionsNotReadBack(*s), "");
        }
}

TEST_F(VorbisPlugIn, DamagedFilesGiveTheNullStream) {
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {{"empty.ogg", ""},
                 {"text.ogg", "not an ogg file at all"},
                 {"head.ogg", ogg.substr(0, 200)},
                 {"wave.ogg", WaveFile::Wave(8000, 8, 1, "abcd")}};
    for (const Case& c : cases) {
        DTL::CRefPtr<IWaveStream> s = factory.Create(dir.Loose(c.name, c.bytes));
        EXPECT_NE(dynamic_cast<CNullWaveStream*>(s.Get()), nullptr) << c.name;
    }
    // Damage after the headers: decoding stops early instead of failing to open.
    std::string broken = ogg;
    for (std::size_t i = broken.size() / 2; i < broken.size(); i += 7) broken[i] = char(~broken[i]);
    DTL::CRefPtr<IWaveStream> s = factory.Create(dir.Loose("broken.ogg", broken));
    std::string piece(4096, '\0');
    DWORD total = 0;
    for (int i = 0; i < 1000; ++i) {
        const DWORD n = s->Read(piece.data(), 4096);
        if (n == 0 || n > 4096) break;
        total += n;
    }
    EXPECT_LE(total, 22050u * 4);
}

TEST_F(VorbisPlugIn, OggMemberOfAnArchivePlaysThroughTheFactory) {
    Platform::CAudioMixer::SetPullMode(true);
    CSoundFactory sounds;
    sounds.GetOption()->GetStreamFactory()->GetClassMap()->Set("ogg", "CVorbisStream");
    const std::string name = dir.Member("bgm", "tone.ogg", ogg);
    for (bool stream : {false, true}) {
        DTL::CRefPtr<ISound> sound = sounds.CreateSound(name, stream);
        ASSERT_EQ(sound->Load(name), 0);
        EXPECT_EQ(sound->GetLength(), 1000);
        ASSERT_EQ(sound->Play(), 0);
        std::vector<std::int16_t> out(2 * 4410);
        sounds.GetDirectSound()->GetMixer()->Render(out.data(), 4410);
        int loud = 0;
        for (std::int16_t v : out) loud = std::max(loud, std::abs(int(v)));
        EXPECT_GT(loud, 8000) << stream;
        EXPECT_TRUE(sound->IsPlay());
        sound->Stop();
    }
}

// oggenc's and sox's files, alone and chained, followed by bytes that are no Ogg page (an ID3v1
// tag as some taggers append it, zero padding, a line of text): they play whole, as oggdec
// decodes them, with their length, every seek lands, and nothing is named (the bytes after the
// stream are not played). A file cut inside its last page (also with such bytes after the cut,
// which its page's length runs into) or before its last page still plays only part, named.
TEST_F(VorbisPlugIn, BytesAfterTheLastPageAreNotPlayedAndNotNamed) {
    for (const char* program : {"oggenc", "oggdec", "sox"})
        if (!TestSupport::HasProgram(program)) GTEST_SKIP() << program << " is not installed";
    const std::string root = CFile::GetLaunchDir();
    ASSERT_TRUE(SoundTest::Run("sox -R -n -r 44100 -c 2 -b 16 " + root +
                               "e.wav synth 1.3 sine 300-3000 pinknoise vol 0.4"));
    ASSERT_TRUE(SoundTest::Run("oggenc -Q -s 21 -o " + root + "e.ogg " + root + "e.wav"));
    ASSERT_TRUE(SoundTest::Run("sox -R -n -r 44100 -c 2 " + root +
                               "s.ogg synth 0.9 square 440 whitenoise vol 0.3"));
    const std::string enc = SoundTest::Slurp(root + "e.ogg");
    const std::string sox = SoundTest::Slurp(root + "s.ogg");
    const std::string encPcm = SoundTest::RawDecode("oggdec -Q -R -o " + root + "e.raw " + root +
                                                        "e.ogg",
                                                    root + "e.raw");
    const std::string soxPcm = SoundTest::RawDecode("oggdec -Q -R -o " + root + "s.raw " + root +
                                                        "s.ogg",
                                                    root + "s.raw");
    ASSERT_EQ(encPcm.size(), 44100u * 13u / 10u * 4u);
    ASSERT_EQ(soxPcm.size(), 44100u * 9u / 10u * 4u);
    // Title, artist, album (30 bytes each), year, comment (30), genre.
    std::string id3 = "TAG" + std::string("Stage 1") + std::string(23, '\0');
    id3 += std::string("Arcbolt") + std::string(23, '\0') + std::string(30, '\0') + "2024";
    id3 += std::string(30, '\0') + "\x0C";
    ASSERT_EQ(id3.size(), 128u);
    const std::pair<const char*, std::string> after[] = {
        {"an ID3v1 tag", id3},
        {"zero padding", std::string(1500, '\0')},
        {"a line of text", "encoded for the stage music\n"},
    };
    const std::vector<std::size_t> encPages = PageStarts(enc);
    const std::string cutIn = enc.substr(0, enc.size() - 100);
    const std::string cutBefore = enc.substr(0, encPages.back());
    struct Case {
        std::string name;
        std::string file;
        std::string expected; // what plays, or empty where not checked
        const char* failure;
    };
    std::vector<Case> cases;
    for (const auto& [what, bytes] : after) {
        cases.push_back({std::string("oggenc's, ") + what, enc + bytes, encPcm, ""});
        cases.push_back({std::string("sox's, ") + what, sox + bytes, soxPcm, ""});
        cases.push_back({std::string("a chain, ") + what, enc + sox + bytes, encPcm + soxPcm, ""});
        cases.push_back({std::string("cut inside its last page, ") + what, cutIn + bytes, "",
                         "the file ends inside the stream"});
        cases.push_back({std::string("cut before its last page, ") + what, cutBefore + bytes, "",
                         "the file ends inside the stream"});
    }
    cases.push_back({"cut inside its last page", cutIn, "", "the file ends inside the stream"});
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string tag = std::to_string(n++);
        for (const std::string& name :
             {dir.Loose("after" + tag + ".ogg", c.file), dir.Member("after" + tag, "a.ogg", c.file)}) {
            SCOPED_TRACE(name);
            DTL::CRefPtr<IWaveStream> s = factory.Create(name);
            ASSERT_NE(s->GetFormat(), nullptr);
            EXPECT_STREQ(s->GetFailure(), c.failure);
            const std::string plays = Decode(name);
            EXPECT_EQ(s->GetLength(), int(plays.size() / 4 * 1000 / 44100));
            if (c.expected.empty()) continue;
            EXPECT_EQ(plays.size() / 4, c.expected.size() / 4);
            EXPECT_TRUE(plays == c.expected);
            EXPECT_EQ(SeeksOffWhatPlays(*s, plays), std::make_pair(std::string(), std::string()));
            EXPECT_STREQ(s->GetFailure(), "");
        }
    }
}

// oggenc's links chained in one file, the second of another rate and channel count: what plays
// is the first link, and the length is that of the first link.
TEST_F(VorbisPlugIn, AChainedLinkOfAnotherFormatEndsWhatPlaysAndItsLength) {
    if (!TestSupport::HasProgram("oggenc") || !TestSupport::HasProgram("sox"))
        GTEST_SKIP() << "oggenc or sox is not installed";
    const std::string root = CFile::GetLaunchDir();
    ASSERT_TRUE(SoundTest::Run("sox -R -n -r 44100 -c 2 -b 16 " + root +
                               "a.wav synth 2.3 sine 440 vol 0.5"));
    ASSERT_TRUE(SoundTest::Run("sox -R -n -r 22050 -c 1 -b 16 " + root +
                               "b.wav synth 1.15 sine 660 vol 0.5"));
    ASSERT_TRUE(SoundTest::Run("oggenc -Q -s 1 -o " + root + "a.ogg " + root + "a.wav"));
    ASSERT_TRUE(SoundTest::Run("oggenc -Q -s 2 -o " + root + "b.ogg " + root + "b.wav"));
    const std::string first = SoundTest::Slurp(root + "a.ogg");
    dir.Loose("chained.ogg", first + SoundTest::Slurp(root + "b.ogg"));
    DTL::CRefPtr<IWaveStream> s = factory.Create("chained.ogg");
    ASSERT_NE(s->GetFormat(), nullptr);
    EXPECT_EQ(+s->GetFormat()->nSamplesPerSec, 44100u);
    EXPECT_EQ(s->GetLength(), 2300);
    EXPECT_EQ(Decode("chained.ogg").size(), std::size_t(44100) * 23 / 10 * 4);
    EXPECT_EQ(Decode("chained.ogg"), Decode(dir.Loose("first.ogg", first)));
}

// Links of oggenc, sox and ffmpeg chained in one file, with blocks of 2048 and 4096 samples in
// either order (the library's own sample seek lands late in a link whose blocks are longer than
// the first link's, and fresh from its open it starts both these chains at their second
// link): what plays is every link as oggdec decodes it alone, and a seek into any link gives
// the samples from there on.
TEST_F(VorbisPlugIn, ChainedLinksOfOtherProgramsPlayWholeAndSeekOnTheSample) {
    for (const char* program : {"oggenc", "oggdec", "sox", "ffmpeg"})
        if (!TestSupport::HasProgram(program)) GTEST_SKIP() << program << " is not installed";
    const std::string root = CFile::GetLaunchDir();
    const char* sources[] = {"synth 1.2 sine 300-3000", "synth 0.9 pinknoise",
                             "synth 1.1 square 440"};
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(SoundTest::Run("sox -R -n -r 44100 -c 2 -b 16 " + root + "s" +
                                   std::to_string(i) + ".wav " + sources[i] + " vol 0.4"));
    // %s in, %s out; the blocks each writes at 44100 Hz.
    const char* encoders[] = {
        "oggenc -Q -q 4 -s 11 %s -o %s",  // 256 and 2048
        "oggenc -Q -q -1 -s 12 %s -o %s", // 512 and 4096
        "sox -R %s -C -1 %s",             // 512 and 4096
        "ffmpeg -v error -y -i %s -c:a libvorbis -fflags +bitexact -serial_offset 13 %s", // 256,
                                                                                          // 2048
    };
    struct Case {
        const char* name;
        int links[3]; // encoders for the three sources
    } cases[] = {
        {"short blocks first", {0, 2, 3}},
        {"long blocks first", {1, 3, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string chain, expected;
        for (int i = 0; i < 3; ++i) {
            const std::string in = root + "s" + std::to_string(i) + ".wav";
            const std::string out = root + "l" + std::to_string(i) + ".ogg";
            const std::string raw = root + "l" + std::to_string(i) + ".raw";
            char command[512];
            std::snprintf(command, sizeof command, encoders[c.links[i]], in.c_str(), out.c_str());
            ASSERT_TRUE(SoundTest::Run(command));
            chain += SoundTest::Slurp(out);
            expected += SoundTest::RawDecode("oggdec -Q -R -o " + raw + " " + out, raw);
        }
        ASSERT_EQ(expected.size(), std::size_t(44100) * 32 / 10 * 4);
        dir.Loose("chain.ogg", chain);
        EXPECT_TRUE(Decode("chain.ogg") == expected);
        DTL::CRefPtr<IWaveStream> s = factory.Create("chain.ogg");
        ASSERT_EQ(s->GetLength(), 3200);
        for (int ms = 0; ms < 3200; ms += 7) {
            SCOPED_TRACE("seek to " + std::to_string(ms) + " ms");
            ASSERT_EQ(s->SetCurrentPos(ms), 0);
            const std::size_t at = std::size_t(44100) * std::size_t(ms) / 1000 * 4;
            const std::size_t want = std::min<std::size_t>(4096, expected.size() - at);
            const std::string got = ReadOn(*s, want);
            EXPECT_TRUE(got == expected.substr(at, want)) << got.size() << " bytes";
        }
    }
}

// Files joined with `cat` whose links share a serial number: sox -R writes the same one every
// time, a file joined to itself repeats its own, and oggenc -s gives the one asked for. Every
// link plays whole, in order, as oggdec decodes it alone (the library finds links where the
// serial number changes, and took such a chain for its first link); the length told is the
// sum of the links', nothing is named, and a seek every 37 ms lands on the sample, loose and
// from an archive.
TEST_F(VorbisPlugIn, LinksJoinedWithTheSameSerialNumberEachPlayWhole) {
    for (const char* program : {"oggenc", "oggdec", "sox"})
        if (!TestSupport::HasProgram(program)) GTEST_SKIP() << program << " is not installed";
    const std::string root = CFile::GetLaunchDir();
    struct Part {
        std::string file;     // Ogg
        std::string expected; // 16-bit PCM, as oggdec decodes it
    };
    // sox writes the file named last; oggenc the one named after -o.
    auto part = [&](const std::string& name, const std::string& source, const std::string& encode) {
        const std::string wav = root + name + ".wav", out = root + name + ".ogg";
        const std::string raw = root + name + ".raw";
        if (!SoundTest::Run("sox -R -n -r 44100 -c 2 -b 16 " + wav + " " + source + " vol 0.4") ||
            !SoundTest::Run(encode == "sox -R" ? encode + " " + wav + " " + out
                                               : encode + " " + out + " " + wav))
            return Part{};
        return Part{SoundTest::Slurp(out),
                    SoundTest::RawDecode("oggdec -Q -R -o " + raw + " " + out, raw)};
    };
    const Part longSox = part("l", "synth 1.5 sine 300-3000", "sox -R");
    const Part shortSox = part("s", "synth 0.8 pinknoise", "sox -R");
    const Part five = part("f", "synth 1.1 square 440", "oggenc -Q -s 5 -o");
    const Part fiveAgain = part("g", "synth 0.9 sine 200-900", "oggenc -Q -s 5 -o");
    const Part six = part("h", "synth 0.7 pinknoise", "oggenc -Q -s 6 -o");
    for (const Part* p : {&longSox, &shortSox, &five, &fiveAgain, &six})
        ASSERT_GT(p->file.size(), 4000u);
    ASSERT_EQ(longSox.expected.size(), 44100u * 15u / 10u * 4u);
    ASSERT_EQ(shortSox.expected.size(), 44100u * 8u / 10u * 4u);
    // Serial numbers: sox's are the same, oggenc's as asked.
    ASSERT_EQ(longSox.file.substr(14, 4), shortSox.file.substr(14, 4));
    ASSERT_EQ(five.file.substr(14, 4), std::string("\x05\0\0\0", 4));
    ASSERT_EQ(fiveAgain.file.substr(14, 4), five.file.substr(14, 4));
    ASSERT_EQ(six.file.substr(14, 4), std::string("\x06\0\0\0", 4));
    struct Case {
        const char* name;
        std::vector<const Part*> links;
    };
    const Case cases[] = {
        {"sox, 1.5 s then 0.8 s", {&longSox, &shortSox}},
        {"sox, 0.8 s then 1.5 s", {&shortSox, &longSox}},
        {"sox, joined to itself", {&longSox, &longSox}},
        {"sox, three links", {&longSox, &shortSox, &longSox}},
        {"oggenc, serial 5, 5 and 6", {&five, &fiveAgain, &six}},
        {"oggenc, serial 5, 6 and 5", {&five, &six, &fiveAgain}},
        {"sox, oggenc's serial 6, sox", {&shortSox, &six, &longSox}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string file, expected;
        for (const Part* p : c.links) {
            file += p->file;
            expected += p->expected;
        }
        const std::string tag = std::to_string(n++);
        for (const std::string& name :
             {dir.Loose("joined" + tag + ".ogg", file), dir.Member("bgm" + tag, "j.ogg", file)}) {
            SCOPED_TRACE(name);
            DTL::CRefPtr<IWaveStream> s = factory.Create(name);
            ASSERT_NE(s->GetFormat(), nullptr);
            EXPECT_STREQ(s->GetFailure(), "");
            const int length = s->GetLength();
            EXPECT_EQ(length, int(expected.size() / 4 * 1000 / 44100));
            const std::string plays = Decode(name);
            EXPECT_EQ(plays.size() / 4, expected.size() / 4);
            EXPECT_TRUE(plays == expected);
            for (int ms = 0; ms < length; ms += 37) {
                SCOPED_TRACE("seek to " + std::to_string(ms) + " ms");
                ASSERT_EQ(s->SetCurrentPos(ms), 0);
                EXPECT_EQ(s->GetCurrentPos(), ms);
                const std::string want = expected.substr(std::size_t(ms) * 441 / 10 * 4, 4096);
                EXPECT_TRUE(ReadOn(*s, want.size()) == want);
            }
        }
    }
}

// Files of one serial number joined with `cat` whose second link has lost its first pages (or
// its first page's checksum does not match): the first link plays whole, as it decodes alone
// (the library took the second link's pages for more of the first and played it up to their
// last position only), a third link plays after it, and the line names the lost pages. The
// length told is what plays, and a seek every 37 ms, or to 0 after the end, lands on it.
TEST_F(VorbisPlugIn, AJoinedLinkOfTheSameSerialNumberThatLostItsFirstPagesIsNamed) {
    for (const char* program : {"oggenc", "sox"})
        if (!TestSupport::HasProgram(program)) GTEST_SKIP() << program << " is not installed";
    const std::string root = CFile::GetLaunchDir();
    auto sox = [&](const std::string& name, const std::string& source) {
        return SoundTest::Run("sox -R -n -r 44100 -c 2 " + root + name + ".ogg " + source)
                   ? SoundTest::Slurp(root + name + ".ogg")
                   : std::string();
    };
    auto oggenc = [&](const std::string& name, const std::string& source) {
        const std::string wav = root + name + ".wav";
        return SoundTest::Run("sox -R -n -r 22050 -c 1 -b 16 " + wav + " " + source) &&
                       SoundTest::Run("oggenc -Q -s 7 -o " + root + name + ".ogg " + wav)
                   ? SoundTest::Slurp(root + name + ".ogg")
                   : std::string();
    };
    const std::string s15 = sox("s15", "synth 1.5 sine 440 pinknoise vol 0.4");
    const std::string s08 = sox("s08", "synth 0.8 square 300 whitenoise vol 0.3");
    const std::string t15 = oggenc("t15", "synth 1.5 sine 440 pinknoise vol 0.4");
    const std::string t08 = oggenc("t08", "synth 0.8 square 300 whitenoise vol 0.3");
    for (const std::string* f : {&s15, &s08, &t15, &t08}) ASSERT_GT(f->size(), 4000u);
    ASSERT_EQ(s15.substr(14, 4), s08.substr(14, 4));
    struct Case {
        const char* name;
        std::vector<const std::string*> links;
        int lost;                              // of the second link's first pages
        bool checksum;                         // its first page's checksum is bad instead
        std::vector<const std::string*> plays; // whole, in order
        const char* failure;                   // or none checked
        std::size_t more = 0;                  // frames that play after them
    };
    const char* const notPlayed = "a link after link 1 has lost its first pages and is not played";
    const Case cases[] = {
        {"sox, 1.5 s then 0.8 s", {&s15, &s08}, 1, false, {&s15}, notPlayed},
        {"sox, 1.5 s then 0.8 s, two pages lost", {&s15, &s08}, 2, false, {&s15}, notPlayed},
        {"oggenc, 1.5 s then 0.8 s", {&t15, &t08}, 1, false, {&t15}, notPlayed},
        {"sox, 0.8 s joined to itself", {&s08, &s08}, 1, false, {&s08}, notPlayed},
        {"sox, three links",
         {&s15, &s08, &s15},
         1,
         false,
         {&s15, &s15},
         "a link after link 1 has lost its first pages and is passed over"},
        {"sox, 1.5 s then 0.8 s, a bad checksum",
         {&s15, &s08},
         0,
         true,
         {&s15},
         "link 2 on is cut inside its Vorbis headers and not played"},
        // The library plays the second link's pages on from the first link's end, up to their
        // last position, which lies past that end: not less than that plays (the line, of
        // frames decoded past the positions, is the library's count).
        {"sox, 0.8 s then 1.5 s", {&s08, &s15}, 1, false, {&s08}, nullptr, 66150 - 35280},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string tag = std::to_string(n++);
        std::string file, expected;
        for (std::size_t i = 0; i < c.links.size(); ++i) {
            std::string link = *c.links[i];
            if (i == 1) {
                const std::vector<std::size_t> pages = PageStarts(link);
                // A byte of the bitrates the identification header holds.
                if (c.checksum) link[PageSize(link, 0) - 10] ^= 0x20;
                link.erase(0, pages[std::size_t(c.lost)]);
            }
            file += link;
        }
        for (const std::string* p : c.plays)
            expected += Decode(dir.Loose("alone" + tag + ".ogg", *p));
        for (const std::string& name :
             {dir.Loose("lost" + tag + ".ogg", file), dir.Member("lost" + tag, "j.ogg", file)}) {
            SCOPED_TRACE(name);
            DTL::CRefPtr<IWaveStream> s = factory.Create(name);
            ASSERT_NE(s->GetFormat(), nullptr);
            const std::size_t frame = s->GetFormat()->nBlockAlign;
            const std::size_t rate = s->GetFormat()->nSamplesPerSec;
            if (c.failure) {
                EXPECT_STREQ(s->GetFailure(), c.failure);
            }
            const std::string plays = Decode(name);
            EXPECT_EQ(plays.size() / frame, expected.size() / frame + c.more);
            EXPECT_TRUE(plays.substr(0, expected.size()) == expected);
            EXPECT_EQ(s->GetLength(), int(plays.size() / frame * 1000 / rate));
            EXPECT_EQ(SeeksOffWhatPlays(*s, plays), std::make_pair(std::string(), std::string()));
            ReadOn(*s, plays.size());
            ASSERT_EQ(s->SetCurrentPos(0), 0);
            EXPECT_TRUE(ReadOn(*s, 4096) == plays.substr(0, 4096));
        }
    }
}

// A Vorbis link of oggenc followed by links the library cannot open (Opus and FLAC in Ogg as
// ffmpeg writes them, a Vorbis link of sox or ffmpeg cut inside its headers, at the file's end
// or with a whole link or zeros after the cut): the Vorbis links before them play as they do
// alone, with their length, loose and from an archive, and the failure log names the first
// such link once, by what it is. A link cut inside its headers or before its first whole audio
// page and followed by a whole Vorbis link is passed over: the links on either side play.
TEST_F(VorbisPlugIn, LinksOfAnotherCodecOrCutAreNamedAndTheLinksBeforePlay) {
    for (const char* program : {"oggenc", "sox", "ffmpeg"})
        if (!TestSupport::HasProgram(program)) GTEST_SKIP() << program << " is not installed";
    const std::string root = CFile::GetLaunchDir();
    ASSERT_TRUE(SoundTest::Run("sox -R -n -r 44100 -c 2 -b 16 " + root +
                               "a.wav synth 1.3 sine 300-3000 vol 0.4"));
    ASSERT_TRUE(SoundTest::Run("sox -R -n -r 44100 -c 2 -b 16 " + root +
                               "b.wav synth 0.7 square 440 vol 0.4"));
    ASSERT_TRUE(SoundTest::Run("oggenc -Q -s 21 -o " + root + "a.ogg " + root + "a.wav"));
    ASSERT_TRUE(SoundTest::Run("sox -R " + root + "b.wav " + root + "b.ogg"));
    // Serial numbers of their own: ffmpeg's bit-exact output numbers from the offset.
    ASSERT_TRUE(SoundTest::Run("ffmpeg -v error -y -i " + root + "b.wav -c:a libopus " + kExact +
                               "22 " + root + "opus.ogg"));
    ASSERT_TRUE(SoundTest::Run("ffmpeg -v error -y -i " + root + "b.wav -c:a flac " + kExact +
                               "23 " + root + "flac.ogg"));
    ASSERT_TRUE(SoundTest::Run("ffmpeg -v error -y -i " + root + "b.wav -c:a libvorbis " + kExact +
                               "24 " + root + "bf.ogg"));
    ASSERT_TRUE(SoundTest::Run("sox -R -n -r 22050 -c 1 -b 16 " + root +
                               "m.wav synth 0.7 sine 660 vol 0.4"));
    ASSERT_TRUE(SoundTest::Run("oggenc -Q -s 25 -o " + root + "bm.ogg " + root + "m.wav"));
    ASSERT_TRUE(SoundTest::Run("sox -R -n -r 44100 -c 2 -b 16 " + root +
                               "c.wav synth 0.9 pinknoise vol 0.3"));
    ASSERT_TRUE(SoundTest::Run("oggenc -Q -s 26 -o " + root + "c.ogg " + root + "c.wav"));
    const std::string a = SoundTest::Slurp(root + "a.ogg"), b = SoundTest::Slurp(root + "b.ogg");
    const std::string fresh = SoundTest::Slurp(root + "c.ogg");
    ASSERT_GT(fresh.size(), 4000u);
    ASSERT_NE(fresh.substr(14, 4), a.substr(14, 4)); // serial numbers
    const std::string bf = SoundTest::Slurp(root + "bf.ogg"),
                      bm = SoundTest::Slurp(root + "bm.ogg");
    const std::string opus = SoundTest::Slurp(root + "opus.ogg");
    const std::string flac = SoundTest::Slurp(root + "flac.ogg");
    ASSERT_NE(opus.find("OpusHead"), std::string::npos);
    ASSERT_NE(flac.find("\x7F"
                        "FLAC"),
              std::string::npos);
    ASSERT_GT(b.size(), 4000u);
    ASSERT_GT(bf.size(), 4000u);
    ASSERT_GT(bm.size(), 4000u);
    const std::string one = Decode(dir.Loose("a-alone.ogg", a));
    const std::string two = Decode(dir.Loose("ab-alone.ogg", a + b));
    ASSERT_EQ(one.size(), std::size_t(44100) * 13 / 10 * 4);
    ASSERT_EQ(two.size(), std::size_t(44100) * 20 / 10 * 4);
    const std::string oneThree = Decode(dir.Loose("ac-alone.ogg", a + fresh));
    ASSERT_EQ(oneThree.size(), std::size_t(44100) * 22 / 10 * 4);
    const std::string oneTwice = one + one;
    struct Case {
        std::string name;
        std::string file;
        const std::string* plays;
        int length;
        const char* why;
    };
    const char* const cutWhy = "link 2 on is cut inside its Vorbis headers and not played";
    std::vector<Case> cases = {
        {"opus", a + opus, &one, 1300, "link 2 on is Opus, not Vorbis, and not played"},
        {"flac", a + flac, &one, 1300, "link 2 on is FLAC, not Vorbis, and not played"},
        {"cut", a + b.substr(0, 200), &one, 1300, cutWhy},
        {"third", a + b + opus, &two, 2000, "link 3 on is Opus, not Vorbis, and not played"},
        {"Vorbis after FLAC", a + b + flac + a, &two, 2000,
         "link 3 on is FLAC, not Vorbis, and not played"},
    };
    // Cut, then more bytes: the cut page's length runs on into what follows, which is no part
    // of the page. The cuts fall in the page of the second and third headers (58 to about 4,000
    // bytes in), the first one in the first page.
    const std::string zeros(5000, '\0');
    const std::pair<const char*, const std::string*> cutLinks[] = {
        {"sox", &b}, {"ffmpeg", &bf}, {"oggenc, mono 22050 Hz", &bm}};
    // A copy of link 1 after the cut is of a serial shown before: it plays as a link of its own.
    const std::pair<const char*, const std::string*> afterCut[] = {{"a copy of link 1", &a},
                                                                   {"an Opus link", &opus},
                                                                   {"5,000 zeros", &zeros},
                                                                   {"a Vorbis link", &fresh}};
    for (const auto& [encoder, link] : cutLinks)
        for (std::size_t at : {40, 258, 1558, 2958})
            for (const auto& [what, after] : afterCut) {
                const std::string name = std::string(encoder) + "'s link cut at " +
                                         std::to_string(at) + ", then " + what;
                const std::string file = a + link->substr(0, at) + *after;
                if (after == &fresh || after == &a)
                    cases.push_back({name, file, after == &a ? &oneTwice : &oneThree,
                                     after == &a ? 2600 : 2200,
                                     "link 2 is cut inside its Vorbis headers and passed over"});
                else
                    cases.push_back({name, file, &one, 1300, cutWhy});
            }
    // Cut in its audio (300 bytes into its third page, its first audio page), then an Opus link:
    // the links play as they do when the file ends at the cut, and the Opus link is named (or
    // the mono link before it, of another format). Cut there, inside that page's header or
    // before it (the link holds only its headers), then a Vorbis link or a copy of link 1: link
    // 2 is passed over.
    const char* const passedWhy = "link 2 is cut before its first whole audio page and passed over";
    std::vector<std::string> cutInAudio; // what plays, one for each link
    cutInAudio.reserve(std::size(cutLinks));
    for (const auto& [encoder, link] : cutLinks) {
        const std::size_t third = link->find("OggS", link->find("OggS", 1) + 1);
        ASSERT_LT(third + 300, link->size());
        for (std::size_t in : {0, 20, 300}) {
            const std::string name = std::string(encoder) + "'s link cut " + std::to_string(in) +
                                     " bytes into its " + "first audio page, then ";
            cases.push_back({name + "a Vorbis link", a + link->substr(0, third + in) + fresh,
                             &oneThree, 2200, passedWhy});
            cases.push_back({name + "a copy of link 1", a + link->substr(0, third + in) + a,
                             &oneTwice, 2600, passedWhy});
        }
        const std::string cut = a + link->substr(0, third + 300);
        cutInAudio.push_back(Decode(dir.Loose("cut-alone.ogg", cut)));
        DTL::CRefPtr<IWaveStream> alone = factory.Create("cut-alone.ogg");
        ASSERT_NE(alone->GetFormat(), nullptr);
        cases.push_back({std::string(encoder) + "'s link cut in its audio, then an Opus link",
                         cut + opus, &cutInAudio.back(), alone->GetLength(),
                         link == &bm
                             ? "link 2 on is of another channel count or rate and not played"
                             : "link 3 on is Opus, not Vorbis, and not played"});
    }
    // Two cut links in a row; a cut link, a whole one and an Opus link (the first link not played
    // is named).
    const std::size_t bHeaders = b.find("OggS", b.find("OggS", 1) + 1);
    cases.push_back({"two cut links, then a Vorbis link",
                     a + b.substr(0, bHeaders) + bf.substr(0, 1558) + fresh, &oneThree, 2200,
                     passedWhy});
    cases.push_back({"a cut link, a Vorbis link, an Opus link",
                     a + b.substr(0, bHeaders + 300) + fresh + opus, &oneThree, 2200, passedWhy});
    // A link of Opus and Vorbis streams after the cut (the Opus stream's first page first) is
    // a Vorbis link.
    auto pages = [](const std::string& file) {
        std::vector<std::string> out;
        for (const std::size_t at : PageStarts(file))
            out.push_back(file.substr(at, PageSize(file, at)));
        return out;
    };
    const std::vector<std::string> opusPages = pages(opus), freshPages = pages(fresh);
    std::string both = opusPages[0];
    for (const std::vector<std::string>* stream : {&freshPages, &opusPages})
        for (std::size_t i = stream == &opusPages ? 1 : 0; i < stream->size(); ++i)
            both += (*stream)[i];
    const std::string withBoth = Decode(dir.Loose("a-both-alone.ogg", a + both));
    ASSERT_EQ(withBoth, oneThree);
    cases.push_back({"a cut link, then a link of Opus and Vorbis", a + b.substr(0, bHeaders) + both,
                     &oneThree, 2200, passedWhy});
    // sox's link with its setup header damaged, its page's checksum made to match: its headers
    // do not decode.
    std::string damaged = b;
    const std::size_t setup = damaged.find("\x05vorbis");
    ASSERT_LT(setup, bHeaders);
    damaged.replace(setup + 7, 5, std::string(5, '\xFF')); // the codebook count and first sync
    {
        const std::size_t page = damaged.rfind("OggS", setup);
        std::string bytes = pages(damaged.substr(page))[0];
        bytes.replace(22, 4, std::string(4, '\0'));
        std::uint32_t crc = 0;
        for (unsigned char byte : bytes) {
            crc ^= std::uint32_t(byte) << 24;
            for (int k = 0; k < 8; ++k) crc = crc & 0x80000000u ? crc << 1 ^ 0x04C11DB7u : crc << 1;
        }
        for (int k = 0; k < 4; ++k) damaged[page + 22 + std::size_t(k)] = char(crc >> 8 * k);
    }
    cases.push_back({"a link damaged in its headers, then a Vorbis link", a + damaged + fresh,
                     &oneThree, 2200, "link 2 is damaged in its Vorbis headers and passed over"});
    cases.push_back({"a link damaged in its headers, at the end", a + damaged, &one, 1300,
                     "link 2 on is damaged in its Vorbis headers and not played"});
    // sox's link without its first page: its pages are of a serial no link started.
    const std::string headless = b.substr(58);
    ASSERT_EQ(headless.compare(0, 4, "OggS"), 0);
    cases.push_back({"a link that lost its first page, then a Vorbis link", a + headless + fresh,
                     &oneThree, 2200,
                     "a link after link 1 has lost its first pages and is passed over"});
    cases.push_back({"a link that lost its first page, at the end", a + headless, &one, 1300,
                     "a link after link 1 has lost its first pages and is not played"});
    // Cut links between three whole ones (sox's whole link is of the serial of the first cut
    // one, which was not shown).
    const std::string threeWhole = Decode(dir.Loose("acb-alone.ogg", a + fresh + b));
    ASSERT_EQ(threeWhole.size(), std::size_t(44100) * 29 / 10 * 4);
    cases.push_back({"cut links between whole ones",
                     a + b.substr(0, bHeaders) + fresh + bf.substr(0, 258) + b, &threeWhole, 2900,
                     passedWhy});
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string tag = std::to_string(n++);
        for (const std::string& name : {dir.Loose("mixed" + tag + ".ogg", c.file),
                                        dir.Member("bgm" + tag, "m.ogg", c.file)}) {
            SCOPED_TRACE(name);
            const std::string& plays = *c.plays;
            TestSupport::CLogCapture log;
            // Every row runs whatever an earlier one gave.
            for (int round = 0; round < 3; ++round) {
                DTL::CRefPtr<IWaveStream> s = factory.Create(name);
                if (s->GetFormat() == nullptr) {
                    ADD_FAILURE() << "refused";
                    break;
                }
                EXPECT_EQ(s->GetLength(), c.length);
                EXPECT_STREQ(s->GetFailure(), c.why);
                // Into link 1, and near the end (into the last link shown).
                for (int ms : {650, c.length - 200}) {
                    EXPECT_EQ(s->SetCurrentPos(ms), 0);
                    std::string piece(4000, '\0');
                    EXPECT_EQ(s->Read(piece.data(), 4000), 4000u);
                    EXPECT_TRUE(piece ==
                                plays.substr(std::size_t(44100) * std::size_t(ms) / 1000 * 4, 4000))
                        << ms << " ms";
                }
            }
            EXPECT_TRUE(Decode(name) == plays);
            const std::vector<std::string> failures = log.Failures();
            EXPECT_EQ(failures.size(), 1u);
            for (const std::string& failure : failures)
                EXPECT_NE(ConvertCp932ToUtf8(failure).find(c.why), std::string::npos)
                    << ConvertCp932ToUtf8(failure);
        }
    }
}

namespace {

// The Ogg page checksum (CRC-32, polynomial 0x04C11DB7, unreflected, from 0).
// The file with the granule position of the page at `at` set to g (its checksum made anew).
std::string WithGranule(std::string ogg, std::size_t at, std::uint64_t g) {
    for (std::size_t i = 0; i < 8; ++i) ogg[at + 6 + i] = char(g >> (8 * i) & 255);
    MakeChecksumGood(ogg, at);
    return ogg;
}

std::string WithLastGranule(const std::string& ogg, std::uint64_t g) {
    return WithGranule(ogg, ogg.rfind("OggS"), g);
}

// The file of one logical stream with every page's serial number set to `serial` (checksums
// made anew).
std::string WithSerial(std::string ogg, std::uint32_t serial) {
    for (std::size_t at = 0; at + 27 <= ogg.size() && ogg.compare(at, 4, "OggS") == 0;) {
        const std::size_t end = at + PageSize(ogg, at);
        if (end > ogg.size()) break;
        for (std::size_t i = 0; i < 4; ++i) ogg[at + 14 + i] = char(serial >> (8 * i) & 255);
        MakeChecksumGood(ogg, at);
        at = end;
    }
    return ogg;
}

} // namespace

// The length told is what plays, to the millisecond of the frames read to the end: files of
// oggenc, sox and ffmpeg; a last granule position past anything the packets reach (2^33, 2^40:
// no negative or huge length); a link cut in its audio that a whole copy of itself follows (a
// link of its own), or the copy's audio pages (the same stream goes on, with no first page:
// the library counts the copy's granule positions only); a file cut after its start, whose
// start skips, with such a last granule position. Where audio goes past what is told, it is
// named.
TEST_F(VorbisPlugIn, TheLengthToldIsWhatPlays) {
    for (const char* program : {"oggenc", "sox", "ffmpeg"})
        if (!TestSupport::HasProgram(program)) GTEST_SKIP() << program << " is not installed";
    const std::string root = CFile::GetLaunchDir();
    ASSERT_TRUE(SoundTest::Run("sox -R -n -r 44100 -c 2 -b 16 " + root +
                               "a.wav synth 3 whitenoise vol 0.3"));
    ASSERT_TRUE(SoundTest::Run("oggenc -Q -s 31 -o " + root + "a.ogg " + root + "a.wav"));
    ASSERT_TRUE(SoundTest::Run("sox -R " + root + "a.wav " + root + "s.ogg"));
    ASSERT_TRUE(SoundTest::Run("ffmpeg -v error -y -i " + root + "a.wav -c:a libvorbis " + kExact +
                               "32 " + root + "f.ogg"));
    // Cut just after its start without re-encoding: the start skips what comes before the cut.
    ASSERT_TRUE(SoundTest::Run("ffmpeg -v error -y -ss 0.02 -i " + root + "a.ogg -c copy " +
                               kExact + "33 " + root + "c.ogg"));
    const std::string a = SoundTest::Slurp(root + "a.ogg");
    struct Case {
        std::string name;
        std::string file;
        bool named; // audio past what is told
    };
    std::vector<Case> cases = {
        {"oggenc", a, false},
        {"sox", SoundTest::Slurp(root + "s.ogg"), false},
        {"ffmpeg", SoundTest::Slurp(root + "f.ogg"), false},
        {"last granule 2^33", WithLastGranule(a, std::uint64_t(1) << 33), false},
        {"last granule 2^40", WithLastGranule(a, std::uint64_t(1) << 40), false},
        {"last granule 2^63 - 1", WithLastGranule(a, ~std::uint64_t(0) >> 1), false},
        // What the start skips is not told either where the packets are what tells.
        {"cut at 0.02 s, last granule 2^33",
         WithLastGranule(SoundTest::Slurp(root + "c.ogg"), std::uint64_t(1) << 33), false},
    };
    // Cut in its audio (past its headers, which end with the second page, and past some whole
    // pages of audio), then the whole link again, or its audio pages again.
    const std::size_t audio = a.find("OggS", a.find("OggS", 1) + 1);
    ASSERT_NE(audio, std::string::npos);
    for (const std::size_t tenths : {3, 5, 7, 9}) {
        const std::size_t at = audio + (a.size() - audio) * tenths / 10;
        const std::string cut = "cut at " + std::to_string(at);
        cases.push_back({cut + ", then a copy", a.substr(0, at) + a, false});
        cases.push_back({cut + ", then the copy's audio", a.substr(0, at) + a.substr(audio), true});
    }
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = dir.Loose("t" + std::to_string(n++) + ".ogg", c.file);
        DTL::CRefPtr<IWaveStream> s = factory.Create(name);
        const WAVEFORMATEX* f = s->GetFormat();
        ASSERT_NE(f, nullptr);
        const int length = s->GetLength();
        const std::string plays = Decode(name);
        EXPECT_EQ(length, int(plays.size() / f->nBlockAlign * 1000 / f->nSamplesPerSec));
        EXPECT_GE(length, 2900);
        EXPECT_EQ(*s->GetFailure() != '\0', c.named) << s->GetFailure();
        // A seek near the end lands inside what plays; every seek lands on what plays.
        EXPECT_EQ(s->SetCurrentPos(length - 100), 0);
        EXPECT_EQ(s->GetCurrentPos(), length - 100);
        std::string piece(4000, '\0');
        EXPECT_EQ(s->Read(piece.data(), 4000), 4000u);
        EXPECT_EQ(SeeksOffWhatPlays(*s, plays), std::make_pair(std::string(), std::string()));
    }
}

// A first audio page whose granule position lies far below zero (crafted: no encoder or cutter
// writes one) skips all its link holds: nothing plays, and nothing overflows.
TEST_F(VorbisPlugIn, AFirstGranuleFarBelowZeroPlaysNothing) {
    for (const char* program : {"oggenc", "sox"})
        if (!TestSupport::HasProgram(program)) GTEST_SKIP() << program << " is not installed";
    const std::string root = CFile::GetLaunchDir();
    ASSERT_TRUE(SoundTest::Run("sox -R -n -r 44100 -c 2 -b 16 " + root +
                               "a.wav synth 2 whitenoise vol 0.3"));
    ASSERT_TRUE(SoundTest::Run("oggenc -Q -s 41 -o " + root + "a.ogg " + root + "a.wav"));
    const std::string ogg = SoundTest::Slurp(root + "a.ogg");
    const std::size_t first = ogg.find("OggS", ogg.find("OggS", 1) + 1); // past two headers
    ASSERT_NE(first, std::string::npos);
    for (const std::uint64_t g : {std::uint64_t(1) << 63, (std::uint64_t(1) << 63) + 2,
                                  ~std::uint64_t(0) - (std::uint64_t(1) << 62)}) {
        SCOPED_TRACE(std::to_string(std::int64_t(g)));
        const std::string name = dir.Loose("below.ogg", WithGranule(ogg, first, g));
        DTL::CRefPtr<IWaveStream> s = factory.Create(name);
        ASSERT_NE(s->GetFormat(), nullptr);
        EXPECT_EQ(s->GetLength(), 0);
        EXPECT_EQ(Decode(name).size(), 0u);
        EXPECT_EQ(s->SetCurrentPos(0), 0);
        EXPECT_EQ(s->GetCurrentPos(), 0);
    }
}

// A file cut without re-encoding plays the stretch its granule positions describe. `ffmpeg -ss N
// -i in.ogg -c copy` keeps packets from before the cut and moves every granule position back by
// N s: the first audio page's position is less than what its packets decode to up to there, and
// below zero where that page started before the cut (a 22,050 Hz mono file's first page holds
// seconds), so the start skips that difference, into later pages if need be. vcut writes such a
// start on purpose. `ffmpeg -i in.ogg -ss N -c copy` and a cut at a page boundary keep whole
// packets from the cut on, with a first position larger than what they decode to: the link
// starts late, and plays from its first decoded frame. Files of oggenc and ffmpeg at 22,050 Hz
// mono, 44.1 kHz and 48 kHz stereo, cut at several points, alone, read whole from an archive, and
// chained around whole links: what plays is the original from the cut on, the length told is
// what plays, and a seek every few tens of milliseconds lands on the sample. Sample for sample:
// the cut holds the original's packets unchanged, and a Vorbis packet decodes to the same samples
// whatever came before the packet ahead of it.
TEST_F(VorbisPlugIn, AFileCutWithoutReencodingPlaysFromItsCut) {
    for (const char* program : {"oggenc", "oggdec", "sox", "ffmpeg", "vcut"})
        if (!TestSupport::HasProgram(program)) GTEST_SKIP() << program << " is not installed";
    const std::string root = CFile::GetLaunchDir();
    ASSERT_TRUE(SoundTest::Run("sox -R -n -r 44100 -c 2 -b 16 " + root +
                               "s.wav synth 4 sine 300-3000 pinknoise vol 0.4"));
    ASSERT_TRUE(SoundTest::Run("oggenc -Q -s 51 -o " + root + "o.ogg " + root + "s.wav"));
    ASSERT_TRUE(SoundTest::Run("ffmpeg -v error -y -i " + root + "s.wav -c:a libvorbis " + kExact +
                               "52 " + root + "f.ogg"));
    ASSERT_TRUE(SoundTest::Run("sox -R -n -r 22050 -c 1 -b 16 " + root +
                               "m.wav synth 3.3 sine 150-9000 sine 300-7000 tremolo 3 30 gain -6"));
    // Twice, as a chain holds each link's serial number once.
    for (const char* serial : {"1", "2"})
        ASSERT_TRUE(SoundTest::Run("oggenc -Q -q 3 -s " + std::string(serial) + " -o " + root +
                                   (serial[0] == '1' ? "m.ogg " : "n.ogg ") + root + "m.wav"));
    ASSERT_TRUE(SoundTest::Run("sox -R -n -r 48000 -c 2 -b 16 " + root +
                               "h.wav synth 3 sine 200-5000 pinknoise vol 0.4"));
    ASSERT_TRUE(SoundTest::Run("oggenc -Q -s 53 -o " + root + "h.ogg " + root + "h.wav"));
    struct Piece {
        std::string file;     // Ogg
        std::string expected; // 16-bit PCM
        long rate = 0;
        std::size_t frameBytes = 0;
    };
    auto decode = [&](const std::string& path) {
        return SoundTest::RawDecode("oggdec -Q -R -o " + root + "w.raw " + path, root + "w.raw");
    };
    auto whole = [&](const std::string& source, long rate, std::size_t frameBytes) {
        const std::string path = root + source + ".ogg";
        return Piece{SoundTest::Slurp(path), decode(path), rate, frameBytes};
    };
    const Piece o = whole("o", 44100, 4), f = whole("f", 44100, 4), m = whole("m", 22050, 2),
                m2 = whole("n", 22050, 2), h = whole("h", 48000, 4);
    ASSERT_EQ(o.expected.size(), 44100u * 4u * 4u);
    ASSERT_EQ(f.expected.size(), 44100u * 4u * 4u);
    ASSERT_EQ(m.expected.size(), 72765u * 2u);
    ASSERT_EQ(h.expected.size(), 144000u * 4u);
    // How a piece is cut: ffmpeg's seek on its input, on its input at a page boundary, or on its
    // output, or vcut.
    enum class By { kInput, kInputAtPage, kOutput, kVcut };
    std::uint32_t cuts = 0; // each cut a serial number of its own, as a chain needs
    auto cut = [&](const Piece& source, const std::string& seconds, By by) {
        const std::string serial = std::to_string(100 + cuts++);
        const std::string in = root + "in.ogg", out = root + "c.ogg";
        {
            std::FILE* file = std::fopen(in.c_str(), "wb");
            if (!file) return Piece{};
            std::fwrite(source.file.data(), 1, source.file.size(), file);
            std::fclose(file);
        }
        const std::string command =
            by == By::kVcut ? "vcut " + in + " /dev/null " + out + " +" + seconds + " >/dev/null"
            : by != By::kOutput ? "ffmpeg -v error -y -ss " + seconds + " -i " + in + " -c copy " +
                                      kExact + serial + " " + out
                                : "ffmpeg -v error -y -i " + in + " -ss " + seconds + " -c copy " +
                                      kExact + serial + " " + out;
        if (!SoundTest::Run(command)) return Piece{};
        Piece p{SoundTest::Slurp(out), {}, source.rate, source.frameBytes};
        // vcut numbers its output at random.
        if (by == By::kVcut) p.file = WithSerial(p.file, std::uint32_t(std::stoul(serial)));
        if (by == By::kOutput || by == By::kInputAtPage) {
            // Whole packets from the cut on: oggdec plays them from their first decoded frame,
            // which is where the granule positions start them, and that is the original's end.
            p.expected = decode(out);
            const std::string& all = source.expected;
            if (p.expected.empty() || p.expected.size() > all.size() ||
                all.compare(all.size() - p.expected.size(), p.expected.size(), p.expected) != 0)
                return Piece{};
        } else {
            const std::size_t frames = std::size_t(std::lround(std::stod(seconds) * source.rate));
            p.expected = source.expected.substr(
                std::min(frames * source.frameBytes, source.expected.size()));
        }
        return p;
    };
    // Just past the end of the piece's page (counted from 0): a cut there keeps whole packets
    // from the next page on.
    auto pageBoundary = [](const Piece& p, std::size_t page) {
        std::size_t at = 0;
        for (std::size_t i = 0; i < page && at != std::string::npos; ++i)
            at = p.file.find("OggS", at + 1);
        std::uint64_t g = 0;
        for (int i = 0; i < 8 && at != std::string::npos; ++i)
            g |= std::uint64_t(std::uint8_t(p.file[at + 6 + std::size_t(i)])) << (8 * i);
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%.6f", double(g) / double(p.rate) + 1e-6);
        return std::string(seconds);
    };
    struct Case {
        std::string name;
        std::vector<Piece> links;
    };
    const Case cases[] = {
        {"oggenc's, cut by ffmpeg at 1 s", {cut(o, "1", By::kInput)}},
        {"oggenc's, cut by ffmpeg at 1.5 s", {cut(o, "1.5", By::kInput)}},
        {"ffmpeg's, cut by ffmpeg at 1 s", {cut(f, "1", By::kInput)}},
        {"ffmpeg's, cut by ffmpeg at 1.5 s", {cut(f, "1.5", By::kInput)}},
        {"oggenc's, cut by vcut at 1 s", {cut(o, "1", By::kVcut)}},
        {"ffmpeg's, cut by vcut at 1.5 s", {cut(f, "1.5", By::kVcut)}},
        {"chained: cut, whole, cut", {cut(f, "1", By::kInput), o, cut(o, "1.5", By::kInput)}},
        // A first audio page that starts before the cut: its granule position is below zero.
        {"22,050 Hz mono, cut by ffmpeg at 1.5 s", {cut(m, "1.5", By::kInput)}},
        {"22,050 Hz mono, cut by ffmpeg at 2 s", {cut(m, "2", By::kInput)}},
        {"22,050 Hz mono, cut by ffmpeg at 2.5 s (two pages below zero)",
         {cut(m, "2.5", By::kInput)}},
        {"22,050 Hz mono, cut by ffmpeg at 0.5 s", {cut(m, "0.5", By::kInput)}},
        {"22,050 Hz mono, chained: whole, cut at 1.5 s, cut at 2.5 s, whole",
         {m, cut(m, "1.5", By::kInput), cut(m, "2.5", By::kInput), m2}},
        {"22,050 Hz mono, chained: cut at 2 s, whole, cut at 1.5 s",
         {cut(m, "2", By::kInput), m, cut(m, "1.5", By::kInput)}},
        // Starts late: the seek after the input, and a cut at a page boundary.
        {"oggenc's, cut after the input at 1 s", {cut(o, "1", By::kOutput)}},
        {"ffmpeg's, cut after the input at 1.5 s", {cut(f, "1.5", By::kOutput)}},
        {"22,050 Hz mono, cut after the input at 0.5 s", {cut(m, "0.5", By::kOutput)}},
        {"22,050 Hz mono, cut after the input at 1 s", {cut(m, "1", By::kOutput)}},
        {"48 kHz, cut after the input at 1.2 s", {cut(h, "1.2", By::kOutput)}},
        {"48 kHz, cut by ffmpeg at a page boundary",
         {cut(h, pageBoundary(h, 6), By::kInputAtPage)}},
        {"22,050 Hz mono, chained: late, whole, late",
         {cut(m, "1", By::kOutput), m, cut(m, "0.5", By::kOutput)}},
        {"chained: late, cut, late",
         {cut(o, "1", By::kOutput), cut(o, "1.5", By::kInput), cut(f, "1.5", By::kOutput)}},
    };
    auto firstDifference = [](const std::string& a, const std::string& b, std::size_t bytes) {
        const auto d = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
        return "frame " + std::to_string(std::size_t(d.first - a.begin()) / bytes) + " of " +
               std::to_string(a.size() / bytes) + " and " + std::to_string(b.size() / bytes);
    };
    int n = 0;
    // Each case on its own: one that fails does not end the others.
    auto check = [&](const Case& c) {
        std::string file, expected;
        std::vector<int> seeks; // around each link's start
        ASSERT_FALSE(c.links.empty());
        const long rate = c.links[0].rate;
        const std::size_t bytes = c.links[0].frameBytes;
        for (const Piece& p : c.links) {
            ASSERT_FALSE(p.file.empty());
            const int at = int(expected.size() / bytes * 1000 / std::size_t(rate));
            for (int ms : {at, at + 1, at + 5, at + 13, at + 14, at + 15, at + 906, at + 908})
                seeks.push_back(ms);
            file += p.file;
            expected += p.expected;
        }
        const std::string name = dir.Loose("cut" + std::to_string(n++) + ".ogg", file);
        DTL::CRefPtr<IWaveStream> s = factory.Create(name);
        ASSERT_NE(s->GetFormat(), nullptr);
        EXPECT_STREQ(s->GetFailure(), "");
        const std::string plays = Decode(name);
        EXPECT_TRUE(plays == expected) << firstDifference(plays, expected, bytes);
        EXPECT_TRUE(Decode(dir.Member("bgm", "cut.ogg", file)) == expected);
        const int length = s->GetLength();
        EXPECT_EQ(length, int(plays.size() / bytes * 1000 / std::size_t(rate)));
        for (int ms = 0; ms < length; ms += 23) seeks.push_back(ms);
        for (int ms : seeks) {
            if (ms >= length) continue;
            SCOPED_TRACE("seek to " + std::to_string(ms) + " ms");
            ASSERT_EQ(s->SetCurrentPos(ms), 0);
            EXPECT_EQ(s->GetCurrentPos(), ms);
            const std::size_t at = std::size_t(rate) * std::size_t(ms) / 1000 * bytes;
            const std::string want = expected.substr(at, 4096);
            const std::string got = ReadOn(*s, want.size());
            EXPECT_TRUE(got == want) << firstDifference(got, want, bytes);
        }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        check(c);
    }
}

namespace {

// The file with one bit flipped in its page that starts at `page` (whose checksum is made anew).
std::string WithBitFlipped(std::string ogg, std::size_t page, std::size_t byte, int bit) {
    ogg[byte] = char(ogg[byte] ^ 1 << bit);
    MakeChecksumGood(ogg, page);
    return ogg;
}

} // namespace

// oggenc's files with one bit of their setup header flipped (its page's checksum made good):
// the library takes many such headers whose codebooks do not decode, fails to set up the
// decoder at the first read, and on a second try (a seek back) runs the codebooks it half made
// and faults. Alone, such a file is refused at open as damaged; as the second link of a chain,
// the first link plays whole and the second is named. Whatever opens plays, seeks back and
// plays again without a failure.
TEST_F(VorbisPlugIn, ASetupHeaderThatDoesNotDecodeIsRefusedAndNeverRead) {
    if (!TestSupport::HasProgram("oggenc") || !TestSupport::HasProgram("sox"))
        GTEST_SKIP() << "oggenc or sox is not installed";
    const std::string root = CFile::GetLaunchDir();
    ASSERT_TRUE(SoundTest::Run("sox -R -n -r 22050 -c 1 -b 16 " + root +
                               "a.wav synth 0.6 sine 300-3000 vol 0.4"));
    ASSERT_TRUE(SoundTest::Run("oggenc -Q -q 0 -s 61 -o " + root + "a.ogg " + root + "a.wav"));
    const std::string a = SoundTest::Slurp(root + "a.ogg");
    const std::string alone = Decode(dir.Loose("a-alone.ogg", a));
    ASSERT_EQ(alone.size(), 22050u * 6u / 10u * 2u);
    // The setup header, from its packet's start to its page's end (oggenc's second page).
    const std::size_t page = a.find("OggS", 1), setup = a.find("\x05vorbis");
    ASSERT_LT(page, setup);
    const std::size_t end = page + PageSize(a, page);
    ASSERT_EQ(a.compare(end, 4, "OggS"), 0);
    const char* const undecodable = "a damaged Ogg file (its Vorbis setup header does not decode)";
    int refused = 0, undecodableRefused = 0, opened = 0;
    std::string piece(4096, '\0');
    // Every bit of every 13th byte.
    for (std::size_t byte = setup; byte < end; byte += 13)
        for (int bit = 0; bit < 8; ++bit) {
            const std::string damaged = WithBitFlipped(a, page, byte, bit);
            SCOPED_TRACE("byte " + std::to_string(byte) + ", bit " + std::to_string(bit));
            bool aloneRefused = false;
            for (const bool chain : {false, true}) {
                SCOPED_TRACE(chain ? "after a whole link" : "alone");
                // A chain's second link has a serial of its own.
                std::string second = damaged;
                if (chain)
                    for (std::size_t at = 0; (at = second.find("OggS", at)) != std::string::npos;)
                        second = WithBitFlipped(second, at, at + 14, 0), at += 4;
                const std::string name = dir.Loose("d.ogg", chain ? a + second : damaged);
                auto* s = static_cast<IWaveStream*>(
                    CObjectCreater::GetInstance().CreateObject("CVorbisStream"));
                ASSERT_NE(s, nullptr);
                const int open = s->Open(name.c_str());
                const std::string why = s->GetFailure();
                if (open != 0) {
                    EXPECT_FALSE(chain) << why;
                    EXPECT_EQ(open, 2);
                    ++refused;
                    undecodableRefused += why == undecodable;
                    aloneRefused = true;
                    delete s;
                    continue;
                }
                ++opened;
                // Link 2 is named and not played where the link alone is refused.
                const bool cut = chain && aloneRefused;
                if (cut) {
                    EXPECT_EQ(why, "link 2 on is damaged in its Vorbis headers and not played");
                    EXPECT_EQ(s->GetLength(), 600);
                }
                // To the end, back at the start, again from the middle: link 1 plays whole, and
                // alone where link 2 is not played.
                for (const int ms : {-1, 0, 300}) {
                    if (ms >= 0) {
                        EXPECT_EQ(s->SetCurrentPos(ms), 0);
                    }
                    std::string got;
                    for (DWORD n; (n = s->Read(piece.data(), 4096)) != 0;) {
                        if (n == DWORD(-1)) {
                            ADD_FAILURE() << "from " << ms << " ms: " << s->GetFailure();
                            break;
                        }
                        got.append(piece, 0, n);
                    }
                    if (chain) {
                        const std::string first =
                            alone.substr(std::size_t(std::max(ms, 0)) * 441 / 10);
                        EXPECT_TRUE(got.compare(0, first.size(), first) == 0) << ms << " ms";
                        EXPECT_TRUE(!cut || got.size() == first.size()) << ms << " ms";
                    }
                }
                delete s;
            }
        }
    EXPECT_GT(undecodableRefused, 0);
    EXPECT_GT(opened, refused);
}

// The page walk decodes each later link's headers, but looking for a page past a cut it
// checksums at most twice the file and 1 MiB: past that it ends, and the library is shown the
// rest unwalked. Here link 1 is followed by 40 page headers that each claim 64 KiB (no page),
// then by link 2 of a serial of its own (longer than that, so that the library finds it).
// Link 2 whole plays after link 1; with its setup header one the library takes but that does
// not set up the decoder (one bit flipped, as above), it is named and not played, and the
// length told is link 1's.
TEST_F(VorbisPlugIn, ALaterSetupHeaderPastTheWalkIsNamedAndNotPlayed) {
    if (!TestSupport::HasProgram("oggenc") || !TestSupport::HasProgram("sox"))
        GTEST_SKIP() << "oggenc or sox is not installed";
    const std::string root = CFile::GetLaunchDir();
    ASSERT_TRUE(SoundTest::Run("sox -R -n -r 22050 -c 1 -b 16 " + root +
                               "a.wav synth 0.6 sine 300-3000 vol 0.4"));
    ASSERT_TRUE(SoundTest::Run("oggenc -Q -q 0 -s 61 -o " + root + "a.ogg " + root + "a.wav"));
    ASSERT_TRUE(SoundTest::Run("sox -R -n -r 22050 -c 1 -b 16 " + root +
                               "b.wav synth 8 whitenoise vol 0.5"));
    ASSERT_TRUE(SoundTest::Run("oggenc -Q -q 10 -s 62 -o " + root + "b.ogg " + root + "b.wav"));
    const std::string a = SoundTest::Slurp(root + "a.ogg"), b = SoundTest::Slurp(root + "b.ogg");
    ASSERT_GT(b.size(), 80000u);
    const std::string aAlone = Decode(dir.Loose("a-alone.ogg", a));
    const std::string bAlone = Decode(dir.Loose("b-alone.ogg", b));
    ASSERT_EQ(aAlone.size(), 22050u * 6u / 10u * 2u);
    ASSERT_EQ(bAlone.size(), 22050u * 8u * 2u);
    // The first bit of b's setup header whose flip the library takes at open but that does not
    // set up the decoder.
    const std::size_t page = b.find("OggS", 1), setup = b.find("\x05vorbis");
    std::string damaged;
    for (std::size_t byte = setup; byte < page + PageSize(b, page) && damaged.empty(); ++byte)
        for (int bit = 0; bit < 8 && damaged.empty(); ++bit) {
            const std::string flipped = WithBitFlipped(b, page, byte, bit);
            auto* s = static_cast<IWaveStream*>(
                CObjectCreater::GetInstance().CreateObject("CVorbisStream"));
            ASSERT_NE(s, nullptr);
            const std::string name = dir.Loose("d.ogg", flipped);
            if (s->Open(name.c_str()) == 2 &&
                std::string(s->GetFailure()) ==
                    "a damaged Ogg file (its Vorbis setup header does not decode)")
                damaged = flipped;
            delete s;
        }
    ASSERT_FALSE(damaged.empty());
    std::string headers;
    for (int i = 0; i < 40; ++i)
        headers += "OggS" + std::string(10, '\0') + a.substr(14, 4) + std::string(8, '\0') +
                   std::string(256, '\xFF');
    struct Case {
        const char* name;
        std::string file;
        std::string plays;
        const char* why;
    } cases[] = {
        {"link 2 whole", a + headers + b, aAlone + bAlone, ""},
        {"link 2 damaged", a + headers + damaged, aAlone,
         "link 2 on is damaged in its Vorbis headers and not played"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = dir.Loose("past" + std::to_string(n++) + ".ogg", c.file);
        DTL::CRefPtr<IWaveStream> s = factory.Create(name);
        ASSERT_NE(s->GetFormat(), nullptr);
        EXPECT_STREQ(s->GetFailure(), c.why);
        const int length = s->GetLength();
        EXPECT_EQ(length, int(c.plays.size() / 2 * 1000 / 22050));
        EXPECT_TRUE(Decode(name) == c.plays);
        for (int ms = 0; ms < length; ms += 37) {
            SCOPED_TRACE("seek to " + std::to_string(ms) + " ms");
            ASSERT_EQ(s->SetCurrentPos(ms), 0);
            const std::string want = c.plays.substr(std::size_t(ms) * 2205 / 100 * 2, 4096);
            EXPECT_TRUE(ReadOn(*s, want.size()) == want);
        }
    }
}

// oggenc's files with granule positions edited (their pages' checksums made good), alone and as
// link 2 after an intact link: a first audio page at -2, -1 (packets end on it with no position),
// 0, 100 or near 2^63 (then one at 0), a last one at 2^63 - 1 (also of a link 2 not played, and
// right after a first one below zero, of a copy joined to its file or before another link), a
// later position near 2^63, one out of order; and a page removed from the middle (a hole). The
// length told is what plays, and a seek lands on the sample of what plays from the start (also
// just past the hole, and where the positions contradict the packets: there it reads on from
// before them). After reading to the end a seek to 0 lands, so a looping sound loops.
TEST_F(VorbisPlugIn, EditedGranulePositionsPlayAsToldAndSeekOnTheSample) {
    if (!TestSupport::HasProgram("oggenc") || !TestSupport::HasProgram("sox"))
        GTEST_SKIP() << "oggenc or sox is not installed";
    const std::string root = CFile::GetLaunchDir();
    ASSERT_TRUE(SoundTest::Run("sox -R -n -r 44100 -c 2 -b 16 " + root +
                               "a.wav synth 2.3 whitenoise vol 0.3"));
    ASSERT_TRUE(SoundTest::Run("oggenc -Q -s 7 -o " + root + "a.ogg " + root + "a.wav"));
    ASSERT_TRUE(SoundTest::Run("oggenc -Q -q -1 -s 12 -o " + root + "b.ogg " + root + "a.wav"));
    ASSERT_TRUE(
        SoundTest::Run("oggenc -Q -q -1 --downmix -s 13 -o " + root + "c.ogg " + root + "a.wav"));
    const std::string a = SoundTest::Slurp(root + "a.ogg"), b = SoundTest::Slurp(root + "b.ogg");
    const std::string mono = SoundTest::Slurp(root + "c.ogg");
    const std::vector<std::size_t> pages = PageStarts(a), bPages = PageStarts(b);
    // Two header pages, five audio pages of 19,456 frames or so, and the last page.
    ASSERT_EQ(pages.size(), 8u);
    ASSERT_GE(bPages.size(), 5u);
    const std::uint64_t max = ~std::uint64_t(0) >> 1;
    auto edited = [](std::string file, std::size_t page, std::int64_t g) {
        return WithGranule(std::move(file), page, std::uint64_t(g));
    };
    ASSERT_EQ(Decode(dir.Loose("intact.ogg", a)).size(), 101430u * 4u);
    // Two audio pages: the first and the last.
    ASSERT_TRUE(SoundTest::Run("sox -R -n -r 44100 -c 2 -b 16 " + root +
                               "s.wav synth 1.5 whitenoise vol 0.3"));
    ASSERT_TRUE(SoundTest::Run("oggenc -Q -q -1 -s 14 -o " + root + "s.ogg " + root + "s.wav"));
    const std::string two = SoundTest::Slurp(root + "s.ogg");
    const std::vector<std::size_t> twoPages = PageStarts(two);
    ASSERT_EQ(twoPages.size(), 4u);
    auto shortJoined = [&](std::int64_t first) {
        return two + WithLastGranule(edited(two, twoPages[2], first), max);
    };
    // b's first audio page at -2, its last at 2^63 - 1.
    const std::string bCrafted = WithLastGranule(edited(b, bPages[2], -2), max);
    struct Case {
        std::string name;
        std::string file;
        int least = 1800; // ms that play at least
    };
    const Case cases[] = {
        {"first -2, last 2^63 - 1", WithLastGranule(edited(a, pages[2], -2), max)},
        {"first -1, last 2^63 - 1", WithLastGranule(edited(a, pages[2], -1), max)},
        {"first -1", edited(a, pages[2], -1)},
        // The positions after the first run ahead of it.
        {"first 0, last 2^63 - 1", WithLastGranule(edited(a, pages[2], 0), max)},
        {"first 0", edited(a, pages[2], 0)},
        {"first 100", edited(a, pages[2], 100)},
        {"link 2 of first -2, last 2^63 - 1", a + bCrafted},
        // Link 2's head ends at a position near 2^63.
        {"link 2 of first -2, then 2^63 - 10",
         a + edited(edited(b, bPages[2], -2), bPages[3], std::int64_t(max - 10))},
        // Link 2's count starts near 2^63 and the next position falls far behind it (the link
        // tells no frames).
        {"link 2 of first 2^63 - 10, then 0",
         a + edited(edited(b, bPages[2], std::int64_t(max - 10)), bPages[3], 0)},
        // Joined to a copy of itself (one serial number) whose first audio page, below zero, is
        // followed by its last, at 2^63 - 1: the library's count of link 2 runs ahead of what
        // plays by nearly 2^63. Link 2 skips all it decodes where its first position lies
        // further below zero than that.
        {"joined to itself, first -2, last 2^63 - 1", shortJoined(-2), 1500 + 600},
        {"joined to itself, first -2^31, last 2^63 - 1", shortJoined(-(std::int64_t(1) << 31)),
         1500},
        {"joined to itself, first -2^32, last 2^63 - 1", shortJoined(-(std::int64_t(1) << 32)),
         1500},
        {"joined to itself, first -2^62, last 2^63 - 1", shortJoined(-(std::int64_t(1) << 62)),
         1500},
        // Such a link first, then an intact one: the library counts link 2 after it.
        {"first -2, last 2^63 - 1, then a link",
         WithLastGranule(edited(two, twoPages[2], -2), max) + a, 600 + 2300},
        // Link 2 does not play; the library sums its length with link 1's in its seeks.
        {"link 2 mono, last 2^63 - 1", a + WithLastGranule(mono, max)},
        // The page seek lands on that page, and reading on to the frame runs into link 2.
        {"a position out of order, then a link", edited(a, pages[6], 20000) + b},
        // 875 ms (38,592 frames) of link 1 play before the hole.
        {"a page removed from the middle", a.substr(0, pages[4]) + a.substr(pages[5])},
    };
    std::string piece(4096, '\0');
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = dir.Loose("g" + std::to_string(n++) + ".ogg", c.file);
        DTL::CRefPtr<IWaveStream> s = factory.Create(name);
        ASSERT_NE(s->GetFormat(), nullptr);
        const std::string plays = Decode(name);
        const int length = s->GetLength();
        EXPECT_EQ(length, int(plays.size() / 4 * 1000 / 44100));
        EXPECT_GE(length, c.least);
        for (int ms = 0; ms < length; ms += 37) {
            SCOPED_TRACE("seek to " + std::to_string(ms) + " ms");
            ASSERT_EQ(s->SetCurrentPos(ms), 0);
            EXPECT_EQ(s->GetCurrentPos(), ms);
            const std::size_t at = std::size_t(ms) * 441 / 10 * 4;
            const std::string want = plays.substr(at, 4096);
            EXPECT_TRUE(ReadOn(*s, want.size()) == want);
        }
        while (s->Read(piece.data(), 4096) - 1 < 4096) {
        }
        ASSERT_EQ(s->SetCurrentPos(0), 0);
        EXPECT_TRUE(ReadOn(*s, 4096) == plays.substr(0, 4096));
    }
}

// Files damaged as a disk or a transfer damages them, and edited: oggenc's with an audio page
// lost, with a byte flipped in a page (its checksum then fails) or with a middle page's position
// set back to 0; oggenc's 22,050 Hz mono file, and files of oggenc (44.1 kHz, 48 kHz) and ffmpeg
// cut by `ffmpeg -ss N -c copy`, with a byte flipped; such links before or after an intact one.
// What plays is what Reads from the start give, and the length told is its length. It holds the
// audio after the damage: the intact file's from the end of the page after the damaged one on; a
// page lost or damaged between a link's first and last audio pages is named. A seek every 37 ms
// lands (none answers 1 here) and the next Read gives the frames of what plays from the frame
// sought; after reading to the end a seek to 0 lands, so a looping sound loops.
TEST_F(VorbisPlugIn, ASeekIntoDamagedAudioReadsTheFrameSought) {
    for (const char* program : {"oggenc", "sox", "ffmpeg"})
        if (!TestSupport::HasProgram(program)) GTEST_SKIP() << program << " is not installed";
    const std::string root = CFile::GetLaunchDir();
    ASSERT_TRUE(SoundTest::Run("sox -R -n -r 44100 -c 2 -b 16 " + root +
                               "a.wav synth 2.3 sine 300-3000 pinknoise vol 0.4"));
    ASSERT_TRUE(SoundTest::Run("sox -R -n -r 44100 -c 2 -b 16 " + root +
                               "b.wav synth 1.2 square 440 whitenoise vol 0.3"));
    ASSERT_TRUE(SoundTest::Run("sox -R -n -r 22050 -c 1 -b 16 " + root +
                               "m.wav synth 3.3 sine 150-9000 sine 300-7000 tremolo 3 30 gain -6"));
    ASSERT_TRUE(SoundTest::Run("sox -R -n -r 44100 -c 2 -b 16 " + root +
                               "w.wav synth 2.3 whitenoise vol 0.3"));
    ASSERT_TRUE(SoundTest::Run("sox -R -n -r 48000 -c 2 -b 16 " + root +
                               "h.wav synth 3 sine 200-5000 pinknoise vol 0.4"));
    ASSERT_TRUE(SoundTest::Run("oggenc -Q -q 5 -s 81 -o " + root + "a.ogg " + root + "a.wav"));
    ASSERT_TRUE(SoundTest::Run("oggenc -Q -q 5 -s 82 -o " + root + "b.ogg " + root + "b.wav"));
    ASSERT_TRUE(SoundTest::Run("oggenc -Q -q 5 -s 87 -o " + root + "w.ogg " + root + "w.wav"));
    ASSERT_TRUE(SoundTest::Run("oggenc -Q -q 3 -s 83 -o " + root + "m.ogg " + root + "m.wav"));
    ASSERT_TRUE(SoundTest::Run("oggenc -Q -s 86 -o " + root + "h.ogg " + root + "h.wav"));
    ASSERT_TRUE(SoundTest::Run("ffmpeg -v error -y -i " + root + "a.wav -c:a libvorbis " + kExact +
                               "84 " + root + "f.ogg"));
    // Cut where the first audio page starts before the cut (22,050 Hz mono: below zero), at
    // 44.1 kHz and 48 kHz; and whole 22,050 Hz mono.
    const std::pair<const char*, const char*> cuts[] = {
        {"m", "1.5"}, {"m", "2"}, {"a", "1"}, {"a", "1.5"}, {"f", "1.5"}, {"h", "1.5"}, {"h", "2"}};
    for (const auto& [source, at] : cuts)
        ASSERT_TRUE(SoundTest::Run("ffmpeg -v error -y -ss " + std::string(at) + " -i " + root +
                                   source + ".ogg -c copy " + kExact + "85 " + root + source + at +
                                   ".ogg"));
    const std::string a = SoundTest::Slurp(root + "a.ogg"), b = SoundTest::Slurp(root + "b.ogg");
    // Two header pages, nine audio pages of 11,264 frames, the last page.
    ASSERT_EQ(PageStarts(a).size(), 12u);
    ASSERT_GE(PageStarts(b).size(), 6u);
    auto removed = [](const std::string& file, std::size_t page) {
        const std::size_t at = PageStarts(file)[page];
        return file.substr(0, at) + file.substr(at + PageSize(file, at));
    };
    // The byte `byte` of the page's body (its last where the body is shorter) flipped.
    auto flipped = [](std::string file, std::size_t page, std::size_t byte) {
        const std::size_t at = PageStarts(file)[page];
        const std::size_t body = at + 27 + std::size_t(std::uint8_t(file[at + 26]));
        file[std::min(body + byte, at + PageSize(file, at) - 1)] ^= 0x10;
        return file;
    };
    auto zeroed = [](const std::string& file, std::size_t page) {
        return WithGranule(file, PageStarts(file)[page], 0);
    };
    auto granule = [](const std::string& file, std::size_t page) {
        std::uint64_t g = 0;
        const std::size_t at = PageStarts(file)[page];
        for (std::size_t i = 0; i < 8; ++i)
            g |= std::uint64_t(std::uint8_t(file[at + 6 + i])) << 8 * i;
        return std::int64_t(g);
    };
    struct Case {
        std::string name;
        std::string file;
        std::string intact;
        // The frames of what the intact file plays up to the end of the page after the damaged
        // one (none where that is the last).
        std::int64_t upTo;
        bool hole; // a page lost or damaged between the link's first audio page and its last
    };
    std::vector<Case> cases;
    // A row: the intact file plays `before` frames before the damaged link, `link` alone, whose
    // page `page` is damaged (its bytes `lost`, or its position edited).
    auto add = [&](std::string name, std::string file, const std::string& intact,
                   std::int64_t before, const std::string& link, std::size_t page, bool lost) {
        const std::size_t pages = PageStarts(link).size();
        cases.push_back({std::move(name), std::move(file), intact,
                         page + 2 >= pages ? -1 : before + granule(link, page + 1),
                         lost && page > 2 && page + 1 < pages});
    };
    for (std::size_t page = 2; page < 12; ++page) {
        const std::string n = std::to_string(page);
        add("oggenc's, page " + n + " lost", removed(a, page), a, 0, a, page, true);
        add("oggenc's, a byte of page " + n + " flipped", flipped(a, page, 2000), a, 0, a, page,
            true);
        if (page > 2 && page < 11)
            add("oggenc's, page " + n + " at 0", zeroed(a, page), a, 0, a, page, false);
    }
    const std::string w = SoundTest::Slurp(root + "w.ogg");
    ASSERT_GE(PageStarts(w).size(), 8u);
    add("white noise, its fourth audio page lost", removed(w, 5), w, 0, w, 5, true);
    std::vector<std::pair<std::string, std::string>> pieces = {
        {"m whole", SoundTest::Slurp(root + "m.ogg")}};
    for (const auto& [source, at] : cuts)
        pieces.emplace_back(std::string(source) + " cut at " + at + " s",
                            SoundTest::Slurp(root + source + at + ".ogg"));
    for (const auto& [what, cut] : pieces) {
        const std::size_t pages = PageStarts(cut).size();
        ASSERT_GE(pages, 4u);
        for (std::size_t page = 2; page < pages; ++page)
            add(what + ", a byte of page " + std::to_string(page) + " flipped",
                flipped(cut, page, 1000), cut, 0, cut, page, true);
    }
    const std::int64_t aFrames = granule(a, 11);
    for (std::size_t page : {3, 4}) {
        const std::string n = std::to_string(page);
        add("link 2's page " + n + " lost", a + removed(b, page), a + b, aFrames, b, page, true);
        add("a byte of link 2's page " + n + " flipped", a + flipped(b, page, 1000), a + b, aFrames,
            b, page, true);
        add("link 2's page " + n + " at 0", a + zeroed(b, page), a + b, aFrames, b, page, false);
        add("link 1's page " + n + " at 0, then a link", zeroed(a, page) + b, a + b, 0, a, page,
            false);
        add("link 1's page " + n + " lost, then a link", removed(a, page) + b, a + b, 0, a, page,
            true);
    }
    std::string piece(4096, '\0');
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = dir.Loose("d" + std::to_string(n) + ".ogg", c.file);
        const std::string intact = Decode(dir.Loose("i" + std::to_string(n++) + ".ogg", c.intact));
        DTL::CRefPtr<IWaveStream> s = factory.Create(name);
        if (s->GetFormat() == nullptr) {
            ADD_FAILURE() << "refused";
            continue;
        }
        const std::size_t bytes = s->GetFormat()->nBlockAlign;
        const std::size_t rate = s->GetFormat()->nSamplesPerSec;
        const std::string plays = Decode(name);
        const int length = s->GetLength();
        EXPECT_EQ(length, int(plays.size() / bytes * 1000 / rate));
        EXPECT_EQ(std::string(s->GetFailure()).find("does not reach"), std::string::npos)
            << s->GetFailure();
        const std::size_t tail =
            c.upTo >= 0 ? intact.size() - std::min(std::size_t(c.upTo) * bytes, intact.size()) : 0;
        EXPECT_TRUE(plays.size() >= tail &&
                    plays.compare(plays.size() - tail, tail, intact, intact.size() - tail) == 0)
            << plays.size() / bytes << " frames play, of the last " << tail / bytes << " intact";
        const auto [failed, wrong] = SeeksOffWhatPlays(*s, plays);
        EXPECT_EQ(failed, "") << "seeks that fail, ms";
        EXPECT_EQ(wrong, "") << "seeks that land elsewhere, ms";
        while (s->Read(piece.data(), 4096) - 1 < 4096) {
        }
        if (c.hole) {
            EXPECT_STREQ(s->GetFailure(), "a hole in the data was skipped");
        }
        EXPECT_EQ(s->SetCurrentPos(0), 0) << "after the end";
        EXPECT_TRUE(ReadOn(*s, 4096) == plays.substr(0, 4096)) << "after the end";
    }
}

// Link 1 is oggenc's file with its first audio page cut after its first packet (the rest of the
// page an unfinished packet, its position 0), its second page lost, its third only the end of a
// packet at 300 ms, and its last page at 300 ms too; link 2 is intact. Past the hole, right after
// link 1's first packet, the library's count of the link runs ahead by all it counts for the link:
// its page seek to the link's first frame finds link 2's first page, where its count is that same
// frame. Link 1 plays its 300 ms from its start (the stream is placed there at the open and by a
// seek to 0), then link 2 whole; a seek lands on the frame of what plays.
TEST_F(VorbisPlugIn, ALinkCountedToItsEndFromItsFirstPacketPlaysFromItsStart) {
    if (!TestSupport::HasProgram("oggenc") || !TestSupport::HasProgram("sox"))
        GTEST_SKIP() << "oggenc or sox is not installed";
    const std::string root = CFile::GetLaunchDir();
    ASSERT_TRUE(SoundTest::Run("sox -R -n -r 22050 -c 1 -b 16 " + root +
                               "a.wav synth 5 pinknoise vol 0.4"));
    ASSERT_TRUE(SoundTest::Run("oggenc -Q -q 2 -s 61 -o " + root + "a.ogg " + root + "a.wav"));
    ASSERT_TRUE(
        SoundTest::Run("sox -R -n -r 22050 -c 1 -b 16 " + root + "b.wav synth 1 sine 500 vol 0.4"));
    ASSERT_TRUE(SoundTest::Run("oggenc -Q -q 2 -s 62 -o " + root + "b.ogg " + root + "b.wav"));
    const std::string a = SoundTest::Slurp(root + "a.ogg"), b = SoundTest::Slurp(root + "b.ogg");
    const std::vector<std::size_t> pages = PageStarts(a);
    // Two header pages, five audio pages of 19,968 frames or so, and the last page.
    ASSERT_EQ(pages.size(), 8u);
    const std::uint64_t end = 22050 * 3 / 10;
    // The first audio page with its first packet whole and the rest unfinished.
    const std::size_t first = pages[2], segments = std::uint8_t(a[first + 26]);
    std::size_t packet = 0, lacing = 0;
    while (lacing < segments && std::uint8_t(a[first + 27 + lacing]) == 255)
        packet += 255, ++lacing;
    packet += std::uint8_t(a[first + 27 + lacing++]);
    const std::size_t body = PageSize(a, first) - 27 - segments, rest = (body - packet + 254) / 255;
    std::string cut = a.substr(first, 27) + a.substr(first + 27, lacing) +
                      std::string(rest, '\xFF') + a.substr(first + 27 + segments, body) +
                      std::string(rest * 255 - (body - packet), '\0');
    cut[26] = char(lacing + rest);
    cut = WithGranule(cut, 0, 0);
    // The third audio page: the end of a packet (continued), one byte.
    std::string tail = a.substr(pages[4], 27) + '\x01' + '\0';
    tail[5] = char(tail[5] | 1);
    tail[26] = 1;
    tail = WithGranule(tail, 0, end);
    const std::string link =
        WithLastGranule(a.substr(0, first) + cut + tail + a.substr(pages[5]), end);
    const std::string bPlays = Decode(dir.Loose("b-alone.ogg", b));
    ASSERT_EQ(bPlays.size(), 22050u * 2u);
    const std::string name = dir.Loose("jump.ogg", link + b);
    DTL::CRefPtr<IWaveStream> s = factory.Create(name);
    ASSERT_NE(s->GetFormat(), nullptr);
    EXPECT_EQ(s->GetLength(), 1300);
    EXPECT_STREQ(
        s->GetFailure(),
        "link 1 decodes to 2021 ms more than its granule positions tell, which is not played");
    // A seek to the start reads link 1, not link 2.
    ASSERT_EQ(s->SetCurrentPos(0), 0);
    EXPECT_FALSE(ReadOn(*s, 4096) == bPlays.substr(0, 4096));
    const std::string plays = Decode(name);
    ASSERT_EQ(plays.size(), (end + 22050u) * 2u);
    EXPECT_TRUE(plays.compare(end * 2, bPlays.size(), bPlays) == 0);
    const auto [failed, wrong] = SeeksOffWhatPlays(*s, plays);
    EXPECT_EQ(failed, "") << "seeks that fail, ms";
    EXPECT_EQ(wrong, "") << "seeks that land elsewhere, ms";
}
