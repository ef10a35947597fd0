/*
 * Wraps one owned widget in a task, running it after the task's own step and passing the valid and
 * visible flags on to it. Subclasses swap the widget with TakeWidget and look up its named
 * children.
 */
#include "game/gui/WidgetTask.h"

#include "framework/widgets/Panel.h"
#include "framework/widgets/PopupPanel.h"

namespace ArcBolt::GUI {

CWidgetTask::~CWidgetTask() { delete m_widget; }

void CWidgetTask::Run(Brim::Task::CTaskContext& context) {
    ITaskBase::Run(context);
    if (m_widget)
        m_widget->Run(context);
}

void CWidgetTask::valid(bool flag) {
    ITaskBase::valid(flag);
    if (m_widget)
        m_widget->valid(flag);
}

void CWidgetTask::visible(bool flag) {
    ITaskBase::visible(flag);
    if (m_widget)
        m_widget->visible(flag);
}

void CWidgetTask::TakeWidget(Brim::Task::ITaskBase* widget) {
    // Taking the widget already held keeps it alive instead of deleting it.
    if (widget != m_widget)
        delete m_widget;
    m_widget = widget;
}

Brim::Task::ITaskBase* CWidgetTask::FindChild(const char* name) const {
    auto* panel = dynamic_cast<CPanelBase*>(m_widget);
    return panel ? panel->findChild(name) : nullptr;
}

void CWidgetTask::ShowPage(Brim::Task::ITaskBase* widget, int n) {
    if (!widget)
        return;
    if (auto* pages = dynamic_cast<CPopupPanel*>(widget))
        pages->showPageByKey(n);
    else
        widget->setState(n);
}

} // namespace ArcBolt::GUI
