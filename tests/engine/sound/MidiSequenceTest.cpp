// The MIDI file reader and its tempo map.
#include "engine/sound/MidiSequence.h"
#include "tests/engine/sound/SoundTestKit.h"
#include "tools/soundgen/MidiFile.h"

#include <gtest/gtest.h>

using namespace Tamberlo;

namespace {

std::string Header(int format, int tracks, int division) {
    std::string h = "MThd";
    MidiFile::PutBig(h, 6, 4);
    MidiFile::PutBig(h, std::uint32_t(format), 2);
    MidiFile::PutBig(h, std::uint32_t(tracks), 2);
    MidiFile::PutBig(h, std::uint32_t(division), 2);
    return h;
}

int Parse(CMidiSequence& s, const std::string& bytes) {
    return s.Parse(bytes.data(), bytes.size());
}

} // namespace

TEST(MidiSequence, FixtureLengthAndTempoMapInExactTime) {
    const std::string bytes = SoundTest::Slurp(SoundTest::kFixtures + "tune.mid");
    CMidiSequence s;
    ASSERT_EQ(Parse(s, bytes), CMidiSequence::OK);
    EXPECT_EQ(s.GetFormat(), 1);
    EXPECT_EQ(s.GetTrackCount(), 2);
    EXPECT_EQ(s.GetDivision(), 480);
    EXPECT_EQ(s.GetEndTick(), 1920u);
    EXPECT_EQ(s.GetLengthMs(), 1500u);
    struct Case {
        std::uint64_t tick, micros;
    };
    for (const Case& c : {Case{0, 0}, Case{480, 500000}, Case{960, 1000000}, Case{1440, 1250000},
                          Case{1920, 1500000}, Case{1, 1041}}) {
        EXPECT_EQ(s.TickToMicros(c.tick), c.micros) << c.tick;
        if (c.tick != 1) {
            EXPECT_EQ(s.MicrosToTick(c.micros), c.tick) << c.micros;
        }
    }
    // A program change and eight notes on and off, in time order.
    const auto& events = s.GetEvents();
    ASSERT_EQ(events.size(), 17u);
    EXPECT_EQ(events[0].status, 0xC0);
    for (std::size_t i = 1; i < events.size(); ++i) EXPECT_LE(events[i - 1].tick, events[i].tick);
    EXPECT_EQ(events[1].status, 0x90);
    EXPECT_EQ(events[1].data1, 60);
    EXPECT_EQ(events[1].data2, 100);
}

TEST(MidiSequence, RunningStatusMetaSysexAndSmpteTiming) {
    // Running status after a note-on, a sysex, a text meta; 25 frames of 40 ticks: 1 ms a tick.
    std::string track = std::string("\x00\x90\x3C\x40", 4) + std::string("\x10\x3E\x40", 3) +
                        std::string("\x00\xF0\x02\x7E\xF7", 5) +
                        std::string("\x00\xFF\x01\x03"
                                    "abc",
                                    7) +
                        std::string("\x20\x80\x3C\x00", 4) + std::string("\x00\xFF\x2F\x00", 4);
    const std::string file = Header(0, 1, 0xE728) + MidiFile::Track(track);
    CMidiSequence s;
    ASSERT_EQ(Parse(s, file), CMidiSequence::OK);
    ASSERT_EQ(s.GetEvents().size(), 3u);
    EXPECT_EQ(s.GetEvents()[1].status, 0x90);
    EXPECT_EQ(s.GetEvents()[1].data1, 0x3E);
    EXPECT_EQ(s.GetEvents()[1].tick, 16u);
    EXPECT_EQ(s.GetEndTick(), 48u);
    EXPECT_EQ(s.GetDivision(), 0);
    EXPECT_EQ(s.TickToMicros(48), 48000u);
    EXPECT_EQ(s.GetLengthMs(), 48u);
}

