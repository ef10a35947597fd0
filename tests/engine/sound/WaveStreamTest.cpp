/*
 * Tests the WAVE file stream: it reads RIFF chunks from loose files and from archive members,
 * refuses files it cannot play, and lands seeks in milliseconds on whole frames. Most tests write
 * each file twice: once as a loose file and once as an archive member opened by its full name. The
 * member variant reports memory mode, and both must behave the same. ReadAll drains a stream so
 * the result can be compared with the expected PCM. Extensible builds a WAVE_FORMAT_EXTENSIBLE
 * format record from a plain 16-byte one. Logged messages are caught per open, so an accepted file
 * must log nothing and a refused one exactly one line.
 */
#include "engine/sound/WaveStream.h"

#include "engine/sound/NullWaveStream.h"
#include "engine/sound/RiffWaveWalker.h"
#include "engine/sound/WaveStaticSound.h"
#include "engine/sound/WaveStreamFactory.h"
#include "engine/sound/WaveStreamSound.h"
#include "support/LogCapture.h"
#include "tests/engine/sound/SoundTestKit.h"

#include <gtest/gtest.h>

using namespace Tamberlo;
using namespace WaveFile;
using SoundTest::CLaunchDir;

namespace {

// Everything the stream reads, in pieces of n bytes.
std::string ReadAll(IWaveStream& s, DWORD n = 1000) {
    std::string all;
    std::string piece(n, '\0');
    for (;;) {
        const DWORD got = s.Read(piece.data(), n);
        // A zero count ends the stream; a count above n also stops the loop, so a stream that
        // reports more than the piece holds never appends past it.
        if (got == 0 || got > n) break;
        all.append(piece, 0, got);
    }
    return all;
}

} // namespace

TEST(WaveStream, LooseFileAndArchiveMemberGiveTheSameBytes) {
    CLaunchDir dir;
    const std::string bytes = SoundTest::Slurp(SoundTest::kFixtures + "tone.wav");
    ASSERT_FALSE(bytes.empty());
    // The fixture reports 22050 Hz and 44100 bytes a second, which is two bytes a frame, and a
    // length of 500 ms, which is 22050 bytes.
    const std::string pcm = Pcm16(Tone(22050, 1, 11025));

    CWaveStream loose;
    ASSERT_EQ(loose.Open(dir.Loose("tone.wav", bytes).c_str()), 0);
    EXPECT_FALSE(loose.IsMemoryMode());
    CWaveStream member;
    ASSERT_EQ(member.Open(CFile::MakeFullName(dir.Member("snd", "tone.wav", bytes)).c_str()), 0);
    EXPECT_TRUE(member.IsMemoryMode());

    for (CWaveStream* s : {&loose, &member}) {
        ASSERT_NE(s->GetFormat(), nullptr);
        EXPECT_EQ(+s->GetFormat()->nSamplesPerSec, 22050u);
        EXPECT_EQ(+s->GetFormat()->nAvgBytesPerSec, 44100u);
        EXPECT_EQ(s->GetLength(), 500);
        // At two bytes a frame, 999-byte pieces end in the middle of frames, so reads must
        // continue across those boundaries.
        EXPECT_EQ(ReadAll(*s, 999), pcm); // odd pieces too
        EXPECT_EQ(s->GetCurrentPos(), 500);
    }
}

