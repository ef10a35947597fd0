#include "game/title/RankingView.h"

#include "framework/tasks/TaskContext.h"
#include "framework/widgets/Panel.h"

namespace ArcBolt::Title {

CRankingView::~CRankingView() {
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

Brim::Task::ITaskBase* CRankingView::getTable(int n) const {
    return n >= 0 && n < kTables ? m_tables[n] : nullptr;
}

Brim::Task::ITaskBase* CRankingView::WindowChild(const char* name) const {
    auto* panel = dynamic_cast<GUI::CPanelBase*>(m_window);
    return panel ? panel->findChild(name) : nullptr;
}

} // namespace ArcBolt::Title