TEST(MidiSequence, DamagedFilesAreRefusedAndLeaveNothing) {
    const std::string end = std::string("\x00\xFF\x2F\x00", 4);
    struct Case {
        const char* name;
        std::string file;
        int result;
    };
    std::string cutTrack =
        Header(0, 1, 480) + MidiFile::Track(std::string("\x00\x90\x3C\x40", 4) + end);
    cutTrack.resize(cutTrack.size() - 3);
    const Case cases[] = {
        {"no header", "RIFF0000", CMidiSequence::NOT_MIDI},
        {"division 0", Header(0, 1, 0) + MidiFile::Track(end), CMidiSequence::NOT_MIDI},
        {"format 3", Header(3, 1, 480) + MidiFile::Track(end), CMidiSequence::NOT_MIDI},
        {"track past the file", cutTrack, CMidiSequence::DAMAGED},
        {"data byte with no status",
         Header(0, 1, 480) + MidiFile::Track(std::string("\x00\x3C\x40", 3)),
         CMidiSequence::DAMAGED},
        {"five-byte delta",
         Header(0, 1, 480) + MidiFile::Track(std::string("\x81\x81\x81\x81\x01", 5) + end),
         CMidiSequence::DAMAGED},
        {"system common byte",
         Header(0, 1, 480) + MidiFile::Track(std::string("\x00\xF2\x00\x00", 4)),
         CMidiSequence::DAMAGED},
        {"meta longer than its track",
         Header(0, 1, 480) + MidiFile::Track(std::string("\x00\xFF\x01\x7F"
                                                         "ab",
                                                         6)),
         CMidiSequence::DAMAGED},
        {"event cut in its data",
         Header(0, 1, 480) + MidiFile::Track(std::string("\x00\x90\x3C", 3)),
         CMidiSequence::DAMAGED},
        // A system-exclusive event cancels running status: a data byte right after it is not
        // read as the note-on before it (refused, and named for what it is).
        {"running status right after a sysex",
         Header(0, 1, 480) + MidiFile::Track(std::string("\x00\x90\x3C\x40", 4) +
                                             std::string("\x00\xF0\x02\x7E\xF7", 5) +
                                             std::string("\x10\x3C\x00", 3) + end),
         CMidiSequence::RUNNING_AFTER_SYSEX},
        {"running status after a sysex and a meta",
         Header(0, 1, 480) + MidiFile::Track(std::string("\x00\x90\x3C\x40", 4) +
                                             std::string("\x00\xF7\x01\xF7", 4) +
                                             std::string("\x00\xFF\x01\x01"
                                                         "a",
                                                         5) +
                                             std::string("\x10\x3C\x00", 3) + end),
         CMidiSequence::RUNNING_AFTER_SYSEX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMidiSequence s;
        EXPECT_EQ(Parse(s, c.file), c.result);
        EXPECT_TRUE(s.GetEvents().empty());
        EXPECT_EQ(s.GetEndTick(), 0u);
        EXPECT_EQ(s.GetLengthMs(), 0u);
    }
}

TEST(MidiSequence, LongPiecesKeepExactTimesWithoutOverflow) {
    // 200 deltas of 0x0FFFFFFF ticks at the slowest tempo and one tick a quarter note.
    std::string track = std::string("\x00\xFF\x51\x03\xFF\xFF\xFF", 7);
    for (int i = 0; i < 15; ++i) track += std::string("\xFF\xFF\xFF\x7F\xB0\x07\x64", 7);
    track += std::string("\x00\xFF\x2F\x00", 4);
    CMidiSequence s;
    ASSERT_EQ(Parse(s, Header(0, 1, 1) + MidiFile::Track(track)), CMidiSequence::OK);
    const std::uint64_t ticks = 15ull * 0x0FFFFFFF;
    EXPECT_EQ(s.GetEndTick(), ticks);
    EXPECT_EQ(s.TickToMicros(ticks), ticks * 0xFFFFFFull);
    EXPECT_EQ(s.MicrosToTick(ticks * 0xFFFFFFull), ticks);
    EXPECT_EQ(s.GetLengthMs(), ticks * 0xFFFFFFull / 1000u);
    // Past the tick limit.
    std::string over;
    for (int i = 0; i < 17; ++i) over += std::string("\xFF\xFF\xFF\x7F\xB0\x07\x64", 7);
    EXPECT_EQ(Parse(s, Header(0, 1, 1) + MidiFile::Track(over)), CMidiSequence::TOO_LARGE);
}

// A format-2 file's sequences play in turn: each starts where the one before ends, at 120
// quarter notes a minute unless it sets its own tempo there, and the first event of each later
// sequence is marked for a fresh synthesizer.
TEST(MidiSequence, Format2SequencesPlayInTurnEachAtItsOwnTempo) {
    const std::string end = std::string("\x00\xFF\x2F\x00", 4);
    // At 240 quarter notes a minute: a program change and a note of 480 ticks.
    const std::string first = std::string("\x00\xFF\x51\x03\x03\xD0\x90", 7) +
                              std::string("\x00\xC0\x28", 3) + std::string("\x00\x90\x3C\x64", 4) +
                              std::string("\x83\x60\x80\x3C\x40", 5) + end;
    // A note of 480 ticks, after a tempo of 60 quarter notes a minute or none.
    const std::string note =
        std::string("\x00\x90\x40\x64", 4) + std::string("\x83\x60\x80\x40\x40", 5) + end;
    const std::string slow = std::string("\x00\xFF\x51\x03\x0F\x42\x40", 7) + note;
    struct Case {
        const char* name;
        std::string file;
        std::uint64_t endTick, endMicros;
    } cases[] = {
        {"the second at the default tempo",
         Header(2, 2, 480) + MidiFile::Track(first) + MidiFile::Track(note), 960, 750000},
        {"the second at its own tempo",
         Header(2, 2, 480) + MidiFile::Track(first) + MidiFile::Track(slow), 960, 1250000},
        {"an empty sequence between",
         Header(2, 3, 480) + MidiFile::Track(first) + MidiFile::Track(end) + MidiFile::Track(note),
         960, 750000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMidiSequence s;
        ASSERT_EQ(Parse(s, c.file), CMidiSequence::OK);
        EXPECT_EQ(s.GetFormat(), 2);
        EXPECT_EQ(s.GetEndTick(), c.endTick);
        EXPECT_EQ(s.TickToMicros(480), 250000u);
        EXPECT_EQ(s.TickToMicros(c.endTick), c.endMicros);
        EXPECT_EQ(s.GetLengthMs(), c.endMicros / 1000);
        const auto& events = s.GetEvents();
        ASSERT_EQ(events.size(), 5u);
        EXPECT_EQ(events[3].status, 0x90);
        EXPECT_EQ(events[3].data1, 0x40);
        EXPECT_EQ(events[3].tick, 480u);
        for (std::size_t i = 0; i < events.size(); ++i) {
            EXPECT_EQ(s.StartsSequence(i), i == 3) << i;
            EXPECT_EQ(s.SequenceStart(i), i < 3 ? 0u : 3u) << i;
        }
    }
    // Format 1 tracks play at once.
    CMidiSequence s;
    ASSERT_EQ(Parse(s, Header(1, 2, 480) + MidiFile::Track(first) + MidiFile::Track(note)),
              CMidiSequence::OK);
    EXPECT_EQ(s.GetEndTick(), 480u);
    EXPECT_FALSE(s.StartsSequence(2));
}

// SMPTE timing: a tick is 1 / (frames × ticks a frame) seconds, -29 meaning 29.97 frames, with
// no rounding that adds up over a piece (6 s files of odd tick counts) and tempo events that
// do not count. Seeks take the last tick at or before the time.
TEST(MidiSequence, SmpteTicksKeepExactTimeAtEveryFrameRate) {
    struct Case {
        int frames; // as stored: -frames in the high byte
        int ticksPerFrame;
        std::uint64_t endTick, endMicros, lengthMs, tickAt3s;
    } cases[] = {
        {24, 255, 36720, 6000000, 6000, 18360}, {25, 255, 38250, 6000000, 6000, 19125},
        {30, 255, 45900, 6000000, 6000, 22950}, {29, 255, 45854, 5999986, 5999, 22927},
        {29, 100, 17982, 6000000, 6000, 8991},  {24, 1, 144, 6000000, 6000, 72},
        {25, 3, 450, 6000000, 6000, 225},       {30, 99, 17820, 6000000, 6000, 8910},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.frames) + " frames of " + std::to_string(c.ticksPerFrame));
        std::string track = std::string("\x00\xFF\x51\x03\x0F\x42\x40", 7) + // 1 s a quarter
                            std::string("\x00\x90\x3C\x40", 4);
        MidiFile::PutVarLen(track, std::uint32_t(c.endTick));
        track += std::string("\x80\x3C\x00", 3) + std::string("\x00\xFF\x2F\x00", 4);
        const int division = (256 - c.frames) << 8 | c.ticksPerFrame;
        CMidiSequence s;
        ASSERT_EQ(Parse(s, Header(0, 1, division) + MidiFile::Track(track)), CMidiSequence::OK);
        EXPECT_EQ(s.GetDivision(), 0);
        EXPECT_EQ(s.GetEndTick(), c.endTick);
        EXPECT_EQ(s.TickToMicros(c.endTick), c.endMicros);
        EXPECT_EQ(s.GetLengthMs(), c.lengthMs);
        EXPECT_EQ(s.MicrosToTick(3000000), c.tickAt3s);
        EXPECT_LE(s.TickToMicros(c.tickAt3s), 3000000u);
        EXPECT_GT(s.TickToMicros(c.tickAt3s + 1), 3000000u);
    }
}
