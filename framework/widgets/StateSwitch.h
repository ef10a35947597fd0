// A container of pages under integer keys that runs only the page stored under its state.
#pragma once

#include "framework/tasks/TaskBase.h"

#include <map>

namespace ArcBolt::GUI {

class CStateSwitch : public Brim::Task::ITaskBase {
public:
    CStateSwitch() = default;
    // Deletes every page.
    ~CStateSwitch() override;

    // The current page's run; nothing when the state has no page.
    void OnMove(Brim::Task::CTaskContext& context) override;
    void OnDraw(Brim::Task::CTaskContext& context) override;
    // Every page's reset, in key order.
    void OnReset(Brim::Task::CTaskContext& context) override;
    // The current page's sizes, 0 x 0 without one.
    void getSize(int& width, int& height) override;
    void getDrawSize(int& width, int& height) override;

    // Takes ownership of task as the page of key: its priority becomes key and its parent
    // link a copy of the switch's own. A page stored under key before is deleted.
    virtual void addPage(Brim::Task::ITaskBase* task, int key);
    virtual Brim::Task::ITaskBase* getPage(int key) const;
    virtual Brim::Task::ITaskBase* currentPage() const { return getPage(getState()); }
    virtual void clearPages();

    const std::map<int, Brim::Task::ITaskBase*>& getPages() const { return m_pages; }

private:
    std::map<int, Brim::Task::ITaskBase*> m_pages;
};

} // namespace ArcBolt::GUI