namespace {

// The WAVE_FORMAT_EXTENSIBLE record of a 16-byte format body: tag 0xFFFE, cbSize 22, the
// valid bits, a channel mask and the sub-format GUID whose first two bytes are subTag.
std::string Extensible(const std::string& body, unsigned subTag) {
    std::string f = body;
    // The tag is stored little-endian: the first two bytes are replaced to make 0xFFFE, and the
    // rest of the 16-byte body is kept.
    f[0] = char(0xFE);
    f[1] = char(0xFF);
    // The extension adds 22 bytes: valid bits (2), channel mask (4) and sub-format GUID (16), for
    // a 40-byte record in all.
    WaveFile::Put16(f, 22);
    // Byte 14 of the plain body is its bits per sample; it is copied as the valid bits.
    WaveFile::Put16(f, unsigned(std::uint8_t(body[14])));
    // Byte 2 is the channel count: two channels give mask 3, any other count gives 4.
    WaveFile::Put32(f, body[2] == 2 ? 3 : 4);
    WaveFile::Put16(f, subTag);
    f += std::string("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
    return f;
}

} // namespace

// Each case is opened both loose and as a member. An accepted file must deliver the listed bytes
// and log nothing. A refused one returns 2, has no format, reads nothing and logs one message.
// Clamping is among the cases: a data or RIFF size past the end is cut to the bytes present, and
// 10 bytes of 16-bit stereo are cut to 8, two four-byte frames. The extensible record cut to 30
// bytes loses its sub-format and is refused like a non-PCM tag.
TEST(WaveStream, ChunksAreWalkedClampedAndValidated) {
    const std::string fmt = Chunk("fmt ", FormatBody(8000, 8, 1));
    const std::string data = "abcdefgh";
    struct Case {
        const char* name;
        std::string file;
        int open;            // Open's answer
        const char* message; // Initialize's message, for a refused file
        std::string read;    // what Read delivers, for an accepted one
    } cases[] = {
        {"plain", Riff(fmt + Chunk("data", data)), 0, nullptr, data},
        {"chunk after data", Riff(fmt + Chunk("data", data) + Chunk("LIST", "zzzz")), 0, nullptr,
         data},
        {"odd chunk with its pad byte first",
         Riff(Chunk("junk", "xyz") + fmt + Chunk("data", data)), 0, nullptr, data},
        {"fmt chunk longer than 16 bytes",
         Riff(Chunk("fmt ", FormatBody(8000, 8, 1) + std::string(4, '\0')) + Chunk("data", data)),
         0, nullptr, data},
        {"data longer than the file",
         Riff(fmt + "data" + std::string("\xff\x00\x00\x00", 4) + data), 0, nullptr, data},
        {"RIFF size past the end",
         "RIFF" + std::string("\xff\xff\xff\x7f", 4) + "WAVE" + fmt + Chunk("data", data), 0,
         nullptr, data},
        // Streaming writers leave the RIFF size 0: to the end of the file, as sox and ffmpeg
        // read it.
        {"RIFF size 0", "RIFF" + std::string(4, '\0') + "WAVE" + fmt + Chunk("data", data), 0,
         nullptr, data},
        {"extensible PCM, 16-bit stereo",
         Riff(Chunk("fmt ", Extensible(FormatBody(8000, 16, 2), 1)) + Chunk("data", data)), 0,
         nullptr, data},
        {"extensible PCM, 8-bit mono",
         Riff(Chunk("fmt ", Extensible(FormatBody(8000, 8, 1), 1)) + Chunk("data", data)), 0,
         nullptr, data},
        {"extensible float",
         Riff(Chunk("fmt ", Extensible(FormatBody(8000, 16, 2), 3)) + Chunk("data", data)), 2,
         "CWaveStream::Initialize WAVE_FORMAT_PCMじゃない", ""},
        {"extensible record cut short",
         Riff(Chunk("fmt ", Extensible(FormatBody(8000, 16, 2), 1).substr(0, 30)) +
              Chunk("data", data)),
         2, "CWaveStream::Initialize WAVE_FORMAT_PCMじゃない", ""},
        {"data cut to whole frames",
         Riff(Chunk("fmt ", FormatBody(8000, 16, 2)) + Chunk("data", "0123456789")), 0, nullptr,
         "01234567"},
        {"empty data", Riff(fmt + Chunk("data", "")), 0, nullptr, ""},
        {"not RIFF", "RIFX" + Riff(fmt).substr(4), 2, "CWaveStream::Initialize Waveファイルでない",
         ""},
        {"too short for a header", "RIFF", 2, "CWaveStream::Initialize Waveファイルでない", ""},
        {"no fmt", Riff(Chunk("data", data)), 2,
         "CWaveStream::Initialize fmtチャンクが指定できない", ""},
        {"fmt too short",
         Riff(Chunk("fmt ", FormatBody(8000, 8, 1).substr(0, 14)) + Chunk("data", data)), 2,
         "CWaveStream::Initialize fmtチャンクが指定できない", ""},
        {"ADPCM",
         Riff(Chunk("fmt ", "\x11" + FormatBody(8000, 4, 1).substr(1)) + Chunk("data", data)), 2,
         "CWaveStream::Initialize WAVE_FORMAT_PCMじゃない", ""},
        {"24-bit", Riff(Chunk("fmt ", FormatBody(8000, 24, 1)) + Chunk("data", data)), 2,
         "CWaveStream::Initialize WAVE_FORMAT_PCMじゃない", ""},
        {"three channels", Riff(Chunk("fmt ", FormatBody(8000, 8, 3)) + Chunk("data", data)), 2,
         "CWaveStream::Initialize WAVE_FORMAT_PCMじゃない", ""},
        {"no data", Riff(fmt + Chunk("LIST", "zzzz")), 2,
         "CWaveStream::Initialize データチャンクに行けない", ""},
        {"data before fmt", Riff(Chunk("data", data) + fmt), 2,
         "CWaveStream::Initialize データチャンクに行けない", ""},
    };
    CLaunchDir dir;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // n is incremented after the loose name is built, so case 0 writes c0.wav loose and inside
        // archive a1; every case gets its own archive.
        const std::string name = "c" + std::to_string(n++) + ".wav";
        const std::string paths[] = {
            dir.Loose(name, c.file),
            CFile::MakeFullName(dir.Member("a" + std::to_string(n), name, c.file))};
        for (const std::string& path : paths) {
            TestSupport::CLogCapture log;
            const std::string before = SoundTest::Slurp(dir.Loose(name, c.file));
            CWaveStream s;
            EXPECT_EQ(s.Open(path.c_str()), c.open) << path;
            if (c.open == 0) {
                // Three-byte pieces rarely match the frame size, so the clamped data length must
                // hold across uneven reads.
                EXPECT_EQ(ReadAll(s, 3), c.read);
                EXPECT_TRUE(log.Messages().empty());
            } else {
                EXPECT_EQ(s.GetFormat(), nullptr);
                EXPECT_EQ(s.Read(const_cast<char*>(before.data()), 1), 0u);
                ASSERT_EQ(log.Messages().size(), 1u);
                EXPECT_EQ(log.Messages()[0], c.message);
            }
        }
    }
}

