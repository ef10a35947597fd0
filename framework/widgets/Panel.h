// Panels: widgets grouped under names. A name's key (0, 1, 2 ... in order of first
// registration, -1 when unregistered) is its children's task priority. CPanel runs and draws
// every child in key order; CSizePanel is a CPanel placed by the BORN composition; popup
// panels are in PopupPanel.h.
#pragma once

#include "framework/definition/NameMap.h"
#include "framework/tasks/DrawTaskNode.h"

#include <string>

namespace ArcBolt::GUI {

class CPanelBase : public Brim::Movie::CDrawTaskNode {
public:
    virtual Brim::Task::ITaskBase* findChild(const std::string&) { return nullptr; }
    virtual Brim::Task::ITaskBase* findChildByKey(int) { return nullptr; }
    // "a/b/c": a in this panel, b in a, c in b. Null as soon as a segment finds nothing, or a
    // segment before the last finds a widget that is not a panel.
    virtual Brim::Task::ITaskBase* findPath(const std::string& path);
    // Takes ownership of the task.
    virtual void addChild(Brim::Task::ITaskBase* task, const std::string& name) = 0;
    virtual void deleteChild(const std::string&) {}
    virtual Brim::Task::ITaskBase* releaseChild(const std::string&) { return nullptr; }

    // The key of a name, -1 when unregistered.
    int FindKey(const std::string& name) const { return m_names.Find(name); }

protected:
    int RegisterName(const std::string& name) { return m_names.Register(name); }

private:
    Brim::Movie::CNameMap m_names;
};

// The children of a panel: a task list whose children have the panel as parent.
class CPanelTaskList : public Brim::Task::CTaskList {
public:
    explicit CPanelTaskList(const Tamberlo::DTL::CRefPtr<Brim::Task::ITaskList>& panel) {
        setParent(panel);
    }
    // Inserted after the children of the same or lower priority; the parent link is the
    // panel.
    void addTask(Brim::Task::ITaskBase* task, int priority) override;
};

class CPanel : public CPanelBase {
public:
    CPanel();
    // Deletes every child.
    ~CPanel() override;

    // The child list, then (update pass, while valid) the panel's own OnMove.
    void Run(Brim::Task::CTaskContext& context) override;
    void OnReset(Brim::Task::CTaskContext& context) override;
    // Sets the panel's flag and the child list's.
    void valid(bool flag) override;
    // Sets the child list's flag only.
    void visible(bool flag) override;

    Brim::Task::ITaskBase* findChild(const std::string& name) override;
    Brim::Task::ITaskBase* findChildByKey(int key) override;
    void addChild(Brim::Task::ITaskBase* task, const std::string& name) override;
    // Deletes every child of the name's key.
    void deleteChild(const std::string& name) override;
    // Unlinks the first child of the name's key; the caller owns it.
    Brim::Task::ITaskBase* releaseChild(const std::string& name) override;

    virtual bool IsListVisible() const { return m_children.IsVisible(); }
    // The new task takes the old child's own placement and its key (the name is not
    // registered); answers the old child, or null when it was deleted or there was none.
    virtual Brim::Task::ITaskBase* replaceChild(Brim::Task::ITaskBase* task,
                                                const std::string& name, bool deleteOld);
    // Empties the list without deleting the children.
    virtual void forgetChildren();
    virtual void validAll(bool flag);
    virtual void visibleAll(bool flag);

    CPanelTaskList& getChildren() { return m_children; }

private:
    CPanelTaskList m_children;
};

// A panel whose global placement turns and scales its own position by the parent's.
class CSizePanel : public CPanel {
public:
    Brim::Movie::SMotionParam& getMotionParam(Brim::Movie::SMotionParam& out, bool global) override;
};

} // namespace ArcBolt::GUI
