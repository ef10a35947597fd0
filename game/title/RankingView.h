// The title's ranking display: a window with the page arrows "LEFT" and "RIGHT" and the
// difficulty labels "KANTAN", "FUTSU" and "MUZUI", and one table per difficulty. Scripts make
// it; widgets it does not have are skipped.
#pragma once

#include "framework/tasks/TaskBase.h"

namespace ArcBolt::Title {

class CRankingView : public Brim::Task::ITaskBase {
public:
    static constexpr int kTables = 3;

    CRankingView() = default;
    // Deletes the window and the tables that are set.
    ~CRankingView() override;

    // Update pass while valid: the window, tables 0..2, then OnMove. Draw pass while visible:
    // the window, then the tables.
    void Run(Brim::Task::CTaskContext& context) override;

    // Take ownership, deleting what was there.
    void SetWindow(Brim::Task::ITaskBase* window);
    // n outside 0..2 is refused: the task is deleted.
    void SetTable(int n, Brim::Task::ITaskBase* table);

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
};

} // namespace ArcBolt::Title