// Files often carry a byte rate or block size that disagrees with their channels, depth and
// rate: those are played with the values that follow from the channels, depth and rate, as a
// stream and as a static sound; only formats the mixer cannot play are refused.
TEST(WaveStream, PcmHeadersAreTakenFromChannelsDepthAndRate) {
    struct Case {
        const char* name;
        unsigned rate, bits, channels;
        std::uint32_t avgBytes; // as written into the fmt chunk
        unsigned blockAlign;
        bool plays;
    } cases[] = {
        {"right", 44100, 16, 2, 176400, 4, true},
        {"wrong byte rate", 44100, 16, 2, 1, 4, true},
        {"wrong block size", 44100, 16, 2, 176400, 3, true},
        {"both wrong", 44100, 16, 2, 0, 0, true},
        {"both wrong, 8-bit mono", 44100, 8, 1, 12345, 7, true},
        {"both wrong, 16-bit mono", 22050, 16, 1, 22050, 1, true},
        {"no channels", 44100, 16, 0, 0, 0, false},
        {"12 bits", 44100, 12, 2, 44100 * 4, 4, false},
        {"rate 0", 0, 16, 2, 0, 4, false},
        {"absurd rate", 0xFFFFFFFFu, 16, 2, 176400, 4, false},
        {"rate of a megahertz", 1000000, 16, 2, 4000000, 4, false},
    };
    CLaunchDir dir;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The bytes per frame follow from the channels and depth, not from the header. For
        // example, 16-bit stereo gives 4, even where the file says 3 or 0.
        const unsigned block = c.channels * c.bits / 8;
        // A tenth of a second (of 44100 Hz where the rate is not one).
        const std::size_t frames = c.plays ? c.rate / 10 : 4410;
        const std::string pcm = SoundTest::Noise(std::size_t(block ? block : 1) * frames, 7);
        std::string body = FormatBody(c.rate, c.bits, c.channels);
        std::string fields;
        Put32(fields, c.avgBytes);
        Put16(fields, c.blockAlign);
        // Bytes 8 to 13 of a 16-byte format body hold the average byte rate (4 bytes) and block
        // align (2). They are overwritten with the case's possibly wrong values.
        body.replace(8, 6, fields);
        const std::string file = Riff(Chunk("fmt ", body) + Chunk("data", pcm));
        const std::string name = "h" + std::to_string(n++) + ".wav";
        const std::string paths[] = {
            dir.Loose(name, file),
            CFile::MakeFullName(dir.Member("h" + std::to_string(n), name, file))};
        for (const std::string& path : paths) {
            TestSupport::CLogCapture log;
            CWaveStreamFactory factory;
            DTL::CRefPtr<IWaveStream> s = factory.Create(path);
            if (!c.plays) {
                // The factory turns a refused file into a null stream, not an empty pointer, and
                // the refusal is the first logged message.
                EXPECT_NE(dynamic_cast<CNullWaveStream*>(s.Get()), nullptr) << path;
                EXPECT_EQ(s->GetFormat(), nullptr);
                ASSERT_FALSE(log.Messages().empty());
                EXPECT_EQ(log.Messages()[0], "CWaveStream::Initialize WAVE_FORMAT_PCMじゃない");
                continue;
            }
            ASSERT_NE(dynamic_cast<CWaveStream*>(s.Get()), nullptr) << path;
            ASSERT_NE(s->GetFormat(), nullptr);
            // A copy: the record is packed, its fields may lie unaligned.
            const WAVEFORMATEX f = *s->GetFormat();
            EXPECT_EQ(unsigned(f.nBlockAlign), unsigned(block));
            EXPECT_EQ(unsigned(f.nAvgBytesPerSec), unsigned(c.rate * block));
            // A tenth of a second of frames at the file's own rate is always 100 ms.
            EXPECT_EQ(s->GetLength(), 100);
            EXPECT_TRUE(ReadAll(*s, 999) == pcm);
            ASSERT_EQ(s->SetCurrentPos(50), 0);
            // A 50 ms seek starts at rate*block/20 bytes, rounded down to a whole frame. For 22050
            // Hz 16-bit mono that is 2205, which becomes 2204; at 44100 Hz 16-bit stereo, 8820 is
            // already whole.
            const std::size_t half = std::size_t(c.rate) * block / 20;
            EXPECT_TRUE(ReadAll(*s) == pcm.substr(half - half % block));
            EXPECT_TRUE(log.Messages().empty());
        }
        // The static sound reads the file through the same streams: it plays every sample.
        SoundTest::CPullOutput out;
        CWaveStaticSound sound(&out.output);
        ASSERT_EQ(sound.Load(paths[0]), 0);
        if (!c.plays) {
            // The static sound reads through the same factory, so a refused file leaves it with an
            // invalid buffer.
            EXPECT_FALSE(sound.GetBuffer()->IsValid());
            continue;
        }
        EXPECT_EQ(sound.GetLength(), 100);
        ASSERT_EQ(sound.Play(), 0);
        if (c.rate == 44100) {
            // The mix is four bytes a frame, so the first 4410*4 bytes hold the tenth of a second.
            // The extra 100 frames let the sound reach its end, so IsPlay turns false.
            const std::string mixed = out.Render(4410 + 100);
            EXPECT_TRUE(mixed.substr(0, 4410 * 4) ==
                        SoundTest::MixOf(pcm, int(c.bits), int(c.channels)));
            EXPECT_FALSE(sound.IsPlay());
        } else {
            // Half a second at the mixer's 44100 Hz is longer than any playable file's tenth, so
            // the sound must have finished whatever its rate.
            out.Render(44100 / 2);
            EXPECT_FALSE(sound.IsPlay()); // played its tenth of a second out
        }
    }
}

