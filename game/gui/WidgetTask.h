// A task that shows one widget it owns: the task's own step, then the widget's run; the valid
// and visible flags reach the widget too.
#pragma once

#include "framework/tasks/TaskBase.h"

namespace ArcBolt::GUI {

class CWidgetTask : public Brim::Task::ITaskBase {
public:
    CWidgetTask() = default;
    // Deletes the widget.
    ~CWidgetTask() override;

    // The own step (update pass, while valid), then the widget's run.
    void Run(Brim::Task::CTaskContext& context) override;
    void valid(bool flag) override;
    void visible(bool flag) override;

    Brim::Task::ITaskBase* GetWidget() const { return m_widget; }

protected:
    // Takes the widget, deleting the one before.
    void TakeWidget(Brim::Task::ITaskBase* widget);
    // A named child of the widget when it is a panel; null otherwise.
    Brim::Task::ITaskBase* FindChild(const char* name) const;
    // Shows page n of a page-switching panel; any other widget takes n as its state.
    static void ShowPage(Brim::Task::ITaskBase* widget, int n);

private:
    Brim::Task::ITaskBase* m_widget = nullptr;
};

} // namespace ArcBolt::GUI
