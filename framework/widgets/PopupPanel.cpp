/*
 * Keeps the panel's children as pages of an owned state switch that links to the panel as its
 * parent. The constructor seeds an empty page under key -1. Names become keys through FindKey and
 * RegisterName. Run forwards to the switch on the update pass while the panel is valid, then runs
 * the panel's own OnMove, and forwards on the draw pass while the panel is visible.
 */
#include "framework/widgets/PopupPanel.h"

#include "framework/tasks/TaskContext.h"

namespace ArcBolt::GUI {

using Brim::Task::CTaskContext;
using Brim::Task::ITaskBase;

CPopupPanel::CPopupPanel() {
    m_pages.setParent(SelfLink());
    m_pages.addPage(new ITaskBase, -1);
}

CPopupPanel::~CPopupPanel() {
    // The pages are deleted while the switch still links to the panel, and only then is the link
    // emptied.
    m_pages.clearPages();
    m_pages.setParent({});
}

void CPopupPanel::Run(CTaskContext& context) {
    if (context.passFlag) {
        if (IsValid()) {
            m_pages.Run(context);
            OnMove(context);
        }
    } else if (IsVisible()) {
        m_pages.Run(context);
    }
}

void CPopupPanel::OnReset(CTaskContext& context) {
    m_pages.OnReset(context);
}

ITaskBase* CPopupPanel::findChild(const std::string& name) {
    return m_pages.getPage(FindKey(name));
}

void CPopupPanel::addChild(ITaskBase* task, const std::string& name) {
    if (!task) return;
    m_pages.addPage(task, RegisterName(name));
}

} // namespace ArcBolt::GUI
