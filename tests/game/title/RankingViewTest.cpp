// The ranking view built from the demo's title definitions: its window's children, its three
// tables and the rows written from the saved entries.
#include "game/title/RankingView.h"

#include "framework/interface/InterfaceDB.h"
#include "framework/tasks/TaskContext.h"
#include "framework/widgets/Panel.h"
#include "framework/widgets/Text.h"
#include "game/game/RankingTable.h"
#include "support/SceneHarness.h"

#include <gtest/gtest.h>

#include <string>

using ArcBolt::Game::CRankingEntry;
using ArcBolt::Game::CRankingTable;
using ArcBolt::Title::CRankingView;

namespace {

// Casts the table to a panel and looks up its text child "R" plus the row number; a missing table
// or row comes back as a marker string, so the comparison fails with a readable value instead of
// dereferencing null.
std::string RowText(const CRankingView& view, int table, int row) {
    auto* panel = dynamic_cast<ArcBolt::GUI::CPanelBase*>(view.getTable(table));
    if (!panel) return "<no table>";
    auto* text = dynamic_cast<ArcBolt::GUI::CText*>(panel->findChild("R" + std::to_string(row)));
    return text ? text->getGdiText()->GetText() : "<no row>";
}

TEST(RankingView, BuiltFromTheDemoTitleShowsTheSavedEntries) {
    TestSupport::CSceneHarness demo; // the demo tree as the launch folder
    ArcBolt::GUI::CInterfaceDB db;
    // Load answers 0 when the title definitions are read; without them Build would leave every
    // widget null, as the second test shows.
    ASSERT_EQ(db.Load("data1/gui/title.xml"), 0);
    CRankingTable ranking;
    // Table 1, time 6250 hundredths (62.50 s), day 29, month 2, year 2024; this becomes row 0 of
    // table 1 as " 1.   1:02.50  2024/02/29".
    ranking.Insert(1, 6250, 29, 2, 2024);
    // 12 hundredths shows as 0:00.12 and month 12, day 1 as 2026/12/01.
    ranking.Insert(2, 12, 1, 12, 2026);
    CRankingView view;
    view.Build(db, ranking);

    ASSERT_NE(view.getWindow(), nullptr);
    for (auto* child : {view.getLeftArrow(), view.getRightArrow(), view.getKantan(),
                        view.getFutsu(), view.getMuzui()})
        EXPECT_NE(child, nullptr);
    for (int n = 0; n < CRankingView::kTables; ++n) ASSERT_NE(view.getTable(n), nullptr) << n;
    EXPECT_EQ(RowText(view, 1, 0), " 1.   1:02.50  2024/02/29");
    // Rows that Insert never filled read 59:59.99 on 2010/04/29, the same text FormatEntry gives
    // for time 359999.
    EXPECT_EQ(RowText(view, 1, 1), " 2.  59:59.99  2010/04/29");
    EXPECT_EQ(RowText(view, 2, 0), " 1.   0:00.12  2026/12/01");
    // Table 0 has no inserted entry yet, so its tenth row (rank label "10.") still holds that
    // filler.
    EXPECT_EQ(RowText(view, 0, 9), "10.  59:59.99  2010/04/29");

    // Showing a changed ranking rewrites the rows.
    ranking.Insert(0, 100, 5, 6, 2026);
    // ShowRanking rewrites the rows of the existing tables without a second Build; time 100
    // becomes 0:01.00.
    view.ShowRanking(ranking);
    EXPECT_EQ(RowText(view, 0, 0), " 1.   0:01.00  2026/06/05");
}

TEST(RankingView, AStoreWithoutTheDefinitionsLeavesTheViewEmpty) {
    ArcBolt::GUI::CInterfaceDB db;
    CRankingView view;
    // Nothing was loaded into the store, so Build finds no definitions; the view stays empty
    // instead of failing.
    view.Build(db, CRankingTable());
    EXPECT_EQ(view.getWindow(), nullptr);
    EXPECT_EQ(view.getTable(0), nullptr);
    EXPECT_EQ(view.getKantan(), nullptr);
}

TEST(RankingView, EntriesFormatAsTimeAndDate) {
    const struct {
        int rank, time, day, month, year;
        const char* text;
    } cases[] = {
        {0, 0, 1, 1, 2026, " 1.   0:00.00  2026/01/01"},
        {9, 359999, 29, 4, 2010, "10.  59:59.99  2010/04/29"},
        {4, 6099, 31, 12, 1999, " 5.   1:00.99  1999/12/31"},
        {2, -5, 0, 0, 0, " 3.   0:00.00  0000/00/00"}, // a broken file's negative time
    };
    // Rank is zero-based and printed one higher, right-aligned in two places. Time is in
    // hundredths: 6099 gives 60.99 s, which is 1:00.99. A negative time prints as zero, and a zero
    // date prints as 0000/00/00.
    for (const auto& c : cases) {
        CRankingEntry entry;
        entry.fields[CRankingEntry::kTime] = c.time;
        entry.fields[CRankingEntry::kDay] = c.day;
        entry.fields[CRankingEntry::kMonth] = c.month;
        entry.fields[CRankingEntry::kYear] = c.year;
        EXPECT_EQ(CRankingView::FormatEntry(c.rank, entry), c.text) << c.time;
    }
}

} // namespace