TEST(WaveStream, MissingFileIsReportedWithItsName) {
    CLaunchDir dir;
    TestSupport::CLogCapture log;
    CWaveStream s;
    const std::string path = CFile::MakeFullName("none/here.wav");
    // A file that cannot be opened returns 1, unlike the 2 of a refused format, and the log names
    // the full path.
    EXPECT_EQ(s.Open(path.c_str()), 1);
    ASSERT_EQ(log.Messages().size(), 1u);
    EXPECT_EQ(log.Messages()[0], "CWaveStream::Load " + path + "のファイル読み込み時のエラー");
}

TEST(WaveStream, SeeksLandOnWholeFramesAndStopBeforeTheEnd) {
    CLaunchDir dir;
    const std::string pcm = SoundTest::Noise(176400); // one second, 44100 Hz 16-bit stereo
    for (const std::string& path :
         {dir.Loose("n.wav", Wave(44100, 16, 2, pcm)),
          CFile::MakeFullName(dir.Member("m", "n.wav", Wave(44100, 16, 2, pcm)))}) {
        CWaveStream s;
        ASSERT_EQ(s.Open(path.c_str()), 0);
        EXPECT_EQ(s.GetLength(), 1000);
        struct Case {
            int ms, result;
            DWORD at; // the byte the next Read starts from
        } cases[] = {{3, 0, 528},       {0, 0, 0},         {999, 0, 176220},
                     {1000, 2, 176220}, {5000, 2, 176220}, {-1, 1, 176220}};
        for (const Case& c : cases) {
            EXPECT_EQ(s.SetCurrentPos(c.ms), c.result) << c.ms;
            char four[4];
            ASSERT_EQ(s.Read(four, 4), 4u) << c.ms;
            EXPECT_EQ(std::string(four, 4), pcm.substr(c.at, 4)) << c.ms;
            // The four-byte read moved the position, so it is set back to a known one. The failing
            // seeks then start from 999 ms, which is why their next read begins at byte 176220.
            s.SetCurrentPos(c.ms >= 0 && c.ms < 1000 ? c.ms : 999);
        }
    }
    // Byte-time conversions need a format.
    CNullWaveStream none;
    // A null stream has no format, so both conversions answer -1 instead of dividing by a missing
    // rate.
    EXPECT_EQ(none.BytesToMSec(100), -1);
    EXPECT_EQ(none.MSecToBytes(100), -1);
}

