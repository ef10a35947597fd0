// New entries of the ranking: their place in a difficulty's ten, and the play clock that a
// cleared game enters; kept through the save file.
#include "game/game/ClearClock.h"
#include "game/game/RankingTable.h"
#include "game/game/SaveData.h"
#include "game/game/SaveFile.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <array>
#include <ctime>
#include <vector>

using ArcBolt::Game::CClearClock;
using ArcBolt::Game::CRankingEntry;
using ArcBolt::Game::CRankingTable;
using ArcBolt::Game::CSaveData;

namespace {

// Collects the kTime field of a group's entries from index 0 to kEntriesPerGroup - 1, so a test
// can compare a whole ten's order as one vector.
std::vector<int> Times(const CRankingTable& table, int group) {
    std::vector<int> times;
    for (int i = 0; i < CRankingTable::kEntriesPerGroup; ++i)
        times.push_back(table.GetEntry(group, i).fields[CRankingEntry::kTime]);
    return times;
}

// The date fields hold a day of the calendar, 1970 to 9999.
bool IsRealDate(const std::array<std::int32_t, 10>& f) {
    // Fields 4, 5 and 6 are day, month and year; the range check refuses years outside 1970..9999,
    // months outside 1..12 and days below 1 before mktime is asked.
    const int day = f[4], month = f[5], year = f[6];
    if (year < 1970 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
    std::tm t{};
    t.tm_mday = day;
    t.tm_mon = month - 1;
    t.tm_year = year - 1900;
    // Noon keeps an hour that mktime may add or take for daylight saving inside the same day, so
    // only a day past the month's end moves tm_mday.
    t.tm_hour = 12;
    // mktime rewrites t in place, so the asked day and month are kept aside to compare against:
    // 31/4/2010 comes back as 1 May and fails, 29/2/2023 as 1 March, while 29/2/2024 stays.
    const std::tm asked = t;
    // mktime moves a day past the month's end into the next month.
    return std::mktime(&t) != -1 && t.tm_mday == asked.tm_mday && t.tm_mon == asked.tm_mon;
}

// Group 1 holds 100, 200 .. 1000; the others keep their defaults.
CRankingTable Filled() {
    // Starts from the defaults and changes only the times of group 1, so every case begins from
    // the same ascending ten with default dates.
    CRankingTable table;
    for (int i = 0; i < CRankingTable::kEntriesPerGroup; ++i)
        table.GetEntry(1, i).fields[CRankingEntry::kTime] = 100 * (i + 1);
    return table;
}

TEST(RankingTable, ANewTimeEntersAtItsRankAndTheLastDrops) {
    // Each case gives the time inserted, the rank Insert must return (-1 for no place) and group
    // 1's times after it. For example, 450 goes in after 400 at index 4, and 1000 drops off the
    // end; 200 goes in after the stored 200, at index 2.
    const struct {
        int time;
        int rank;
        std::vector<int> after;
    } cases[] = {
        {50, 0, {50, 100, 200, 300, 400, 500, 600, 700, 800, 900}},
        {450, 4, {100, 200, 300, 400, 450, 500, 600, 700, 800, 900}},
        {200, 2, {100, 200, 200, 300, 400, 500, 600, 700, 800, 900}}, // after the same time
        {999, 9, {100, 200, 300, 400, 500, 600, 700, 800, 900, 999}},
        {1000, -1, {100, 200, 300, 400, 500, 600, 700, 800, 900, 1000}}, // ties the tenth
        {5000, -1, {100, 200, 300, 400, 500, 600, 700, 800, 900, 1000}},
    };
    for (const auto& c : cases) {
        // The table is rebuilt for each case so that one case's entry does not shift the next
        // case's expected ranks.
        CRankingTable table = Filled();
        EXPECT_EQ(table.Insert(1, c.time, 3, 7, 2026), c.rank) << c.time;
        EXPECT_EQ(Times(table, 1), c.after) << c.time;
        // The other difficulties are untouched.
        EXPECT_EQ(Times(table, 0), Times(CRankingTable(), 0));
        EXPECT_EQ(Times(table, 2), Times(CRankingTable(), 2));
    }
}

TEST(RankingTable, TheEntryKeepsItsDateAndTheRestMoveWhole) {
    CRankingTable table = Filled();
    // Field 8 marks the old first entry so that its move to index 1 can be seen whole, not only
    // its time.
    table.GetEntry(1, 0).fields[8] = 77;
    ASSERT_EQ(table.Insert(1, 10, 14, 12, 2026), 0);
    const CRankingEntry& entry = table.GetEntry(1, 0);
    // The new entry holds only the time in field 0 and the day, month and year in fields 4 to 6;
    // it takes nothing from the entry it displaced.
    EXPECT_EQ(entry.fields,
              (std::array<std::int32_t, 10>{10, 0, 0, 0, 14, 12, 2026, 0, 0, 0}));
    EXPECT_EQ(table.GetEntry(1, 1).fields[8], 77);
    EXPECT_EQ(table.GetEntry(1, 1).fields[CRankingEntry::kTime], 100);
}

TEST(RankingTable, DefaultsTakeAnyTimeButTheLargestAndBadGroupsNothing) {
    CRankingTable table;
    // Later checks show an untouched entry holds 359999, so 359998 is better than every default
    // and takes rank 0.
    EXPECT_EQ(table.Insert(0, 359998, 1, 1, 2026), 0);
    EXPECT_EQ(table.Insert(2, 9999999, 1, 1, 2026), -1); // capped to the default: no better
    // Groups -1 and 3 lie outside the three groups and are refused without a change.
    EXPECT_EQ(table.Insert(-1, 5, 1, 1, 2026), -1);
    EXPECT_EQ(table.Insert(3, 5, 1, 1, 2026), -1);
    EXPECT_EQ(Times(table, 2), Times(CRankingTable(), 2));
}

// What the game can write: a time of 0 to 359999, a real date of 1970 to 9999, zeros beside.
TEST(RankingTable, AnEntryIsWritableOnlyAsTheGameWritesIt) {
    using F = std::array<std::int32_t, 10>;
    // Boundaries on both sides: times 0 and 359999 pass while -1 and 360000 fail. 29 February
    // passes in 2024 and 2000 but fails in 2023 and 2100. A nonzero field 1 or 9 fails.
    const struct {
        F fields;
        bool writable;
    } cases[] = {
        {CRankingEntry::kDefaults, true},
        {{0, 0, 0, 0, 1, 1, 1970, 0, 0, 0}, true},
        {{359999, 0, 0, 0, 31, 12, 9999, 0, 0, 0}, true},
        {{100, 0, 0, 0, 29, 2, 2024, 0, 0, 0}, true},
        {{100, 0, 0, 0, 29, 2, 2000, 0, 0, 0}, true},
        {{-1, 0, 0, 0, 29, 4, 2010, 0, 0, 0}, false},
        {{360000, 0, 0, 0, 29, 4, 2010, 0, 0, 0}, false},
        {{100, 0, 0, 0, 29, 2, 2023, 0, 0, 0}, false},
        {{100, 0, 0, 0, 29, 2, 2100, 0, 0, 0}, false},
        {{100, 0, 0, 0, 31, 4, 2010, 0, 0, 0}, false},
        {{100, 0, 0, 0, 0, 4, 2010, 0, 0, 0}, false},
        {{100, 0, 0, 0, 1, 0, 2010, 0, 0, 0}, false},
        {{100, 0, 0, 0, 1, 13, 2010, 0, 0, 0}, false},
        {{100, 0, 0, 0, 31, 12, 1969, 0, 0, 0}, false},
        {{100, 0, 0, 0, 1, 1, 10000, 0, 0, 0}, false},
        {{100, 1, 0, 0, 29, 4, 2010, 0, 0, 0}, false},
        {{100, 0, 0, 0, 29, 4, 2010, 0, 0, -1}, false},
        {{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1}, false},
    };
    for (const auto& c : cases) {
        CRankingEntry entry;
        entry.fields = c.fields;
        EXPECT_EQ(entry.IsWritable(), c.writable)
            << c.fields[0] << " " << c.fields[4] << "/" << c.fields[5] << "/" << c.fields[6];
        // Insert takes the same dates.
        CRankingTable table;
        // Insert always gets time 100 here, which beats a fresh default table, so rank 0 shows
        // that the date was taken; only the date decides, and a case with time -1 and a real date
        // still enters.
        EXPECT_EQ(table.Insert(0, 100, c.fields[4], c.fields[5], c.fields[6]) == 0,
                  IsRealDate(c.fields))
            << c.fields[4] << "/" << c.fields[5] << "/" << c.fields[6];
    }
}

// Dropped entries leave the others of their ten in time order (the same times as they were),
// defaults after them; the other tens keep theirs.
TEST(RankingTable, DroppingKeepsTheRestInTimeOrder) {
    // Three entries are unwritable: group 1's index 2 (month 13) and index 5 (field 9), and group
    // 2's index 9 (time -1). The 700 at index 0 is writable but out of order. What is left of
    // group 1 sorts to 200 .. 1000, with two defaults filling the end.
    CRankingTable table = Filled();
    table.GetEntry(1, 0).fields[CRankingEntry::kTime] = 700; // out of order
    table.GetEntry(1, 0).fields[CRankingEntry::kDay] = 1;    // told apart from the other 700
    table.GetEntry(1, 2).fields[CRankingEntry::kMonth] = 13;
    table.GetEntry(1, 5).fields[9] = 1;
    table.GetEntry(2, 9).fields[CRankingEntry::kTime] = -1;
    EXPECT_EQ(table.DropUnwritable(), 3);
    EXPECT_EQ(Times(table, 1),
              (std::vector<int>{200, 400, 500, 700, 700, 800, 900, 1000, 359999, 359999}));
    EXPECT_EQ(table.GetEntry(1, 3).fields[CRankingEntry::kDay], 1) << "stored first, kept first";
    EXPECT_EQ(table.GetEntry(1, 4).fields[CRankingEntry::kDay], 29);
    EXPECT_EQ(Times(table, 0), Times(CRankingTable(), 0));
    EXPECT_EQ(Times(table, 2), Times(CRankingTable(), 2));
    // After one pass every entry is writable and in order, so a second pass finds nothing.
    EXPECT_EQ(table.DropUnwritable(), 0);
}

// At 60 frames a second the conversion rounds down: 59 frames is 98.33 hundredths and gives 98. A
// huge count stops at 359999.
TEST(ClearClock, CountsFramesAsHundredthsOfASecond) {
    const struct {
        long long frames;
        int hundredths;
    } cases[] = {{0, 0}, {1, 1}, {59, 98}, {60, 100}, {3750, 6250}, {1LL << 40, 359999}};
    for (const auto& c : cases)
        EXPECT_EQ(CClearClock::ToHundredths(c.frames, 60), c.hundredths) << c.frames;
}

TEST(ClearClock, OnlyARunningClockEntersAndOnlyOnce) {
    CSaveData save;
    save.difficulty = 2;
    CClearClock clock;
    // These ten ticks come before Start and do not show in GetFrames later.
    for (int i = 0; i < 10; ++i) clock.Tick();
    EXPECT_EQ(clock.EnterCleared(save, 60, {1, 2, 2026}), -1); // never started
    clock.Start();
    for (int i = 0; i < 120; ++i) clock.Tick();
    EXPECT_EQ(clock.GetFrames(), 120);
    // 120 frames at 60 is 200 hundredths, entered at rank 0 of save.difficulty's group 2.
    EXPECT_EQ(clock.EnterCleared(save, 60, {1, 2, 2026}), 0);
    EXPECT_EQ(save.ranking.GetEntry(2, 0).fields[CRankingEntry::kTime], 200);
    EXPECT_EQ(save.ranking.GetEntry(2, 0).fields[CRankingEntry::kYear], 2026);
    EXPECT_EQ(clock.EnterCleared(save, 60, {1, 2, 2026}), -1); // stopped by the first
    clock.Start();
    clock.Stop(); // a lost game
    EXPECT_EQ(clock.EnterCleared(save, 60, {1, 2, 2026}), -1);
    // The refused entries left group 2's second place at its default time.
    EXPECT_EQ(save.ranking.GetEntry(2, 1).fields[CRankingEntry::kTime], 359999);
    EXPECT_EQ(Times(save.ranking, 0), Times(CRankingTable(), 0));
}

TEST(ClearClock, TodayIsAPlausibleDate) {
    // Today reads the clock, so only its ranges are checked.
    const CClearClock::SDate d = CClearClock::Today();
    EXPECT_GE(d.year, 2020);
    EXPECT_GE(d.month, 1);
    EXPECT_LE(d.month, 12);
    EXPECT_GE(d.day, 1);
    EXPECT_LE(d.day, 31);
}

// Write returns 0 on success; after Load, the entered entries and every group's times come back
// equal.
TEST(RankingTable, NewEntriesSurviveTheSaveFile) {
    CTempDir dir;
    ASSERT_TRUE(dir.IsValid());
    ArcBolt::Game::CSaveFile file(dir.Path("arcbolt.sav"));
    CSaveData save;
    save.ranking.Insert(0, 4321, 9, 10, 2026);
    save.ranking.Insert(2, 1234, 11, 12, 2026);
    ASSERT_EQ(file.Write(save), 0);
    CSaveData back;
    file.Load(back);
    EXPECT_EQ(back.ranking.GetEntry(0, 0).fields, save.ranking.GetEntry(0, 0).fields);
    EXPECT_EQ(back.ranking.GetEntry(2, 0).fields, save.ranking.GetEntry(2, 0).fields);
    for (int g = 0; g < CRankingTable::kGroups; ++g)
        EXPECT_EQ(Times(back.ranking, g), Times(save.ranking, g));
}

} // namespace
