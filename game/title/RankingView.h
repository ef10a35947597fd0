// The title's ranking display: a window with the page arrows "LEFT" and "RIGHT" and the
// difficulty labels "KANTAN", "FUTSU" and "MUZUI", and one table per difficulty. Scripts make
// it and build it from the title; widgets it does not have are skipped.
#pragma once

#include "framework/tasks/TaskBase.h"

#include <string>

namespace ArcBolt::GUI {
class CInterfaceDB;
}
namespace ArcBolt::Game {
class CRankingEntry;
class CRankingTable;
} // namespace ArcBolt::Game

namespace ArcBolt::Title {

class CTitleContext;
class CTitleScene;

class CRankingView : public Brim::Task::ITaskBase {
public:
    static constexpr int kTables = 3;
    static constexpr const char* kWindowName = "RANKING_WINDOW";
    // Followed by the table's index.
    static constexpr const char* kTablePrefix = "RANKING_TABLE_";
    // Followed by the row's index: the text widgets of a table, one per entry.
    static constexpr const char* kRowPrefix = "R";

    CRankingView() = default;
    // Deletes the window and the tables that are set; leaves the title that runs it.
    ~CRankingView() override;

    // Update pass while valid: the window, tables 0..2, then OnMove. Draw pass while visible:
    // the window, then the tables.
    void Run(Brim::Task::CTaskContext& context) override;

    // Take ownership, deleting what was there.
    void SetWindow(Brim::Task::ITaskBase* window);
    // n outside 0..2 is refused: the task is deleted.
    void SetTable(int n, Brim::Task::ITaskBase* table);

    // The window and the tables the store defines (each replaces the view's), then the rows
    // written from the ranking.
    void Build(GUI::CInterfaceDB& db, const Game::CRankingTable& ranking);
    // Built from the context's title scene (its definitions, and the ranking of the game
    // frame's save data, or the default entries without a frame); the title then runs the
    // view after its own widgets. Nothing happens for a context without a scene.
    void Build(CTitleContext& context);
    // Each table's rows "R0".."R9" (text widgets) show the entries of its difficulty.
    void ShowRanking(const Game::CRankingTable& ranking);
    // "1.  1:02.50  2010/04/29": the rank from 1, the time as minutes, seconds and
    // hundredths, the date as year, month, day.
    static std::string FormatEntry(int rank, const Game::CRankingEntry& entry);

    // The title scene running the view; it forgets the view when it goes.
    CTitleScene* GetHost() const { return m_host; }
    void SetHost(CTitleScene* host) { m_host = host; }

    Brim::Task::ITaskBase* getWindow() const { return m_window; }
    // Null for n outside 0..2.
    Brim::Task::ITaskBase* getTable(int n) const;
    // The window's children; null without a window or such a child.
    Brim::Task::ITaskBase* getLeftArrow() const { return WindowChild("LEFT"); }
    Brim::Task::ITaskBase* getRightArrow() const { return WindowChild("RIGHT"); }
    Brim::Task::ITaskBase* getKantan() const { return WindowChild("KANTAN"); }
    Brim::Task::ITaskBase* getFutsu() const { return WindowChild("FUTSU"); }
    Brim::Task::ITaskBase* getMuzui() const { return WindowChild("MUZUI"); }

private:
    Brim::Task::ITaskBase* WindowChild(const char* name) const;

    Brim::Task::ITaskBase* m_window = nullptr;
    Brim::Task::ITaskBase* m_tables[kTables] = {nullptr, nullptr, nullptr};
    CTitleScene* m_host = nullptr;
};

} // namespace ArcBolt::Title