// A position set in milliseconds lands on the frame that holds it and reads back as set, at
// every rate and frame size (a frame is 1/rate s: most of them hold no whole millisecond), on
// the stream and on the streaming and static sounds made from it.
TEST(WaveStream, APositionSetInMillisecondsReadsBackAsSet) {
    CLaunchDir dir;
    SoundTest::CPullOutput out;
    for (unsigned rate : {11025u, 22050u, 44100u, 48000u, 8000u, 32000u})
        for (int bits : {8, 16})
            for (int channels : {1, 2}) {
                const std::string name = std::to_string(rate) + " Hz, " + std::to_string(bits) +
                                         " bits, " + std::to_string(channels) + " channels";
                SCOPED_TRACE(name);
                // The data is 1.3 s, rounded up to a whole frame. At 11025 Hz that is
                // (143325+9)/10 = 14333 frames, against an exact 14332.5, so the length still
                // reads 1300 ms.
                const std::string path =
                    dir.Loose("p.wav", Wave(rate, bits, channels,
                                            SoundTest::Noise((std::size_t(rate) * 13 + 9) / 10 *
                                                             bits / 8 * channels)));
                CWaveStream s;
                ASSERT_EQ(s.Open(path.c_str()), 0);
                ASSERT_EQ(s.GetLength(), 1300);
                EXPECT_EQ(SoundTest::PositionsNotReadBack(s), "");
                // Read to the end: the position is the length.
                ASSERT_EQ(s.SetCurrentPos(1299), 0);
                std::string rest(1u << 16, '\0');
                while (s.Read(rest.data(), DWORD(rest.size())) != 0) {
                }
                EXPECT_EQ(s.GetCurrentPos(), 1300);
                CWaveStreamSound streaming(&out.output);
                ASSERT_EQ(streaming.Load(path), 0);
                // The streaming and static sounds made from the same file must read their
                // positions back as set, like the stream itself.
                EXPECT_EQ(SoundTest::PositionsNotReadBack(streaming), "");
                CWaveStaticSound loaded(&out.output);
                ASSERT_EQ(loaded.Load(path), 0);
                EXPECT_EQ(SoundTest::PositionsNotReadBack(loaded), "");
            }
}

