/*
 * Owns a ranking window and three table widgets created from the interface store, fills each
 * table's text rows from a ranking table, and runs them all as one task. Build creates the
 * widgets, hands them to SetWindow and SetTable, then writes the rows. The title scene and the
 * view hold raw pointers to each other, so the destructor detaches from its host before freeing
 * anything; otherwise the scene would go on running a deleted view.
 */
#include "game/title/RankingView.h"

#include "framework/interface/InterfaceDB.h"
#include "framework/tasks/TaskContext.h"
#include "framework/widgets/Panel.h"
#include "framework/widgets/Text.h"
#include "game/game/GameFrame.h"
#include "game/game/RankingTable.h"
#include "game/title/TitleContext.h"
#include "game/title/TitleScene.h"

#include <cstdio>

namespace ArcBolt::Title {

using Game::CRankingEntry;
using Game::CRankingTable;

CRankingView::~CRankingView() {
    if (m_host) m_host->DetachRankingView(this);
    delete m_window;
    for (auto* table : m_tables) delete table;
}

void CRankingView::Run(Brim::Task::CTaskContext& context) {
    if (context.passFlag ? !IsValid() : !IsVisible()) return;
    if (m_window) m_window->Run(context);
    for (auto* table : m_tables)
        if (table) table->Run(context);
    if (context.passFlag) OnMove(context);
}

void CRankingView::SetWindow(Brim::Task::ITaskBase* window) {
    // Passing the pointer already held must not delete it, or the view would keep a freed window.
    if (window != m_window) delete m_window;
    m_window = window;
}

void CRankingView::SetTable(int n, Brim::Task::ITaskBase* table) {
    if (n < 0 || n >= kTables) {
        delete table;
        return;
    }
    if (table != m_tables[n]) delete m_tables[n];
    m_tables[n] = table;
}

void CRankingView::Build(GUI::CInterfaceDB& db, const CRankingTable& ranking) {
    // A name the store does not define keeps the widget already held rather than clearing it.
    if (Brim::Task::ITaskBase* window = db.Create(kWindowName)) SetWindow(window);
    for (int n = 0; n < kTables; ++n)
        if (Brim::Task::ITaskBase* table = db.Create(kTablePrefix + std::to_string(n)))
            SetTable(n, table);
    ShowRanking(ranking);
}

void CRankingView::Build(CTitleContext& context) {
    CTitleScene* scene = context.GetScene();
    if (!scene) return;
    if (context.gameFrame.IsNull()) {
        Build(scene->getInterfaceDB(), CRankingTable());
    } else {
        Build(scene->getInterfaceDB(), context.gameFrame->GetSaveData().ranking);
    }
    scene->AttachRankingView(this);
}

void CRankingView::ShowRanking(const CRankingTable& ranking) {
    for (int n = 0; n < kTables; ++n) {
        // Tables that are not panels, and rows that are not text widgets, are skipped without
        // error.
        auto* table = dynamic_cast<GUI::CPanelBase*>(m_tables[n]);
        if (!table) continue;
        for (int i = 0; i < CRankingTable::kEntriesPerGroup; ++i) {
            auto* row = dynamic_cast<GUI::CText*>(table->findChild(kRowPrefix + std::to_string(i)));
            if (!row) continue;
            row->getGdiText()->SetText(FormatEntry(i, ranking.GetEntry(n, i)));
            row->updateTextAA4();
        }
    }
}

std::string CRankingView::FormatEntry(int rank, const CRankingEntry& entry) {
    const auto& f = entry.fields;
    // A negative time shows as zero. Time is in hundredths: 6250 gives 6250/6000 = 1 minute,
    // 6250/100%60 = 2 seconds and 6250%100 = 50, which prints as "1:02.50".
    const int time = f[CRankingEntry::kTime] < 0 ? 0 : f[CRankingEntry::kTime];
    char text[96];
    // snprintf truncates anything that would not fit into the 96-byte buffer.
    std::snprintf(text, sizeof text, "%2d.  %2d:%02d.%02d  %04d/%02d/%02d", rank + 1, time / 6000,
                  time / 100 % 60, time % 100, f[CRankingEntry::kYear], f[CRankingEntry::kMonth],
                  f[CRankingEntry::kDay]);
    return text;
}

Brim::Task::ITaskBase* CRankingView::getTable(int n) const {
    return n >= 0 && n < kTables ? m_tables[n] : nullptr;
}

Brim::Task::ITaskBase* CRankingView::WindowChild(const char* name) const {
    auto* panel = dynamic_cast<GUI::CPanelBase*>(m_window);
    return panel ? panel->findChild(name) : nullptr;
}

} // namespace ArcBolt::Title
