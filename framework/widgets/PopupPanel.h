// A panel whose children are pages of which only the one under the shown key runs.
#pragma once

#include "framework/widgets/Panel.h"
#include "framework/widgets/StateSwitch.h"

namespace ArcBolt::GUI {

class CPopupPanel : public CPanelBase {
public:
    // An empty page under key -1; key 0 is shown.
    CPopupPanel();
    ~CPopupPanel() override;

    // The shown page: update pass while valid, draw pass while visible.
    void Run(Brim::Task::CTaskContext& context) override;
    void OnReset(Brim::Task::CTaskContext& context) override;

    // The page of the name's key (the empty page for an unregistered name).
    Brim::Task::ITaskBase* findChild(const std::string& name) override;
    Brim::Task::ITaskBase* findChildByKey(int key) override { return m_pages.getPage(key); }
    // The task becomes the page of the name's key, replacing (and deleting) the one before.
    void addChild(Brim::Task::ITaskBase* task, const std::string& name) override;

    virtual Brim::Task::ITaskBase* currentPage() { return m_pages.currentPage(); }
    // Shows the name's page; an unregistered name shows the empty page.
    virtual void showPage(const std::string& name) { m_pages.setState(FindKey(name)); }
    virtual void showPageByKey(int key) { m_pages.setState(key); }

    CStateSwitch& getPages() { return m_pages; }

private:
    CStateSwitch m_pages;
};

} // namespace ArcBolt::GUI