TEST(WaveStream, EmptyDataHasLengthZeroAndNoDivisionByZero) {
    CLaunchDir dir;
    CWaveStream s;
    ASSERT_EQ(s.Open(dir.Loose("e.wav", Wave(8000, 8, 1, "")).c_str()), 0);
    EXPECT_EQ(s.GetLength(), 0);
    // With no data only position 0 is inside the stream: 1 ms is past the end and answers 2, and
    // nothing divides by the zero length.
    EXPECT_EQ(s.SetCurrentPos(0), 0);
    EXPECT_EQ(s.SetCurrentPos(1), 2);
    char b;
    EXPECT_EQ(s.Read(&b, 1), 0u);
}

TEST(WaveStreamFactory, ChoosesTheStreamByExtension) {
    CLaunchDir dir;
    const std::string wave = Wave(8000, 8, 1, "abcd");
    dir.Loose("a.wav", wave);
    dir.Loose("b.WAV", wave);
    dir.Loose("c", wave);
    dir.Loose("d.xyz", wave);
    // This file has the .wav extension but a non-PCM format tag, so choosing by extension alone
    // does not make it a wave stream.
    dir.Loose("e.wav", Riff(Chunk("fmt ", "\x11" + FormatBody(8000, 4, 1).substr(1)) +
                            Chunk("data", "abcd")));
    CWaveStreamFactory factory;
    // The class name is never registered, so d.xyz falls back to a null stream like a file with no
    // extension.
    factory.GetClassMap()->Set("xyz", "NoSuchStreamClass");
    struct Case {
        const char* name;
        bool wave;
    } cases[] = {{"a.wav", true},  {"b.WAV", true},  {"c", false},
                 {"d.xyz", false}, {"e.wav", false}, {"missing.wav", false}};
    for (const Case& c : cases) {
        TestSupport::CLogCapture log;
        DTL::CRefPtr<IWaveStream> s = factory.Create(c.name);
        // Every case, including the missing file, gets a stream object; the unplayable ones get a
        // null stream that has no format and reads nothing.
        ASSERT_TRUE(s) << c.name;
        EXPECT_EQ(dynamic_cast<CWaveStream*>(s.Get()) != nullptr, c.wave) << c.name;
        EXPECT_EQ(dynamic_cast<CNullWaveStream*>(s.Get()) != nullptr, !c.wave) << c.name;
        if (!c.wave) {
            EXPECT_EQ(s->GetFormat(), nullptr);
            char b;
            EXPECT_EQ(s->Read(&b, 1), 0u);
        }
    }
    // A second registration of an extension replaces the first.
    factory.GetClassMap()->Set("xyz", "Other");
    EXPECT_EQ(factory.GetClassMap()->GetStringOr("xyz", ""), "Other");
    // Setting the same extension again replaces its class, so the map still holds one entry; .wav
    // is chosen without an entry here.
    EXPECT_EQ(factory.GetClassMap()->GetMap().size(), 1u);
}
