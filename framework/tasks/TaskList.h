// Containers of tasks: the container interface, the task list that owns its children in
// priority order, and the insertion function.
#pragma once

#include "framework/tasks/TaskBase.h"

#include <list>

namespace Brim::Task {

class CSceneManager;

class ITaskList : public ITaskBase {
public:
    ~ITaskList() override;

    // The container run: update pass OnMove then moveTasks while valid; draw pass drawTasks
    // while visible.
    void Run(CTaskContext& context) override;

    // Set-up of a scene, called once by the scene manager when it creates it.
    virtual void OnInit(CTaskContext&) {}
    // A scene above this one returned.
    virtual void OnReturn(int /*id*/, CTaskContext&) {}
    virtual void resetTasks(CTaskContext&) {}
    virtual void addTask(ITaskBase* /*task*/, int /*priority*/) {}
    virtual void deleteTask(int /*priority*/) {}
    virtual ITaskBase* releaseTask(int /*priority*/) { return nullptr; }
    virtual ITaskBase* findTask(int /*priority*/) { return nullptr; }
    virtual void requestDelete() {}
    virtual void requestRemove() {}
    virtual bool IsDeleteRequest() const { return false; }
    virtual bool IsRemoveRequest() const { return false; }
    virtual void setDeleteRequest(bool) {}
    virtual void setRemoveRequest(bool) {}
    virtual void moveTasks(CTaskContext&) {}
    virtual void drawTasks(CTaskContext&) {}

    // Set on a scene by the scene manager that runs it (never owned).
    const Tamberlo::DTL::CRefPtr<CSceneManager>& getOwner() const { return m_owner; }
    void setOwner(const Tamberlo::DTL::CRefPtr<CSceneManager>& owner) { m_owner = owner; }

protected:
    // Releases the owner link, then the parent link.
    void ReleaseLinks();

private:
    Tamberlo::DTL::CRefPtr<CSceneManager> m_owner;
};

// Owns its children, kept ascending by priority, equal priorities in insertion order.
//
// A child leaves during a pass through the removal requests. A child that deletes or releases
// itself (deleteTask, releaseTask, clear) while it runs is only unlinked, and deleted when
// asked, once its run has returned; other children leave at once, and one that has not run
// yet in this pass is not run.
class CTaskList : public ITaskList {
public:
    CTaskList() = default;
    // Deletes every child, then releases the owner and parent links.
    ~CTaskList() override;

    void resetTasks(CTaskContext& context) override;
    void deleteTask(int priority) override;
    ITaskBase* releaseTask(int priority) override;
    ITaskBase* findTask(int priority) override;
    void requestDelete() override { m_deleteRequest = true; }
    void requestRemove() override { m_removeRequest = true; }
    bool IsDeleteRequest() const override { return m_deleteRequest; }
    bool IsRemoveRequest() const override { return m_removeRequest; }
    void setDeleteRequest(bool flag) override { m_deleteRequest = flag; }
    void setRemoveRequest(bool flag) override { m_removeRequest = flag; }
    void moveTasks(CTaskContext& context) override;
    void drawTasks(CTaskContext& context) override;

    // Empties the list; with deleteChildren every child is deleted.
    void clear(bool deleteChildren);
    // Unlinks this very child, whatever its priority; false when it is not a child.
    bool releaseTaskObject(ITaskBase* task);

    // The children in list order.
    const std::list<ITaskBase*>& getChildren() const { return m_children; }

protected:
    // Runs every child in order with the context as it is, unlinking (and deleting) a child
    // that asked for it right after its run.
    void RunChildrenForMove(CTaskContext& context);

private:
    friend void AddTask(ITaskList* container, ITaskBase* task, int priority, bool setParent);

    using Iterator = std::list<ITaskBase*>::iterator;

    // Runs the child at it and answers the entry to run next; the child is unlinked (and
    // deleted when asked) when it removed itself, or with honourRequests when it asked
    // through the container's requests.
    Iterator RunChild(Iterator it, CTaskContext& context, bool honourRequests);
    void InsertChild(ITaskBase* task);

    std::list<ITaskBase*> m_children;
    bool m_deleteRequest = false;
    bool m_removeRequest = false;
    // The child whose run is in progress, and what it asked for itself meanwhile.
    ITaskBase* m_running = nullptr;
    bool m_runningDeleted = false;
    bool m_runningReleased = false;
};

// Inserts task into container before the first child of greater priority. With setParent the
// task's parent link points at the container without owning it. A container that is not a
// CTaskList gets the task through its addTask.
void AddTask(ITaskList* container, ITaskBase* task, int priority, bool setParent);

} // namespace Brim::Task
